#pragma once
// The app's only link to its back end: the membership request and the service feedback, sent as
// GET requests with the form's fields in the query string, and the flag that says whether the
// internet is thought to be reachable. Loaded by the first trust screen that sends; event thread.
#include <functional>
#include <string>

namespace engine {
class Engine;
}

namespace app::networkCalls {

/// Told once, on the event thread, whether the back end accepted the form: true only for an
/// answer with a 2xx status; false for no answer (no connection, time-out) or any other status.
/// It may run after the screen that sent was left.
using Reply = std::function<void(bool accepted)>;

/// How long a form waits for the back end's answer before it counts as none, in ms.
inline constexpr double answerTimeoutMs = 15'000;

/// Sends the feedback form to "send_email.php": true when a request was issued, false when none
/// was (the network is reported down). `done` hears the outcome of an issued request.
bool sendFeedback(engine::Engine& engine, const std::string& name, const std::string& email,
                  const std::string& message, Reply done = {});

/// Sends a membership request to "register.php"; as `sendFeedback`. (`register` itself is a
/// word the language keeps for itself.)
bool registerMember(engine::Engine& engine, const std::string& name, const std::string& email,
                    Reply done = {});

/// Starts the module if it is not running: the flag set to true, and the reachability watch of
/// the probe host where the platform reports changes and the app is not in the desktop preview.
void load(engine::Engine& engine);
/// Forgets the module and stops its watch (each start of the app).
void unload();

}  // namespace app::networkCalls
