// "ferrowdale" ("Our Trust"): the door to the trust. Phones show four buttons (the social-media
// page, the trust's website in the app, the membership form, the feedback form); tablets show
// three in a row and hold the membership form inline, above a note on spam.
#include <algorithm>
#include <optional>
#include <utility>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/readingPage.hpp"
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
        sender_.start();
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
        // Larger type: the buttons grow with their labels and follow one another down from
        // under the logo (on the tablet, under the membership form).
        const bool flowing = readingPage::enlarged();
        grow_ = flowing ? accessibility::textScale() : 1.0f;
        // The tablet's fields follow this group, which moves with the page when it scrolls.
        page_ = display::newGroup(&g);
        float next = zud->y + logoH + 16;
        if (isTablet && flowing) next = buildInlineForm(true, next) + 16;
        for (int i = 0; i < 4; ++i) {
            const Entry& e = entries[i];
            bool member = e.key == registerKey;
            if (isTablet && member) continue;  // the tablet holds the form itself
            float x, y, bw, bh, size;
            if (isTablet) {
                const float inward[] = {6, 0, -6};
                x = flowing ? w / 2 : w * (1 + 2 * column) / 6 + inward[column];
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
            auto label = display::newText(button.get(), e.label, labelX, y, roman,
                                          flowing ? accessibility::reading(size) : size,
                                          flowing ? w - 80 : 0, display::Align::center);
            label->fill = trustColors().foreground;
            if (flowing) {
                float textWidth = 0;
                for (const auto& l : label->lines()) textWidth = std::max(textWidth, l.width);
                bw = std::max(bw, textWidth * (i == 0 ? 1.45f : 1.0f) + 32);
                bh = std::max(bh, label->height() + 16);
                face->setSize(bw, bh);
                face->y = label->y = next + bh / 2;
                label->x = i == 0 ? x + bw * 0.1f : x;
                next += bh + 16;
            }
            if (i == 0)
                frame_->addButton(
                    button, [this] { engine().system.openUrl(settings.trustSocialPage); }, e.id);
            else
                frame_->addLink(button, *e.key, 0, e.id);
        }
        if (isTablet && !flowing) {
            buildInlineForm(false, 0);
            addNotice(false, 0);
        }
        if (isTablet && flowing) addNotice(true, next);
        if (flowing) readingPage::scrollWhenTaller(*frame_);
        // A touch on the background closes the keyboard.
        screenTouch([](const input::TouchEvent& e) {
            if (e.phase == input::Phase::began) native::setKeyboardFocus(nullptr);
            return false;
        });
    }

    void enter(const scene::Params&) override {
        engine().scenes.removeHidden();
        if (!isTablet) return;
        name_ = field("Name", nameY_);
        email_ = field("Email address", emailY_);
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
    // The membership form's heading and Submit, with the places of its fields; flowing, they
    // stand from `top` down. Where Submit ends.
    float buildInlineForm(bool flowing, float top) {
        auto& g = frame_->content();
        const float w = contentWidth, h = contentHeight, k = grow_;
        const Color fg = trustColors().foreground;
        auto heading = display::newText(&g, "Become a Member", 40, h / 2 - 90, roman, 10 * k);
        heading->anchorX = 0;
        heading->fill = fg;
        float submitY = h / 2;
        if (flowing) {
            heading->anchorY = 0;
            heading->y = top;
            nameY_ = heading->contentBounds().yMax + 8 + 8 * k;
            emailY_ = nameY_ + 30 * k;
            submitY = emailY_ + 12 + 16 * k;
        }

        auto submit = display::newGroup(&g);
        const float bw =
            std::max(52.0f, display::newText(nullptr, "Submit", 0, 0, roman, 8 * k)->width() + 16);
        auto face = display::newImageRect(submit.get(), "images/contact/btn.png", bw, 16 * k);
        face->x = w - 40 - bw / 2;
        face->y = submitY;
        auto label = display::newText(submit.get(), "Submit", face->x, face->y, roman, 8 * k, 0,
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
        sender_.showSendingOn(submit, label);
        return face->contentBounds().yMax;
    }

    // The note on spam: at the foot of the screen, or flowing at `top`.
    void addNotice(bool flowing, float top) {
        auto& g = frame_->content();
        const float w = contentWidth, h = contentHeight;
        auto notice =
            display::newText(&g,
                             "Don't worry, we hate spam as much as you do. You will "
                             "recieve our emails only, no third parties are involved.",
                             w / 2, h - 38, thin, 7 * grow_, w - 40, display::Align::center);
        if (flowing) {
            notice->anchorY = 0;
            notice->y = top;
        }
        notice->fill = noteGrey;
    }

    std::shared_ptr<native::TextField> field(const std::string& placeholder, float y) {
        auto f = native::newTextField(contentWidth / 2, y, contentWidth - 80, 16 * grow_);
        f->follow(page_);
        f->setPlaceholder(placeholder);
        f->setFont(thin, 10 * grow_);
        return f;
    }

    std::unique_ptr<Frame> frame_;
    trustForms::FormSender sender_{*this};
    std::shared_ptr<native::TextField> name_, email_;
    std::shared_ptr<display::Group> page_;
    float grow_ = 1;
    float nameY_ = contentHeight / 2 - 60, emailY_ = contentHeight / 2 - 30;
};

}  // namespace

std::unique_ptr<scene::Scene> makeFerrowdale() {
    return std::make_unique<Ferrowdale>();
}

}  // namespace app::scenes
