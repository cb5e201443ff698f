#pragma once
// The mood diary's rules, apart from the screen that shows them: which mood a swipe of the face
// strip chooses, where the strip rests, how a prompt's answer is shortened to its one-line
// preview, what Save finds among the month's rows, which alert follows a save, and how the
// how-to tour turns its pages. Plain functions over plain values; event thread only where a
// measure is passed that needs the fonts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/helpers/stores.hpp"

namespace app::moodDiary {

/// Distance between neighbouring faces of the strip, content units.
inline constexpr float faceSpacing = 96;
/// A drag of at least this many units (either way) moves the mood one step.
inline constexpr float swipeThreshold = 20;
/// A touch that began on a face becomes a drag once it has moved more than this sideways.
inline constexpr float dragStart = 2;
/// How long the strip and the tour's pages take to settle, ms.
inline constexpr double settleTime = 200;

/// The strip's horizontal offset that puts `mood`'s face in the middle of the slider:
/// -96 sad, 0 so-so, +96 happy.
float stripOffset(stores::Mood mood);
/// Where each face sits on the strip, relative to its middle: happy left, sad right.
float facePosition(stores::Mood mood);
/// The mood `steps` faces towards happy (towards sad when negative), never past either end.
stores::Mood stepMood(stores::Mood mood, int steps);
/// The mood after a drag of `d` units (release x - press x): one step towards sad at -20 or
/// less, one step towards happy at +20 or more, never past either end.
stores::Mood moodAfterSwipe(stores::Mood mood, float d);

/// The image and identifier of each mood's face.
std::string faceImage(stores::Mood mood);
std::string faceId(stores::Mood mood);

/// The three prompts, in the order of text1, text2, text3.
const std::vector<std::string>& promptTexts();

/// A prompt's answer as one line: each line break becomes " - ", then the line is shortened
/// to `fitWidth` with dots (`engine::display::shortenToWidth`).
std::string previewText(const std::string& full, float fitWidth,
                        const std::function<float(const std::string&)>& measure);

/// What Save learns from the rows of the current month.
struct MonthLook {
    /// Today's entry (year and day equal, time numerically 0; the last such row), if any.
    std::optional<std::int64_t> todayId;
    /// The moods of the five latest mood entries of this year, oldest first (`notWhole` where
    /// the stored mood is no whole number).
    std::vector<stores::Mood> window;
};
/// Reads a month's entries (in stored order) for today's `year` and `day`.
MonthLook lookAtMonth(const std::vector<stores::DiaryEntry>& monthEntries, int year, int day);

/// The alert that follows a save that went in.
enum class Nudge { saved, somethingsUp, feelingLow };
/// Five so-so moods nudge, five sad ones suggest the GP; anything else is plainly saved.
Nudge nudgeFor(const std::vector<stores::Mood>& window);

/// The four pages of the how-to tour and how a swipe turns them.
inline constexpr int tourPages = 4;
/// A swipe turns a page when it travelled more than this, content units.
inline constexpr float pageThreshold = 100;
/// The page after a release `dist` units left of the press (press x - release x): the next one
/// past +100, the previous one past -100, within 1 to 4.
int pageAfterSwipe(int page, float dist);
/// A short release (|dist| <= 100) on the last page closes the tour.
bool closesTour(int pageAfter, float dist);

}  // namespace app::moodDiary
