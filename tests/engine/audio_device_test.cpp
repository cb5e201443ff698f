// The desktop host's sound-card path, run through SDL's "disk" driver, which writes what the
// card would have played to a file, so that it runs on machines without a sound card.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.hpp"
#include "engine/audio/sdl/SdlOutput.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/PostQueue.hpp"
#include "support/testSupport.hpp"

namespace {

namespace fs = std::filesystem;
using engine::audio::Audio;
using engine::audio::sdl::SdlOutput;

using testsupport::TempDir;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

void writeChime(const fs::path& path, double seconds) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(seconds * info.samplerate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265 * 660 * i / 44100.0));
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
}

TEST(AudioDevice, APlayedSoundReachesTheCardAndEndsOnTheEventThread) {
    TempDir dir;
    writeChime(dir / "chime.wav", 0.2);
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", (dir / "card.raw").string());

    engine::core::PostQueue queue;
    Audio audio(queue);
    auto chime = audio.loadSound(dir / "chime.wav");
    std::optional<bool> ended;
    std::thread::id endedOn;
    {
        SdlOutput card(audio.mixer());
        ASSERT_TRUE(card.isOpen());
        audio.play(chime, {.channel = 10, .onComplete = [&](bool completed) {
                               ended = completed;
                               endedOn = std::this_thread::get_id();
                           }});
        // The card's thread plays in real time; this waits for it, with a generous deadline,
        // draining the queue as the loop would.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            queue.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_EQ(ended, std::optional<bool>(true));
    EXPECT_EQ(endedOn, std::this_thread::get_id());

    // The card was opened as stereo float: the chime shows on both sides at its level.
    std::ifstream in(dir / "card.raw", std::ios::binary);
    std::vector<float> written;
    float v = 0;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) written.push_back(v);
    std::size_t loud = 0;
    float peak = 0;
    for (float s : written) {
        if (std::abs(s) > 0.01f) ++loud;
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(loud, 0.2 * 44100 * 2 / 2) << written.size() << " samples written";
    EXPECT_NEAR(peak, 0.5f, 0.02f);
}

// Without a device the app goes on silently, and its sounds still end on time.
TEST(AudioDevice, WithoutACardSoundsStillEndOnTheClock) {
    TempDir dir;
    writeChime(dir / "chime.wav", 0.2);
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-card");
    engine::core::PostQueue queue;
    Audio audio(queue);
    auto chime = audio.loadSound(dir / "chime.wav");

    std::vector<std::string> lines;
    auto old = engine::core::setLogSink([&](const std::string& l) { lines.push_back(l); });
    SdlOutput card(audio.mixer());
    engine::core::setLogSink(std::move(old));
    EXPECT_FALSE(card.isOpen());
    EXPECT_EQ(lines.size(), 1u);

    std::optional<bool> ended;
    card.update(5000);
    audio.play(chime, {.onComplete = [&](bool completed) { ended = completed; }});
    card.update(5199);
    queue.drain();
    EXPECT_FALSE(ended);
    card.update(5200);
    queue.drain();
    EXPECT_EQ(ended, std::optional<bool>(true));
}

}  // namespace
