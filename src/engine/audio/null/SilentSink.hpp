#pragma once
// The audio module's null back end, the silent sink that the headless host plays into and the
// desktop falls back on without a sound card: pulls the mixer in step with the virtual clock, so
// that a sound of 3.0 s has ended once 3.0 s of virtual time have passed. Keeps the latest frames
// it mixed, so that tests can hear what would have played.
#include <cstdint>
#include <vector>

#include "engine/audio/Mixer.hpp"

namespace engine::audio::null {

class SilentSink {
  public:
    /// `mixer` must outlive this. `keepFrames`: how many of the latest frames to keep for
    /// recent(). `originMs`: the clock time at which the sink starts counting.
    explicit SilentSink(audio::Mixer& mixer, int keepFrames = 4096, double originMs = 0);

    /// Mixes every frame from the last call up to `nowMs` (floor of ms * rate / 1000 in all,
    /// counted from the origin, so nothing drifts); event thread, once a frame. Completions
    /// this posts run at the queue's next drain. A time before the last one mixes nothing.
    void advanceTo(double nowMs);

    std::int64_t framesMixed() const { return mixed_; }
    /// The latest frames mixed, oldest first, interleaved stereo; at most keepFrames of them.
    std::vector<float> recent() const;
    /// The largest absolute sample mixed by the last advanceTo().
    float lastPeak() const { return lastPeak_; }

  private:
    audio::Mixer& mixer_;
    const double originMs_;
    std::int64_t mixed_ = 0;
    std::vector<float> block_;
    std::vector<float> ring_;  // keepFrames frames, written round and round
    std::size_t ringAt_ = 0;   // next sample to write
    std::size_t ringFilled_ = 0;
    float lastPeak_ = 0;
};

}  // namespace engine::audio::null
