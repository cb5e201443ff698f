#include "engine/audio/null/SilentSink.hpp"

#include <algorithm>
#include <cmath>

namespace engine::audio::null {
namespace {
constexpr int blockFrames = 1024;
}

SilentSink::SilentSink(audio::Mixer& mixer, int keepFrames, double originMs)
    : mixer_(mixer),
      originMs_(originMs),
      block_(static_cast<std::size_t>(blockFrames) * audio::Mixer::outputChannels),
      ring_(static_cast<std::size_t>(std::max(keepFrames, 0)) * audio::Mixer::outputChannels) {}

void SilentSink::advanceTo(double nowMs) {
    // The small allowance keeps a frame time such as 180 * (1000.0 / 60) that lands a hair
    // under 3000 ms from losing the last frame to rounding.
    const double exact = (nowMs - originMs_) * mixer_.sampleRate() / 1000.0;
    const auto target = static_cast<std::int64_t>(std::floor(exact + 1e-6));
    lastPeak_ = 0;
    while (mixed_ < target) {
        const int n = static_cast<int>(std::min<std::int64_t>(target - mixed_, blockFrames));
        const std::size_t samples = static_cast<std::size_t>(n) * audio::Mixer::outputChannels;
        if (mixer_.mix(block_.data(), n)) {
            float peak = lastPeak_;
            for (std::size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(block_[i]));
            lastPeak_ = peak;
        }
        // The ring is filled in runs up to its end rather than with a wrap per sample, which
        // cost a division for every sample of every headless frame.
        for (std::size_t i = 0; i < samples && !ring_.empty();) {
            const std::size_t run = std::min(samples - i, ring_.size() - ringAt_);
            std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(i), run,
                        ring_.begin() + static_cast<std::ptrdiff_t>(ringAt_));
            i += run;
            ringAt_ += run;
            if (ringAt_ == ring_.size()) ringAt_ = 0;
        }
        ringFilled_ = std::min(ring_.size(), ringFilled_ + samples);
        mixed_ += n;
    }
}

std::vector<float> SilentSink::recent() const {
    std::vector<float> out;
    out.reserve(ringFilled_);
    const std::size_t start =
        (ringAt_ + ring_.size() - ringFilled_) % std::max<std::size_t>(ring_.size(), 1);
    for (std::size_t i = 0; i < ringFilled_; ++i) out.push_back(ring_[(start + i) % ring_.size()]);
    return out;
}

}  // namespace engine::audio::null
