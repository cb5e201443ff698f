/*
 * Opens, swaps and tears down screens. gotoScene builds the next screen through its registered
 * factory, calls create on it, then exit on the old one, and either calls finish at once or starts
 * tweens whose completion calls it; finish hides the old screen and calls enter on the new one. A
 * hidden screen waits in a list until removeHidden or shutdown destroys it. Timers, tweens and
 * listeners that a screen makes through its own methods are recorded on it and ended by
 * releaseOwned.
 */
#include "engine/scene/Scene.hpp"

#include <algorithm>

#include "engine/core/Log.hpp"

namespace engine::scene {

namespace {
// With motion reduced every screen change is a cross-fade no longer than this.
constexpr double reducedMotionFadeMs = 200;
}  // namespace

std::string Params::get(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

int Params::getInt(const std::string& key, int fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    try {
        // stoi reads the leading digits and ignores the rest, so "12px" gives 12; "px", an empty
        // text or a number beyond int throws and gives the fallback.
        return std::stoi(it->second);
    } catch (...) {
        return fallback;
    }
}

Scene::~Scene() {
    releaseOwned();
}

anim::TimerHandle Scene::timer(double ms, std::function<void(const anim::TimerEvent&)> fn,
                               int iterations) {
    auto h = manager_->timers_.after(ms, std::move(fn), iterations);
    // Handles that are no longer valid are dropped at each new timer, so the list does not grow
    // with every timer the screen has started.
    std::erase_if(timers_, [](auto& t) { return !t.isValid(); });
    timers_.push_back(h);
    return h;
}

anim::TimerHandle Scene::timer(double ms, std::function<void()> fn) {
    return timer(
        ms, [f = std::move(fn)](const anim::TimerEvent&) { f(); }, 1);
}

anim::TweenHandle Scene::tween(const display::ObjectPtr& object, anim::TweenDef def) {
    auto h = manager_->tweens_.to(object, std::move(def));
    std::erase_if(tweens_, [](auto& t) { return !t.isValid(); });
    tweens_.push_back(h);
    return h;
}

anim::FrameHandle Scene::onFrame(std::function<void(double)> fn) {
    auto h = manager_->frames_.add(std::move(fn));
    frames_.push_back(h);
    return h;
}

input::ListenerHandle Scene::screenTouch(input::TouchFn fn) {
    auto h = manager_->input_.addScreenListener(std::move(fn));
    screenListeners_.push_back(h);
    return h;
}

void Scene::releaseOwned() {
    for (auto& t : timers_) t.cancel();
    for (auto& t : tweens_) t.cancel();
    for (auto& f : frames_) f.remove();
    for (auto& l : screenListeners_) l.remove();
    timers_.clear();
    tweens_.clear();
    frames_.clear();
    screenListeners_.clear();
}

Manager::Manager(Engine& engine, display::Stage& stage, anim::Tweens& tweens, anim::Timers& timers,
                 anim::FrameListeners& frames, input::Input& input)
    : engine_(engine),
      stage_(stage),
      tweens_(tweens),
      timers_(timers),
      frames_(frames),
      input_(input) {}

// Works from create onwards: manager_ is still null while a screen's constructor runs, so timer,
// tween, onFrame and screenTouch cannot be used there either.
Engine& Scene::engine() const {
    return manager_->engine_;
}

Manager::~Manager() {
    shutdown();
}

void Manager::registerScene(const std::string& key, Factory factory) {
    factories_[key] = std::move(factory);
}

std::string Manager::currentKey() const {
    return current_ ? current_->key_ : "";
}

std::vector<std::string> Manager::keys() const {
    std::vector<std::string> out;
    for (const auto& kv : factories_) out.push_back(kv.first);
    return out;
}

bool Manager::gotoScene(const std::string& key, GotoOptions options) {
    if (transitioning_) return false;
    if (current_ && current_->key_ == key) return false;
    auto factory = factories_.find(key);
    if (factory == factories_.end()) {
        core::log("scene: no screen is registered as \"" + key + "\"");
        return false;
    }
    // Going from A to B to C, A is hidden by the first change and destroyed here at the start of
    // the second.
    if (purgeOnSceneChange) removeHidden();

    std::unique_ptr<Scene> next = factory->second();
    if (!next) return false;
    next->key_ = key;
    next->manager_ = this;
    next->view_ = display::newGroup(&stage_);
    // Told first, so what the new screen logs while it builds follows the change.
    if (onSceneChange) onSceneChange(key);
    // current_ is still the old screen here, so currentKey() gives the old key during create.
    next->create(options.params);

    std::unique_ptr<Scene> leaving = std::move(current_);
    if (leaving) leaving->exit();
    current_ = std::move(next);
    currentParams_ = options.params;

    float w = stage_.contentWidth;
    auto& newView = current_->view_;
    std::shared_ptr<display::Group> oldView = leaving ? leaving->view_ : nullptr;
    if (options.effect == Effect::none || options.time <= 0) {
        finish(std::move(leaving), options.params);
        return true;
    }
    transitioning_ = true;
    // The leaving screen is kept alive by the completion until the transition ends.
    auto carried = std::make_shared<std::unique_ptr<Scene>>(std::move(leaving));
    auto done = [this, carried, params = options.params]() mutable {
        finish(std::move(*carried), params);
    };
    double t = options.time;
    Effect effect = options.effect;
    if (tweens_.motion.reduced() && effect != Effect::fade) {
        // Nothing slides across the screen: the new screen fades in over the old one briefly.
        effect = Effect::fade;
        t = std::min(t, reducedMotionFadeMs);
    }
    switch (effect) {
        case Effect::slideLeft:
        case Effect::slideRight: {
            // On a stage 320 wide, slideLeft starts the new screen at 320 and sends the old one to
            // -320; slideRight mirrors both.
            float dir = options.effect == Effect::slideLeft ? 1.0f : -1.0f;
            newView->x = dir * w;
            tweens_.to(newView, {.time = t, .x = 0.0f, .onComplete = done});
            if (oldView) tweens_.to(oldView, {.time = t, .x = -dir * w});
            break;
        }
        case Effect::fromRight:
            newView->x = w;
            tweens_.to(newView, {.time = t, .x = 0.0f, .onComplete = done});
            break;
        case Effect::fade:
            newView->alpha = 0;
            if (oldView) tweens_.to(oldView, {.time = t / 2, .alpha = 0.0f});
            // With t at 400 the old screen fades out over 0 to 200 and the new one fades in over
            // 200 to 400, so the completion sits on the tween that ends last.
            tweens_.to(newView, {.time = t / 2, .delay = t / 2, .alpha = 1.0f, .onComplete = done});
            break;
        case Effect::none:
            break;
    }
    return true;
}

void Manager::finish(std::unique_ptr<Scene> leaving, const Params& params) {
    // Cleared before enter runs, so a screen may open another one from its enter.
    transitioning_ = false;
    if (leaving) {
        leaving->view_->isVisible = false;
        display::markDirty();
        hidden_.push_back(std::move(leaving));
    }
    if (current_) {
        current_->view_->x = 0;
        current_->view_->alpha = 1;
        Scene* shown = current_.get();
        shown->enter(params);
    }
}

void Manager::destroyScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    // destroy runs while the screen's handles and view still exist. The transition tweens were
    // started by the manager and are not in the screen's lists, so they are cancelled through the
    // view.
    scene->destroy();
    scene->releaseOwned();
    tweens_.cancel(scene->view_.get());
    scene->view_->removeSelf();
}

void Manager::removeHidden() {
    auto hidden = std::move(hidden_);
    hidden_.clear();
    for (auto& s : hidden) destroyScene(std::move(s));
}

void Manager::shutdown() {
    removeHidden();
    if (current_) {
        current_->exit();
        destroyScene(std::move(current_));
    }
}

}  // namespace engine::scene
