// The Relax screen on the headless host: what it shows for each player state, its transport
// rules, the mode toggles, the volume knob and the intro panel.
#include <gtest/gtest.h>

#include "app/helpers/utilities.hpp"
#include "engine/audio/Audio.hpp"
#include "shell_fixture.hpp"
#include "sqlite_peek.hpp"

namespace {

using namespace app::utilities;
using engine::scene::Params;
using shelltest::AppRun;
using shelltest::TempDir;

// The button with the id "pause" wears one of these two faces, so the tests read the shown state
// from the picture, not from the id.
constexpr const char* playFace = "images/wellbeingMusic/playBtn.png";
constexpr const char* pauseFace = "images/wellbeingMusic/trackPause.png";

// Each Relax is a new app run on a folder of its own. The docs member must stay declared before
// run, because run is built from its path and has to be destroyed before the folder is.
struct Relax {
    TempDir docs;
    AppRun run;
    explicit Relax(const std::string& device = "phone") : run(docs.path, device, true) {}

    void open() {
        run.engine().scenes.gotoScene(
            "wellbeingMusic",
            {.params = Params().set("sceneName", "wellbeingMusic").set("sceneInfoIndex", 1)});
        // Only 50 ms pass here, so the intro panel is still up and covers the controls when this
        // returns.
        run.host->advance(50);
    }
    // Waits out the spinner and taps the panel away.
    void openPastIntro() {
        open();
        // Together with the 50 ms in open() this goes past the panel's two seconds. The 500 ms
        // after the tap cover the fade, which is still running 200 ms in.
        run.host->advance(2000);
        EXPECT_TRUE(run.tapText("[ Tap to Start Unwinding ]"));
        run.host->advance(500);
        EXPECT_TRUE(run.host->findId("intro").empty());
    }
    std::string text(const std::string& id) {
        auto found = run.host->findId(id);
        if (found.empty()) return "<none>";
        return static_cast<engine::display::Text*>(found.back().object)->text();
    }
    float x(const std::string& id) { return run.host->findId(id).at(0).object->x; }
    bool shows(const char* image) { return !run.host->findImage(image).empty(); }
    // Highlighted rows, by track number.
    std::vector<int> highlighted() {
        std::vector<int> out;
        for (int i = 1; i <= 3; ++i) {
            auto found = run.host->findId(std::to_string(i));
            if (found.empty()) continue;
            auto* row = static_cast<engine::display::Group*>(found.at(0).object);
            // A row's first child is its background, and a highlighted one is told by its lower
            // blue share. A change of the row colours or of the child order has to be followed
            // here.
            if (row->children().at(0)->fill.b < 0.9f) out.push_back(i);
        }
        return out;
    }
    // A failed tap is reported but does not stop the test, so later checks may fail because of it.
    void tap(const std::string& id) { EXPECT_TRUE(run.tapId(id)) << id; }
};

TEST(RelaxScreen, ShowsThePlayerAsItIsOnPhoneAndTablet) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        {
            SCOPED_TRACE("idle");
            Relax r(device);
            r.openPastIntro();
            EXPECT_TRUE(r.shows(playFace));
            EXPECT_FALSE(r.shows(pauseFace));
            EXPECT_EQ(r.text("elapsed"), "00:00");
            // 103 whole seconds, shown as 1 minute 43.
            EXPECT_EQ(r.text("length"), "01:43");
            const float left = r.x("marker");
            EXPECT_EQ(r.highlighted(), std::vector<int>{1});
            // Play starts the track and the marker moves along.
            r.tap("pause");
            EXPECT_TRUE(r.shows(pauseFace));
            r.run.host->advance(10 * 1000);
            EXPECT_EQ(r.text("elapsed"), "00:10");
            EXPECT_GT(r.x("marker"), left);
        }
        {
            SCOPED_TRACE("playing");
            Relax r(device);
            // The player is set up before the screen opens, to show that the screen takes over
            // playback already under way. The index counts from 1 while songs() counts from 0, so
            // track 2 is songs()[1].
            player().currentSongIndex = 2;
            player().currentSong = songs()[1].song;
            playSong();
            // The extra 100 ms carry the clock safely past the fifth second. With the 50 ms of
            // open() that makes 5150 ms, which still reads 00:05.
            r.run.host->advance(5 * 1000 + 100);
            r.open();
            // The panel shows all the same, over a screen that is already up to date.
            EXPECT_FALSE(r.run.host->findText("[ Loading... ]").empty());
            EXPECT_TRUE(r.shows(pauseFace));
            EXPECT_EQ(r.text("elapsed"), "00:05");
            EXPECT_EQ(r.text("length"), "03:18");
            EXPECT_EQ(r.highlighted(), std::vector<int>{2});
            const float fifth = r.x("marker");
            r.run.host->advance(1000);
            EXPECT_EQ(r.text("elapsed"), "00:06");
            EXPECT_GT(r.x("marker"), fifth);
        }
        {
            SCOPED_TRACE("paused");
            Relax r(device);
            playSong();
            r.run.host->advance(4 * 1000 + 100);
            pauseSong();
            // Opening and passing the intro takes over 2.5 seconds, yet the paused position must
            // stay at 4.
            r.openPastIntro();
            EXPECT_TRUE(r.shows(playFace));
            EXPECT_EQ(r.text("elapsed"), "00:04");
            r.tap("pause");
            EXPECT_TRUE(player().playingSong);
            EXPECT_TRUE(r.shows(pauseFace));
            // Resuming goes on from 4 instead of starting over, so one second later the position
            // is 5.
            r.run.host->advance(1000);
            EXPECT_EQ(player().currentSongPos, 5);
            EXPECT_EQ(r.text("elapsed"), "00:05");
            r.tap("pause");
            EXPECT_TRUE(player().paused);
            EXPECT_TRUE(r.shows(playFace));
        }
    }
}

