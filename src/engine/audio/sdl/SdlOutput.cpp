#include "engine/audio/sdl/SdlOutput.hpp"

#include <SDL.h>

#include <string>

#include "engine/core/Log.hpp"

namespace engine::audio::sdl {
namespace {

void SDLCALL pull(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<audio::Mixer*>(user);
    const int frames = len / static_cast<int>(sizeof(float) * audio::Mixer::outputChannels);
    mixer->mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

SdlOutput::SdlOutput(audio::Mixer& mixer) : mixer_(mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        core::log(std::string("audio: no sound device, playing silently: ") + SDL_GetError());
        return;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = mixer_.sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = audio::Mixer::outputChannels;
    want.samples = 1024;  // about 23 ms at 44.1 kHz
    want.callback = &pull;
    want.userdata = &mixer_;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card takes, so the mixer keeps its format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        core::log(std::string("audio: no sound device, playing silently: ") + SDL_GetError());
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

SdlOutput::~SdlOutput() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::update(double nowMs) {
    if (device_ != 0) return;
    if (!silentSink_) silentSink_ = std::make_unique<null::SilentSink>(mixer_, 0, nowMs);
    silentSink_->advanceTo(nowMs);
}

}  // namespace engine::audio::sdl
