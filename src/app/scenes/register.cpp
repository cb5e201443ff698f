// "register" ("Become a Member"): a name and an e-mail address sent to the trust so that it can
// post a membership form, with the trust's online form and membership page as the other ways in.
#include <algorithm>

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

// Lays out a membership form from top to bottom, each part placed from the measured edge of the
// one above, with two links that open web pages and a Submit button that passes the typed name and
// address to the form sender. The boxes are pictures on the page, while the text fields are native
// controls made last at the same heights. At larger text sizes the layout wraps its sentence,
// scales its sizes and scrolls. Leaving the screen gives up the keyboard and removes the native
// fields.
const Color darkGrey{0.25f, 0.25f, 0.27f, 1};
const Color noteGrey{0.36f, 0.36f, 0.38f, 1};

// The membership page as a reader would type it: without the scheme or a closing slash.
std::string readableAddress(std::string url) {
    // Looks for a scheme only at the very start, so the same letters further along are left alone.
    for (const char* scheme : {"https://", "http://"})
        if (url.rfind(scheme, 0) == 0) url = url.substr(std::string(scheme).size());
    // The test for an empty string comes first because back() may not be called on one. A single
    // slash is dropped, so an ending of "/join/" becomes "/join".
    if (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The form's sizes on one device profile.
struct RegisterLayout {
    float textSize, zudWidth, zudHeight, fieldWidth, noteSize;
};

RegisterLayout registerLayout() {
    if (isTablet)
        return {.textSize = 12,
                .zudWidth = 120,
                .zudHeight = 20,
                .fieldWidth = contentWidth - 60,
                .noteSize = 9};
    // The phone's field width is fixed: on a page 320 wide, 270 leaves 25 on each side.
    return {.textSize = 15, .zudWidth = 180, .zudHeight = 30, .fieldWidth = 270, .noteSize = 11};
}

class Register : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        sender_.start();
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Become a Member",
                                                         .colors = trustColors(),
                                                         .whiteBackground = true,
                                                         .tabletBarHeight = 20,
                                                         .backTarget = ferrowdaleKey,
                                                         .backIndex = 0});
        auto& g = frame_->content();
        const float w = contentWidth;
        const RegisterLayout L = registerLayout();
        // Larger type grows every text, field and button with it; the form then flows down
        // the page and scrolls.
        const bool flowing = readingPage::enlarged();
        // A factor of 1 leaves the usual sizes as they are. At 1.5 on a phone, text of 15 becomes
        // 22.5 and a box 28 high becomes 42.
        const float grow = flowing ? accessibility::textScale() : 1.0f;
        const float left = 18, size = L.textSize * grow;
        // The fields follow this group, which moves with the page when it scrolls.
        page_ = display::newGroup(&g);

        auto zud = display::newImageRect(&g, "images/contact/zud.png", L.zudWidth, L.zudHeight);
        zud->anchorX = 1;
        zud->anchorY = 0;
        zud->x = w - 10;
        zud->y = frame_->contentTop() + 8;

        auto intro = text(
            "As a member of Ferrowdale Mental Health Partnership ZUD Trust, you can be involved "
            "in shaping the future of local mental health services and receive regular "
            "information about our Trust. Fill in the boxes below to be sent a membership form.",
            left, zud->contentBounds().yMax + 12, thin, size, w - 36);
        float y = intro->contentBounds().yMax + 8;

        // "Alternatively, click here to fill in the": only "click here" reacts.
        // The pieces stand a space apart whether or not a trailing space is measured.
        auto space = display::newText(nullptr, " ", 0, 0, thin, size);
        // Measured without its trailing space, whose width is added separately. With widths of 80
        // and 4, "click here" starts at 18 + 80 + 4 = 102.
        auto measure = display::newText(nullptr, "Alternatively,", 0, 0, thin, size);
        text("Alternatively, ", left, y, thin, size);
        auto clickGroup = display::newGroup(&g);
        // Lowers only the link words, which use another font than the words around them. It has to
        // be added again wherever the link is given a new `y`.
        float drop = platform == "Android" ? 0.0f : 3.0f;
        auto click =
            display::newText(clickGroup.get(), "click here",
                             left + measure->width() + space->width(), y + drop, roman, size);
        click->anchorX = 0;
        click->anchorY = 0;
        click->fill = trustColors().foreground;
        frame_->addButton(
            clickGroup, [this] { engine().system.openUrl(settings.membershipFormUrl); },
            "clickHere");
        float lineGap = size + 6;
        if (flowing) {
            // Each piece moves to the next line when it would run off the side, and the end of
            // the sentence wraps under them.
            if (click->contentBounds().xMax > w - 18) {
                y += lineGap;
                click->x = left;
                click->y = y + drop;
            }
            // Placed from the link's bounds after any move, so it starts on whichever line the
            // link ended up on.
            auto then =
                text("to fill in the", click->contentBounds().xMax + space->width(), y, thin, size);
            if (then->contentBounds().xMax > w - 18) {
                y += lineGap;
                then->x = left;
                then->y = y;
            }
            // Measured rather than stepped by lineGap, since enlarged text may take more than one
            // line.
            y = then->contentBounds().yMax + 6;
            auto rest = text("online form. To find out more, visit", left, y, thin, size, w - 36);
            y = rest->contentBounds().yMax + 6;
        } else {
            // At the usual size these pieces are given no wrap width and count as one line each,
            // so a fixed step is enough: text of 15 moves down by 21.
            text("to fill in the", click->contentBounds().xMax + space->width(), y, thin, size);
            y += lineGap;
            text("online form. To find out more, visit", left, y, thin, size);
            y += lineGap;
        }

        // Shows the shortened address, but the button opens the full one from the settings.
        auto addressGroup = display::newGroup(&g);
        auto address =
            display::newText(addressGroup.get(), readableAddress(settings.membershipPageUrl), left,
                             y, roman, size, w - 36);
        address->anchorX = 0;
        address->anchorY = 0;
        address->fill = trustColors().foreground;
        frame_->addButton(
            addressGroup, [this] { engine().system.openUrl(settings.membershipPageUrl); },
            "membershipPage");

        float frameW = L.fieldWidth;
        // These are the centres of the boxes, not their tops. At the usual size they are 38 apart
        // and the boxes 28 high, which leaves 10 between them.
        nameY_ = address->contentBounds().yMax + 30 * grow;
        emailY_ = nameY_ + 38 * grow;
        // These pictures are the visible boxes, as the native fields have their own background
        // turned off. The fields take the same two heights below, so both must move together.
        for (float fy : {nameY_, emailY_}) {
            auto f = display::newImageRect(&g, "images/contact/contact.png", frameW, 28 * grow);
            f->x = w / 2;
            f->y = fy;
        }
        auto submit = display::newGroup(&g);
        // At least 112 wide, or the word with 12 on each side when that is more: a word 100 wide
        // gives 124.
        const float submitW = std::max(
            112.0f, display::newText(nullptr, "Submit", 0, 0, roman, 14 * grow)->width() + 24);
        auto face =
            display::newImageRect(submit.get(), "images/contact/btn.png", submitW, 32 * grow);
        // Lines the button's right edge up with the boxes. On a page 320 wide with boxes of 270
        // and a button of 112, the centre is 160 + 135 - 56 = 239, so both end at 295.
        face->x = w / 2 + frameW / 2 - submitW / 2;
        face->y = emailY_ + 38 * grow;
        auto label = display::newText(submit.get(), "Submit", face->x, face->y, roman, 14 * grow, 0,
                                      display::Align::center);
        label->fill = {1, 1, 1, 1};
        submit->touchMinimum = 44;  // a main action: a full finger's width each way
        frame_->addButton(
            submit,
            [this] {
                // The fields are made further down and are gone after exit(), so the press looks
                // them up when it happens and does nothing without them.
                if (name_ && email_)
                    sender_.submitMembership(name_->text(), email_->text(), ferrowdaleKey);
            },
            "submit");
        sender_.showSendingOn(submit, label);

        auto note =
            display::newText(&g,
                             "Please note that your details will be used solely for our "
                             "purposes and will not be shared with any third parties.",
                             w / 2, 0, thin, L.noteSize * grow, w - 36, display::Align::center);
        if (flowing) {
            // Under the form rather than at the foot of the screen, where the form may reach.
            note->anchorY = 0;
            note->y = face->contentBounds().yMax + 16;
        } else {
            // Held by its lower edge, so extra lines grow upwards and stay clear of the bottom.
            note->anchorY = 1;
            note->y = frame_->contentBottom() - 8;
        }
        note->fill = noteGrey;

        // 30 narrower than the picture, so the typed text keeps 15 away from each end of its box.
        name_ = field("Name", nameY_, frameW - 30, grow);
        email_ = field("Email address", emailY_, frameW - 30, grow);
        // Comes after everything has been placed, when the page has its full height.
        if (flowing) readingPage::scrollWhenTaller(*frame_);
        frame_->natives = {utilities::nativeOf(name_), utilities::nativeOf(email_)};

        // A touch that begins on the page puts the keyboard away. Returning false leaves the touch
        // unhandled, so the buttons and scrolling still get it.
        screenTouch([](const input::TouchEvent& e) {
            if (e.phase == input::Phase::began) native::setKeyboardFocus(nullptr);
            return false;
        });
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

    // The focus is given up while the fields still exist. The frame's list is cleared too, so that
    // it keeps no entry for a removed field.
    void exit() override {
        native::setKeyboardFocus(nullptr);
        if (name_) name_->removeSelf();
        if (email_) email_->removeSelf();
        name_.reset();
        email_.reset();
        frame_->natives.clear();
    }

  private:
    std::shared_ptr<display::Text> text(const std::string& s, float x, float y,
                                        const std::string& font, float size, float width = 0) {
        // Anchored at its top left corner, so `x` and `y` are that corner and the bounds give the
        // next free place. The default width of 0 sets no wrapping.
        auto t = display::newText(&frame_->content(), s, x, y, font, size, width);
        t->anchorX = 0;
        t->anchorY = 0;
        t->fill = darkGrey;
        return t;
    }

    std::shared_ptr<native::TextField> field(const std::string& placeholder, float y, float w,
                                             float grow) {
        // Taller than its picture, 36 against 28, so it reaches 4 beyond the box above and below
        // at the usual size.
        auto f = native::newTextField(contentWidth / 2, y, w, 36 * grow);
        // A native field is not part of the drawn page, so it has to be told to move with it when
        // the page scrolls.
        f->follow(page_);
        f->setPlaceholder(placeholder);
        f->setFont(thin, contactFontSize * grow);
        f->setHasBackground(false);
        return f;
    }

    std::unique_ptr<Frame> frame_;
    // Receives the scene while that is still being constructed, before there is a frame or a
    // field; create() starts it.
    trustForms::FormSender sender_{*this};
    std::shared_ptr<native::TextField> name_, email_;
    std::shared_ptr<display::Group> page_;
    float nameY_ = 0, emailY_ = 0;
};

}  // namespace

// The class is hidden in the unnamed namespace, so other files get the scene through this
// function.
std::unique_ptr<scene::Scene> makeRegister() {
    return std::make_unique<Register>();
}

}  // namespace app::scenes
