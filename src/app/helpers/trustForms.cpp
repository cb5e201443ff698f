/*
 * Checks a form's fields, sends it through `networkCalls` and turns the outcome into alerts. A
 * submission that passes the check hands the callback from `reply` to the network call, and only
 * when that call returns true are `sending_` set and the button dimmed; the answer then arrives in
 * the callback, which brings the button back. Callbacks hold a weak copy of `alive_` because they
 * can outlive the sender.
 */
#include "app/helpers/trustForms.hpp"

#include <algorithm>

#include "app/helpers/frame.hpp"
#include "app/helpers/networkCalls.hpp"
#include "app/helpers/utilities.hpp"

namespace app::trustForms {

bool filledIn(const std::vector<std::string>& fields, const std::string& email) {
    // An empty field ends the check before `checkEmail` runs, so nothing is logged for it.
    for (const auto& f : fields)
        if (f.empty()) return false;
    return utilities::checkEmail(email);
}

float commentBoxHeight(float screenHeight) {
    // A height of 500 gives 66, and from 524 up the cap of 90 holds; below 480 the result drops
    // under 46 with no lower limit.
    return std::min(46.0f + (screenHeight - 480.0f), 90.0f);
}

std::string commentFrameName(float boxHeight) {
    if (boxHeight < 60) return "contact2";
    if (boxHeight <= 75) return "contact2-2";
    return "contact2-3";
}

FormSender::FormSender(engine::scene::Scene& screen) : screen_(screen) {}

void FormSender::start() {
    networkCalls::load(screen_.engine());
}

void FormSender::showSendingOn(std::shared_ptr<engine::display::Object> button,
                               std::shared_ptr<engine::display::Text> label) {
    button_ = button;
    label_ = label;
}

void FormSender::showSending(bool out) {
    // Held weakly, so the sender does not keep them alive; whichever is gone is skipped.
    if (auto button = button_.lock()) button->alpha = out ? 0.5f : 1.0f;
    if (auto label = label_.lock()) label->setText(out ? "Sending…" : "Submit");
    engine::display::markDirty();
}

std::function<void(bool)> FormSender::reply(std::function<void()> onAccepted) {
    std::weak_ptr<bool> alive = alive_;
    return [this, alive, onAccepted = std::move(onAccepted)](bool accepted) {
        // Must come before any use of `this`, which dangles once the sender has ended.
        if (alive.expired()) return;
        showSending(false);
        // An accepted form is done: it is not sent a second time while its screen closes.
        sending_ = accepted;
        if (accepted)
            onAccepted();
        else
            utilities::showAlert(screen_.engine(), "Alert", notSent, "OK");
    };
}

void FormSender::submitMembership(const std::string& name, const std::string& email,
                                  ScreenKey returnKey) {
    if (sending_) return;
    if (!filledIn({name, email}, email)) {
        utilities::showAlert(screen_.engine(), "Alert", membershipMissing, "OK");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    auto submitted = [this, alive, returnKey] {
        utilities::showAlert(
            screen_.engine(), "Submitted", "Thank you for submitting your information", "OK",
            [this, alive, returnKey] {
                // The alert can close after the sender has ended; `screen_` must not be reached
                // through it then.
                if (alive.expired()) return;
                screen_.timer(200, [this, returnKey] {
                    openScreen(screen_.engine(), returnKey, engine::scene::Effect::slideRight, 0);
                });
            });
    };
    // On false `sending_` stays unset, so the user can submit again after the alert.
    if (networkCalls::registerMember(screen_.engine(), name, email, reply(std::move(submitted)))) {
        sending_ = true;
        showSending(true);
    } else
        utilities::showAlert(screen_.engine(), "Alert", notSent, "OK");
}

void FormSender::submitFeedback(const std::string& name, const std::string& email,
                                const std::string& message, std::function<void()> accepted) {
    if (sending_) return;
    if (!filledIn({name, email, message}, email)) {
        utilities::showAlert(screen_.engine(), "Alert", feedbackMissing, "OK");
        return;
    }
    if (networkCalls::sendFeedback(screen_.engine(), name, email, message,
                                   reply(std::move(accepted)))) {
        sending_ = true;
        showSending(true);
    } else
        utilities::showAlert(screen_.engine(), "Alert", notSent, "OK");
}

}  // namespace app::trustForms