TEST(RelaxScreen, PreviousGoesBackATrackWithinTwoSecondsAndElseRestarts) {
    const struct {
        int seconds;
        int track;
    } cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 1}};
    // Every case needs its own run, since the expected tracks assume a start on track 1. Going
    // back from there wraps round to track 3, while at 3 seconds track 1 only restarts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Relax r;
        r.openPastIntro();
        r.tap("pause");
        r.run.host->advance(c.seconds * 1000 + 100);
        ASSERT_EQ(player().currentSongPos, c.seconds);
        r.tap("seekLeft");
        EXPECT_EQ(player().currentSongIndex, c.track);
        EXPECT_EQ(player().currentSong, songs().at(static_cast<size_t>(c.track - 1)).song);
        EXPECT_EQ(player().currentSongPos, 0);
        EXPECT_TRUE(player().playingSong);
        EXPECT_EQ(r.text("elapsed"), "00:00");
        EXPECT_TRUE(r.shows(pauseFace));
        // Counting from 0 again, 2100 ms give 2. A position carried over from before the tap would
        // show up here as a larger number.
        r.run.host->advance(2100);
        EXPECT_EQ(player().currentSongPos, 2);
        EXPECT_EQ(r.highlighted(), std::vector<int>{c.track});
    }
}

TEST(RelaxScreen, NextAndRowsChooseTracks) {
    Relax r;
    r.openPastIntro();
    // A row shows the light green while held and does nothing when the finger leaves it.
    auto row2 = r.run.host->findId("2").at(0);
    // The second child is the overlay shown while the row is held. The first is the background
    // that highlighted() reads.
    auto* overlay = static_cast<engine::display::Group*>(row2.object)->children().at(1).get();
    r.run.host->press(row2.centerX(), row2.centerY());
    EXPECT_TRUE(overlay->isShown());
    // Five units above the row's top edge is outside it, so this release must not count as a tap.
    r.run.host->release(row2.centerX(), row2.bounds.yMin - 5);
    EXPECT_FALSE(overlay->isShown());
    EXPECT_EQ(player().currentSongIndex, 1);
    EXPECT_FALSE(player().playingSong);

    // A row plays its track; the current row acts as play/pause.
    r.tap("3");
    EXPECT_EQ(player().currentSongIndex, 3);
    EXPECT_EQ(r.highlighted(), std::vector<int>{3});
    EXPECT_TRUE(r.shows(pauseFace));
    r.run.host->advance(1100);
    EXPECT_TRUE(player().playingSong);
    r.tap("3");
    EXPECT_TRUE(player().paused);
    EXPECT_TRUE(r.shows(playFace));
    EXPECT_EQ(r.highlighted(), std::vector<int>{3});

    // The player is paused on track 3 here, so this one tap checks both the wrap to track 1 and
    // that choosing a track clears the pause.
    r.tap("seekRight");
    EXPECT_EQ(player().currentSongIndex, 1);
    EXPECT_EQ(player().currentSong, "sounds/rapid.mp3");
    EXPECT_TRUE(player().playingSong);
    EXPECT_FALSE(player().paused);
    EXPECT_TRUE(r.shows(pauseFace));
    r.run.host->advance(100);
    EXPECT_EQ(r.highlighted(), std::vector<int>{1});
    EXPECT_EQ(r.text("length"), "01:43");
}

