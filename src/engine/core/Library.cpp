#include "engine/core/Library.hpp"

#include <filesystem>
#include <vector>

namespace engine::core {

void* moduleEntry(const char* file, const char* entry, std::string& why) {
#if defined(__EMSCRIPTEN__)
    // The browser build opens no modules: what they hold is linked into the program, and each
    // caller takes it from there.
    why = std::string("the browser build has no module ") + file + " (" + entry + ")";
    return nullptr;
#else
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> places;
    if (!ec) places.push_back(self.parent_path() / file);
    places.push_back(fs::path(BRIVOLEN_MODULE_DIR) / file);
    why.clear();
    for (const auto& place : places) {
        if (void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (void* found = dlsym(module, entry)) return found;
            why = place.string() + " has no " + entry;
        } else if (const char* e = dlerror(); why.empty() && e) {
            why = e;
        }
    }
    return nullptr;
#endif
}

}  // namespace engine::core
