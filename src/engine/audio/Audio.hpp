#pragma once
// What the app calls for sound, on the event thread: reserved channels, sounds (decoded whole,
// for short files) and streams (decoded as they play, for long tracks), play on a channel with
// a completion that tells a natural end from a stop, stop, pause and resume, seek, duration and
// per-channel volume. Channels are 1 to 32; 0 means "any" or "all" where a call says so.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/Mixer.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/PostQueue.hpp"

namespace engine::audio {

/// A loaded sound or stream; empty when loading failed, stale once disposed.
class AudioHandle : public core::Handle {
  public:
    AudioHandle() = default;

  private:
    friend class Audio;
    AudioHandle(std::shared_ptr<bool> alive, std::uint32_t id)
        : Handle(std::move(alive)), id_(id) {}
    std::uint32_t id_ = 0;
};

struct PlayOptions {
    int channel = 0;  ///< 0: the lowest free channel above the reserved ones
    int loops = 0;    ///< plays after the first; -1 loops until stopped
    /// Runs on the event thread at the drain after the end: true when it played to its end,
    /// false when it was stopped, replaced on its channel or its handle disposed. Exactly once.
    std::function<void(bool completed)> onComplete = nullptr;
};

class Audio {
  public:
    /// `queue` is the loop's completion queue and must outlive this; the mixer runs at
    /// `sampleRate`, stereo float.
    explicit Audio(core::PostQueue& queue, int sampleRate = 44100);
    /// Stops every channel; completions still queued are dropped.
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// The mixer the host pulls (desktop: the audio device; headless: the virtual clock).
    Mixer& mixer() { return mixer_; }

    /// Keeps channels 1 to n out of the automatic choice (n from 0 to 32).
    void reserveChannels(int n);
    int reservedChannels() const { return reserved_; }

    /// Decodes the whole file now; empty handle and a log line naming the file on failure.
    AudioHandle loadSound(const std::string& path);
    /// Opens the file and decodes it as it plays; empty handle and a log line on failure.
    AudioHandle loadStream(const std::string& path);
    /// Stops the channels playing it (they report "stopped") and frees it; the handle goes stale.
    void dispose(const AudioHandle& handle);

    /// Returns the channel used, 0 when nothing played (empty handle, no free channel, channel
    /// out of range, or a stream already on another channel). A busy channel named explicitly
    /// is taken over: what played there reports "stopped". A stream plays from its read
    /// position, which an end or a stop puts back to the start.
    int play(const AudioHandle& handle, PlayOptions options = {});
    void stop(int channel = 0);    ///< 0: all
    void pause(int channel = 0);   ///< 0: every playing channel
    void resume(int channel = 0);  ///< 0: every paused channel
    /// Moves a stream's read position (played or not), or every channel playing a sound.
    void seek(double ms, const AudioHandle& handle);
    /// Moves what plays on a channel.
    void seek(double ms, int channel);
    /// Length of the file in milliseconds; 0 for an empty or stale handle.
    double durationMs(const AudioHandle& handle) const;

    /// 0 to 1; kept by the channel across plays. Channel 0 is the volume of the whole mix.
    void setVolume(float volume, int channel = 0);
    float getVolume(int channel = 0) const;
    bool isChannelActive(int channel) const;  ///< playing or paused
    bool isChannelPaused(int channel) const;

  private:
    struct Entry {
        core::Liveness alive;
        std::string path;
        std::shared_ptr<const SoundData> sound;
        std::shared_ptr<Stream> stream;
        bool streamPlayed = false;  // its next play starts from the beginning
    };

    Entry* find(const AudioHandle& handle);
    const Entry* find(const AudioHandle& handle) const;
    AudioHandle add(std::unique_ptr<Entry> entry);
    void finished(std::uint64_t voice, bool completed);
    void seekStream(Stream& stream, double ms);

    core::PostQueue& queue_;
    Mixer mixer_;
    int reserved_ = 0;
    std::uint32_t nextId_ = 1;
    std::uint64_t nextVoice_ = 1;
    std::unordered_map<std::uint32_t, std::unique_ptr<Entry>> entries_;
    std::unordered_map<std::uint64_t, std::function<void(bool)>> completions_;
    core::Liveness self_;  // completions posted before this object ends find it gone
};

}  // namespace engine::audio
