#pragma once
// The audio module's real back end, the sound card the desktop host plays into: SDL's audio thread
// pulls the mixer. Without a device the app goes on silently, and the mixer is pulled on the real
// clock instead, so sounds still end and their completions still arrive. Where the output may
// close when idle (the desktop), the device is let go once nothing has sounded for a second, so
// a window at rest has no audio thread waking 40 times a second; it opens again at the next
// sound.
#include <cstdint>
#include <memory>

#include "engine/audio/Mixer.hpp"
#include "engine/audio/null/SilentSink.hpp"

namespace engine::audio::sdl {

class SdlOutput {
  public:
    /// Opens the default audio device at the mixer's rate, stereo float; on failure writes one
    /// log line and stays silent. `mixer` must outlive this. Event thread.
    explicit SdlOutput(audio::Mixer& mixer, bool closeWhenIdle = false);
    /// Closes the device: after this the audio thread no longer touches the mixer.
    ~SdlOutput();
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    bool isOpen() const { return device_ != 0; }
    /// Once a frame with the loop's clock (ms), before the engine's frame: advances the silent
    /// sink when no device is open.
    void update(double nowMs);
    /// Once a frame, after the engine's frame: opens the device for a sound that started, or
    /// lets it go after a second of silence.
    void settle(double nowMs);
    /// When `update` or `settle` next has work, in ms on the loop's clock (infinity: none), so
    /// a loop that sleeps still ends silent sounds and lets the device go.
    double nextDueMs(double nowMs) const;

  private:
    bool openDevice();
    audio::Mixer& mixer_;
    bool closeWhenIdle_ = false;
    bool deviceFailed_ = false;  // the card would not open: play silently from now on
    double silentSince_ = -1;    // loop time the device last found nothing sounding, -1: sounding
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    std::unique_ptr<null::SilentSink> silentSink_;
};

}  // namespace engine::audio::sdl
