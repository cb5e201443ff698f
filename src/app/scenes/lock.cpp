// "lock": covers the app until the passcode is typed. It shows nothing of the diary; the
// crisis screen is one tap away without unlocking, and "Forgot passcode?" erases the diary
// after two confirmations, since nothing else can remove the lock.
#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/digitPad.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/passcode.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// Serves two purposes below: it picks the help button's colour and is the topic index handed to
// the crisis screen, so both follow a change here.
constexpr int crisisTopic = 5;
const char* const askText = "Enter your passcode";
const char* const wrongText = "Wrong passcode. Try again.";

// The screen's sizes on one device profile.
struct LockLayout {
    // Prompt, pad and link are placed in a chain downwards from the content top, each from the one
    // before; the help button is measured up from the content bottom.
    float promptSize, promptBelowHeader, padBelowPrompt;
    float linkSize, linkBelowPad;
    float helpWidth, helpHeight, helpSize, helpAboveBottom;
};

const LockLayout phoneLock{.promptSize = 18,
                           .promptBelowHeader = 26,
                           .padBelowPrompt = 24,
                           .linkSize = 15,
                           .linkBelowPad = 22,
                           .helpWidth = 180,
                           .helpHeight = 40,
                           .helpSize = 16,
                           .helpAboveBottom = 34};
const LockLayout tabletLock{.promptSize = 13,
                            .promptBelowHeader = 20,
                            .padBelowPrompt = 16,
                            .linkSize = 11,
                            .linkBelowPad = 16,
                            .helpWidth = 120,
                            .helpHeight = 28,
                            .helpSize = 11,
                            .helpAboveBottom = 24};

// From 60 seconds up the time is given in minutes, rounded up so that it never reads shorter than
// the wait: 60 gives "1 minute", 61 gives (61 + 59) / 60 = "2 minutes". Below that it counts
// seconds, with 1 as "1 second".
std::string waitText(int seconds) {
    std::string left =
        seconds >= 60 ? std::to_string((seconds + 59) / 60) + " minute" + (seconds > 60 ? "s" : "")
                      : std::to_string(seconds) + " second" + (seconds == 1 ? "" : "s");
    return "Too many wrong tries. Try again in " + left + ".";
}

// The pad hands each typed code to tryCode, which either unlocks or leaves a message and calls
// showWait. showWait alone switches the pad on and off and re-arms itself each second while a wait
// lasts.
class Lock : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        const LockLayout& L = forDevice(phoneLock, tabletLock);
        // Menu and back buttons are left out, as either would lead away from here without a
        // passcode.
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Brivolen",
                                                         .colors = shellColors(),
                                                         .whiteBackground = true,
                                                         .menuButton = false,
                                                         .backButton = false});
        auto& g = frame_->content();
        const Color ink = frame_->def().colors.text();
        // The keys take the readable shade, so their white digits read on them.
        const Color key = ink;

        prompt_ = display::newText(&g, askText, contentWidth / 2,
                                   frame_->contentTop() + L.promptBelowHeader, roman, L.promptSize,
                                   contentWidth - 40, display::Align::center);
        prompt_->fill = ink;
        prompt_->id = "lockPrompt";

        // On a phone the pad starts 18 + 24 = 42 units below the prompt's y, on a tablet 13 + 16 =
        // 29.
        float padTop = prompt_->y + L.promptSize + L.padBelowPrompt;
        pad_ = std::make_unique<DigitPad>(*frame_, g, padTop, key, ink,
                                          [this](const std::string& code) { tryCode(code); });

        auto forgot = display::newText(&g, "Forgot passcode?", contentWidth / 2,
                                       pad_->bottom() + L.linkBelowPad, thin, L.linkSize, 0,
                                       display::Align::center);
        forgot->fill = ink;
        frame_->addButton(
            forgot, [this] { askToErase(); }, "forgot");

        auto help = newFilledButton(&g, "Need help now?", contentWidth / 2,
                                    frame_->contentBottom() - L.helpAboveBottom, L.helpWidth,
                                    L.helpHeight, topicColors(crisisTopic).text(), L.helpSize);
        frame_->addButton(
            help,
            [this] { openScreen(engine(), crisisKey, scene::Effect::slideLeft, crisisTopic); },
            "needHelp");

        // Comes last because it uses both the prompt and the pad. A wait still running when the
        // screen is built turns the pad off from the start.
        showWait();
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // Sets the message for the outcome first and then lets showWait replace it if a wait is
    // running.
    void tryCode(const std::string& code) {
        switch (passcode::check(code, engine().system.time())) {
            case passcode::Outcome::right:
                passcode::unlock(engine());
                // Returns instead of breaking, so no prompt or timer is touched once unlock has
                // run.
                return;
            case passcode::Outcome::wrong:
                prompt_->setText(wrongText);
                break;
            // No text is needed here: showWait below writes the time left.
            case passcode::Outcome::waiting:
                break;
            case passcode::Outcome::unreadable:
                prompt_->setText("The passcode could not be checked. Please try again.");
                break;
        }
        showWait();
    }

    // While a wait after wrong tries runs the pad is off and the time left counts down.
    void showWait() {
        // The time left is worked out afresh from the stored record and the clock at each call, so
        // a late tick does not lengthen the wait.
        int left = passcode::secondsToWait(stores::readPasscode().valueOr({}),
                                           static_cast<std::int64_t>(engine().system.time()));
        pad_->setEnabled(left == 0);
        // Calls come from create, tryCode and the timer itself; cancelling first keeps a single
        // countdown pending.
        countdown_.cancel();
        if (left == 0) {
            // Only the end of a wait restores the question. After a wrong try that starts no wait,
            // waiting_ is false and "Wrong passcode" stays readable.
            if (waiting_) prompt_->setText(askText);
            waiting_ = false;
            return;
        }
        waiting_ = true;
        prompt_->setText(waitText(left));
        countdown_ = timer(1000, [this] { showWait(); });
    }

    // No back door: the only way past a forgotten passcode is a fresh app, and only after the
    // person has said twice that they mean it.
    void askToErase() {
        // The callbacks capture the engine and not this, so an answer touches no member of the
        // screen.
        auto& e = engine();
        utilities::showPrompt(
            e, "Forgot passcode?",
            "The passcode cannot be shown or reset. The lock can be removed only by erasing the "
            "diary: every mood, answer, reminder and setting in this app.",
            "Cancel", "Erase", [&e](bool erase) {
                // Cancelling either prompt changes nothing; the erase runs only when both are
                // accepted.
                if (!erase) return;
                utilities::showPrompt(
                    e, "Erase the diary?",
                    "This cannot be undone. Everything in the app will be deleted and it will "
                    "start afresh, without a passcode.",
                    "Cancel", "Erase Everything", [&e](bool sure) {
                        if (sure) passcode::eraseEverything(e);
                    });
            });
    }

    // Declared before the pad, which is built on the frame, so that the pad is destroyed first.
    std::unique_ptr<Frame> frame_;
    std::unique_ptr<DigitPad> pad_;
    std::shared_ptr<display::Text> prompt_;
    anim::TimerHandle countdown_;
    // True while the prompt shows the time left.
    bool waiting_ = false;
};

}  // namespace

std::unique_ptr<scene::Scene> makeLock() {
    return std::make_unique<Lock>();
}

}  // namespace app::scenes
