#include "engine/audio/Mixer.hpp"

#include <algorithm>
#include <cmath>

namespace engine::audio {
namespace {

// Frames mixed under one holding of the lock; the event thread never waits longer than this.
constexpr int mixBlock = 1024;

float clampVolume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

Mixer::Mixer(int sampleRate)
    : rate_(sampleRate), scratch_(static_cast<std::size_t>(mixBlock) * outputChannels) {}

void Mixer::setEndHandler(EndHandler handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

void Mixer::report(const EndList& ended) {
    if (ended.count == 0) return;
    std::lock_guard lock(handlerMutex_);
    if (!handler_) return;
    for (int i = 0; i < ended.count; ++i) handler_(ended.items[i].voice, ended.items[i].completed);
}

void Mixer::release(Slot& slot, bool completed, EndList& ended) {
    ended.add(slot.voice, completed);
    slot.sound.reset();
    slot.stream.reset();
    slot.voice = 0;
    slot.pos = 0;
    slot.loopsLeft = 0;
    slot.paused = false;
}

void Mixer::render(Slot& slot, float* out, int frames, float gain, EndList& ended) {
    std::unique_lock<std::mutex> streamLock;
    if (slot.stream) {
        // The event thread holds it only to seek; this channel sits out one block rather than
        // making the sound card wait.
        streamLock = std::unique_lock(slot.stream->mutex(), std::try_to_lock);
        if (!streamLock) return;
    }
    bool fromStart = false;  // guards against looping a source that yields nothing
    while (frames > 0) {
        int got = 0;
        bool atEnd = false;
        if (slot.sound) {
            const SoundData& s = *slot.sound;
            got = static_cast<int>(std::min<std::int64_t>(frames, s.frames() - slot.pos));
            const float* src = s.samples.data() + slot.pos * outputChannels;
            for (int i = 0; i < got * outputChannels; ++i) out[i] += src[i] * gain;
            slot.pos += got;
            atEnd = slot.pos >= s.frames();
        } else {
            Stream& s = *slot.stream;
            got = s.read(scratch_.data(), std::min(frames, mixBlock));
            for (int i = 0; i < got * outputChannels; ++i) out[i] += scratch_[i] * gain;
            atEnd = got == 0 || s.position() >= s.frames();
        }
        out += static_cast<std::ptrdiff_t>(got) * outputChannels;
        frames -= got;
        if (got > 0) fromStart = false;
        if (!atEnd) continue;
        if (slot.loopsLeft == 0 || fromStart) {
            release(slot, true, ended);
            return;
        }
        if (slot.loopsLeft > 0) --slot.loopsLeft;
        slot.pos = 0;
        if (slot.stream && !slot.stream->seekMs(0)) {
            release(slot, true, ended);
            return;
        }
        fromStart = true;
    }
}

bool Mixer::mix(float* out, int frames) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * outputChannels, 0.0f);
    bool sounded = false;
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, mixBlock);
        float* block = out + static_cast<std::ptrdiff_t>(done) * outputChannels;
        EndList ended;
        {
            std::lock_guard lock(mutex_);
            for (int c = 1; c <= channelCount; ++c) {
                Slot& slot = slots_[c];
                if (slot.voice != 0 && !slot.paused) {
                    render(slot, block, n, slot.volume * master_, ended);
                    sounded = true;
                }
            }
        }
        report(ended);
        done += n;
    }
    // Silence needs no clamping; a headless run mixes seconds of it behind every quiet screen.
    if (!sounded) return false;
    for (int i = 0; i < frames * outputChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    return true;
}

void Mixer::start(int channel, std::shared_ptr<const SoundData> sound,
                  std::shared_ptr<Stream> stream, int loops, std::uint64_t voice) {
    if (!valid(channel) || (!sound && !stream)) return;
    EndList ended;
    {
        std::lock_guard lock(mutex_);
        Slot& slot = slots_[channel];
        if (slot.voice != 0) release(slot, false, ended);
        slot.sound = std::move(sound);
        slot.stream = slot.sound ? nullptr : std::move(stream);
        slot.voice = voice;
        slot.pos = 0;
        slot.loopsLeft = loops < 0 ? -1 : loops;
        slot.paused = false;
    }
    report(ended);
}

