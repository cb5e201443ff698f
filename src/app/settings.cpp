#include "app/settings.hpp"

#include <utility>

#include "engine/core/Log.hpp"

namespace app {

Settings readSettings(const std::map<std::string, std::string>& given) {
    Settings s;
    std::pair<const char*, std::string*> known[] = {
        {"backendBaseUrl", &s.backendBaseUrl},       {"reachabilityHost", &s.reachabilityHost},
        {"trustWebsite", &s.trustWebsite},           {"trustSocialPage", &s.trustSocialPage},
        {"membershipFormUrl", &s.membershipFormUrl}, {"membershipPageUrl", &s.membershipPageUrl},
        {"designerDomain", &s.designerDomain},
    };
    for (const auto& [key, value] : given) {
        bool found = false;
        for (auto& [name, field] : known) {
            if (key == name) {
                *field = value;
                found = true;
            }
        }
        if (!found) engine::core::log("settings: unknown setting \"" + key + "\" ignored");
    }
    return s;
}

}  // namespace app
