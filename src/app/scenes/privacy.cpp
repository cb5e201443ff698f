// "privacy": the passcode lock. Turned on with a passcode of 4 to 6 digits typed twice;
// changed or turned off with the current one. While on: how long the app may be away before it
// locks, and whether reminders show their text while it is locked.
#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/digitPad.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/passcode.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// Draws one screen whose body is thrown away and rebuilt for each state: either the settings
// overview or a prompt with a digit pad. The overview's passcode buttons call ask() with a step,
// the pad hands its finished code to typed(), and typed() either asks again or goes back to the
// overview. step_ and firstCode_ carry the exchange from one pad to the next. The settings are
// read from the store again for each overview, so what is shown follows what was saved. The frame
// must be made first, since the body hangs in its content and the ink comes from its colours.
const char* const chooseText = "Choose a passcode of 4 to 6 digits";
const char* const currentText = "Enter your current passcode";

// The screen's sizes on one device profile.
struct PrivacyLayout {
    float margin, textSize, headSize, lineGap;
    float buttonHeight, buttonTextSize, choiceGap;
};

const PrivacyLayout phonePrivacy{.margin = 20,
                                 .textSize = 15,
                                 .headSize = 18,
                                 .lineGap = 16,
                                 .buttonHeight = 40,
                                 .buttonTextSize = 15,
                                 .choiceGap = 8};
// Type and buttons are smaller than on phones, but the margin doubles to 40, which takes 80 units
// off the column instead of 40.
const PrivacyLayout tabletPrivacy{.margin = 40,
                                  .textSize = 11,
                                  .headSize = 13,
                                  .lineGap = 12,
                                  .buttonHeight = 28,
                                  .buttonTextSize = 11,
                                  .choiceGap = 6};

// For example, 0 gives "At once" and 5 gives "5 min".
std::string choiceLabel(int minutes) {
    return minutes == 0 ? "At once" : std::to_string(minutes) + " min";
}