TEST(RelaxScreen, AtMostOneModeIsOn) {
    Relax r;
    r.openPastIntro();
    auto alpha = [&](const char* id) { return r.run.host->findId(id).at(0).object->alpha; };
    const struct {
        const char* tap;
        bool repeat, shuffle;
    } steps[] = {{"repeat", true, false},  {"shuffle", false, true}, {"repeat", true, false},
                 {"repeat", false, false}, {"shuffle", false, true}, {"shuffle", false, false}};
    // The steps build on each other, so their order matters. The third turns shuffle off by
    // choosing repeat, and the fourth turns repeat off with a second tap, leaving neither on.
    for (const auto& s : steps) {
        r.tap(s.tap);
        EXPECT_EQ(player().repeatSong, s.repeat);
        EXPECT_EQ(player().shuffleSong, s.shuffle);
        EXPECT_FLOAT_EQ(alpha("repeat"), s.repeat ? 1.0f : 0.6f);
        EXPECT_FLOAT_EQ(alpha("shuffle"), s.shuffle ? 1.0f : 0.6f);
    }
}

TEST(RelaxScreen, TheKnobSetsTheChannelAtOnceAndStoresTheVolumeWhenTheDragEnds) {
    Relax r;
    r.openPastIntro();
    auto& audio = *r.run.engine().audio;
    // Read from the settings file itself, so it shows what was stored and not just what the player
    // holds in memory.
    auto stored = [&] {
        return apptest::plain(r.docs.path / "appInfo.db3", "SELECT volume FROM info").at(0);
    };
    auto knob = r.run.host->findId("volume").at(0);
    auto fillWidth = [&] { return r.run.host->findId("volumeFill").at(0).bounds.width(); };
    // The volume is still 1 here, so this is the width of the full fill and also the measure for
    // how far to drag.
    const float full = fillWidth();

    r.run.host->press(knob.centerX(), knob.centerY());
    // Half the full width to the left means half the volume. The tolerance allows for small
    // differences in where the knob is held.
    r.run.host->move(knob.centerX() - full / 2, knob.centerY());
    EXPECT_NEAR(player().musicVol, 0.5f, 0.01f);
    EXPECT_NEAR(audio.getVolume(2), 0.5f, 0.01f);
    // The finger is still down, so the channel has changed but the stored value has not.
    EXPECT_EQ(stored(), "1");
    // Far beyond the left end, where the volume must stop at 0 and not go negative.
    r.run.host->move(knob.centerX() - 1000, knob.centerY());
    r.run.host->release(knob.centerX() - 1000, knob.centerY());
    EXPECT_FLOAT_EQ(player().musicVol, 0);
    EXPECT_FLOAT_EQ(audio.getVolume(2), 0);
    EXPECT_EQ(stored(), "0");
    // A sliver of fill still shows.
    EXPECT_GT(fillWidth(), 0);
    // The fill keeps one hundredth of its width at volume 0, so it has to stay below two
    // hundredths.
    EXPECT_LT(fillWidth(), full * 0.02f);

    // The knob has moved to the left end, so its place must be looked up again before it can be
    // grabbed.
    knob = r.run.host->findId("volume").at(0);
    r.run.host->drag(knob.centerX(), knob.centerY(), 1000, 0);
    EXPECT_FLOAT_EQ(player().musicVol, 1);
    EXPECT_FLOAT_EQ(audio.getVolume(2), 1);
    EXPECT_EQ(stored(), "1");
    EXPECT_FLOAT_EQ(fillWidth(), full);
}

