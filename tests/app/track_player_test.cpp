// The track player on the virtual clock: what a start, a tick, a pause and an end do, what the
// stored settings select, what happens when a track cannot be loaded, and a player with no
// engine or one that outlived its engine.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <set>

#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/system/Assets.hpp"
#include "shell_fixture.hpp"

namespace {

using namespace app::utilities;
using shelltest::AppRun;
using shelltest::TempDir;

// Opens its own connection and closes it before returning, so an AppRun started afterwards has the
// file to itself. The ASSERT leaves this helper but not the calling test: after a failed open the
// statement is skipped and the caller carries on.
void exec(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Moves the playing track to half a second before its end and lets it end.
void endTrack(AppRun& run) {
    auto& audio = *run.engine().audio;
    // The seek is measured back from the track's own length, so the helper works for tracks of
    // different lengths. Advancing 700 ms covers the remaining 500 and leaves 200 ms for whatever
    // follows the end, which is too short for a new track's first one-second tick.
    audio.seek(audio.durationMs(player().stream()) - 500, player().stream());
    run.host->advance(700);
}

TEST(TrackPlayer, FirstRunStartsIdleOnTrackOneAtFullVolume) {
    TempDir docs;
    AppRun run(docs.path);
    TrackPlayer& p = player();
    EXPECT_FLOAT_EQ(p.musicVol, 1);
    EXPECT_FLOAT_EQ(run.engine().audio->getVolume(p.musicChannel), 1);
    EXPECT_EQ(p.musicChannel, 2);
    // currentSongIndex counts from 1 while songs() counts from 0, hence the subtraction wherever
    // the two meet.
    EXPECT_EQ(songs().at(static_cast<size_t>(p.currentSongIndex - 1)).title, "Rapid Relaxation");
    EXPECT_EQ(p.currentSong, "sounds/rapid.mp3");
    EXPECT_FALSE(p.playingSong);
    EXPECT_FALSE(p.paused);
    EXPECT_EQ(p.currentSongPos, 0);
    // The stored track is selected at launch but no stream exists yet; that waits for playSong.
    EXPECT_FALSE(p.stream().isValid());
}

TEST(TrackPlayer, StoredTrackAndVolumeOutsideTheirRangeFallBack) {
    // The first two members are written to the store as text, the last two are what the player
    // must make of them. A song that is not a whole number from 1 to 3 gives track 1. A volume
    // above 1 or not numeric gives 1, and one below 0 gives 0, so "-3" is silent while "7" and
    // "loud" are full.
    struct Case {
        const char* song;
        const char* volume;
        int index;
        float vol;
    } cases[] = {
        {"3", "0.25", 3, 0.25f}, {"2", "0", 2, 0},   {"0", "1", 1, 1},   {"4", "1", 1, 1},
        {"two", "loud", 1, 1},   {"2.5", "7", 1, 1}, {"-1", "-3", 1, 0}, {"", "", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("song '") + c.song + "' volume '" + c.volume + "'");
        TempDir docs;
        { AppRun first(docs.path); }
        // The short first run has already created the database and its row, and has ended before
        // the edit, so the second run reads the new values as it starts. An UPDATE that matches no
        // row also returns SQLITE_OK, so exec would not notice a missing row.
        exec(docs.path / "appInfo.db3", std::string("UPDATE info SET song = '") + c.song +
                                            "', volume = '" + c.volume + "' WHERE id = 1");
        AppRun run(docs.path);
        TrackPlayer& p = player();
        EXPECT_EQ(p.currentSongIndex, c.index);
        EXPECT_EQ(p.currentSong, songs().at(static_cast<size_t>(c.index - 1)).song);
        EXPECT_FLOAT_EQ(p.musicVol, c.vol);
        EXPECT_FLOAT_EQ(run.engine().audio->getVolume(2), c.vol);
    }
}

TEST(TrackPlayer, StartTickPauseAndResume) {
    TempDir docs;
    AppRun run(docs.path);
    TrackPlayer& p = player();
    playSong();
    // playSong takes the channel at once but playingSong turns true with the next frame. Code that
    // reads the flag straight after a start still sees the old value.
    EXPECT_FALSE(p.playingSong);
    EXPECT_TRUE(run.engine().audio->isChannelActive(2));
    run.host->step();
    EXPECT_TRUE(p.playingSong);
    EXPECT_FALSE(p.paused);

    // With nobody subscribed the count still goes on, once a second.
    run.host->advance(37 * 1000);
    EXPECT_EQ(p.currentSongPos, 37);
    pauseSong();
    EXPECT_TRUE(run.logged("TRYING TO PAUSE SONG"));
    EXPECT_FALSE(p.playingSong);
    EXPECT_TRUE(p.paused);
    EXPECT_TRUE(run.engine().audio->isChannelPaused(2));
    run.host->advance(5000);
    // The five paused seconds are not added, so the count follows playing time and not the clock.
    EXPECT_EQ(p.currentSongPos, 37);

    std::vector<std::tuple<double, std::string, std::string>> reports;
    // The callback gets the track's length in milliseconds, then the length and the elapsed time
    // as text.
    p.returnFunction = [&](double ms, const std::string& d, const std::string& e) {
        reports.emplace_back(ms, d, e);
    };
    resumeSong();
    EXPECT_TRUE(run.logged("TRYING TO RESUME"));
    // Unlike a start, a resume sets the flag at once, with no frame in between.
    EXPECT_TRUE(p.playingSong);
    EXPECT_FALSE(p.paused);
    EXPECT_FALSE(run.engine().audio->isChannelPaused(2));
    run.host->advance(1000);
    EXPECT_EQ(p.currentSongPos, 38);
    ASSERT_EQ(reports.size(), 1u);
    // About 103500 ms is 103 whole seconds once the fraction is dropped, which prints as 01:43.
    // The 250 ms tolerance stays within that same second.
    EXPECT_NEAR(std::get<0>(reports[0]), 103500, 250);
    EXPECT_EQ(std::get<1>(reports[0]), "01:43");
    EXPECT_EQ(std::get<2>(reports[0]), "00:38");

    rewindSong();
    EXPECT_EQ(p.currentSongPos, 0);
    EXPECT_TRUE(p.playingSong);
    // Dropping the subscriber must not stop the count: the position moves to 1 while the list
    // keeps its single report.
    p.returnFunction = nullptr;
    run.host->advance(1000);
    EXPECT_EQ(p.currentSongPos, 1);
    EXPECT_EQ(reports.size(), 1u);
}

TEST(TrackPlayer, APauseRightAfterAStartStaysPaused) {
    TempDir docs;
    AppRun run(docs.path);
    ASSERT_FALSE(player().playingSong);
    playSong();
    // The pause lands before the frame in which the start would set playingSong. That pending step
    // must not undo it, or the three seconds below would be counted.
    pauseSong();
    run.host->advance(3000);
    EXPECT_FALSE(player().playingSong);
    EXPECT_TRUE(player().paused);
    EXPECT_EQ(player().currentSongPos, 0);
    resumeSong();
    run.host->advance(2000);
    EXPECT_EQ(player().currentSongPos, 2);
}

TEST(TrackPlayer, ATrackPlaysToItsRealEndAndTheNextResumeStartsFromZero) {
    TempDir docs;
    AppRun run(docs.path);
    TrackPlayer& p = player();
    playSong();
    run.host->advance(102 * 1000);
    EXPECT_TRUE(p.playingSong);
    // The count begins a frame after playSong, so the 102nd tick falls just past these 102 seconds
    // and the position reads 101.
    EXPECT_EQ(p.currentSongPos, 101);
    // This brings the total to 104 s, past the track's roughly 103.5 s. With neither repeat nor
    // shuffle set, the player stops on the same track and returns to zero.
    run.host->advance(2000);
    EXPECT_FALSE(p.playingSong);
    EXPECT_FALSE(p.paused);
    EXPECT_EQ(p.currentSongPos, 0);
    EXPECT_EQ(p.currentSongIndex, 1);
    // The stream remains loaded after the end although its channel is free, so a valid stream does
    // not mean that something is playing.
    EXPECT_TRUE(p.stream().isValid());
    EXPECT_FALSE(run.engine().audio->isChannelActive(2));
    run.host->advance(3000);
    EXPECT_EQ(p.currentSongPos, 0);

    resumeSong();
    EXPECT_TRUE(p.playingSong);
    EXPECT_FALSE(p.paused);
    run.host->advance(1100);
    EXPECT_EQ(p.currentSongPos, 1);
    EXPECT_TRUE(run.engine().audio->isChannelActive(2));
}

TEST(TrackPlayer, ShufflePicksEitherOtherTrackAndRepeatWinsOverIt) {
    TempDir docs;
    AppRun run(docs.path);
    TrackPlayer& p = player();
    p.shuffleSong = true;
    playSong();
    run.host->advance(100);
    std::map<int, std::set<int>> after;
    // Each end offers two possible successors, so forty rounds give all six pairs of old and new
    // track room to turn up, as the sets after the loop require.
    for (int i = 0; i < 40; ++i) {
        int was = p.currentSongIndex;
        endTrack(run);
        ASSERT_NE(p.currentSongIndex, was);
        after[was].insert(p.currentSongIndex);
        EXPECT_EQ(p.currentSong, songs().at(static_cast<size_t>(p.currentSongIndex - 1)).song);
        EXPECT_TRUE(p.playingSong);
        EXPECT_TRUE(run.engine().audio->isChannelActive(2));
    }
    EXPECT_EQ(after[1], (std::set<int>{2, 3}));
    EXPECT_EQ(after[2], (std::set<int>{1, 3}));
    EXPECT_EQ(after[3], (std::set<int>{1, 2}));

    // shuffleSong stays on, so this checks which of the two flags wins.
    p.repeatSong = true;
    int was = p.currentSongIndex;
    // Lets the count leave zero first, so that the zero after the end proves a reset.
    run.host->advance(3000);
    endTrack(run);
    EXPECT_EQ(p.currentSongIndex, was);
    EXPECT_TRUE(p.playingSong);
    EXPECT_EQ(p.currentSongPos, 0);
    run.host->advance(1000);
    EXPECT_EQ(p.currentSongPos, 1);
    EXPECT_TRUE(run.engine().audio->isChannelActive(2));
}

TEST(TrackPlayer, ATrackThatCannotBeLoadedLeavesThePlayerIdle) {
    TempDir docs;
    AppRun run(docs.path);
    TrackPlayer& p = player();
    playSong();
    run.host->advance(3000);
    // Replaces the path while the first track is still playing, so the failed load must also
    // silence the old track and clear its count.
    p.currentSong = "sounds/missing.mp3";
    playSong();
    run.host->advance(2000);
    EXPECT_TRUE(run.logged("TRACK COULD NOT BE LOADED: sounds/missing.mp3"));
    EXPECT_FALSE(p.playingSong);
    EXPECT_FALSE(p.paused);
    EXPECT_EQ(p.currentSongPos, 0);
    EXPECT_FALSE(run.engine().audio->isChannelActive(2));
    auto [ms, duration, elapsed] = getSongInfo();
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(duration, "00:00");
    EXPECT_EQ(elapsed, "00:00");
    resumeSong();
    EXPECT_FALSE(p.playingSong);
    // Nothing is checked afterwards: a rewind without a stream just has to return.
    rewindSong();
}

// The content tables as the files hold them, before any shuffle.
app::content::Content tables() {
    return app::content::loadContent(engine::system::assetPath("content"),
                                     [](const std::string&) {});
}

// Every operation a screen or a late callback can call.
void callEveryOperation() {
    playSong();
    pauseSong();
    resumeSong();
    rewindSong();
    loadFirstSong();
    iterateTime();
}

TEST(TrackPlayer, WithoutAnEngineTheSharedStateLoadsAndThePlayerStaysSilent) {
    // No engine runs here: the shared state of an earlier test is set aside for a fresh one.
    unload();
    auto table = tables();
    // With no engine the tips keep the order of the table; the last test shows them shuffled when
    // there is one.
    EXPECT_EQ(healthTip(), table.healthTip);
    TrackPlayer& p = player();
    EXPECT_EQ(p.engine(), nullptr);
    EXPECT_EQ(p.currentSong, table.songs.at(0).song);
    EXPECT_FLOAT_EQ(p.musicVol, 1);

    int reports = 0;
    p.returnFunction = [&](double, const std::string&, const std::string&) { ++reports; };
    callEveryOperation();
    EXPECT_FALSE(p.stream().isValid());
    EXPECT_FALSE(p.playingSong);
    EXPECT_FALSE(p.paused);
    EXPECT_EQ(p.currentSongPos, 0);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(getSongInfo(), std::make_tuple(0.0, std::string("00:00"), std::string("00:00")));
    // Discards this engineless state, together with the callback that refers to the local counter,
    // before another test can meet it.
    unload();
}

TEST(TrackPlayer, APlayerOutlivingItsEngineGoesIdleAndTouchesNothingOfIt) {
    TempDir docs;
    // The optional lets the engine be destroyed in mid-test while the player reference is still in
    // use.
    std::optional<AppRun> run(std::in_place, docs.path);
    TrackPlayer& p = player();
    EXPECT_EQ(p.engine(), &run->engine());
    playSong();
    run->host->advance(3000);
    ASSERT_TRUE(p.playingSong);
    ASSERT_TRUE(p.stream().isValid());
    int reports = 0;
    p.returnFunction = [&](double, const std::string&, const std::string&) { ++reports; };

    // The engine ends with the track playing; the shared state stays loaded.
    run.reset();
    // The reference p is good only while the shared state stays loaded, so this is asserted before
    // p is read again.
    ASSERT_TRUE(isLoaded());
    EXPECT_EQ(p.engine(), nullptr);
    EXPECT_FALSE(p.playingSong);
    EXPECT_FALSE(p.paused);
    EXPECT_EQ(p.currentSongPos, 0);
    EXPECT_FALSE(p.stream().isValid());
    callEveryOperation();
    EXPECT_FALSE(p.playingSong);
    EXPECT_FALSE(p.paused);
    EXPECT_FALSE(p.stream().isValid());
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(getSongInfo(), std::make_tuple(0.0, std::string("00:00"), std::string("00:00")));

    // The next run's player plays on the next engine.
    run.emplace(docs.path);
    // player() is asked afresh instead of going through p, so the check does not depend on the new
    // run keeping the same object.
    EXPECT_EQ(player().engine(), &run->engine());
    playSong();
    run->host->advance(1100);
    EXPECT_TRUE(player().playingSong);
    EXPECT_EQ(player().currentSongPos, 1);
    EXPECT_TRUE(run->engine().audio->isChannelActive(2));
}

TEST(TrackPlayer, TheTipsAreShuffledWithTheEnginesRandomNumbers) {
    TempDir docs;
    std::vector<std::string> first;
    {
        AppRun run(docs.path);
        // Copied out, because the list has to outlast the run that shuffled it.
        first = healthTip();
    }
    AppRun again(docs.path);
    auto table = tables().healthTip;
    // The same seed gives the same order, and that order is a shuffle of the table.
    EXPECT_EQ(healthTip(), first);
    EXPECT_NE(first, table);
    // Differing from the table is not enough: the shuffle must neither lose nor duplicate a tip.
    EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), table.begin(), table.end()));
}

}  // namespace
