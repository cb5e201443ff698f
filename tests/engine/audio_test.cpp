// The audio module on the headless sink: virtual time is driven explicitly and what the mixer
// produced is read back from the sink's recent frames. Fixture files are written here with
// libsndfile; ramps (sample value = frame number / 100000) let a test read back the play position.
#include "engine/audio/Audio.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/null/SilentSink.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/PostQueue.hpp"
#include "support/testSupport.hpp"

namespace {

namespace fs = std::filesystem;
using engine::audio::Audio;
using engine::audio::AudioHandle;
using engine::audio::null::SilentSink;

// The rate the mix is counted in: 10 ms of virtual time is 441 frames. The expected frame numbers
// below rest on it, whatever the rate of the file being played.
constexpr int rate = 44100;
// Keeps a ramp below full scale: the longest one here, two seconds, tops out at 88199 / 100000 =
// 0.88199. Float spacing there is far finer than the step of 0.00001, so rounding gives the frame
// number back.
constexpr float rampScale = 100000.0f;

using testsupport::TempDir;

using Gen = std::function<float(long frame, int channel)>;

// Writes `frames` frames of `channels` channels through libsndfile.
void writeFile(const fs::path& path, int format, int fileRate, int channels, long frames,
               const Gen& gen) {
    SF_INFO info{};
    info.samplerate = fileRate;
    info.channels = channels;
    info.format = format;
    // A failed open leaves only this helper, not the calling test, which then goes on without its
    // file and fails at a later check.
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // Interleaved: all channels of frame 0, then all of frame 1, which is the order
    // sf_writef_float reads.
    std::vector<float> block;
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) block.push_back(gen(i, c));
    // The count is in frames, not samples. Passing block.size() for a stereo file would read twice
    // past the end of what was filled.
    sf_writef_float(f, block.data(), frames);
    // Closing completes the file, so it has to happen before a test loads it.
    sf_close(f);
}

// Ramps need float samples. A 16-bit step is 1 / 32768, about 0.00003, so three neighbouring ramp
// frames would fall on the same value.
const int floatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

Gen constant(float v) {
    return [v](long, int) { return v; };
}
// With a channel given, the others hold zeros, so two files can be mixed and still be read apart
// by side. The default of -1 writes the ramp to each channel.
Gen ramp(int onlyChannel = -1) {
    return [onlyChannel](long i, int c) {
        return onlyChannel < 0 || c == onlyChannel ? static_cast<float>(i) / rampScale : 0.0f;
    };
}
// Undoes ramp: 0.08819 gives 8819. It holds only while one ramp at full volume is heard on that
// side, and silence reads as frame 0 too, so a test for silence compares the sample itself.
long rampFrame(float v) {
    return std::lround(v * rampScale);
}

// Log lines written while it lives.
class LogCapture {
  public:
    // The sink captures this object's address, so a capture has to stay where it was made and,
    // when two overlap, end in reverse order.
    LogCapture() {
        old_ = engine::core::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() { engine::core::setLogSink(std::move(old_)); }
    std::vector<std::string> lines;

  private:
    // What was installed before, handed back by setLogSink and put back by the destructor, so that
    // a capture affects only its own scope.
    engine::core::LogSink old_;
};

// The audio module as the headless host runs it: the sink follows the clock, then the
// completion queue drains, as in each frame of the loop.
struct Rig {
    // The order of these members matters: audio is built on the queue and sink on audio's mixer,
    // and they are torn down in reverse.
    engine::core::PostQueue queue;
    Audio audio{queue};
    // The size is in frames, about 743 ms at 44100 Hz. A test that reads back a whole run must
    // stay within that.
    SilentSink sink{audio.mixer(), 32768};
    double now = 0;

