#include "engine/audio/Decoder.hpp"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace engine::audio {
namespace {

// A few thousand frames per read: small enough that a stream stays at a few hundred kilobytes
// however long its file, large enough that the audio thread reads the disk rarely.
constexpr int blockFrames = 4096;

// The resampler may end a handful of frames short of the exact length; those are padded with
// silence so that a file ends exactly on time. A longer shortfall means the file itself ended
// early (damaged), and the stream ends there.
constexpr std::int64_t padLimit = 64;

struct FileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using FilePtr = std::unique_ptr<SNDFILE, FileCloser>;

struct ResamplerCloser {
    void operator()(SRC_STATE* s) const { src_delete(s); }
};
using ResamplerPtr = std::unique_ptr<SRC_STATE, ResamplerCloser>;

struct OpenedFile {
    FilePtr file;
    SF_INFO info{};
    int workChannels = 1;  // 1 for mono files, else 2: channels past the second are dropped
    double ratio = 1;      // mixer rate over file rate
};

bool openFile(const std::string& path, int rate, OpenedFile& out, std::string& error) {
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &out.info);
    if (!f) {
        error = sf_strerror(nullptr);
        return false;
    }
    out.file.reset(f);
    if (out.info.channels < 1 || out.info.samplerate < 1) {
        error = "no channels or no sample rate in the header";
        return false;
    }
    out.workChannels = out.info.channels == 1 ? 1 : 2;
    out.ratio = static_cast<double>(rate) / out.info.samplerate;
    if (!src_is_valid_ratio(out.ratio)) {
        error = "sample rate " + std::to_string(out.info.samplerate) + " Hz cannot be converted";
        return false;
    }
    return true;
}

// Keeps the first one or two channels of each frame.
void toWork(const float* in, int fileChannels, float* out, int workChannels, long frames) {
    if (fileChannels == workChannels) {
        std::copy(in, in + frames * workChannels, out);
        return;
    }
    for (long i = 0; i < frames; ++i) {
        out[i * 2] = in[i * fileChannels];
        out[i * 2 + 1] = in[i * fileChannels + 1];
    }
}

// Mono goes to both sides.
void toStereo(const float* work, int workChannels, float* out, long frames) {
    if (workChannels == 2) {
        std::copy(work, work + frames * 2, out);
        return;
    }
    for (long i = 0; i < frames; ++i) out[i * 2] = out[i * 2 + 1] = work[i];
}

}  // namespace

std::shared_ptr<const SoundData> decodeSound(const std::string& path, int rate,
                                             std::string& error) {
    OpenedFile f;
    if (!openFile(path, rate, f, error)) return nullptr;
    const int fileChannels = f.info.channels;
    const int work = f.workChannels;

    // Read block by block rather than trusting the header's frame count, so that a damaged
    // header cannot make us allocate more than the file holds.
    std::vector<float> block(static_cast<std::size_t>(blockFrames) * fileChannels);
    std::vector<float> decoded;
    for (;;) {
        sf_count_t got = sf_readf_float(f.file.get(), block.data(), blockFrames);
        if (got <= 0) break;
        std::size_t at = decoded.size();
        decoded.resize(at + static_cast<std::size_t>(got) * work);
        toWork(block.data(), fileChannels, decoded.data() + at, work, static_cast<long>(got));
    }
    const std::int64_t inFrames = static_cast<std::int64_t>(decoded.size()) / work;
    if (inFrames == 0) {
        error = "no audio in the file";
        return nullptr;
    }

    auto sound = std::make_shared<SoundData>();
    sound->durationMs = static_cast<double>(inFrames) * 1000.0 / f.info.samplerate;
    if (f.info.samplerate != rate) {
        const auto outFrames = static_cast<std::int64_t>(std::llround(inFrames * f.ratio));
        std::vector<float> resampled(static_cast<std::size_t>(outFrames) * work, 0.0f);
        SRC_DATA d{};
        d.data_in = decoded.data();
        d.input_frames = static_cast<long>(inFrames);
        d.data_out = resampled.data();
        d.output_frames = static_cast<long>(outFrames);
        d.src_ratio = f.ratio;
        d.end_of_input = 1;
        if (int err = src_simple(&d, SRC_SINC_MEDIUM_QUALITY, work); err != 0) {
            error = src_strerror(err);
            return nullptr;
        }
        decoded = std::move(resampled);  // any frames the converter left short stay silent
    }
    const std::int64_t frames = static_cast<std::int64_t>(decoded.size()) / work;
    sound->samples.resize(static_cast<std::size_t>(frames) * 2);
    toStereo(decoded.data(), work, sound->samples.data(), static_cast<long>(frames));
    return sound;
}

