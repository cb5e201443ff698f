#include "app/helpers/networkCalls.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "app/settings.hpp"
#include "engine/Engine.hpp"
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

// Issues one GET and turns its end into the log line and the accepted flag.
bool send(engine::Engine& engine, const std::string& url, const std::string& errorLine,
          Reply done) {
    if (!state(engine).canReachInternet) return false;
    if (!engine.http) return false;
    // The forms' answers are a word or a line ("thank you"): anything longer is not ours.
    constexpr std::size_t formAnswerBytes = 4096;
    engine.http->get(url, formAnswerBytes,
                     [errorLine, done = std::move(done)](const engine::net::Response& r) {
                         if (r.isError)
                             engine::core::log(errorLine);
                         else
                             engine::core::log(engine::core::logExcerpt(r.body));
                         bool accepted = !r.isError && r.status >= 200 && r.status < 300;
                         if (done) done(accepted);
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
