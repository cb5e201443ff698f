#pragma once
// What the trust's forms share: the checks of their fields, the comment box's height rule, and
// the sending of a form with its alerts. The membership form on "register" and the one inline on
// the tablet hub send through the same `FormSender`; event thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes/Screens.hpp"
#include "engine/display/Display.hpp"
#include "engine/scene/Scene.hpp"

namespace app::trustForms {

inline constexpr const char* membershipMissing =
    "Please enter a valid email address and name before submitting";
inline constexpr const char* feedbackMissing =
    "Please enter a valid email address and information before submitting";
inline constexpr const char* notSent =
    "We're sorry but your information can't be submitted at this time, please try again soon.";

/// True when every field holds something (spaces count) and `email` passes `checkEmail`; the
/// address is checked only once the fields are all filled in.
bool filledIn(const std::vector<std::string>& fields, const std::string& email);

/// The comment box's height for a content height: 46 + (height - 480), at most 90.
float commentBoxHeight(float screenHeight);
/// The frame image drawn behind a comment box of `boxHeight`: "contact2" below 60,
/// "contact2-2" from 60 to 75, "contact2-3" above.
std::string commentFrameName(float boxHeight);

/// Sends one form at a time for a screen and says how it went. A request still under way when
/// the sender ends (its screen was left) logs its answer and shows nothing.
class FormSender {
  public:
    explicit FormSender(engine::scene::Scene& screen);
    /// Loads `networkCalls`, so that its reachability watch runs from the form's first sight:
    /// called as the screen is created, once it has its engine.
    void start();
    FormSender(const FormSender&) = delete;
    FormSender& operator=(const FormSender&) = delete;

    /// The membership submission: checks the fields, sends them as typed, and on acceptance
    /// shows "Submitted"; 200 ms after it closes, goes to `returnKey` sliding right.
    void submitMembership(const std::string& name, const std::string& email, ScreenKey returnKey);
    /// The feedback submission: checks the fields, sends them as typed, and runs `accepted`
    /// once the back end took them (no alert).
    void submitFeedback(const std::string& name, const std::string& email,
                        const std::string& message, std::function<void()> accepted);
    /// A request is under way, or the back end accepted the form; a further submission sends
    /// nothing then.
    bool isSending() const { return sending_; }
    /// The Submit button and its label: while a request is out the button is dimmed and the
    /// label reads "Sending…"; both come back when the answer (or its time-out) arrives.
    void showSendingOn(std::shared_ptr<engine::display::Object> button,
                       std::shared_ptr<engine::display::Text> label);

  private:
    /// Wraps `onAccepted` into the reply of a request: clears the busy flag, and on refusal
    /// shows the "sorry" alert. Dropped when this sender has ended.
    std::function<void(bool)> reply(std::function<void()> onAccepted);

    /// Dims the Submit button and names what it is doing, or brings it back.
    void showSending(bool out);

    engine::scene::Scene& screen_;
    bool sending_ = false;
    std::weak_ptr<engine::display::Object> button_;
    std::weak_ptr<engine::display::Text> label_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app::trustForms
