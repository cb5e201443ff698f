#pragma once
// The semantics tree mirrored into the page for the phone's screen reader: hidden elements over
// the canvas with their roles, names, states and places, an alert announced through a live
// region, and a press, a slider's move or a focus on an element run back as the node's action.
#include <array>
#include <cstdint>

#include "engine/host/web/Mirror.hpp"

namespace engine {
class Engine;
}

namespace engine::host::web {

/// The page's mirror for one engine; the page's thread.
class WebMirror {
  public:
    WebMirror(Engine& engine, ToPage toPage);
    ~WebMirror();
    WebMirror(const WebMirror&) = delete;
    WebMirror& operator=(const WebMirror&) = delete;

    /// After each frame: hands the page a new tree when the tree, the focus or the canvas's
    /// place changed since the last one (`place`: the canvas in CSS pixels).
    void afterFrame(const std::array<float, 4>& place);

  private:
    Engine& engine_;
    ToPage toPage_;
    std::uint64_t revision_ = 0, focused_ = 0;
    std::array<float, 4> place_{};
    bool published_ = false;
};

}  // namespace engine::host::web
