#include "engine/audio/Audio.hpp"

#include "engine/core/Log.hpp"

namespace engine::audio {

Audio::Audio(core::PostQueue& queue, int sampleRate) : queue_(queue), mixer_(sampleRate) {
    // Called on the audio thread for natural ends: only the voice number crosses over, and the
    // callback itself is looked up and run on the event thread when the queue drains.
    mixer_.setEndHandler([this, alive = self_.watch()](std::uint64_t voice, bool completed) {
        queue_.post([this, alive, voice, completed] {
            auto a = alive.lock();
            if (a && *a) finished(voice, completed);
        });
    });
}

Audio::~Audio() {
    mixer_.setEndHandler(nullptr);
    mixer_.stop(0);
}

void Audio::reserveChannels(int n) {
    reserved_ = std::clamp(n, 0, Mixer::channelCount);
}

AudioHandle Audio::add(std::unique_ptr<Entry> entry) {
    std::uint32_t id = nextId_++;
    AudioHandle handle(entry->alive.flag(), id);
    entries_.emplace(id, std::move(entry));
    return handle;
}

AudioHandle Audio::loadSound(const std::string& path) {
    std::string error;
    auto sound = decodeSound(path, mixer_.sampleRate(), error);
    if (!sound) {
        core::log("audio: cannot load sound \"" + path + "\": " + error);
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->path = path;
    entry->sound = std::move(sound);
    return add(std::move(entry));
}

AudioHandle Audio::loadStream(const std::string& path) {
    std::string error;
    auto stream = Stream::open(path, mixer_.sampleRate(), error);
    if (!stream) {
        core::log("audio: cannot load stream \"" + path + "\": " + error);
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->path = path;
    entry->stream = std::move(stream);
    return add(std::move(entry));
}

Audio::Entry* Audio::find(const AudioHandle& handle) {
    if (!handle.isValid()) return nullptr;
    auto it = entries_.find(handle.id_);
    return it == entries_.end() ? nullptr : it->second.get();
}

const Audio::Entry* Audio::find(const AudioHandle& handle) const {
    return const_cast<Audio*>(this)->find(handle);
}

void Audio::dispose(const AudioHandle& handle) {
    Entry* e = find(handle);
    if (!e) return;
    mixer_.stopSource(e->sound.get(), e->stream.get());
    entries_.erase(handle.id_);
}

int Audio::play(const AudioHandle& handle, PlayOptions options) {
    Entry* e = find(handle);
    if (!e) return 0;
    int channel = options.channel;
    if (channel < 0 || channel > Mixer::channelCount) {
        core::log("audio: no channel " + std::to_string(channel) + " for \"" + e->path + "\"");
        return 0;
    }
    if (e->stream) {
        // A stream has one read position, so it can sound on one channel only.
        int on = mixer_.channelOf(e->stream.get());
        if (on != 0 && on != channel) {
            core::log("audio: \"" + e->path + "\" already plays on channel " + std::to_string(on));
            return 0;
        }
        if (on != 0) mixer_.stop(on);
    }
    if (channel == 0) channel = mixer_.freeChannel(reserved_);
    if (channel == 0) {
        core::log("audio: no free channel for \"" + e->path + "\"");
        return 0;
    }
    if (e->stream) {
        if (e->streamPlayed) seekStream(*e->stream, 0);
        e->streamPlayed = true;
    }
    std::uint64_t voice = nextVoice_++;
    if (options.onComplete) completions_.emplace(voice, std::move(options.onComplete));
    mixer_.start(channel, e->sound, e->stream, options.loops, voice);
    return channel;
}

void Audio::stop(int channel) {
    mixer_.stop(channel);
}
void Audio::pause(int channel) {
    mixer_.pause(channel);
}
void Audio::resume(int channel) {
    mixer_.resume(channel);
}

void Audio::seekStream(Stream& stream, double ms) {
    std::lock_guard lock(stream.mutex());
    if (!stream.seekMs(ms)) core::log("audio: this file cannot seek");
}

void Audio::seek(double ms, const AudioHandle& handle) {
    Entry* e = find(handle);
    if (!e) return;
    if (e->sound) {
        mixer_.seekSound(e->sound.get(), ms);
        return;
    }
    seekStream(*e->stream, ms);
    // Sought while off every channel: the next play starts here rather than at the start.
    if (mixer_.channelOf(e->stream.get()) == 0) e->streamPlayed = false;
}

void Audio::seek(double ms, int channel) {
    if (auto stream = mixer_.seekSound(channel, ms)) seekStream(*stream, ms);
}

double Audio::durationMs(const AudioHandle& handle) const {
    const Entry* e = find(handle);
    if (!e) return 0;
    return e->sound ? e->sound->durationMs : e->stream->durationMs();
}

void Audio::setVolume(float volume, int channel) {
    mixer_.setVolume(channel, volume);
}
float Audio::getVolume(int channel) const {
    return mixer_.volume(channel);
}
bool Audio::isChannelActive(int channel) const {
    return mixer_.isActive(channel);
}
bool Audio::isChannelPaused(int channel) const {
    return mixer_.isPaused(channel);
}

void Audio::finished(std::uint64_t voice, bool completed) {
    auto it = completions_.find(voice);
    if (it == completions_.end()) return;
    auto done = std::move(it->second);
    completions_.erase(it);
    done(completed);
}

}  // namespace engine::audio
