/*
 * Holds the mood diary's rules as functions over plain values: the face strip and its swipes, the
 * entry preview, the nudge and the tour's pages. `lookAtMonth` gathers the recent moods that
 * `nudgeFor` then judges, and `closesTour` expects the page `pageAfterSwipe` returned.
 */
#include "app/helpers/moodDiary.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/TextFit.hpp"

namespace app::moodDiary {

using stores::Mood;

float stripOffset(Mood mood) {
    if (mood == Mood::sad) return -faceSpacing;
    if (mood == Mood::happy) return faceSpacing;
    return 0;
}

float facePosition(Mood mood) {
    // The opposite of the strip's offset, so the two cancel and the chosen mood's face lands in
    // the centre.
    return -stripOffset(mood);
}

Mood stepMood(Mood mood, int steps) {
    // Stops at either end instead of wrapping. This relies on sad having the lowest stored number
    // and happy the highest.
    const int n = std::clamp(stores::storedNumber(mood) + steps, stores::storedNumber(Mood::sad),
                             stores::storedNumber(Mood::happy));
    return static_cast<Mood>(n);
}

Mood moodAfterSwipe(Mood mood, float d) {
    if (d <= -swipeThreshold) return stepMood(mood, -1);
    if (d >= swipeThreshold) return stepMood(mood, 1);
    return mood;
}

std::string faceImage(Mood mood) {
    if (mood == Mood::sad) return "images/wellbeing/sSad.png";
    if (mood == Mood::happy) return "images/wellbeing/sHappy.png";
    return "images/wellbeing/sSo.png";
}

std::string faceId(Mood mood) {
    if (mood == Mood::sad) return "sad";
    if (mood == Mood::happy) return "happy";
    return "soso";
}

const std::vector<std::string>& promptTexts() {
    static const std::vector<std::string> prompts = {
        "I am looking forward to...", "Today I have achieved...", "Today I am grateful for..."};
    return prompts;
}

std::string previewText(const std::string& full, float fitWidth,
                        const std::function<float(const std::string&)>& measure) {
    // Line breaks are replaced before measuring, so the " - " counts towards the width.
    std::string line;
    line.reserve(full.size());
    for (char c : full) {
        if (c == '\n')
            line += " - ";
        else
            line += c;
    }
    return engine::display::shortenToWidth(line, fitWidth, measure);
}

MonthLook lookAtMonth(const std::vector<stores::DiaryEntry>& monthEntries, int year, int day) {
    MonthLook look;
    if (auto today = stores::findMoodEntry(monthEntries, year, day)) look.todayId = today->id;
    for (const auto& e : monthEntries) {
        if (!e.isMood() || e.year() != year) continue;
        look.window.push_back(e.mood().mood);
        // Drops the oldest in list order, so the entries must come oldest first for the window to
        // hold the latest five.
        if (look.window.size() > 5) look.window.erase(look.window.begin());
    }
    return look;
}

Nudge nudgeFor(const std::vector<Mood>& window) {
    // Fewer than five moods never lead to a nudge about a run.
    if (window.size() != 5) return Nudge::saved;
    auto all = [&](Mood mood) {
        return std::all_of(window.begin(), window.end(), [mood](Mood m) { return m == mood; });
    };
    if (all(Mood::soso)) return Nudge::somethingsUp;
    if (all(Mood::sad)) return Nudge::feelingLow;
    return Nudge::saved;
}

int pageAfterSwipe(int page, float dist) {
    if (dist > pageThreshold) return std::min(tourPages, page + 1);
    if (dist < -pageThreshold) return std::max(1, page - 1);
    return page;
}

bool closesTour(int pageAfter, float dist) {
    // A swipe that has just reached the last page is longer than the threshold and so doesn't
    // close the tour; a tap there does.
    return std::fabs(dist) <= pageThreshold && pageAfter == tourPages;
}

}  // namespace app::moodDiary
