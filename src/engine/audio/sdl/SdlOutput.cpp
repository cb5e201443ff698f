#include "engine/audio/sdl/SdlOutput.hpp"

#include <SDL.h>

#include <limits>
#include <string>

#include "engine/core/Log.hpp"

namespace engine::audio::sdl {
namespace {

void SDLCALL pull(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<audio::Mixer*>(user);
    const int frames = len / static_cast<int>(sizeof(float) * audio::Mixer::outputChannels);
    mixer->mix(reinterpret_cast<float*>(stream), frames);
}

constexpr double idleCloseMs = 1000;
// How often a sound playing without a device is advanced while nothing else wakes the loop.
constexpr double silentStepMs = 50;
constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

SdlOutput::SdlOutput(audio::Mixer& mixer, bool closeWhenIdle)
    : mixer_(mixer), closeWhenIdle_(closeWhenIdle) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        core::log(std::string("audio: no sound device, playing silently: ") + SDL_GetError());
        deviceFailed_ = true;
        return;
    }
    subsystem_ = true;
    if (!openDevice()) deviceFailed_ = true;
}

bool SdlOutput::openDevice() {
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
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    silentSince_ = -1;
    return true;
}

SdlOutput::~SdlOutput() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::update(double nowMs) {
    if (!deviceFailed_) return;
    if (!silentSink_) silentSink_ = std::make_unique<null::SilentSink>(mixer_, 0, nowMs);
    silentSink_->advanceTo(nowMs);
}

void SdlOutput::settle(double nowMs) {
    if (deviceFailed_ || !closeWhenIdle_) return;
    if (mixer_.isSounding()) {
        silentSince_ = -1;
        if (device_ == 0 && !openDevice()) deviceFailed_ = true;
        return;
    }
    if (device_ == 0) return;
    if (silentSince_ < 0) {
        silentSince_ = nowMs;
    } else if (nowMs - silentSince_ >= idleCloseMs) {
        // After this the audio thread is gone and no longer touches the mixer.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        silentSince_ = -1;
    }
}

double SdlOutput::nextDueMs(double nowMs) const {
    if (deviceFailed_) return mixer_.isSounding() ? nowMs + silentStepMs : infinity;
    if (closeWhenIdle_ && device_ != 0 && silentSince_ >= 0) return silentSince_ + idleCloseMs;
    return infinity;
}

}  // namespace engine::audio::sdl
