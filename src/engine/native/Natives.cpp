#include "engine/native/Natives.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/Engine.hpp"
#include "engine/native/NativesRegistry.hpp"
#include "engine/native/TextInput.hpp"

namespace engine::native {
namespace {

struct CurrentRecord {
    Engine* engine = nullptr;
    std::weak_ptr<Natives> natives;
};
CurrentRecord& record() {
    static CurrentRecord r;
    return r;
}

// Tells SDL whether text input is wanted, so an input method opens only over a focused input.
void keyboardShown(bool shown) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (shown)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

std::string& processClipboard() {
    static std::string text;
    return text;
}

}  // namespace

Natives::Natives(Engine& engine) : engine_(engine) {
    inputs_ = display::newGroup(&engine.overlay);
    alerts_ = display::newGroup(&engine.overlay);
}

Natives::~Natives() {
    step_.remove();
    // The engine is going: views the app still holds go inert, and a web view's network
    // thread stops before the queue it posts into is gone.
    for (auto& w : objects_)
        if (auto o = w.lock()) o->removeSelf();
}

std::shared_ptr<Natives> Natives::of(Engine& engine) {
    auto& r = record();
    if (auto n = r.natives.lock(); n && r.engine == &engine) return n;
    auto n = std::make_shared<Natives>(engine);
    // The engine's handler list owns the record: it ends with the engine.
    std::weak_ptr<Natives> weak = n;
    engine.hostEventHandlers.push_back([n](const input::HostEvent& e) { return n->handle(e); });
    n->step_ = engine.addStep(Engine::Phase::services, [weak](double) {
        if (auto s = weak.lock()) s->step();
    });
    r.engine = &engine;
    r.natives = n;
    return n;
}

std::shared_ptr<Natives> Natives::current() {
    if (!Engine::exists()) return nullptr;
    return of(Engine::current());
}

void Natives::add(const std::shared_ptr<NativeObject>& object) {
    objects_.push_back(object);
}

void Natives::forget(const NativeObject* object) {
    std::erase_if(objects_, [&](const std::weak_ptr<NativeObject>& w) {
        auto o = w.lock();
        return !o || o.get() == object;
    });
    if (auto f = focus_.lock(); !f || f.get() == object) {
        if (f) keyboardShown(false);
        focus_.reset();
    }
}

std::vector<std::shared_ptr<NativeObject>> Natives::objects() const {
    std::vector<std::shared_ptr<NativeObject>> out;
    for (auto& w : objects_)
        if (auto o = w.lock(); o && !o->isRemoved()) out.push_back(o);
    return out;
}

TextInput* Natives::focus() const {
    auto f = focus_.lock();
    if (!f || f->isRemoved()) return nullptr;
    return static_cast<TextInput*>(f.get());
}

void Natives::setFocus(TextInput* input) {
    if (input && input->isRemoved()) input = nullptr;
    TextInput* old = focus();
    if (old == input) return;
    // Keep both alive through their listeners, which may remove either.
    std::shared_ptr<NativeObject> keepOld = old ? old->shared_from_this() : nullptr;
    std::shared_ptr<NativeObject> keepNew = input ? input->shared_from_this() : nullptr;
    focus_ = keepNew;
    keyboardShown(input != nullptr);
    if (old) old->focusChanged(false);
    if (input && focus() == input) input->focusChanged(true);
}

bool Natives::handle(const input::HostEvent& event) {
    if (std::holds_alternative<input::TouchInput>(event) ||
        std::holds_alternative<input::Quit>(event) ||
        std::holds_alternative<input::FocusChange>(event))
        return false;
    // A standing alert is modal: its own handler takes the keys.
    if (!engine_.alerts.standing().empty()) return false;
    TextInput* f = focus();
    if (!f || !f->isShown()) return false;
    auto keep = f->shared_from_this();
    return f->handleKey(event);
}

void Natives::step() {
    for (auto& o : objects()) o->sync();
}

NativeObject::NativeObject(NativeKind kind, float x, float y, float w, float h)
    : view_(std::make_shared<display::Group>()), kind_(kind), x_(x), y_(y), width_(w), height_(h) {}

NativeObject::~NativeObject() {
    // The last handle went: take the view away (removeSelf cannot run here, the object is
    // already past shared_from_this).
    if (!removed_) {
        removed_ = true;
        view_->removeSelf();
        if (auto n = natives_.lock()) n->forget(this);
    }
}

void NativeObject::attach() {
    auto n = Natives::current();
    if (!n) return;
    natives_ = n;
    n->inputs().insert(view_);
    n->add(shared_from_this());
    sync();
}

void NativeObject::setPosition(float x, float y) {
    x_ = x;
    y_ = y;
    sync();
}

void NativeObject::setSize(float w, float h) {
    width_ = w;
    height_ = h;
    layout();
    sync();
}

void NativeObject::setVisible(bool visible) {
    visible_ = visible;
    sync();
}

void NativeObject::follow(const std::shared_ptr<display::Group>& group) {
    followed_ = group;
    following_ = group != nullptr;
    sync();
}

bool NativeObject::isShown() const {
    if (removed_ || !visible_) return false;
    if (!following_) return true;
    auto g = followed_.lock();
    return g && g->isShown();
}

void NativeObject::removeSelf() {
    if (removed_) return;
    auto keep = shared_from_this();
    removed_ = true;
    onRemove();
    view_->removeSelf();
    if (auto n = natives_.lock()) n->forget(this);
}

display::Bounds NativeObject::bounds() const {
    return {view_->x, view_->y, view_->x + width_, view_->y + height_};
}

void NativeObject::sync() {
    if (removed_) return;
    float cx = x_, cy = y_;
    if (following_) {
        auto g = followed_.lock();
        if (!g || g->isRemoved()) {
            removeSelf();
            return;
        }
        auto p = g->worldTransform().apply(x_, y_);
        cx = p[0];
        cy = p[1];
    }
    float left = cx - width_ / 2, top = cy - height_ / 2;
    bool shown = isShown();
    if (view_->x != left || view_->y != top || view_->isVisible != shown) {
        view_->x = left;
        view_->y = top;
        view_->isVisible = shown;
        display::markDirty();
    }
}

void setKeyboardFocus(TextInput* input) {
    if (auto n = Natives::current()) n->setFocus(input);
}

TextInput* keyboardFocus() {
    auto n = Natives::current();
    return n ? n->focus() : nullptr;
}

std::vector<std::shared_ptr<NativeObject>> nativeObjects(Engine& engine) {
    return Natives::of(engine)->objects();
}

display::Group& alertLayerGroup(Engine& engine) {
    return Natives::of(engine)->alerts();
}

void setClipboardText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0) return;
    processClipboard() = text;
}

std::string clipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (char* t = SDL_GetClipboardText()) {
            std::string out = t;
            SDL_free(t);
            return out;
        }
    }
    return processClipboard();
}

}  // namespace engine::native
