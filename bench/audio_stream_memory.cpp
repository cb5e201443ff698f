// Resident memory while a relaxation track streams: an eleven-minute file must cost no more than
// a one-minute one, since a stream is decoded a block at a time and never held whole. The files
// are made here, like the shipped tracks (MP3, 44.1 kHz stereo), plus WAV; the last case loads a
// one-minute file whole as a sound, to show what holding a track in memory would cost.
//
// Counters: rss_before_MB (resident set just before loading), rss_peak_MB (largest resident set
// while the whole file plays through the mixer) and growth_MB (the difference).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/Audio.hpp"
#include "engine/core/PostQueue.hpp"
#include "figure.hpp"

namespace {

namespace fs = std::filesystem;

double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Makes each test file once, in a folder removed when the program ends.
class Fixtures {
  public:
    Fixtures() {
        std::string pattern = (fs::temp_directory_path() / "brivolen-bench-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    ~Fixtures() { fs::remove_all(dir_); }

    std::string file(bool mp3, int minutes) {
        std::string name = std::to_string(minutes) + (mp3 ? "min.mp3" : "min.wav");
        fs::path path = dir_ / name;
        if (fs::exists(path)) return path;
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format =
            mp3 ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!f) return {};
        // A soft chord with a little noise, so that the encoder has real work to do.
        std::minstd_rand noise(7);
        std::uniform_real_distribution<float> wash(-0.02f, 0.02f);
        std::vector<float> block(4096 * 2);
        // Minutes 0 is a two-second chime.
        const long frames = (minutes > 0 ? 60L * minutes : 2L) * info.samplerate;
        for (long at = 0; at < frames; at += 4096) {
            const long n = std::min<long>(4096, frames - at);
            for (long i = 0; i < n; ++i) {
                const double t = static_cast<double>(at + i) / info.samplerate;
                const double chord = 0.2 * std::sin(2 * std::numbers::pi * 220 * t) +
                                     0.1 * std::sin(2 * std::numbers::pi * 277.2 * t);
                block[i * 2] = static_cast<float>(chord) + wash(noise);
                block[i * 2 + 1] = static_cast<float>(chord) + wash(noise);
            }
            sf_writef_float(f, block.data(), n);
        }
        sf_close(f);
        return path;
    }

  private:
    fs::path dir_;
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

// Plays the whole file through the mixer as the audio thread would, a device buffer at a time.
void playThrough(benchmark::State& state, bool mp3, int minutes, bool whole) {
    const std::string path = fixtures().file(mp3, minutes);
    if (path.empty()) {
        state.SkipWithError("libsndfile cannot write this format here");
        return;
    }
    for (auto _ : state) {
        engine::core::PostQueue queue;
        engine::audio::Audio audio(queue);
        const double before = residentMb();
        double peak = before;
        auto track = whole ? audio.loadSound(path) : audio.loadStream(path);
        bool ended = false;
        audio.play(track, {.channel = 2, .onComplete = [&](bool) { ended = true; }});
        std::vector<float> buffer(1024 * 2);
        long blocks = 0;
        while (!ended) {
            audio.mixer().mix(buffer.data(), 1024);
            if (++blocks % 256 == 0) {
                queue.drain();
                peak = std::max(peak, residentMb());
            }
        }
        peak = std::max(peak, residentMb());
        state.counters["rss_before_MB"] = before;
        state.counters["rss_peak_MB"] = peak;
        state.counters["growth_MB"] = peak - before;
        state.counters["played_s"] = audio.durationMs(track) / 1000.0;
        // The figure: what an eleven-minute track adds while it streams. Held whole it would
        // be over 200 MB; a stream keeps a few blocks, so a few MB of slack is the budget.
        if (minutes == 11 && !whole) bench::figure(state, peak - before, 8, "MB");
    }
}

// The mixer's cost per second of audio with a relaxation track streaming on one channel and
// two sounds looping on two others, a device buffer of 1,024 frames at a time. The audio
// thread has the whole second; the budget keeps it under 1% of one core.
void mixPerSecond(benchmark::State& state) {
    const std::string track = fixtures().file(true, 1);
    const std::string sound = fixtures().file(false, 0);
    if (track.empty() || sound.empty()) {
        state.SkipWithError("libsndfile cannot write this format here");
        return;
    }
    engine::core::PostQueue queue;
    engine::audio::Audio audio(queue);
    auto stream = audio.loadStream(track);
    auto chime = audio.loadSound(sound);
    audio.play(stream, {.channel = 1, .loops = -1});
    audio.play(chime, {.channel = 2, .loops = -1});
    audio.play(chime, {.channel = 3, .loops = -1});
    std::vector<float> buffer(1024 * 2);
    for (auto _ : state) {
        for (int frames = 0; frames < 44100; frames += 1024) audio.mixer().mix(buffer.data(), 1024);
        queue.drain();
    }
    bench::timeBudget(state, 10);
}
BENCHMARK(mixPerSecond)->Unit(benchmark::kMillisecond);

void streamMp3(benchmark::State& s) {
    playThrough(s, true, static_cast<int>(s.range(0)), false);
}
void streamWav(benchmark::State& s) {
    playThrough(s, false, static_cast<int>(s.range(0)), false);
}
void wholeSoundMp3(benchmark::State& s) {
    playThrough(s, true, static_cast<int>(s.range(0)), true);
}

}  // namespace

BENCHMARK(streamMp3)->Arg(1)->Arg(11)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(streamWav)->Arg(1)->Arg(11)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(wholeSoundMp3)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