    // Takes absolute time. The new time is stored first because completions run inside the drain
    // and may read it, and the drain follows the mix so that a sound ending in this step reports
    // in the same call.
    void advanceTo(double ms) {
        now = ms;
        sink.advanceTo(ms);
        queue.drain();
    }
    void advance(double ms) { advanceTo(now + ms); }
    // The recent samples are interleaved, so the last two are left and right of the newest frame.
    // At least one frame must have been mixed first, or the indexes wrap below zero.
    std::pair<float, float> lastFrame() const {
        auto r = sink.recent();
        return {r[r.size() - 2], r[r.size() - 1]};
    }
};

struct Ends {
    std::vector<std::pair<std::string, bool>> got;
    // The callback keeps its own copy of the tag but only a pointer to this object, so the Ends
    // must stay in place while completions can still run.
    std::function<void(bool)> note(std::string tag) {
        return [this, tag](bool completed) { got.emplace_back(tag, completed); };
    }
};
using EndList = std::vector<std::pair<std::string, bool>>;

TEST(AudioCompletion, NaturalEndAndStopAreToldApartExactlyOnce) {
    TempDir dir;
    // 4410 frames, 100 ms: at the 50 ms mark below, all five plays are half way through.
    writeFile(dir / "short.wav", floatWav, rate, 2, rate / 10, constant(0.5f));
    Rig rig;
    Ends ends;
    auto sound = rig.audio.loadSound(dir / "short.wav");
    auto stream = rig.audio.loadStream(dir / "short.wav");
    auto doomed = rig.audio.loadSound(dir / "short.wav");
    // play returns the channel it took. Without a channel in the options the lowest free one is
    // picked, hence 1 to 4 in order, while the last play asks for 9.
    EXPECT_EQ(rig.audio.play(sound, {.onComplete = ends.note("ends")}), 1);
    EXPECT_EQ(rig.audio.play(sound, {.onComplete = ends.note("stopped")}), 2);
    EXPECT_EQ(rig.audio.play(stream, {.onComplete = ends.note("stream disposed")}), 3);
    EXPECT_EQ(rig.audio.play(doomed, {.onComplete = ends.note("sound disposed")}), 4);
    EXPECT_EQ(rig.audio.play(sound, {.channel = 9, .onComplete = ends.note("replaced")}), 9);

    rig.advanceTo(50);
    // Four ways of ending early: a stop, disposing a stream, disposing a sound, and a new play on
    // a busy channel. Each must report false to the play it cut off, in the order they happened.
    rig.audio.stop(2);
    rig.audio.dispose(stream);
    rig.audio.dispose(doomed);
    rig.audio.play(sound, {.channel = 9, .onComplete = ends.note("takes over")});
    EXPECT_TRUE(ends.got.empty()) << "completions wait for the queue's drain";
    // Drains without moving the clock, so the completions seen here can come only from the calls
    // above and not from further mixing.
    rig.queue.drain();
    EXPECT_EQ(ends.got, (EndList{{"stopped", false},
                                 {"stream disposed", false},
                                 {"sound disposed", false},
                                 {"replaced", false}}));
    EXPECT_FALSE(rig.audio.isChannelActive(2));
    // Disposing empties the caller's handle, and later calls with it are harmless: play gives 0,
    // the "no channel" answer, and the duration is 0.
    EXPECT_FALSE(stream.isValid());
    EXPECT_EQ(rig.audio.play(stream), 0);
    EXPECT_EQ(rig.audio.durationMs(doomed), 0);

    ends.got.clear();
    // The first play reaches its 4410th frame here. The one that took over channel 9 began at 50
    // ms and has 50 ms left, so it must not be listed yet.
    rig.advanceTo(100);
    EXPECT_EQ(ends.got, (EndList{{"ends", true}}));
    // Channel 0 stands for all channels.
    rig.audio.stop(0);  // channel 9 is still playing its second sound
    // Runs well past 150 ms, where the stopped sound would have ended by itself, to show that it
    // does not report a second time.
    rig.advanceTo(1000);
    EXPECT_EQ(ends.got, (EndList{{"ends", true}, {"takes over", false}}));
}

// Each case must add up to three seconds: fileSeconds * (loops + 1) = 3.0, either 3.0 * 1 or 1.0 *
// 3.
struct TimingCase {
    const char* name;
    bool stream;
    int fileRate;
    int channels;
    double fileSeconds;
    // Repeats after the first pass, so 2 means three passes in all.
    int loops;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes. It must stay in the struct's namespace.
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioTiming : public testing::TestWithParam<TimingCase> {};

// At 60 frames a second, 3.0 s is frame 180: the sound must end during that frame's mix and
// its completion run at that frame's drain, not one frame early or late.
TEST_P(AudioTiming, ThreeSecondsOfSoundEndOnTheFrameAtThreeSeconds) {
    const TimingCase& c = GetParam();
    TempDir dir;
    auto path = dir / "three.wav";
    writeFile(path, floatWav, c.fileRate, c.channels, std::lround(c.fileSeconds * c.fileRate),
              constant(0.25f));
    Rig rig;
    auto h = c.stream ? rig.audio.loadStream(path) : rig.audio.loadSound(path);
    ASSERT_TRUE(h.isValid());
    // The duration is of one pass, without the loops: 1000 ms for the one-second files. The
    // tolerance is less than one frame, so the length must be exact.
    EXPECT_NEAR(rig.audio.durationMs(h), c.fileSeconds * 1000, 0.01);
    // Zero means not ended yet. It also keeps the loop below running.
    int endedAtFrame = 0;
    rig.audio.play(h, {.loops = c.loops, .onComplete = [&](bool completed) {
                           EXPECT_TRUE(completed);
                           // Turns the rig's time back into a frame number: 3000 * 60 / 1000 =
                           // 180. Rounding is needed because 1000 / 60 is not exact.
                           endedAtFrame = static_cast<int>(std::lround(rig.now * 60 / 1000));
                       }});
    // Each time is computed from the frame number, not summed up, so no error builds up. The 20
    // frames beyond 180 let a late end show its number; a sound that does not end leaves 0.
    for (int frame = 1; frame <= 200 && endedAtFrame == 0; ++frame)
        rig.advanceTo(frame * (1000.0 / 60));
    EXPECT_EQ(endedAtFrame, 180);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
// The looped stream is also mono at 22050 Hz, which puts looping and rate conversion together.
INSTANTIATE_TEST_SUITE_P(
    Files, AudioTiming,
    testing::Values(TimingCase{"sound_44100_stereo", false, 44100, 2, 3.0, 0},
                    TimingCase{"stream_44100_stereo", true, 44100, 2, 3.0, 0},
                    TimingCase{"sound_48000_stereo", false, 48000, 2, 3.0, 0},
                    TimingCase{"stream_48000_stereo", true, 48000, 2, 3.0, 0},
                    TimingCase{"sound_22050_mono", false, 22050, 1, 3.0, 0},
                    TimingCase{"stream_22050_mono", true, 22050, 1, 3.0, 0},
                    TimingCase{"sound_one_second_twice_more", false, 44100, 2, 1.0, 2},
                    TimingCase{"stream_one_second_twice_more", true, 22050, 1, 1.0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioTransport, LoopingForeverEndsOnlyWhenStopped) {
    TempDir dir;
    writeFile(dir / "tick.wav", floatWav, rate, 2, rate / 10, constant(0.5f));
    Rig rig;
    Ends ends;
    auto sound = rig.audio.loadSound(dir / "tick.wav");
    auto stream = rig.audio.loadStream(dir / "tick.wav");
    // -1 loops without end.
    rig.audio.play(sound, {.loops = -1, .onComplete = ends.note("sound")});
    rig.audio.play(stream, {.loops = -1, .onComplete = ends.note("stream")});
    // Fifty passes of the 100 ms file, and no pass may report an end.
    rig.advanceTo(5000);
    EXPECT_TRUE(ends.got.empty());
    // Both are still heard: 0.5 + 0.5.
    EXPECT_FLOAT_EQ(rig.lastFrame().first, 1.0f);
    rig.audio.stop(0);
    // Stopping only queues the completions; this advance drains them.
    rig.advance(10);
    EXPECT_EQ(ends.got, (EndList{{"sound", false}, {"stream", false}}));
}

// The sound's ramp is on the left, the stream's on the right, so each side of the output
// tells one channel's play position.
TEST(AudioTransport, PauseFreezesThePositionAndResumeContinuesFromIt) {
    TempDir dir;
    // Two seconds each, so neither file can end while the test runs.
    writeFile(dir / "left.wav", floatWav, rate, 2, 2 * rate, ramp(0));
    writeFile(dir / "right.wav", floatWav, rate, 2, 2 * rate, ramp(1));
    Rig rig;
    auto sound = rig.audio.loadSound(dir / "left.wav");
    auto stream = rig.audio.loadStream(dir / "right.wav");
    ASSERT_EQ(rig.audio.play(sound, {.channel = 5}), 5);
    ASSERT_EQ(rig.audio.play(stream, {.channel = 2}), 2);

    rig.advanceTo(200);  // 8820 frames: the last one mixed is frame 8819 of both files
    EXPECT_EQ(rampFrame(rig.lastFrame().first), 8819);
    EXPECT_EQ(rampFrame(rig.lastFrame().second), 8819);

    rig.audio.pause(5);
    rig.advanceTo(300);
    // A paused channel adds nothing to the mix, not a held last sample, so the comparison with
    // zero can be exact.
    EXPECT_EQ(rig.lastFrame().first, 0.0f);
    // The stream went on alone: 300 ms is 13230 frames, the last being 13229.
    EXPECT_EQ(rampFrame(rig.lastFrame().second), 13229);
    EXPECT_TRUE(rig.audio.isChannelPaused(5));
    EXPECT_FALSE(rig.audio.isChannelPaused(2));

    // Without a channel it applies to all of them, channel 5 being paused already.
    rig.audio.pause();
    // A long wait: a position that ran on during the pause would be 44100 frames off after the
    // resume.
    rig.advanceTo(1300);
    EXPECT_EQ(rig.sink.lastPeak(), 0.0f);
    EXPECT_TRUE(rig.audio.isChannelPaused(2));
    // Paused is still active: the channel stays taken.
    EXPECT_TRUE(rig.audio.isChannelActive(2));

    rig.audio.resume();
    rig.advanceTo(1310);  // 441 frames more for each, from where each stopped
    EXPECT_EQ(rampFrame(rig.lastFrame().first), 8819 + 441);
    EXPECT_EQ(rampFrame(rig.lastFrame().second), 13229 + 441);
    EXPECT_FALSE(rig.audio.isChannelPaused(5));
    EXPECT_FALSE(rig.audio.isChannelPaused(2));
}

struct SeekCase {
    const char* name;
    bool stream;
    bool byChannel;
    // Must lie inside the two-second file with 10 ms to spare, since the test mixes that much
    // after the seek.
    double toMs;
};
void PrintTo(const SeekCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(AudioSeek, PlayGoesOnFromTheSoughtPosition) {
    const SeekCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "ramp.wav", floatWav, rate, 2, 2 * rate, ramp());
    Rig rig;
    auto h =
        c.stream ? rig.audio.loadStream(dir / "ramp.wav") : rig.audio.loadSound(dir / "ramp.wav");
    int channel = rig.audio.play(h);
    // Far enough in that 0 and 100 ms are seeks backwards and 1500 ms is one forwards.
    rig.advanceTo(700);
    // seek is overloaded: an int names a channel, a handle names the sound or stream wherever it
    // plays.
    if (c.byChannel)
        rig.audio.seek(c.toMs, channel);
    else
        rig.audio.seek(c.toMs, h);
    rig.advance(10);
    // 10 ms mixes 441 frames, the sought one first, so the last heard is 440 further on: for 1500
    // ms, 66150 + 440 = 66590.
    EXPECT_EQ(rampFrame(rig.lastFrame().first), std::lround(c.toMs * 44.1) + 440);
}

INSTANTIATE_TEST_SUITE_P(Sources, AudioSeek,
                         testing::Values(SeekCase{"sound_by_channel_to_0", false, true, 0},
                                         SeekCase{"sound_by_handle_to_0", false, false, 0},
                                         SeekCase{"stream_by_handle_to_0", true, false, 0},
                                         SeekCase{"stream_by_channel_to_0", true, true, 0},
                                         SeekCase{"sound_forward", false, true, 1500},
                                         SeekCase{"stream_back", true, false, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// A track that ended, or was stopped, plays again from its start; one sought while off every
// channel starts where it was sought to.
TEST(AudioSeek, AStreamStartsAgainAfterItsEndOrAStop) {
    TempDir dir;
    // 500 ms long, so it has ended by the 600 ms mark.
    writeFile(dir / "ramp.wav", floatWav, rate, 2, rate / 2, ramp());
    Rig rig;
    auto stream = rig.audio.loadStream(dir / "ramp.wav");
    bool ended = false;
    rig.audio.play(stream, {.channel = 2, .onComplete = [&](bool c) { ended = c; }});
    rig.advanceTo(600);
    ASSERT_TRUE(ended);
    rig.audio.play(stream, {.channel = 2});
    rig.advance(10);
    EXPECT_EQ(rampFrame(rig.lastFrame().first), 440);

    // Stopped after 441 frames. Had the position been kept, the next play would read 881, not 440.
    rig.audio.stop(2);
    rig.audio.play(stream, {.channel = 2});
    rig.advance(10);
    EXPECT_EQ(rampFrame(rig.lastFrame().first), 440);

    rig.audio.stop(2);
    // The seek must come after the stop, as the stop is what sends the track back to its start.
    rig.audio.seek(200, stream);
    rig.audio.play(stream, {.channel = 2});
    rig.advance(10);
    EXPECT_EQ(rampFrame(rig.lastFrame().first), 8820 + 440);
}

TEST(AudioMix, ChannelVolumesScaleAndChannelsAdd) {
    TempDir dir;
    writeFile(dir / "half.wav", floatWav, rate, 2, rate, constant(0.5f));
    writeFile(dir / "quarter.wav", floatWav, rate, 1, rate, constant(0.25f));
    Rig rig;
    auto half = rig.audio.loadSound(dir / "half.wav");
    auto quarter = rig.audio.loadStream(dir / "quarter.wav");

    // Set while nothing plays on the channel; the play that follows takes it up.
    rig.audio.setVolume(0.5f, 4);
    EXPECT_FLOAT_EQ(rig.audio.getVolume(4), 0.5f);
    rig.audio.play(half, {.channel = 4});
    rig.advance(10);
    // 0.5 in the file times 0.5 on the channel.
    EXPECT_FLOAT_EQ(rig.lastFrame().first, 0.25f);
    EXPECT_FLOAT_EQ(rig.lastFrame().second, 0.25f);

    rig.audio.play(quarter, {.channel = 9});  // mono: on both sides
    rig.advance(10);
    EXPECT_FLOAT_EQ(rig.lastFrame().first, 0.5f);
    EXPECT_FLOAT_EQ(rig.lastFrame().second, 0.5f);

    // At volume 0 the channel plays on unheard, so it can be raised again below without a new
    // play.
    rig.audio.setVolume(0.0f, 9);
    rig.advance(10);
    EXPECT_FLOAT_EQ(rig.lastFrame().first, 0.25f);

    rig.audio.setVolume(0.5f);  // the whole mix
    // Values above 1 are held at 1, as the next check shows.
    rig.audio.setVolume(3.0f, 9);
    EXPECT_FLOAT_EQ(rig.audio.getVolume(9), 1.0f);
    rig.advance(10);
    // The master volume is applied after the channels are added.
    EXPECT_FLOAT_EQ(rig.lastFrame().first, (0.25f + 0.25f) * 0.5f);

    // The volume belongs to the channel: a new play on it keeps it.
    rig.audio.setVolume(1.0f);
    rig.audio.stop(4);
    rig.audio.play(half, {.channel = 4});
    // Leaves channel 4 alone in the mix: 0.25 means its volume of 0.5 survived the stop, where a
    // reset would give 0.5.
    rig.audio.stop(9);
    rig.advance(10);
    EXPECT_FLOAT_EQ(rig.lastFrame().first, 0.25f);
}

TEST(AudioChannels, ReservedChannelsAreNeverPickedAutomatically) {
    TempDir dir;
    writeFile(dir / "long.wav", floatWav, 8000, 1, 8000, constant(0.01f));
    Rig rig;
    // Keeps channels 1 to 3 out of the automatic choice; they can still be asked for by number.
    rig.audio.reserveChannels(3);
    auto sound = rig.audio.loadSound(dir / "long.wav");
    // The clock stands still in this test, so no sound ends and the 29 plays fill channels 4 to
    // 32.
    for (int expected = 4; expected <= 32; ++expected) EXPECT_EQ(rig.audio.play(sound), expected);
    {
        LogCapture log;
        // With no free channel the play is refused with 0 and one log line, although 1 to 3 are
        // idle.
        EXPECT_EQ(rig.audio.play(sound), 0);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    EXPECT_EQ(rig.audio.play(sound, {.channel = 2}), 2);
    EXPECT_FALSE(rig.audio.isChannelActive(1));
    // Frees the one channel that the automatic choice can now find.
    rig.audio.stop(10);
    EXPECT_EQ(rig.audio.play(sound), 10);

    rig.audio.stop();
    auto stream = rig.audio.loadStream(dir / "long.wav");
    EXPECT_EQ(rig.audio.play(stream, {.channel = 2}), 2);
    LogCapture log;
    // Refused although channel 4 is free, and the play already running on channel 2 is what stands
    // in the way.
    EXPECT_EQ(rig.audio.play(stream), 0) << "a stream has one position: one channel at a time";
    // Channels run from 1 to 32, so both numbers are out of range. With the stream above that
    // makes three refusals, each with its own log line.
    EXPECT_EQ(rig.audio.play(sound, {.channel = 33}), 0);
    EXPECT_EQ(rig.audio.play(sound, {.channel = -1}), 0);
    EXPECT_EQ(log.lines.size(), 3u);
}

// The 441 Hz tone of a mono 22050 Hz file must come out at 441 Hz on both sides of the
// 44100 Hz mix, not at double speed nor on one side.
TEST(AudioResampling, AMonoFileAtAnotherRateKeepsItsPitchOnBothSides) {
    TempDir dir;
    writeFile(dir / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 22050, [](long i, int) {
        // The period is 50 samples, and the phase of 0.3 keeps them all off zero, where rounding
        // could flip a sign and add a crossing.
        return 0.5f * std::sin(2 * std::numbers::pi * 441 * i / 22050.0 + 0.3);
    });
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "sound");
        // A new rig for each kind, so that the recent frames hold this run alone.
        Rig rig;
        auto h =
            stream ? rig.audio.loadStream(dir / "tone.wav") : rig.audio.loadSound(dir / "tone.wav");
        rig.audio.play(h);
        rig.advanceTo(600);  // all of it still fits the sink's recent frames
        auto out = rig.sink.recent();
        // 600 ms * 44.1 = 26460 frames of two samples.
        ASSERT_EQ(out.size(), 2u * 26460);
        int crossings = 0;
        int lopsided = 0;
        // Starts at the second frame because each left sample is compared with the one before it.
        for (std::size_t i = 2; i < out.size(); i += 2) {
            if (out[i] != out[i + 1]) ++lopsided;
            if ((out[i - 2] < 0) != (out[i] < 0)) ++crossings;
        }
        EXPECT_EQ(lopsided, 0);
        // Two sign changes a cycle: 2 * 441 * 0.6 = 529.2. Double speed would give about 1058.
        EXPECT_NEAR(crossings, 2 * 441 * 0.6, 3);
    }
}

struct BadFile {
    const char* name;
    // Gets the path the test will load and puts something unusable there, or nothing at all.
    std::function<void(const fs::path&)> make;
};
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

class AudioBadFile : public testing::TestWithParam<BadFile> {};

TEST_P(AudioBadFile, GivesOneLogLineAndAnEmptyHandleThatPlaysNothing) {
    TempDir dir;
    auto path = dir / "bad.caf";
    GetParam().make(path);
    Rig rig;
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "sound");
        LogCapture log;
        auto h = stream ? rig.audio.loadStream(path) : rig.audio.loadSound(path);
        EXPECT_FALSE(h.isValid());
        // Checked before the empty handle is used, so only the failed load counts towards the one
        // line.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(path.string()), std::string::npos) << log.lines[0];
        bool called = false;
        EXPECT_EQ(rig.audio.play(h, {.onComplete = [&](bool) { called = true; }}), 0);
        // Seeking and disposing an empty handle must do nothing, and its duration is 0.
        rig.audio.seek(0, h);
        rig.audio.dispose(h);
        EXPECT_EQ(rig.audio.durationMs(h), 0);
        // Gives a wrongly queued completion the chance to run before the flag is checked.
        rig.advance(100);
        EXPECT_FALSE(called);
        // Channel 1 is the one an automatic play would have taken in this fresh rig.
        EXPECT_FALSE(rig.audio.isChannelActive(1));
    }
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // anyone reads them.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of a valid file of three seconds of tone.
std::string wholeFile(const fs::path& dir, int format) {
    auto path = dir / "whole";
    writeFile(path, format, rate, 2, 3 * rate,
              [](long i, int) { return 0.5f * std::sin(2 * std::numbers::pi * 440 * i / rate); });
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The first bytes of a valid file, the rest cut off.
void cutFile(const fs::path& path, int format, std::size_t keep) {
    // The full file is written beside the target as "whole", so the target needs another name. A
    // keep beyond the file's size keeps all of it.
    writeBytes(path, wholeFile(path.parent_path(), format).substr(0, keep));
}

// A plain 16-bit WAV header is 44 bytes: 30 stops inside the format chunk, and 44 keeps the header
// whole with no sample after it.
INSTANTIATE_TEST_SUITE_P(
    Files, AudioBadFile,
    testing::Values(
        BadFile{"missing", [](const fs::path&) {}},
        BadFile{"empty", [](const fs::path& p) { writeBytes(p, ""); }},
        BadFile{"not_audio", [](const fs::path& p) { writeBytes(p, "Remind me to...\n"); }},
        BadFile{"wav_cut_in_its_header",
                [](const fs::path& p) { cutFile(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 30); }},
        BadFile{"wav_header_without_samples",
                [](const fs::path& p) { cutFile(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44); }},
        BadFile{"a_folder", [](const fs::path& p) { fs::create_directory(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file cut in the middle of its samples plays what is there and ends there, as a natural end.
TEST(AudioBadFile, AFileCutShortPlaysWhatIsThereAndEnds) {
    for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                       SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}) {
        SCOPED_TRACE(format);
        TempDir dir;
        auto path = dir / "cut";
        std::string whole = wholeFile(dir.path, format);
        // For the WAV, 80% of the bytes is about 2.4 seconds of sound.
        writeBytes(path, whole.substr(0, whole.size() * 8 / 10));
        Rig rig;
        for (bool stream : {false, true}) {
            LogCapture log;
            auto h = stream ? rig.audio.loadStream(path) : rig.audio.loadSound(path);
            ASSERT_TRUE(h.isValid()) << (log.lines.empty() ? "" : log.lines[0]);
            bool completed = false;
            rig.audio.play(h, {.onComplete = [&](bool c) { completed = c; }});
            // Relative, because the stream's turn begins at the time the sound's turn left off.
            // 2900 ms is past the cut but before the full length, so completing here means the cut
            // ended it.
            rig.advance(2900);  // short of the whole three seconds
            EXPECT_TRUE(completed);
        }
    }
}

struct FormatCase {
    const char* name;
    int format;
    double toleranceMs;  // lossy encoders pad the start and the end
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(AudioFormat, SoundsAndStreamsDecodeToTheirLength) {
    const FormatCase& c = GetParam();
    TempDir dir;
    // No extension, so the loader has only the contents to tell the format by.
    auto path = dir / "tone";
    writeFile(path, c.format, rate, 2, rate / 2, [](long i, int) {
        return 0.5f * std::sin(2 * std::numbers::pi * 440 * i / double(rate));
    });
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "sound");
        Rig rig;
        auto h = stream ? rig.audio.loadStream(path) : rig.audio.loadSound(path);
        ASSERT_TRUE(h.isValid());
        EXPECT_NEAR(rig.audio.durationMs(h), 500, c.toleranceMs);
        bool completed = false;
        rig.audio.play(h, {.onComplete = [&](bool done) { completed = done; }});
        // The middle of the tone, away from any padding. The 0.4 bound leaves lossy formats some
        // room below the tone's 0.5.
        rig.advanceTo(250);
        EXPECT_GT(rig.sink.lastPeak(), 0.4f);
        // The latest end the tolerance allows, plus 20 ms: 580 ms for mp3.
        rig.advanceTo(500 + c.toleranceMs + 20);
        EXPECT_TRUE(completed);
    }
}

// One frame lasts about 0.023 ms, so 0.01 asks the lossless formats for the exact length.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioFormat,
    testing::Values(FormatCase{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.01},
                    FormatCase{"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 0.01},
                    FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.01},
                    FormatCase{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 30},
                    FormatCase{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 60}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
