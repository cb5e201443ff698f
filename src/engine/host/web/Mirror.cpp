#include "engine/host/web/Mirror.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace engine::host::web {

namespace {

/// Half a CSS pixel is as close as a finger or a reader's frame gets.
double rounded(float v) {
    return std::round(static_cast<double>(v) * 2) / 2;
}

}  // namespace

std::string mirrorJson(const semantics::Tree& tree, std::uint64_t focused, const ToPage& toPage) {
    using nlohmann::json;
    json nodes = json::array();
    for (const auto& n : tree.nodes) {
        json node = {
            {"id", n.id}, {"role", std::string(semantics::roleName(n.role))}, {"name", n.name}};
        if (!n.value.empty()) node["value"] = n.value;
        if (!n.description.empty()) node["description"] = n.description;
        if (n.checked) node["checked"] = *n.checked;
        if (n.selected) node["selected"] = true;
        if (n.disabled) node["disabled"] = true;
        if (n.minimum) node["min"] = *n.minimum;
        if (n.maximum) node["max"] = *n.maximum;
        if (n.current) node["now"] = *n.current;
        if (n.headingLevel > 0) node["level"] = n.headingLevel;
        json actions = json::array();
        for (auto a : n.actions) actions.push_back(semantics::actionName(a));
        node["actions"] = std::move(actions);
        auto r = toPage(n.bounds);
        node["x"] = rounded(r[0]);
        node["y"] = rounded(r[1]);
        node["w"] = rounded(r[2]);
        node["h"] = rounded(r[3]);
        nodes.push_back(std::move(node));
    }
    json out = {{"screen", tree.screenKey}, {"focused", focused}, {"nodes", std::move(nodes)}};
    // A text that is not valid UTF-8 is sent with the bad bytes replaced, never dropped whole.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace engine::host::web
