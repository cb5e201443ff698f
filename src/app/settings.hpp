#pragma once
// The addresses the app talks to and opens: the back end, the host whose reachability is
// watched, the trust's pages and the design firm's domain. Start-up reads them once; screens
// only read them.
#include <map>
#include <string>

namespace app {

/// Addresses the app talks to; each can be given as `--set KEY=VALUE`.
struct Settings {
    // Placeholders under the reserved ".example" domain until the trust's own addresses are
    // given: nothing real is reached by mistake. Every address is https.
    /// Both form endpoints are this address followed directly by their file name.
    std::string backendBaseUrl = "https://backend.ferrowdale.example/tovik/";
    /// A host name only: no scheme, port or path.
    std::string reachabilityHost = "backend.ferrowdale.example";
    std::string trustWebsite = "https://www.ferrowdale.example/";
    std::string trustSocialPage = "https://social.example/ferrowdalemh";
    std::string membershipFormUrl = "https://www.ferrowdale.example/membership/apply";
    std::string membershipPageUrl = "https://www.ferrowdale.example/membership";
    std::string designerDomain = "www.quillmere.example";
};
inline Settings settings;

/// Takes the known keys of `given` over the defaults; logs unknown keys.
Settings readSettings(const std::map<std::string, std::string>& given);

}  // namespace app
