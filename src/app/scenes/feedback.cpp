// "feedback": a comment on the trust's services with the sender's name and e-mail address. Once
// the back end has taken it, a thank-you panel replaces the form until the screen is left.
#include <algorithm>
#include <cmath>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/readingPage.hpp"
#include "app/helpers/trustForms.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/core/Log.hpp"
#include "engine/native/TextInput.hpp"

namespace app::scenes {
namespace {

using namespace engine;

const Color noteGrey{0.36f, 0.36f, 0.38f, 1};
const Color white{1, 1, 1, 1};

// A whole value is written without decimals and any other with the six that std::to_string gives:
// 120 becomes "120", 120.5 becomes "120.500000". The cast needs a value that fits a long.
std::string wholeOrDecimal(float v) {
    if (v == std::floor(v)) return std::to_string(static_cast<long>(v));
    return std::to_string(v);
}

// The form's sizes on one device profile: its fields' type and the thanks panel.
struct FeedbackLayout {
    // Sizes at normal type; the code that uses them multiplies the type sizes and the button's
    // height by grow_. buttonWidth is a minimum, since a wider label stretches the button.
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

// create() sets the scale, then builds one of two layouts, each placing the same three native
// fields, a Submit button and a note. Submit hands the fields' text to sender_, whose callback
// runs showThanks(); that removes the fields and lays a panel over what is left of the form. The
// field pointers are therefore null before the layout is built and again after the thanks or
// exit(), and code that uses them has to allow for that.
class Feedback : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        sender_.start();
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Feedback",
                                                         .colors = trustColors(),
                                                         .whiteBackground = !isTablet,
                                                         .backTarget = ferrowdaleKey,
                                                         .backIndex = 0});
        // Larger type grows every text, field and button with it; the form then flows down
        // the page from under the bar and scrolls.
        flowing_ = readingPage::enlarged();
        // Stays 1 at normal type, so that every size multiplied by it keeps its plain value. This,
        // flowing_ and page_ have to be set before a builder runs: the builders read the first
        // two, and field() and box() tie their fields to page_.
        grow_ = flowing_ ? accessibility::textScale() : 1.0f;
        // The fields follow this group, which moves with the page when it scrolls.
        page_ = display::newGroup(&frame_->content());
        if (isTablet)
            buildTablet();
        else
            buildPhone();
        // Comes after the builders, when the content holds the whole form down to the note.
        if (flowing_) readingPage::scrollWhenTaller(*frame_);
        // The fields exist only once a builder has run, so the list is filled here. removeFields()
        // empties it again when they go.
        frame_->natives = {utilities::nativeOf(name_), utilities::nativeOf(email_),
                           utilities::nativeOf(comment_)};
        // A touch that begins on the screen takes the keyboard away from the field being edited.
        // It returns false so as not to claim the touch, unlike the covers in showThanks(), which
        // return true.
        screenTouch([](const input::TouchEvent& e) {
            if (e.phase == input::Phase::began) native::setKeyboardFocus(nullptr);
            return false;
        });
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

    // May follow showThanks(), which has already removed the fields; the null checks in
    // removeFields() make the second call harmless.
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
        const float k = grow_;
        auto intro = display::newText(&g, introText, w / 2, h * 0.19f, thin, 14 * k, w - 24,
                                      display::Align::center);
        intro->fill = noteGrey;
        float nameY = h * 0.29f + 6;
        // The intro hangs from its top edge here, so its bottom depends on how many lines it wraps
        // to, and the first row is measured from there. A row's frame reaches 14 * k above its
        // middle, so 16 + 18 * k leaves 16 + 4 * k clear: 22 at k = 1.5.
        if (flowing_) {
            intro->anchorY = 0;
            intro->y = frame_->contentTop() + 12;
            nameY = intro->contentBounds().yMax + 16 + 18 * k;
        }
        // Rows stand 42 * k apart and their frames are 28 * k high, which keeps a gap of 14 * k
        // between them at any scale.
        float emailY = nameY + 42 * k;
        // Wider boxes at larger type, so that "Email address" still fits.
        const float frameW = flowing_ ? w - 36 : 208;
        for (float fy : {nameY, emailY}) {
            auto f = display::newImageRect(&g, "images/contact/contact.png", frameW, 28 * k);
            f->x = w / 2;
            f->y = fy;
        }
        // Each field is 30 narrower than its frame, 15 a side, and has no background of its own
        // because the picture behind it serves as one.
        name_ = field("Name", w / 2, nameY, frameW - 30, 36 * k, false);
        email_ = field("Email address", w / 2, emailY, frameW - 30, 36 * k, false);

