#pragma once
// The engine-wide record of native views: the overlay layers they draw in, the keyboard focus and
// the host-event handler that feeds the focused input. One per engine, made on first use; it lives
// as long as the engine's handler list holds it, so a new engine never sees an old one's views.
#include <memory>
#include <vector>

#include "engine/anim/Anim.hpp"
#include "engine/native/Natives.hpp"

namespace engine::native {

class Natives {
  public:
    explicit Natives(Engine& engine);
    ~Natives();
    /// The running engine's record; event thread.
    static std::shared_ptr<Natives> of(Engine& engine);
    static std::shared_ptr<Natives> current();

    Engine& engine() { return engine_; }
    display::Group& inputs() { return *inputs_; }
    display::Group& alerts() { return *alerts_; }

    void add(const std::shared_ptr<NativeObject>& object);
    void forget(const NativeObject* object);
    std::vector<std::shared_ptr<NativeObject>> objects() const;

    TextInput* focus() const;
    void setFocus(TextInput* input);

  private:
    bool handle(const input::HostEvent& event);
    void step();

    Engine& engine_;
    std::shared_ptr<display::Group> inputs_, alerts_;
    std::vector<std::weak_ptr<NativeObject>> objects_;
    std::weak_ptr<NativeObject> focus_;
    anim::FrameHandle step_;
};

}  // namespace engine::native