void Mixer::stop(int channel) {
    EndList ended;
    {
        std::lock_guard lock(mutex_);
        for (int c = 1; c <= channelCount; ++c)
            if ((channel == 0 || channel == c) && slots_[c].voice != 0)
                release(slots_[c], false, ended);
    }
    report(ended);
}

void Mixer::stopSource(const SoundData* sound, const Stream* stream) {
    EndList ended;
    {
        std::lock_guard lock(mutex_);
        for (int c = 1; c <= channelCount; ++c) {
            Slot& slot = slots_[c];
            if (slot.voice == 0) continue;
            if ((sound && slot.sound.get() == sound) || (stream && slot.stream.get() == stream))
                release(slot, false, ended);
        }
    }
    report(ended);
}

void Mixer::pause(int channel) {
    std::lock_guard lock(mutex_);
    for (int c = 1; c <= channelCount; ++c)
        if ((channel == 0 || channel == c) && slots_[c].voice != 0) slots_[c].paused = true;
}

void Mixer::resume(int channel) {
    std::lock_guard lock(mutex_);
    for (int c = 1; c <= channelCount; ++c)
        if ((channel == 0 || channel == c) && slots_[c].voice != 0) slots_[c].paused = false;
}

std::shared_ptr<Stream> Mixer::seekSound(int channel, double ms) {
    if (!valid(channel)) return nullptr;
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[channel];
    if (slot.voice == 0) return nullptr;
    if (slot.stream) return slot.stream;
    auto frame = static_cast<std::int64_t>(std::llround(std::max(ms, 0.0) * rate_ / 1000.0));
    slot.pos = std::min(frame, slot.sound->frames());
    return nullptr;
}

void Mixer::seekSound(const SoundData* sound, double ms) {
    auto frame = static_cast<std::int64_t>(std::llround(std::max(ms, 0.0) * rate_ / 1000.0));
    std::lock_guard lock(mutex_);
    for (int c = 1; c <= channelCount; ++c) {
        Slot& slot = slots_[c];
        if (slot.voice != 0 && slot.sound.get() == sound)
            slot.pos = std::min(frame, slot.sound->frames());
    }
}

bool Mixer::isActive(int channel) const {
    if (!valid(channel)) return false;
    std::lock_guard lock(mutex_);
    return slots_[channel].voice != 0;
}

bool Mixer::isSounding() const {
    std::lock_guard lock(mutex_);
    for (int c = 1; c <= channelCount; ++c)
        if (slots_[c].voice != 0 && !slots_[c].paused) return true;
    return false;
}

bool Mixer::isPaused(int channel) const {
    if (!valid(channel)) return false;
    std::lock_guard lock(mutex_);
    return slots_[channel].voice != 0 && slots_[channel].paused;
}

int Mixer::channelOf(const Stream* stream) const {
    std::lock_guard lock(mutex_);
    for (int c = 1; c <= channelCount; ++c)
        if (slots_[c].voice != 0 && slots_[c].stream.get() == stream) return c;
    return 0;
}

int Mixer::freeChannel(int reserved) const {
    std::lock_guard lock(mutex_);
    for (int c = std::max(reserved, 0) + 1; c <= channelCount; ++c)
        if (slots_[c].voice == 0) return c;
    return 0;
}

void Mixer::setVolume(int channel, float volume) {
    std::lock_guard lock(mutex_);
    if (channel == 0)
        master_ = clampVolume(volume);
    else if (valid(channel))
        slots_[channel].volume = clampVolume(volume);
}

float Mixer::volume(int channel) const {
    std::lock_guard lock(mutex_);
    if (channel == 0) return master_;
    return valid(channel) ? slots_[channel].volume : 0.0f;
}

}  // namespace engine::audio
