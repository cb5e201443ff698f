/*
 * Builds the chain from SDL's video to the engine's renderer step by step, keeping what was made
 * when a step fails, so that the destructor can free a half-finished chain as well as a full one.
 */
#include "engine/host/SdlWindow.hpp"

#include <SDL.h>

#include "engine/render/Renderer.hpp"

namespace engine::host {

SdlWindow::SdlWindow() = default;

SdlWindow::~SdlWindow() {
    // It draws through sdl_, so it has to go while that still exists.
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::startVideo() {
    videoStarted_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return videoStarted_;
}

SdlWindow::Failure SdlWindow::open(const WindowPlace& place) {
    window_ = SDL_CreateWindow("Brivolen", place.x, place.y, place.width, place.height,
                               place.windowFlags);
    if (!window_) return Failure::window;
    sdl_ = SDL_CreateRenderer(window_, -1, place.rendererFlags);
    if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_) return Failure::renderer;
    renderer_ = std::make_unique<render::Renderer>(sdl_);
    return Failure::none;
}

}  // namespace engine::host
