// "ferrowdale" ("Our Trust"): the door to the trust. Phones show four buttons (the social-media
// page, the trust's website in the app, the membership form, the feedback form); tablets show
// three in a row and hold the membership form inline, above a note on spam.
#include <optional>
#include <utility>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/trustForms.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/native/TextInput.hpp"

namespace app::scenes {
namespace {

using namespace engine;

const Color noteGrey{0.36f, 0.36f, 0.38f, 1};

const std::pair<float, float> phoneLogo{180, 30}, tabletLogo{120, 20};

class Ferrowdale : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Our Trust",
                                                         .colors = trustColors(),
                                                         .backTarget = homeKey,
                                                         .backIndex = 0});
        auto& g = frame_->content();
        const float w = contentWidth, h = contentHeight;

        // The trust's logo, smaller on the tablet's smaller type.
        const auto& [logoW, logoH] = forDevice(phoneLogo, tabletLogo);
        auto zud = display::newImageRect(&g, "images/contact/zud.png", logoW, logoH);
        zud->anchorX = 1;
        zud->anchorY = 0;
        zud->x = w - 10;
        zud->y = frame_->contentTop() + 8;

        struct Entry {
            const char* label;
            const char* image;
            const char* id;
            std::optional<ScreenKey> key;
        };
        const Entry entries[] = {
            {"Follow Us", "images/ferrowdale/twitter_button.png", "twitter"},
            {"Find Out More\nAbout Our Trust", "images/ferrowdale/button.png", "findoutmore",
             findoutmoreKey},
            {"Become a Member", "images/ferrowdale/button.png", "register", registerKey},
            {"Feedback on\nour Services", "images/ferrowdale/button.png", "feedback", feedbackKey},
        };
        int column = 0;
        for (int i = 0; i < 4; ++i) {
            const Entry& e = entries[i];
            bool member = e.key == registerKey;
            if (isTablet && member) continue;  // the tablet holds the form itself
            float x, y, bw, bh, size;
            if (isTablet) {
                const float inward[] = {6, 0, -6};
                x = w * (1 + 2 * column) / 6 + inward[column];
                y = h - 100;
                bw = 100, bh = 30, size = 9;
                ++column;
            } else {
                x = w / 2;
                y = h * (2 + i) / 7;
                bw = 153, bh = 46, size = 14;
            }
            auto button = display::newGroup(&g);
            auto face = display::newImageRect(button.get(), e.image, bw, bh);
            face->x = x;
            face->y = y;
            // The speech bubble of "Follow Us" sits at the left, so its label moves over.
            float labelX = i == 0 ? x + bw * 0.1f : x;
            auto label = display::newText(button.get(), e.label, labelX, y, roman, size, 0,
                                          display::Align::center);
            label->fill = trustColors().foreground;
            if (i == 0)
                frame_->addButton(
                    button, [this] { engine().system.openUrl(settings.trustSocialPage); }, e.id);
            else
                frame_->addLink(button, *e.key, 0, e.id);
        }
        if (isTablet) buildInlineForm();
        // A touch on the background closes the keyboard.
        screenTouch([](const input::TouchEvent& e) {
            if (e.phase == input::Phase::began) native::setKeyboardFocus(nullptr);
            return false;
        });
    }

    void enter(const scene::Params&) override {
        engine().scenes.removeHidden();
        if (!isTablet) return;
        name_ = field("Name", contentHeight / 2 - 60);
        email_ = field("Email address", contentHeight / 2 - 30);
        frame_->natives = {utilities::nativeOf(name_), utilities::nativeOf(email_)};
    }

    void exit() override {
        native::setKeyboardFocus(nullptr);
        if (name_) name_->removeSelf();
        if (email_) email_->removeSelf();
        name_.reset();
        email_.reset();
        frame_->natives.clear();
    }

  private:
    void buildInlineForm() {
        auto& g = frame_->content();
        const float w = contentWidth, h = contentHeight;
        const Color fg = trustColors().foreground;
        auto heading = display::newText(&g, "Become a Member", 40, h / 2 - 90, roman, 10);
        heading->anchorX = 0;
        heading->fill = fg;

        auto submit = display::newGroup(&g);
        auto face = display::newImageRect(submit.get(), "images/contact/btn.png", 52, 16);
        face->x = w - 40 - 26;
        face->y = h / 2;
        auto label = display::newText(submit.get(), "Submit", face->x, face->y, roman, 8, 0,
                                      display::Align::center);
        label->fill = {1, 1, 1, 1};
        submit->touchMinimum = 44;  // a main action: a full finger's width each way
        frame_->addButton(
            submit,
            [this] {
                if (name_ && email_)
                    sender_.submitMembership(name_->text(), email_->text(), homeKey);
            },
            "submit");

        auto notice = display::newText(&g,
                                       "Don't worry, we hate spam as much as you do. You will "
                                       "recieve our emails only, no third parties are involved.",
                                       w / 2, h - 38, thin, 7, w - 40, display::Align::center);
        notice->fill = noteGrey;
    }

    std::shared_ptr<native::TextField> field(const std::string& placeholder, float y) {
        auto f = native::newTextField(contentWidth / 2, y, contentWidth - 80, 16);
        f->follow(viewPtr());
        f->setPlaceholder(placeholder);
        f->setFont(thin, 10);
        return f;
    }

    std::unique_ptr<Frame> frame_;
    trustForms::FormSender sender_{*this};
    std::shared_ptr<native::TextField> name_, email_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeFerrowdale() {
    return std::make_unique<Ferrowdale>();
}

}  // namespace app::scenes
