#include "engine/system/Assets.hpp"

#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"

namespace fs = std::filesystem;

namespace engine::system {
namespace {

std::string& rootRef() {
    static std::string root;
    return root;
}

std::map<std::string, std::string>& aliases() {
    static std::map<std::string, std::string> table;
    return table;
}
bool& aliasesLoaded() {
    static bool loaded = false;
    return loaded;
}

std::string exeDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

void loadAliases() {
    aliasesLoaded() = true;
    aliases().clear();
    std::ifstream in(assetPath("fonts/aliases.json"));
    if (!in) return;
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) {
        core::log("assets: fonts/aliases.json is not a JSON object");
        return;
    }
    for (auto& [name, file] : json.items())
        if (file.is_string()) aliases()[name] = file.get<std::string>();
}

}  // namespace

void setAssetRoot(std::string dir) {
    rootRef() = std::move(dir);
    aliasesLoaded() = false;
}

const std::string& assetRoot() {
    if (rootRef().empty()) {
        fs::path dir = exeDir();
        for (fs::path candidate : {dir / "assets", dir / ".." / "share" / "brivolen" / "assets",
                                   dir / ".." / "bin" / "assets"}) {
            if (fs::is_directory(candidate)) {
                rootRef() = fs::weakly_canonical(candidate).string();
                break;
            }
        }
        if (rootRef().empty()) rootRef() = (dir / "assets").string();
    }
    return rootRef();
}

std::string assetPath(const std::string& relative) {
    if (!relative.empty() && relative[0] == '/') return relative;
    return assetRoot() + "/" + relative;
}

std::string fontPath(const std::string& name) {
    if (!aliasesLoaded()) loadAliases();
    auto it = aliases().find(name);
    std::string candidate = assetPath("fonts/" + (it != aliases().end() ? it->second : name));
    if (fs::exists(candidate)) return candidate;
    candidate = assetPath(name);
    if (fs::exists(candidate)) return candidate;
    for (const char* fallback :
         {"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (fs::exists(fallback)) return fallback;
    return candidate;
}

std::string imageVariant(const std::string& relative, float scale) {
    std::string full = assetPath(relative);
    auto dot = full.rfind('.');
    if (dot != std::string::npos) {
        auto with = [&](const char* suffix) {
            return full.substr(0, dot) + suffix + full.substr(dot);
        };
        if (scale >= 4) {
            std::string v = with("@4x");
            if (fs::exists(v)) return v;
        }
        if (scale >= 1.5f) {
            std::string v = with("@2x");
            if (fs::exists(v)) return v;
        }
    }
    return full;
}

std::optional<std::pair<int, int>> imageSize(const std::string& fullPath) {
    static std::map<std::string, std::pair<int, int>> cache;
    if (auto it = cache.find(fullPath); it != cache.end()) return it->second;
    SDL_Surface* surface = IMG_Load(fullPath.c_str());
    if (!surface) return std::nullopt;
    std::pair<int, int> size{surface->w, surface->h};
    SDL_FreeSurface(surface);
    cache[fullPath] = size;
    return size;
}

}  // namespace engine::system
