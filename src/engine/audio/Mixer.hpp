#pragma once
// The one mixer of the app: 32 channels summed into interleaved stereo float frames. The desktop
// host's audio thread pulls it for the sound card; the headless host pulls it on the virtual
// clock. Channels are numbered 1 to 32 as the app names them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/Decoder.hpp"

namespace engine::audio {

class Mixer {
  public:
    static constexpr int channelCount = 32;
    static constexpr int outputChannels = 2;

    explicit Mixer(int sampleRate = 44100);
    int sampleRate() const { return rate_; }

    /// Writes `frames` interleaved stereo frames; audio thread (desktop) or event thread
    /// (headless). Bounded work: one block read per playing stream, never a file opened.
    /// False when no channel was playing: `out` is all silence.
    bool mix(float* out, int frames);

    /// Told once for every voice that leaves its channel (completed: played to its end; false:
    /// stopped), on whichever thread ended it and never under the mixer's lock.
    using EndHandler = std::function<void(std::uint64_t voice, bool completed)>;
    void setEndHandler(EndHandler handler);

    // The calls below are for the event thread; each holds the lock only briefly. A channel
    // outside 1..32 is ignored; 0 means every channel where the call says so.

    /// Puts a sound or a stream on a channel, ending whatever played there (as stopped).
    /// `loops` extra plays after the first, -1 forever. `voice` names it in the end report.
    void start(int channel, std::shared_ptr<const SoundData> sound, std::shared_ptr<Stream> stream,
               int loops, std::uint64_t voice);
    void stop(int channel);  // 0: all
    /// Stops every channel playing this sound or this stream (one of them may be null).
    void stopSource(const SoundData* sound, const Stream* stream);
    void pause(int channel);   // 0: every playing channel
    void resume(int channel);  // 0: every paused channel
    /// Moves a channel's sound to `ms`; returns the stream to seek when the channel plays one,
    /// which the caller seeks outside the mixer's lock.
    std::shared_ptr<Stream> seekSound(int channel, double ms);
    /// Moves every channel playing this sound to `ms`.
    void seekSound(const SoundData* sound, double ms);

    bool isActive(int channel) const;  // playing or paused
    /// Whether any channel plays now (not paused): what keeps a sound card busy.
    bool isSounding() const;
    bool isPaused(int channel) const;
    /// The channel that plays or holds this stream, 0 for none.
    int channelOf(const Stream* stream) const;
    /// The lowest channel above `reserved` with nothing on it, 0 for none.
    int freeChannel(int reserved) const;

    /// 0..1, kept by the channel across plays; channel 0 is the volume of the whole mix.
    void setVolume(int channel, float volume);
    float volume(int channel) const;

  private:
    struct Slot {
        std::shared_ptr<const SoundData> sound;
        std::shared_ptr<Stream> stream;
        std::uint64_t voice = 0;  // 0: nothing on the channel
        std::int64_t pos = 0;     // next frame of a sound
        int loopsLeft = 0;
        bool paused = false;
        float volume = 1;
    };
    struct Ended {
        std::uint64_t voice;
        bool completed;
    };
    // A voice ends at most once per call, so 32 places always suffice and nothing allocates.
    struct EndList {
        std::array<Ended, channelCount> items{};
        int count = 0;
        void add(std::uint64_t voice, bool completed) { items[count++] = {voice, completed}; }
    };

    static bool valid(int channel) { return channel >= 1 && channel <= channelCount; }
    // Frees a slot and notes its end; caller holds the lock.
    static void release(Slot& slot, bool completed, EndList& ended);
    // Adds up to `frames` of the slot into `out` at `gain`; caller holds the lock.
    void render(Slot& slot, float* out, int frames, float gain, EndList& ended);
    void report(const EndList& ended);

    const int rate_;
    mutable std::mutex mutex_;
    std::array<Slot, channelCount + 1> slots_{};  // slot 0 unused: channels are 1-based
    float master_ = 1;
    std::vector<float> scratch_;  // one block of a stream's frames, sized once
    std::mutex handlerMutex_;
    EndHandler handler_;
};

}  // namespace engine::audio