        // The box's height comes from the screen's height alone and does not grow with k.
        float boxH = trustForms::commentBoxHeight(h);
        core::log("HEIGHT IS: " + wholeOrDecimal(boxH));
        // The e-mail frame ends 14 * k below its middle, so this leaves the same 14 * k gap as
        // between the rows.
        float frameTop = emailY + 28 * k;
        auto boxFrame = display::newImageRect(
            &g, "images/contact/" + trustForms::commentFrameName(boxH) + ".png", 266, boxH + 3);
        boxFrame->x = w / 2;
        boxFrame->anchorY = 0;
        boxFrame->y = frameTop;
        // The frame is 3 taller than the box and hangs from its top edge, so half its height down
        // centres the box in it with 1.5 to spare above and below.
        float boxY = frameTop + (boxH + 3) / 2;
        comment_ = box(w / 2, boxY, 236, boxH, false);

        // The right edge lines up with the comment frame, which is 266 wide and so reaches 133
        // from the middle. The button is 32 * k high, so its top is 18 * k below the box.
        const float submitBottom =
            submitButton(w / 2 + 133, boxY + boxH / 2 + 34 * k, 112, 32 * k, 14 * k);

        auto note =
            display::newText(&g, noteText, w / 2, 0, thin, 11 * k, w - 24, display::Align::center);
        if (flowing_) {
            // Under the form rather than at the foot of the screen, where the form may reach.
            note->anchorY = 0;
            note->y = submitBottom + 16;
        } else {
            note->anchorY = 1;
            note->y = frame_->contentBottom() - 8;
        }
        note->fill = noteGrey;
    }

    void buildTablet() {
        auto& g = frame_->content();
        const float w = contentWidth, h = contentHeight, mid = h / 2;
        const Color fg = trustColors().foreground;
        const float k = grow_;
        auto intro = display::newText(&g, introText, 45, h * 0.25f, roman, 12 * k, w - 90);
        intro->anchorX = 0;
        intro->fill = fg;
        auto heading = display::newText(&g, "Feedback", 45, mid - 60, roman, 12 * k);
        heading->anchorX = 0;
        heading->fill = fg;
        float boxH = trustForms::commentBoxHeight(h);
        core::log("HEIGHT IS: " + wholeOrDecimal(boxH));
        // Middles of the four rows, set about the middle of the screen. They hold at normal type
        // only.
        float nameY = mid - 40, emailY = mid - 10, boxY = mid + 35, submitY = mid + 80;
        if (flowing_) {
            intro->anchorY = 0;
            intro->y = frame_->contentTop() + 12;
            heading->anchorY = 0;
            heading->y = intro->contentBounds().yMax + 12;
            // From here each row is placed from the one above. Fields and button are 16 * k high,
            // so the 8 * k terms are half a height and the plain numbers are the clear gaps: 8
            // under the heading, 12 above and below the comment box.
            nameY = heading->contentBounds().yMax + 8 + 8 * k;
            emailY = nameY + 30 * k;
            boxY = emailY + 8 * k + 12 + boxH / 2;
            submitY = boxY + boxH / 2 + 12 + 8 * k;
        }
        name_ = field("Name", w / 2, nameY, w - 90, 16 * k, true);
        email_ = field("Email address", w / 2, emailY, w - 90, 16 * k, true);
        comment_ = box(w / 2, boxY, w - 90, boxH, true);
        // w - 45 is also the right edge of the fields, which are w - 90 wide about the middle.
        const float submitBottom = submitButton(w - 45, submitY, 52, 16 * k, 8 * k);
        auto note = display::newText(&g, noteText, w / 2, h - 45, thin, 7 * k, w - 90,
                                     display::Align::center);
        if (flowing_) {
            note->anchorY = 0;
            note->y = submitBottom + 16;
        }
        note->fill = noteGrey;
    }

    // Submit with its right edge at `right`, as wide as its label needs; where its face ends.
    float submitButton(float right, float y, float bw, float bh, float size) {
        // The label is measured with a text that has no parent, and 16 is added for the margins.
        // With a minimum of 112, a label 60 wide keeps 112, while one 110 wide gives 126. The
        // extra width goes to the left, since the right edge is fixed.
        bw = std::max(bw, display::newText(nullptr, "Submit", 0, 0, roman, size)->width() + 16);
        const float x = right - bw / 2;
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
                // The fields are gone once the thanks panel is up, and a press then sends nothing.
                if (!name_ || !email_ || !comment_) return;
                sender_.submitFeedback(name_->text(), email_->text(), comment_->text(),
                                       [this] { showThanks(); });
            },
            "submit");
        sender_.showSendingOn(submit, label);
        return y + bh / 2;
    }

    // The field follows page_, so it moves with the page when that scrolls. `background` is false
    // on phones, where a picture frames the field, and true on tablets, which draw none.
    std::shared_ptr<native::TextField> field(const std::string& placeholder, float x, float y,
                                             float fw, float fh, bool background) {
        auto f = native::newTextField(x, y, fw, fh);
        f->follow(page_);
        f->setPlaceholder(placeholder);
        f->setFont(thin, feedbackLayout().fieldText * grow_);
        f->setHasBackground(background);
        return f;
    }

    std::shared_ptr<native::TextBox> box(float x, float y, float bw, float bh, bool background) {
        auto b = native::newTextBox(x, y, bw, bh);
        b->follow(page_);
        b->setPlaceholder("Feedback Comment");
        b->setFont(thin, feedbackLayout().fieldText * grow_);
        b->setHasBackground(background);
        return b;
    }

    // Gives up the keyboard before the fields go, then clears both the pointers and the frame's
    // list so that neither still refers to a removed field. Needs frame_, so create() must have
    // run; it can be called again after that.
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

    // Only the native fields are removed. The form's drawn parts stay in place under the panel's
    // cover, which claims the touches that land on it.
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
            // Centred and 88 shorter than the screen, which leaves 44 free at the top and at the
            // bottom.
            auto cover = display::newRect(panel.get(), w / 2, h / 2, w, h - 88);
            cover->fill = white;
            input::addTouchListener(*cover, [](const input::TouchEvent&) { return true; });
        }
        auto thanks = display::newText(
            panel.get(),
            "Thank you for taking the time to leave feedback. Your feedback helps us to provide "
            "the best possible care and treatment for service users.",
            w / 2, h * 0.4f, thin, L.thanksSize * grow_, flowing_ ? w - 40 : 220,
            display::Align::center);
        if (flowing_) {
            // Larger type: from just under the bar down, so that the thanks and its button
            // stay clear of the bottom bar.
            thanks->anchorY = 0;
            thanks->y = frame_->contentTop() + 16;
        }
        thanks->fill = noteGrey;
        const float buttonText = L.buttonText * grow_;
        float bw = std::max(
                  L.buttonWidth,
                  display::newText(nullptr, "Go Back", 0, 0, roman, buttonText)->width() + 16),
              bh = L.buttonHeight * grow_;
        auto goBack = display::newGroup(panel.get());
        auto face = display::newImageRect(goBack.get(), "images/contact/btn.png", bw, bh);
        face->x = w / 2;
        // At larger type the button's top is 16 below the thanks, whatever its height. Otherwise
        // its middle is 40 below: on a phone, with a button 32 high, that leaves 24 clear.
        face->y = thanks->contentBounds().yMax + (flowing_ ? 16 + bh / 2 : 40);
        auto label = display::newText(goBack.get(), "Go Back", face->x, face->y, roman, buttonText,
                                      0, display::Align::center);
        label->fill = white;
        frame_->addLink(goBack, ferrowdaleKey, 0, "goBack");
        // Go Back leads to the same screen as the frame's Back, so the change slides right
        // although it is made through a forward link.
        frame_->forwardEffect = scene::Effect::slideRight;
        display::markDirty();
    }

    std::unique_ptr<Frame> frame_;
    trustForms::FormSender sender_{*this};
    // Null until a builder has run and after removeFields().
    std::shared_ptr<native::TextField> name_, email_;
    std::shared_ptr<native::TextBox> comment_;
    std::shared_ptr<display::Group> page_;
    bool flowing_ = false;
    float grow_ = 1;
};

}  // namespace

std::unique_ptr<scene::Scene> makeFeedback() {
    return std::make_unique<Feedback>();
}

}  // namespace app::scenes
