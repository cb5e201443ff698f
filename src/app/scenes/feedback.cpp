// "feedback": a comment on the trust's services with the sender's name and e-mail address. Once
// the back end has taken it, a thank-you panel replaces the form until the screen is left.
#include <cmath>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/trustForms.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/core/Log.hpp"
#include "engine/native/TextInput.hpp"

namespace app::scenes {
namespace {

using namespace engine;

const Color noteGrey{0.36f, 0.36f, 0.38f, 1};
const Color white{1, 1, 1, 1};

std::string wholeOrDecimal(float v) {
    if (v == std::floor(v)) return std::to_string(static_cast<long>(v));
    return std::to_string(v);
}

// The form's sizes on one device profile: its fields' type and the thanks panel.
struct FeedbackLayout {
    float fieldText, thanksSize, buttonWidth, buttonHeight, buttonText;
};

FeedbackLayout feedbackLayout() {
    if (isTablet)
        return {.fieldText = 10,
                .thanksSize = 12,
                .buttonWidth = 72,
                .buttonHeight = 22,
                .buttonText = 12};
    return {.fieldText = contactFontSize,
            .thanksSize = 14,
            .buttonWidth = 112,
            .buttonHeight = 32,
            .buttonText = 14};
}

class Feedback : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Feedback",
                                                         .colors = trustColors(),
                                                         .whiteBackground = !isTablet,
                                                         .backTarget = ferrowdaleKey,
                                                         .backIndex = 0});
        if (isTablet)
            buildTablet();
        else
            buildPhone();
        frame_->natives = {utilities::nativeOf(name_), utilities::nativeOf(email_),
                           utilities::nativeOf(comment_)};
        screenTouch([](const input::TouchEvent& e) {
            if (e.phase == input::Phase::began) native::setKeyboardFocus(nullptr);
            return false;
        });
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

    void exit() override { removeFields(); }

  private:
    static constexpr const char* introText =
        "If you have recently used Ferrowdale Mental Health Partnership ZUD Trust services, we "
        "would love to hear what you think. Please fill in the boxes below to send us your "
        "feedback";
    static constexpr const char* noteText =
        "Please note: This form is only for feedback about services provided by Ferrowdale "
        "Mental Health Partnership ZUD Trust. All feedback is confidential.";

    void buildPhone() {
        auto& g = frame_->content();
        const float w = contentWidth, h = contentHeight;
        auto intro = display::newText(&g, introText, w / 2, h * 0.19f, thin, 14, w - 24,
                                      display::Align::center);
        intro->fill = noteGrey;

        float nameY = h * 0.29f + 6, emailY = nameY + 42;
        for (float fy : {nameY, emailY}) {
            auto f = display::newImageRect(&g, "images/contact/contact.png", 208, 28);
            f->x = w / 2;
            f->y = fy;
        }
        name_ = field("Name", w / 2, nameY, 178, 36, false);
        email_ = field("Email address", w / 2, emailY, 178, 36, false);

        float boxH = trustForms::commentBoxHeight(h);
        core::log("HEIGHT IS: " + wholeOrDecimal(boxH));
        float frameTop = emailY + 28;
        auto boxFrame = display::newImageRect(
            &g, "images/contact/" + trustForms::commentFrameName(boxH) + ".png", 266, boxH + 3);
        boxFrame->x = w / 2;
        boxFrame->anchorY = 0;
        boxFrame->y = frameTop;
        float boxY = frameTop + (boxH + 3) / 2;
        comment_ = box(w / 2, boxY, 236, boxH, false);

        submitButton(w / 2 + 133 - 56, boxY + boxH / 2 + 34, 112, 32, 14);

        auto note =
            display::newText(&g, noteText, w / 2, 0, thin, 11, w - 24, display::Align::center);
        note->anchorY = 1;
        note->y = frame_->contentBottom() - 8;
        note->fill = noteGrey;
    }

    void buildTablet() {
        auto& g = frame_->content();
        const float w = contentWidth, h = contentHeight, mid = h / 2;
        const Color fg = trustColors().foreground;
        auto intro = display::newText(&g, introText, 45, h * 0.25f, roman, 12, w - 90);
        intro->anchorX = 0;
        intro->fill = fg;
        auto heading = display::newText(&g, "Feedback", 45, mid - 60, roman, 12);
        heading->anchorX = 0;
        heading->fill = fg;
        name_ = field("Name", w / 2, mid - 40, w - 90, 16, true);
        email_ = field("Email address", w / 2, mid - 10, w - 90, 16, true);
        float boxH = trustForms::commentBoxHeight(h);
        core::log("HEIGHT IS: " + wholeOrDecimal(boxH));
        comment_ = box(w / 2, mid + 35, w - 90, boxH, true);
        submitButton(w - 45 - 26, mid + 80, 52, 16, 8);
        auto note =
            display::newText(&g, noteText, w / 2, h - 45, thin, 7, w - 90, display::Align::center);
        note->fill = noteGrey;
    }

    void submitButton(float x, float y, float bw, float bh, float size) {
        auto submit = display::newGroup(&frame_->content());
        auto face = display::newImageRect(submit.get(), "images/contact/btn.png", bw, bh);
        face->x = x;
        face->y = y;
        auto label =
            display::newText(submit.get(), "Submit", x, y, roman, size, 0, display::Align::center);
        label->fill = white;
        submit->touchMinimum = 44;  // a main action: a full finger's width each way
        frame_->addButton(
            submit,
            [this] {
                if (!name_ || !email_ || !comment_) return;
                sender_.submitFeedback(name_->text(), email_->text(), comment_->text(),
                                       [this] { showThanks(); });
            },
            "submit");
    }

    std::shared_ptr<native::TextField> field(const std::string& placeholder, float x, float y,
                                             float fw, float fh, bool background) {
        auto f = native::newTextField(x, y, fw, fh);
        f->follow(viewPtr());
        f->setPlaceholder(placeholder);
        f->setFont(thin, feedbackLayout().fieldText);
        f->setHasBackground(background);
        return f;
    }

    std::shared_ptr<native::TextBox> box(float x, float y, float bw, float bh, bool background) {
        auto b = native::newTextBox(x, y, bw, bh);
        b->follow(viewPtr());
        b->setPlaceholder("Feedback Comment");
        b->setFont(thin, feedbackLayout().fieldText);
        b->setHasBackground(background);
        return b;
    }

    void removeFields() {
        native::setKeyboardFocus(nullptr);
        if (name_) name_->removeSelf();
        if (email_) email_->removeSelf();
        if (comment_) comment_->removeSelf();
        name_.reset();
        email_.reset();
        comment_.reset();
        frame_->natives.clear();
    }

    void showThanks() {
        removeFields();
        const float w = contentWidth, h = contentHeight;
        const FeedbackLayout L = feedbackLayout();
        std::shared_ptr<display::Group> panel;
        if (isTablet) {
            // Over the whole screen, so only the panel's button can be used.
            panel = display::newGroup(&view());
            auto cover = display::newRect(panel.get(), w / 2, h / 2, w, h);
            cover->fill = {1, 1, 1, 0.9f};
            input::addTouchListener(*cover, [](const input::TouchEvent&) { return true; });
        } else {
            // Between the bars, which stay usable.
            panel = display::newGroup(&frame_->content());
            auto cover = display::newRect(panel.get(), w / 2, h / 2, w, h - 88);
            cover->fill = white;
            input::addTouchListener(*cover, [](const input::TouchEvent&) { return true; });
        }
        auto thanks = display::newText(
            panel.get(),
            "Thank you for taking the time to leave feedback. Your feedback helps us to provide "
            "the best possible care and treatment for service users.",
            w / 2, h * 0.4f, thin, L.thanksSize, 220, display::Align::center);
        thanks->fill = noteGrey;
        float bw = L.buttonWidth, bh = L.buttonHeight;
        auto goBack = display::newGroup(panel.get());
        auto face = display::newImageRect(goBack.get(), "images/contact/btn.png", bw, bh);
        face->x = w / 2;
        face->y = thanks->contentBounds().yMax + 40;
        auto label = display::newText(goBack.get(), "Go Back", face->x, face->y, roman,
                                      L.buttonText, 0, display::Align::center);
        label->fill = white;
        frame_->addLink(goBack, ferrowdaleKey, 0, "goBack");
        frame_->forwardEffect = scene::Effect::slideRight;
        display::markDirty();
    }

    std::unique_ptr<Frame> frame_;
    trustForms::FormSender sender_{*this};
    std::shared_ptr<native::TextField> name_, email_;
    std::shared_ptr<native::TextBox> comment_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeFeedback() {
    return std::make_unique<Feedback>();
}

}  // namespace app::scenes