TEST(RelaxScreen, TheIntroPanelWaitsTwoSecondsWhileBackAndTheMenuWork) {
    Relax r;
    r.open();
    auto play = r.run.host->findImage(playFace).at(0);
    // Taken after open() has already used 50 ms, so the last tap at 1880 falls about 1930 ms after
    // the screen was asked for, just short of the two seconds.
    const double opened = r.run.host->now();
    // Taps on the panel, over the play button, up to just before the turn ends.
    for (double at : {250.0, 1000.0, 1880.0}) {
        // The step is worked out from the start time, so time used by the taps themselves does not
        // add up and push a later one past the turn.
        r.run.host->advance(opened + at - r.run.host->now());
        r.run.host->tap(play.centerX(), play.centerY());
        EXPECT_FALSE(r.run.host->findId("intro").empty());
        EXPECT_FALSE(player().playingSong);
        // Channel 2 carries the music, so a tap that reached the covered play button would show
        // here as well as in the player's flag.
        EXPECT_FALSE(r.run.engine().audio->isChannelActive(2));
    }
    EXPECT_FALSE(r.run.host->findText("[ Loading... ]").empty());
    ASSERT_TRUE(r.run.tapImage("images/menu.png"));
    r.run.host->advance(400);
    EXPECT_NE(menuGroup(), nullptr);
    ASSERT_TRUE(r.run.tapMenuItem("Home"));
    r.run.host->advance(500);
    EXPECT_EQ(r.run.current(), "home");

    // Back during the turn: nothing of the screen runs on.
    r.open();
    r.run.host->advance(700);
    // The open screen keeps a function registered with the player, and Back must clear it at once
    // so that playback does not call into a screen that is gone.
    EXPECT_NE(player().returnFunction, nullptr);
    ASSERT_TRUE(r.run.tapText("Back"));
    EXPECT_EQ(player().returnFunction, nullptr);
    r.run.host->advance(500);
    EXPECT_EQ(r.run.current(), "home");
    EXPECT_EQ(r.run.engine().scenes.hiddenCount(), 0u);
    EXPECT_EQ(r.run.engine().tweens.active(), 0u);
    // Only about 1250 ms have passed since opening, less than the panel's turn, so a wait that was
    // not cancelled on leaving would still be counted here.
    EXPECT_EQ(r.run.engine().timers.active(), 0u);

    // After the turn a tap fades the panel away and leaves playback alone.
    r.open();
    r.run.host->advance(2000);
    ASSERT_TRUE(r.run.tapText("[ Tap to Start Unwinding ]"));
    r.run.host->advance(200);
    EXPECT_FALSE(r.run.host->findId("intro").empty());
    r.run.host->advance(300);
    EXPECT_TRUE(r.run.host->findId("intro").empty());
    // The play button lies under the panel, and the tap that dismisses the panel must not start
    // it.
    EXPECT_FALSE(player().playingSong);
}

TEST(RelaxScreen, PlaybackGoesOnAfterLeaving) {
    Relax r;
    r.openPastIntro();
    r.tap("seekRight");
    r.run.host->advance(2100);
    ASSERT_TRUE(r.run.tapText("Back"));
    r.run.host->advance(5000);
    EXPECT_EQ(r.run.current(), "home");
    EXPECT_EQ(player().returnFunction, nullptr);
    EXPECT_TRUE(player().playingSong);
    // 2100 ms on the screen and 5000 ms after leaving make 7100 ms, so the position is 7.
    EXPECT_EQ(player().currentSongPos, 7);
    r.openPastIntro();
    // Reopening adds 2550 ms, which makes 9650 ms in all. The check is a lower bound, so a little
    // extra time does no harm.
    EXPECT_GE(player().currentSongPos, 9);
    EXPECT_EQ(r.text("elapsed"), formatTimeString(player().currentSongPos));
    EXPECT_EQ(r.highlighted(), std::vector<int>{2});
    EXPECT_TRUE(r.shows(pauseFace));
}

TEST(RelaxScreen, ATrackThatCannotBeLoadedShowsNoLengthAndStaysIdle) {
    Relax r;
    // Set before the screen opens, so the missing file is met both when the length is read and
    // when play is tapped.
    player().currentSong = "sounds/missing.mp3";
    r.openPastIntro();
    EXPECT_EQ(r.text("length"), "00:00");
    r.tap("pause");
    // Two seconds are given so that a playback clock started by mistake would have moved the
    // elapsed time off 00:00.
    r.run.host->advance(2000);
    EXPECT_FALSE(player().playingSong);
    EXPECT_TRUE(r.shows(playFace));
    EXPECT_EQ(r.text("elapsed"), "00:00");
}

}  // namespace
