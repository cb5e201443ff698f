#pragma once
// The relaxation track player of `utilities`: the three tracks, one at a time, as streams on
// the music channel, with repeat and shuffle, a one-second position count and one subscriber
// to it. `utilities` holds the one player (`utilities::player()`) and lives for the run, so a
// track plays on while the user moves between screens; the Relax screen reads and writes the
// public fields and calls the operations, which act on that player. The player plays on the
// engine it was loaded with until that engine ends; without one it stays silent. Event thread
// only.
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/config.hpp"
#include "app/content/Content.hpp"
#include "engine/anim/Anim.hpp"
#include "engine/audio/Audio.hpp"

namespace engine {
class Engine;
}

namespace app::utilities {

/// The per-second progress report: duration in ms, duration text, elapsed text.
using ProgressFn =
    std::function<void(double durationMs, const std::string& duration, const std::string& elapsed)>;

struct TrackPlayer {
    /// The channel every track plays on, and nothing else.
    int musicChannel = channels::music;
    /// Volume of the music channel, 0 to 1; set together with the channel's volume.
    float musicVol = 1;
    /// 1-based position of the current track in `songs()`.
    int currentSongIndex = 1;
    /// The audio file of the current track; kept equal to the `song` at `currentSongIndex`.
    std::string currentSong;
    /// Elapsed seconds of the current track as counted by the position timer, never read back
    /// from the audio.
    int currentSongPos = 0;
    /// True from one frame after a start until a pause or an end without repeat or shuffle.
    bool playingSong = false;
    bool paused = false;
    /// At its end a track starts again; wins over shuffle.
    bool repeatSong = false;
    /// At its end another track is chosen at random.
    bool shuffleSong = false;
    /// The one subscriber to the per-second report (the Relax screen while it is shown).
    ProgressFn returnFunction;

    TrackPlayer();
    ~TrackPlayer();
    TrackPlayer(const TrackPlayer&) = delete;
    TrackPlayer& operator=(const TrackPlayer&) = delete;

    /// The loaded stream, if any (empty when none is loaded or loading failed).
    const engine::audio::AudioHandle& stream() const { return stream_; }
    /// The engine whose audio and timers the player uses; null when it was loaded without one
    /// or that engine has ended.
    engine::Engine* engine() const { return engine_; }

  private:
    friend struct PlayerSteps;
    engine::Engine* engine_ = nullptr;
    engine::audio::AudioHandle stream_;
    engine::anim::TimerHandle positionTimer_;
    // The two one-shot timers of a start: the playing flag, and the position timer's creation.
    engine::anim::TimerHandle playingSoon_, countSoon_;
    // Which play a completion belongs to, so that an end queued before a newer start is ignored.
    unsigned play_ = 0;
    // Which start a track that is still being fetched belongs to (see PlayerSteps::start).
    unsigned fetch_ = 0;
    // The track list as it was when the player loaded.
    std::vector<content::Song> tracks_;
    // Callbacks hold a weak copy: one that arrives after the module was unloaded does nothing.
    std::shared_ptr<TrackPlayer*> self_;
};

/// Sets up the player when `utilities` loads: the track list, and with an engine the stored
/// volume and track (a stored track outside 1 to the number of tracks, or not a number, selects
/// track 1) and the music channel's volume. The player keeps `engine` until it ends, when it
/// stops, lets go of its stream and goes idle; with `engine` null it starts on track 1 at full
/// volume and stays silent. The operations below act on the player set up last, and do
/// nothing while there is none or it has no engine; `getSongInfo` still answers.
void loadPlayer(TrackPlayer& p, const std::vector<content::Song>& tracks, engine::Engine* engine);

/// The loaded stream's duration in ms, that duration as "mm:ss", and `currentSongPos` as
/// "mm:ss"; 0 and "00:00" for the duration when no stream is loaded.
std::tuple<double, std::string, std::string> getSongInfo();
/// The position timer's tick: counts one second and reports to the subscriber.
void iterateTime();
/// Loads `currentSong` without playing it, so that its length can be shown; player idle only.
void loadFirstSong();
/// Starts `currentSong` from its beginning. A file that cannot be loaded leaves the player idle.
void playSong();
/// Back to the start of the loaded stream, playing or paused as it was.
void rewindSong();
/// Pauses the playing track and the count.
void pauseSong();
/// Resumes the paused track, or starts the current one from its beginning.
void resumeSong();

}  // namespace app::utilities
