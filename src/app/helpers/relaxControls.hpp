#pragma once
// The Relax screen's rules as plain functions: where the progress marker stands, which track
// previous and next choose, and what the volume knob's place means.
namespace app::relaxControls {

/// The marker's share of the progress bar, 0 to 1: the counted seconds over the whole seconds
/// of the track's length, at the end once the count reaches it. A track of no known length keeps
/// the marker at the start until the count begins, then at the end.
double markerShare(int elapsedSeconds, double durationMs);

/// Previous within a track's first two seconds goes to the track before; later it restarts.
bool previousGoesBack(int elapsedSeconds);
/// The track before `current` (1-based), from the first round to the last.
int previousTrack(int current, int count);
/// The track after `current`, from the last round to the first.
int nextTrack(int current, int count);

/// The volume for the knob at `x` between the ends of its track, 0 to 1.
float volumeAt(float x, float left, float right);
/// The fill's share of the track: the volume, and a sliver at 0.
float fillShare(float volume);

}  // namespace app::relaxControls
