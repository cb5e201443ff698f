#include "app/helpers/trackPlayer.hpp"

#include <cmath>

#include "app/helpers/stores.hpp"
#include "app/helpers/timeText.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/system/Assets.hpp"

namespace app::utilities {

using namespace engine;

namespace {

// The audio of the engine the player is bound to; none once that engine has ended, so a player
// that outlives its engine plays nothing and touches nothing of it.
audio::Audio* mixer(const TrackPlayer& p) {
    return p.engine() ? p.engine()->audio.get() : nullptr;
}

// The player that `utilities` holds, once it has loaded.
TrackPlayer* loadedPlayer = nullptr;

// The loaded player while it has an engine to play on: the operations act on it alone.
TrackPlayer* playingPlayer() {
    return loadedPlayer && loadedPlayer->engine() ? loadedPlayer : nullptr;
}

}  // namespace

// The steps that reach into the player's private handles.
struct PlayerSteps {
    static void stopCount(TrackPlayer& p) {
        p.positionTimer_.cancel();
        p.positionTimer_ = {};
        p.playingSoon_.cancel();
        p.countSoon_.cancel();
    }

    static void dispose(TrackPlayer& p) {
        if (auto* a = mixer(p)) a->dispose(p.stream_);
        p.stream_ = {};
    }

    static void load(TrackPlayer& p) {
        dispose(p);
        if (auto* a = mixer(p)) p.stream_ = a->loadStream(system::assetPath(p.currentSong));
        if (!p.stream_.isValid()) core::log("TRACK COULD NOT BE LOADED: " + p.currentSong);
    }

    // Loads the current track once the device holds it (see start), unless the player was
    // started or paused meanwhile.
    static void loadWhenHere(TrackPlayer& p) {
        std::weak_ptr<TrackPlayer*> self = p.self_;
        unsigned asked = ++p.fetch_;
        system::whenAssetHere(p.currentSong, [self, asked](bool) {
            auto s = self.lock();
            if (!s || (*s)->fetch_ != asked) return;
            load(**s);
            // A screen already showing the player hears the length of a track that came late.
            if ((*s)->returnFunction) {
                auto [ms, duration, elapsed] = getSongInfo();
                (*s)->returnFunction(ms, duration, elapsed);
            }
        });
    }

    // Plays the loaded stream once on the music channel; false when nothing plays.
    static bool play(TrackPlayer& p) {
        auto* a = mixer(p);
        if (!a || !p.stream_.isValid()) return false;
        unsigned play = ++p.play_;
        std::weak_ptr<TrackPlayer*> self = p.self_;
        int channel = a->play(
            p.stream_, {.channel = p.musicChannel, .onComplete = [self, play](bool completed) {
                            auto s = self.lock();
                            if (s && completed && (*s)->play_ == play) ended(**s);
                        }});
        return channel != 0;
    }

    static void toIdle(TrackPlayer& p) {
        stopCount(p);
        p.playingSong = false;
        p.paused = false;
        p.currentSongPos = 0;
    }

    static void start(TrackPlayer& p) {
        if (auto* a = mixer(p)) a->stop(p.musicChannel);
        stopCount(p);
        // A track the device does not hold yet (a browser fetches each on its first play)
        // begins once it has come, unless the player was started or stopped meanwhile.
        std::weak_ptr<TrackPlayer*> self = p.self_;
        unsigned asked = ++p.fetch_;
        system::whenAssetHere(p.currentSong, [self, asked](bool) {
            auto s = self.lock();
            if (s && (*s)->fetch_ == asked) begin(**s);
        });
    }

    // Loads and plays the current track from its start (once it is on the device).
    static void begin(TrackPlayer& p) {
        load(p);
        if (!play(p)) {
            // Nothing to play: idle, and the screen shows a length of "00:00".
            toIdle(p);
            return;
        }
        // A track played, so the player is bound to a running engine.
        auto& timers = p.engine_->timers;
        std::weak_ptr<TrackPlayer*> self = p.self_;
        // Unless a pause came first, which would otherwise leave the player both playing and
        // paused.
        p.playingSoon_ = timers.after(10, [self] {
            if (auto s = self.lock(); s && !(*s)->paused) (*s)->playingSong = true;
        });
        p.paused = false;
        p.currentSongPos = 0;
        // The count starts once this start has returned; a pause in between finds it paused.
        p.countSoon_ = timers.after(0, [self] {
            auto s = self.lock();
            if (!s) return;
            TrackPlayer& q = **s;
            // A timer of the bound engine fired, so that engine still runs.
            q.positionTimer_ = q.engine_->timers.after(
                1000,
                [self](const anim::TimerEvent&) {
                    if (self.lock()) iterateTime();
                },
                0);
            if (q.paused) q.positionTimer_.pause();
        });
    }

    // A track played to its end.
    static void ended(TrackPlayer& p) {
        p.currentSongPos = 0;
        if (p.repeatSong) {
            if (!play(p)) {
                toIdle(p);
                return;
            }
            p.paused = false;
            return;
        }
        const auto& list = p.tracks_;
        int count = static_cast<int>(list.size());
        if (p.shuffleSong && count >= 2 && p.engine_) {
            // One of the other tracks, each as likely: the k-th one that is not the current one,
            // drawn from the app's random numbers.
            int k = p.engine_->system.random(1, count - 1);
            int next = k < p.currentSongIndex ? k : k + 1;
            p.currentSongIndex = next;
            p.currentSong = list[static_cast<size_t>(next - 1)].song;
            load(p);
            if (!play(p)) {
                toIdle(p);
                return;
            }
            p.paused = false;
            return;
        }
        stopCount(p);
        p.playingSong = false;
        p.paused = false;
    }

