#pragma once
// The scene manager: screens registered by key, opened with an effect over a duration, with
// the four life events create, enter (after the transition in), exit (before the transition
// out) and destroy.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Anim.hpp"
#include "engine/display/Display.hpp"
#include "engine/input/Input.hpp"

namespace engine {
class Engine;
}

namespace engine::scene {

enum class Effect { none, slideLeft, slideRight, fromRight, fade };

/// Navigation parameters: texts by name ("sceneName", "sceneInfoIndex", "bodyArea", ...).
struct Params {
    std::map<std::string, std::string> values;
    bool has(const std::string& key) const { return values.count(key) > 0; }
    std::string get(const std::string& key, const std::string& fallback = "") const;
    int getInt(const std::string& key, int fallback = 0) const;
    Params& set(const std::string& key, std::string value) {
        values[key] = std::move(value);
        return *this;
    }
    Params& set(const std::string& key, int value) { return set(key, std::to_string(value)); }
};

struct GotoOptions {
    Effect effect = Effect::none;
    double time = 0;
    Params params;
};

class Manager;

/// A screen. Its state lives in its own members; timers, tweens, frame listeners and touch
/// listeners made through it end when it is destroyed.
class Scene {
  public:
    /// The engine the screen runs in, handed to it by the manager that made it; screens and
    /// what they build reach the engine through this, never through a global.
    Engine& engine() const;
    virtual ~Scene();
    virtual void create(const Params&) {}
    virtual void enter(const Params&) {}
    virtual void exit() {}
    virtual void destroy() {}

    /// The group that holds the whole screen.
    display::Group& view() { return *view_; }
    const std::shared_ptr<display::Group>& viewPtr() const { return view_; }
    const std::string& key() const { return key_; }

    // Resources owned by the screen: they cannot outlive it.
    anim::TimerHandle timer(double ms, std::function<void(const anim::TimerEvent&)> fn,
                            int iterations = 1);
    anim::TimerHandle timer(double ms, std::function<void()> fn);
    anim::TweenHandle tween(const display::ObjectPtr& object, anim::TweenDef def);
    anim::FrameHandle onFrame(std::function<void(double)> fn);
    input::ListenerHandle screenTouch(input::TouchFn fn);
    /// Ends everything above (called by the manager after destroy).
    void releaseOwned();

  private:
    friend class Manager;
    std::string key_;
    std::shared_ptr<display::Group> view_;
    /// The manager that made the screen: its timers, tweens, frame listeners and input.
    Manager* manager_ = nullptr;
    std::vector<anim::TimerHandle> timers_;
    std::vector<anim::TweenHandle> tweens_;
    std::vector<anim::FrameHandle> frames_;
    std::vector<input::ListenerHandle> screenListeners_;
};

using Factory = std::function<std::unique_ptr<Scene>()>;

class Manager {
  public:
    /// `engine` is the engine the manager belongs to, handed on to every screen it makes.
    Manager(Engine& engine, display::Stage& stage, anim::Tweens& tweens, anim::Timers& timers,
            anim::FrameListeners& frames, input::Input& input);
    ~Manager();

    void registerScene(const std::string& key, Factory factory);
    bool isRegistered(const std::string& key) const { return factories_.count(key) > 0; }
    /// Every registered key, in alphabetical order.
    std::vector<std::string> keys() const;

    /// Opens a screen. With motion reduced (`Tweens::motion`) a slide becomes a short fade.
    /// Ignored while a transition runs, so a second press on the leaving screen
    /// never starts a second navigation; going to the current screen does nothing.
    bool gotoScene(const std::string& key, GotoOptions options = {});
    /// The key of the shown screen ("" before the first).
    std::string currentKey() const;
    Scene* current() const { return current_.get(); }
    /// The parameters the shown screen was opened with.
    const Params& currentParams() const { return currentParams_; }
    /// Destroys every screen that is not shown.
    void removeHidden();
    bool isTransitioning() const { return transitioning_; }
    /// Purging of hidden screens on every change (on by default).
    bool purgeOnSceneChange = true;
    /// Told the key of each screen that becomes current (the driver prints "scene: KEY").
    std::function<void(const std::string&)> onSceneChange;
    /// Destroys every screen (at exit).
    void shutdown();
    /// Hidden screens still alive (for tests).
    size_t hiddenCount() const { return hidden_.size(); }

  private:
    friend class Scene;
    void finish(std::unique_ptr<Scene> leaving, const Params& params);
    void destroyScene(std::unique_ptr<Scene> scene);

    Engine& engine_;
    display::Stage& stage_;
    anim::Tweens& tweens_;
    anim::Timers& timers_;
    anim::FrameListeners& frames_;
    input::Input& input_;
    std::map<std::string, Factory> factories_;
    std::unique_ptr<Scene> current_;
    Params currentParams_;
    std::vector<std::unique_ptr<Scene>> hidden_;
    bool transitioning_ = false;
};

}  // namespace engine::scene
