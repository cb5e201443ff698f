#include "app/helpers/networkCalls.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "app/settings.hpp"
#include "engine/Engine.hpp"
#include "engine/anim/Anim.hpp"
#include "engine/core/Log.hpp"
#include "engine/net/Http.hpp"
#include "engine/net/PercentEncoding.hpp"
#include "engine/net/Reachability.hpp"

namespace app::networkCalls {
namespace {

struct State {
    /// True at start; afterwards the last reachability report.
    bool canReachInternet = true;
    engine::net::ReachabilityWatch watch;
};

std::optional<State>& module() {
    static std::optional<State> state;
    return state;
}

State& state(engine::Engine& engine) {
    load(engine);
    return *module();
}

// A request out, and the clock that gives up on it; whichever ends first tells `done`.
struct Pending {
    engine::net::Request request;
    engine::anim::TimerHandle giveUp;
    Reply done;
    bool ended = false;
};

// Issues one GET and turns its end into the log line and the accepted flag. A back end that
// has not answered within `answerTimeoutMs` counts as no answer: the request is dropped and the
// form hears a refusal, so that a person is never left waiting on a dead link.
bool send(engine::Engine& engine, const std::string& url, const std::string& errorLine,
          Reply done) {
    if (!state(engine).canReachInternet) return false;
    if (!engine.http) return false;
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    auto end = [pending](bool accepted) {
        if (pending->ended) return;
        pending->ended = true;
        pending->giveUp.cancel();
        pending->request.cancel();
        auto reply = std::move(pending->done);
        if (reply) reply(accepted);
    };
    // The forms' answers are a word or a line ("thank you"): anything longer is not ours.
    constexpr std::size_t formAnswerBytes = 4096;
    pending->request =
        engine.http->get(url, formAnswerBytes, [errorLine, end](const engine::net::Response& r) {
            if (r.isError)
                engine::core::log(errorLine);
            else
                engine::core::log(engine::core::logExcerpt(r.body));
            end(!r.isError && r.status >= 200 && r.status < 300);
        });
    pending->giveUp = engine.timers.after(answerTimeoutMs, [errorLine, end] {
        engine::core::log(errorLine);
        end(false);
    });
    return true;
}

}  // namespace

void load(engine::Engine& engine) {
    if (module()) return;
    module().emplace();
    if (engine.reachability && engine.reachability->canDetectChanges() &&
        !engine.system.device.preview) {
        module()->watch = engine.reachability->watch(settings.reachabilityHost, [](bool up) {
            if (module()) module()->canReachInternet = up;
        });
    }
}

void unload() {
    if (module()) module()->watch.cancel();
    module().reset();
}

bool sendFeedback(engine::Engine& engine, const std::string& name, const std::string& email,
                  const std::string& message, Reply done) {
    using engine::net::percentEncode;
    const std::string query = "?name=" + percentEncode(name) + "&email=" + percentEncode(email) +
                              "&message=" + percentEncode(message);
    return send(engine, settings.backendBaseUrl + "send_email.php" + query,
                "NETWORK ERROR - SEND FEEDBACK", std::move(done));
}

bool registerMember(engine::Engine& engine, const std::string& name, const std::string& email,
                    Reply done) {
    using engine::net::percentEncode;
    const std::string query = "?name=" + percentEncode(name) + "&email=" + percentEncode(email);
    return send(engine, settings.backendBaseUrl + "register.php" + query,
                "NETWORK ERROR - REGISTER", std::move(done));
}

}  // namespace app::networkCalls