    static void forget(TrackPlayer& p) {
        if (loadedPlayer == &p) loadedPlayer = nullptr;
        p.self_.reset();
        stopCount(p);
        dispose(p);
    }

    // Plays on `engine` until it ends; with none, silent.
    static void bind(TrackPlayer& p, Engine* engine, const std::vector<content::Song>& tracks) {
        p.tracks_ = tracks;
        p.engine_ = engine;
        if (!engine) return;
        std::weak_ptr<TrackPlayer*> self = p.self_;
        engine->onEnd.push_back([self, engine] {
            if (auto s = self.lock(); s && (*s)->engine_ == engine) release(**s);
        });
    }

    // The bound engine is ending: the player stops and frees its stream while the engine's
    // audio is still there, and from then on plays nothing. A completion or a fetched track
    // of that engine that still arrives belongs to no play or start of the player's.
    static void release(TrackPlayer& p) {
        toIdle(p);
        dispose(p);
        ++p.play_;
        ++p.fetch_;
        p.engine_ = nullptr;
    }

    static void pauseCount(TrackPlayer& p) {
        ++p.fetch_;  // a start still waiting for its track does not begin after a pause
        p.playingSoon_.cancel();
        if (p.positionTimer_.isValid()) p.positionTimer_.pause();
    }
    static void resumeCount(TrackPlayer& p) {
        if (p.positionTimer_.isValid()) p.positionTimer_.resume();
    }
};

TrackPlayer::TrackPlayer() : self_(std::make_shared<TrackPlayer*>(this)) {}

TrackPlayer::~TrackPlayer() {
    PlayerSteps::forget(*this);
}

void loadPlayer(TrackPlayer& p, const std::vector<content::Song>& tracks, Engine* engine) {
    loadedPlayer = &p;
    PlayerSteps::bind(p, engine, tracks);
    const int count = static_cast<int>(tracks.size());
    p.currentSongIndex = 1;
    // The stored settings are kept in the documents of the engine's platform.
    auto row = engine ? stores::readAppInfo() : stores::ReadFault::noRow;
    if (row) {
        if (row->volume) {
            core::log("VOLUME IS: " + *row->volume);
            if (auto v = stores::toNumber(*row->volume); v && std::isfinite(*v))
                p.musicVol = static_cast<float>(std::clamp(*v, 0.0, 1.0));
        }
        if (row->song)
            if (auto n = stores::toWholeNumber(*row->song); n && *n >= 1 && *n <= count)
                p.currentSongIndex = *n;
    }
    p.currentSong = count > 0 ? tracks[static_cast<size_t>(p.currentSongIndex - 1)].song : "";
    if (auto* a = mixer(p)) a->setVolume(p.musicVol, p.musicChannel);
}

std::tuple<double, std::string, std::string> getSongInfo() {
    if (!loadedPlayer) return {0, formatTimeString(0), formatTimeString(0)};
    TrackPlayer& p = *loadedPlayer;
    double ms = 0;
    if (auto* a = mixer(p)) ms = a->durationMs(p.stream());
    return {ms, formatTimeString(ms / 1000), formatTimeString(p.currentSongPos)};
}

void iterateTime() {
    TrackPlayer* playing = playingPlayer();
    if (!playing) return;
    TrackPlayer& p = *playing;
    ++p.currentSongPos;
    auto [ms, duration, elapsed] = getSongInfo();
    // A copy: the subscriber may clear itself.
    if (auto report = p.returnFunction) report(ms, duration, elapsed);
}

void loadFirstSong() {
    if (auto* p = playingPlayer()) PlayerSteps::loadWhenHere(*p);
}

void playSong() {
    if (auto* p = playingPlayer()) PlayerSteps::start(*p);
}

void rewindSong() {
    TrackPlayer* playing = playingPlayer();
    if (!playing) return;
    TrackPlayer& p = *playing;
    auto* a = mixer(p);
    if (!a || !p.stream().isValid()) return;
    a->seek(0, p.stream());
    p.currentSongPos = 0;
}

void pauseSong() {
    TrackPlayer* playing = playingPlayer();
    if (!playing) return;
    TrackPlayer& p = *playing;
    core::log("TRYING TO PAUSE SONG");
    p.playingSong = false;
    p.paused = true;
    if (auto* a = mixer(p)) a->pause(0);
    PlayerSteps::pauseCount(p);
}

void resumeSong() {
    TrackPlayer* playing = playingPlayer();
    if (!playing) return;
    TrackPlayer& p = *playing;
    core::log("TRYING TO RESUME");
    p.playingSong = true;
    if (p.paused) {
        if (auto* a = mixer(p)) a->resume(0);
        p.paused = false;
        PlayerSteps::resumeCount(p);
    } else {
        playSong();
    }
}

}  // namespace app::utilities
