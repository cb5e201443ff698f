/*
 * Holds the lookups in a function-local static, built with callable defaults on first use, so
 * files() works even before setFiles replaces the set whole.
 */
#include "engine/display/Files.hpp"

namespace engine::display {
namespace {

Files& handed() {
    static Files f{.imageSize = [](const std::string&) -> std::optional<std::pair<int, int>> {
                       return std::nullopt;
                   },
                   .fontPath = [](const std::string& font) { return font; }};
    return f;
}

}  // namespace

void setFiles(Files files) {
    handed() = std::move(files);
}

const Files& files() {
    return handed();
}

}  // namespace engine::display