struct Stream::Impl {
    OpenedFile f;
    ResamplerPtr resampler;        // only when the file's rate differs from the mixer's
    std::vector<float> fileBlock;  // as the file stores it
    std::vector<float> workBlock;  // one or two channels, at the file's rate
    std::vector<float> resampledBlock;

    long readWork(long frames) {
        sf_count_t got = sf_readf_float(f.file.get(), fileBlock.data(), frames);
        if (got <= 0) return 0;
        toWork(fileBlock.data(), f.info.channels, workBlock.data(), f.workChannels,
               static_cast<long>(got));
        return static_cast<long>(got);
    }

    // libsamplerate pulls its input through this as it needs it.
    static long feed(void* user, float** data) {
        auto* self = static_cast<Impl*>(user);
        long got = self->readWork(blockFrames);
        *data = self->workBlock.data();
        return got;
    }
};

Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Stream::~Stream() = default;

std::unique_ptr<Stream> Stream::open(const std::string& path, int rate, std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (!openFile(path, rate, impl->f, error)) return nullptr;
    const SF_INFO& info = impl->f.info;
    if (info.frames <= 0) {
        error = "no audio in the file";
        return nullptr;
    }
    impl->fileBlock.resize(static_cast<std::size_t>(blockFrames) * info.channels);
    impl->workBlock.resize(static_cast<std::size_t>(blockFrames) * impl->f.workChannels);
    if (info.samplerate != rate) {
        int err = 0;
        SRC_STATE* s =
            src_callback_new(&Impl::feed, SRC_SINC_FASTEST, impl->f.workChannels, &err, impl.get());
        if (!s) {
            error = src_strerror(err);
            return nullptr;
        }
        impl->resampler.reset(s);
        impl->resampledBlock.resize(static_cast<std::size_t>(blockFrames) * impl->f.workChannels);
    }
    std::unique_ptr<Stream> stream(new Stream(std::move(impl)));
    // A damaged Ogg file may not tell its length: it then plays until its data ends, and its
    // duration reads 0 rather than a number of centuries.
    stream->lengthKnown_ = info.frames != SF_COUNT_MAX;
    stream->durationMs_ =
        stream->lengthKnown_ ? static_cast<double>(info.frames) * 1000.0 / info.samplerate : 0;
    if (!stream->lengthKnown_)
        stream->outFrames_ = std::numeric_limits<std::int64_t>::max();
    else if (stream->impl_->resampler)
        stream->outFrames_ =
            std::llround(static_cast<double>(info.frames) * stream->impl_->f.ratio);
    else
        stream->outFrames_ = info.frames;
    return stream;
}

int Stream::read(float* out, int frames) {
    Impl& m = *impl_;
    const int wanted = static_cast<int>(std::clamp<std::int64_t>(outFrames_ - outPos_, 0, frames));
    int done = 0;
    while (done < wanted) {
        const long ask = std::min(wanted - done, blockFrames);
        long got = 0;
        const float* work = nullptr;
        if (m.resampler) {
            got = src_callback_read(m.resampler.get(), m.f.ratio, ask, m.resampledBlock.data());
            work = m.resampledBlock.data();
        } else {
            got = m.readWork(ask);
            work = m.workBlock.data();
        }
        if (got <= 0) break;
        toStereo(work, m.f.workChannels, out + static_cast<std::ptrdiff_t>(done) * 2, got);
        done += static_cast<int>(got);
    }
    if (done < wanted && outFrames_ - (outPos_ + done) <= padLimit) {
        std::fill(out + static_cast<std::ptrdiff_t>(done) * 2,
                  out + static_cast<std::ptrdiff_t>(wanted) * 2, 0.0f);
        done = wanted;
    } else if (done < wanted) {
        outFrames_ = outPos_ + done;  // the file ended early: end the stream here from now on
    }
    outPos_ += done;
    return done;
}

bool Stream::seekMs(double ms) {
    Impl& m = *impl_;
    const SF_INFO& info = m.f.info;
    double clamped = lengthKnown_ ? std::clamp(ms, 0.0, durationMs_) : std::max(ms, 0.0);
    auto frame = static_cast<sf_count_t>(std::llround(clamped * info.samplerate / 1000.0));
    if (lengthKnown_) frame = std::min<sf_count_t>(frame, info.frames);
    if (sf_seek(m.f.file.get(), frame, SEEK_SET) < 0) return false;
    if (m.resampler) src_reset(m.resampler.get());
    outPos_ = m.resampler ? static_cast<std::int64_t>(std::llround(frame * m.f.ratio)) : frame;
    return true;
}

}  // namespace engine::audio
