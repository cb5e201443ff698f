#pragma once
// The window a host draws in, shared by the desktop and the web hosts: SDL's video, one window,
// SDL's renderer for it and the engine's renderer over that, each made in that order and let go
// of in the reverse one when the owner goes.
#include <cstdint>
#include <memory>

struct SDL_Window;
struct SDL_Renderer;

namespace engine::render {
class Renderer;
}

namespace engine::host {

/// Where and how the window opens; flags are SDL's window and renderer flags.
struct WindowPlace {
    int x = 0, y = 0, width = 1, height = 1;
    std::uint32_t windowFlags = 0;
    /// Tried first; where it gives no renderer, SDL's software renderer is taken.
    std::uint32_t rendererFlags = 0;
};

/// Event thread.
class SdlWindow {
  public:
    /// What open() could not make (SDL_GetError() says why).
    enum class Failure { none, window, renderer };

    SdlWindow();
    /// Lets go of the engine's renderer, SDL's renderer, the window and the video, in that order.
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// Starts SDL's video; false when it does not start (SDL_GetError() says why).
    bool startVideo();
    /// Opens the window and its renderers; the video must have started.
    Failure open(const WindowPlace& place);

    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdl() const { return sdl_; }
    /// Null until open() succeeded.
    render::Renderer* renderer() const { return renderer_.get(); }

  private:
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<render::Renderer> renderer_;
};

}  // namespace engine::host
