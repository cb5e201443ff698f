#pragma once
// The audio module's real back end, the sound card the desktop host plays into: SDL's audio thread
// pulls the mixer. Without a device the app goes on silently, and the mixer is pulled on the real
// clock instead, so sounds still end and their completions still arrive.
#include <cstdint>
#include <memory>

#include "engine/audio/Mixer.hpp"
#include "engine/audio/null/SilentSink.hpp"

namespace engine::audio::sdl {

class SdlOutput {
  public:
    /// Opens the default audio device at the mixer's rate, stereo float; on failure writes one
    /// log line and stays silent. `mixer` must outlive this. Event thread.
    explicit SdlOutput(audio::Mixer& mixer);
    /// Closes the device: after this the audio thread no longer touches the mixer.
    ~SdlOutput();
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    bool isOpen() const { return device_ != 0; }
    /// Once a frame with the loop's clock (ms); only does work when no device is open.
    void update(double nowMs);

  private:
    audio::Mixer& mixer_;
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    std::unique_ptr<null::SilentSink> silentSink_;
};

}  // namespace engine::audio::sdl
