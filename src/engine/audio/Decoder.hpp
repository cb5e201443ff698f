#pragma once
// Audio files read with libsndfile (WAV, CAF, OGG, FLAC, MP3) and brought to the mixer's rate
// with libsamplerate: a sound is decoded whole when it loads, a stream a block at a time as it
// plays, so an eleven-minute track never sits in memory.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine::audio {

/// A short sound, decoded whole: interleaved stereo float frames at the mixer's rate.
struct SoundData {
    std::vector<float> samples;
    double durationMs = 0;
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
};

/// Decodes a whole file; on failure returns null and says why in `error`. Event thread.
std::shared_ptr<const SoundData> decodeSound(const std::string& path, int rate, std::string& error);

/// A file decoded as it plays. One read position; mono files play on both sides.
class Stream {
  public:
    /// Opens the file and reads its header only; null with `error` on failure. Event thread.
    static std::unique_ptr<Stream> open(const std::string& path, int rate, std::string& error);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    /// 0 when the file does not tell its length.
    double durationMs() const { return durationMs_; }
    /// Length at the mixer's rate, in frames.
    std::int64_t frames() const { return outFrames_; }

    /// Guards the decoder: the audio thread only try-locks it, so a seek on the event thread
    /// costs that channel one block of silence instead of stalling every channel.
    std::mutex& mutex() { return mutex_; }
    /// Decodes up to `frames` stereo frames into `out`; fewer only at the end. Holder of mutex().
    int read(float* out, int frames);
    /// Moves the read position (clamped to the file); false when the file cannot seek. Holder of
    /// mutex().
    bool seekMs(double ms);
    /// Frames at the mixer's rate from the start to the read position. Holder of mutex().
    std::int64_t position() const { return outPos_; }

  private:
    struct Impl;
    explicit Stream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    std::mutex mutex_;
    bool lengthKnown_ = true;
    double durationMs_ = 0;
    std::int64_t outFrames_ = 0;
    std::int64_t outPos_ = 0;
};

}  // namespace engine::audio
