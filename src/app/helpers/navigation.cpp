#include "app/helpers/navigation.hpp"

#include "app/config.hpp"
#include "app/helpers/passcode.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"

namespace app {

using namespace engine;

std::string screenKey(const std::string& name) {
    static const std::string prefix = "scenes.";
    return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
}

namespace {

bool openRegistered(Engine& engine, std::string k, scene::Effect effect, int sceneInfoIndex,
                    scene::Params extra, double time) {
    auto& scenes = engine.scenes;
    // While locked only the lock and the crisis screens open; any other way leads to the lock.
    if (passcode::isLocked() && !passcode::allowedWhileLocked(k)) {
        k = scenes::lockKey.str();
        sceneInfoIndex = 0;
        extra = {};
    }
    if (!scenes.isRegistered(k)) {
        core::log("navigation: the screen \"" + k + "\" is not in this build yet");
        return false;
    }
    extra.set("sceneName", k).set("sceneInfoIndex", sceneInfoIndex);
    return scenes.gotoScene(
        k, {.effect = effect, .time = time < 0 ? sceneTransSpeed : time, .params = extra});
}

}  // namespace

ScreenKey calendarScreen() {
    // The tablet's calendar is a screen of its own, not the phone's laid out larger.
    return isTablet ? scenes::calendaripadKey : scenes::calendarKey;
}

bool openScreen(Engine& engine, ScreenKey key, scene::Effect effect, int sceneInfoIndex,
                scene::Params extra, double time) {
    return openRegistered(engine, key.str(), effect, sceneInfoIndex, std::move(extra), time);
}

bool openNamedScreen(Engine& engine, std::string_view name, scene::Effect effect,
                     int sceneInfoIndex, scene::Params extra, double time) {
    return openRegistered(engine, screenKey(std::string(name)), effect, sceneInfoIndex,
                          std::move(extra), time);
}

}  // namespace app