// Only one body exists at a time, and pad_ tells which: it is set while a code is being asked for
// and null on the overview.
class Privacy : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Privacy",
                                                         .colors = shellColors(),
                                                         .whiteBackground = true,
                                                         .backTarget = homeKey,
                                                         .backIndex = 0});
        // Back during any step abandons it and returns to the overview, reporting true because the
        // press has been used. On the overview there is no pad, so it does nothing and reports
        // false.
        frame_->onBack = [this] {
            if (!pad_) return false;
            showOverview();
            return true;
        };
        showOverview();
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // Turning on goes chooseNew, then repeatNew. Changing starts at currentToChange and then joins
    // the same two steps. Removing needs currentToRemove alone.
    enum class Step { chooseNew, repeatNew, currentToChange, currentToRemove };

    const PrivacyLayout& L() const { return forDevice(phonePrivacy, tabletPrivacy); }
    Color ink() const { return frame_->def().colors.text(); }

    // The pad goes before the group it was built on. On the first call there is no body yet, hence
    // the null check. Callers must place everything again afterwards, as nothing of the old body
    // is kept.
    void clearBody() {
        pad_.reset();
        if (body_) body_->removeSelf();
        body_ = display::newGroup(&frame_->content());
    }

    // A text at the top edge `y` across the column; returns its lower edge.
    float paragraph(const std::string& text, float y, const std::string& font, float size) {
        float column = contentWidth - 2 * L().margin;
        auto t = display::newText(body_.get(), text, L().margin, y, font, size, column);
        t->anchorX = 0;
        t->anchorY = 0;
        t->fill = ink();
        // Measured after the anchors are set, so the result counts from `y` as the top and
        // includes every wrapped line. Callers stack the next part from it.
        return t->contentBounds().yMax;
    }

    // A button of `width` centred on `x` with its top at `y`; filled, or white with a dark word
    // when `filled` is false. Returns its lower edge.
    float button(const std::string& label, float x, float y, float width, bool filled,
                 std::function<void()> action, std::string id) {
        auto g = display::newGroup(body_.get());
        float h = L().buttonHeight;
        auto face = display::newImageRect(g.get(), "images/snake/btnLarge.png", width, h);
        face->x = x;
        // The image is placed by its centre: a top of 100 and a height of 40 put it at 120, and
        // the returned edge is 140.
        face->y = y + h / 2;
        const Color plain{0.9f, 0.9f, 0.9f, 1};
        face->fill = filled ? ink() : plain;
        auto word = display::newText(g.get(), label, x, face->y, roman, L().buttonTextSize, 0,
                                     display::Align::center);
        word->fill = filled ? Color{1, 1, 1, 1} : textOn(ink(), plain);
        frame_->addButton(g, std::move(action), std::move(id));
        return y + h;
    }

    void showOverview() {
        clearBody();
        // Every way back to the overview passes here, so a half-finished choice is forgotten even
        // when the person leaves with Back.
        firstCode_.clear();
        const auto row = stores::readPasscode().valueOr({});
        // An empty hash is what marks the lock as off.
        const bool on = !row.hash.empty();
        // Remembered for typed(), which picks its message after the new passcode has been stored,
        // when the store could no longer tell a change from a first passcode.
        wasOn_ = on;
        const float wide = contentWidth - 2 * L().margin;
        float y = frame_->contentTop() + L().lineGap;
        y = paragraph(on ? "Passcode lock is on" : "Passcode lock is off", y, bold, L().headSize);
        y = paragraph(on ? "The app asks for your passcode when it starts and after it has been "
                           "away."
                         : "A passcode keeps your diary private on a shared or lost phone.",
                      y + L().lineGap / 2, thin, L().textSize);
        y += L().lineGap;
        if (!on) {
            y = button(
                "Turn Passcode On", contentWidth / 2, y, wide, true,
                [this] { ask(Step::chooseNew); }, "turnOn");
        } else {
            y = button(
                "Change Passcode", contentWidth / 2, y, wide, true,
                [this] { ask(Step::currentToChange); }, "change");
            y = button(
                "Turn Passcode Off", contentWidth / 2, y + L().choiceGap, wide, false,
                [this] { ask(Step::currentToRemove); }, "turnOff");

            y = paragraph("Lock after the app has been away", y + L().lineGap * 1.5f, roman,
                          L().textSize);
            y += L().choiceGap;
            const float n = static_cast<float>(passcode::lockAfterChoices.size());
            // Shares the column among the choices after taking out the gaps between them. With a
            // column of 280, a gap of 8 and, say, four choices, each is (280 - 24) / 4 = 64 wide.
            // At a margin of 20 the first centre is 52, the next 124, and the last button ends at
            // 300, level with the column.
            const float each = (wide - (n - 1) * L().choiceGap) / n;
            float x = L().margin + each / 2;
            float bottom = y;
            // `y` stays fixed so that the buttons share one row; `bottom` takes the lower edge for
            // what follows. The choice equal to the stored minutes is the filled one.
            for (int minutes : passcode::lockAfterChoices) {
                bottom = button(
                    choiceLabel(minutes), x, y, each, minutes == row.lockAfter,
                    [this, minutes] { setLockAfter(minutes); },
                    "lockAfter" + std::to_string(minutes));
                x += each + L().choiceGap;
            }
            y = paragraph("Show the text of reminders while the app is locked",
                          bottom + L().lineGap * 1.5f, roman, L().textSize);
            // The word and the fill tell the present state, not what a press will do.
            y = button(
                row.showText ? "Shown" : "Hidden", contentWidth / 2, y + L().choiceGap, wide,
                row.showText, [this] { toggleShowText(); }, "showText");
        }
        paragraph(
            "The lock keeps out someone holding your device. It does not encrypt the "
            "app's files.",
            y + L().lineGap * 1.5f, italic, L().textSize);
    }

    // Puts up a fresh, empty pad for `step`. typed() also uses it to repeat the same step with a
    // `note` that says why.
    void ask(Step step, const std::string& note = "") {
        clearBody();
        // Must match the pad on screen, because typed() receives only the digits and decides by
        // step_ what they mean.
        step_ = step;
        std::string text = step == Step::chooseNew   ? chooseText
                           : step == Step::repeatNew ? "Type the new passcode again"
                                                     : currentText;
        // The note takes the place of the usual prompt rather than adding to it.
        if (!note.empty()) text = note;
        float y = frame_->contentTop() + L().lineGap;
        auto prompt =
            display::newText(body_.get(), text, contentWidth / 2, y + L().headSize / 2, roman,
                             L().headSize, contentWidth - 2 * L().margin, display::Align::center);
        prompt->fill = ink();
        prompt->id = "privacyPrompt";
        // Measured from the drawn prompt, so a long note that wraps pushes the pad down instead of
        // running into it.
        float top = prompt->contentBounds().yMax + L().lineGap;
        // The timer's function holds its own copy of the code, since the reference it was given
        // need not outlive the pad's callback.
        pad_ = std::make_unique<DigitPad>(*frame_, *body_, top, ink(), ink(),
                                          [this](const std::string& code) {
                                              // Built anew by the step, so it runs after the
                                              // pad's own work is done.
                                              timer(0, [this, code] { typed(code); });
                                          });
    }

    // Each case ends by asking again or by showing the overview, so the pad that delivered the
    // code is always replaced.
    void typed(const std::string& code) {
        switch (step_) {
            case Step::chooseNew:
                // Checked on the first typing only: the second must be equal to it, so it has the
                // right form as well.
                if (!passcode::isWellFormed(code)) {
                    ask(Step::chooseNew, "A passcode has 4 to 6 digits. Please choose again.");
                    return;
                }
                firstCode_ = code;
                ask(Step::repeatNew);
                return;
            case Step::repeatNew:
                // A mismatch starts over from the first typing, as it is unknown which of the two
                // was meant. Typing 1234 and then 1243 discards both.
                if (code != firstCode_) {
                    firstCode_.clear();
                    ask(Step::chooseNew, "The passcodes did not match. Please choose again.");
                    return;
                }
                if (!passcode::set(code)) {
                    utilities::showAlert(engine(), "Not Saved",
                                         "Your passcode could not be saved. Please try again.",
                                         "OK");
                } else {
                    // What a reminder may show depends on the lock, so the reminders are scheduled
                    // anew once the passcode is stored, and not after a failed save.
                    calendar::rescheduleAll(engine());
                    utilities::showAlert(engine(), wasOn_ ? "Passcode Changed" : "Passcode On",
                                         "The app will ask for this passcode from now on.", "OK");
                }
                showOverview();
                return;
            case Step::currentToChange:
            case Step::currentToRemove:
                // Both steps check the code in the same way and part only when it is right. The
                // time is passed in because the answer can also be that the person has to wait.
                switch (passcode::check(code, engine().system.time())) {
                    case passcode::Outcome::right:
                        // step_ still holds the step this code was typed for; it changes only in
                        // the next ask().
                        if (step_ == Step::currentToChange) {
                            ask(Step::chooseNew);
                        } else {
                            if (passcode::remove())
                                calendar::rescheduleAll(engine());
                            else
                                utilities::showAlert(
                                    engine(), "Not Saved",
                                    "The passcode could not be removed. Please try again.", "OK");
                            showOverview();
                        }
                        return;
                    case passcode::Outcome::wrong:
                        // Asking with step_ itself keeps the purpose, so a retry still leads to
                        // the change or the removal that was begun.
                        ask(step_, "Wrong passcode. Try again.");
                        return;
                    case passcode::Outcome::waiting:
                        ask(step_, "Too many wrong tries. Please try again later.");
                        return;
                    case passcode::Outcome::unreadable:
                        ask(step_, "The passcode could not be checked. Please try again.");
                        return;
                }
        }
    }

    // Both choices are saved together, so the row is read first and its showText handed back
    // unchanged. If it cannot be read, nothing is written.
    void setLockAfter(int minutes) {
        auto row = stores::readPasscode();
        if (!row) return;
        passcode::saveChoices(minutes, row->showText);
        showOverview();
    }

    void toggleShowText() {
        auto row = stores::readPasscode();
        if (!row) return;
        // Reminders already scheduled follow the old choice, so they are redone, but only when the
        // new one was saved. The overview is then drawn from the store, so a failed save leaves
        // the old word showing.
        if (passcode::saveChoices(row->lockAfter, !row->showText))
            calendar::rescheduleAll(engine());
        showOverview();
    }

    // Declared before the body and the pad, so it is destroyed after them; the pad is built on
    // references to both.
    std::unique_ptr<Frame> frame_;
    std::shared_ptr<display::Group> body_;
    std::unique_ptr<DigitPad> pad_;
    Step step_ = Step::chooseNew;
    // Filled by chooseNew, compared in repeatNew, and emptied by a mismatch or by the overview.
    std::string firstCode_;
    /// Whether a passcode was set when the overview was last shown (a change, not a first).
    bool wasOn_ = false;
};

}  // namespace

std::unique_ptr<scene::Scene> makePrivacy() {
    return std::make_unique<Privacy>();
}

}  // namespace app::scenes
