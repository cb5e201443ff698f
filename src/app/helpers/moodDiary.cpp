#include "app/helpers/moodDiary.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/TextFit.hpp"

namespace app::moodDiary {

float stripOffset(int mood) {
    if (mood == sad) return -faceSpacing;
    if (mood == happy) return faceSpacing;
    return 0;
}

float facePosition(int mood) {
    return -stripOffset(mood);
}

int moodAfterSwipe(int mood, float d) {
    if (d <= -swipeThreshold) return std::max(sad, mood - 1);
    if (d >= swipeThreshold) return std::min(happy, mood + 1);
    return mood;
}

std::string faceImage(int mood) {
    if (mood == sad) return "images/wellbeing/sSad.png";
    if (mood == happy) return "images/wellbeing/sHappy.png";
    return "images/wellbeing/sSo.png";
}

std::string faceId(int mood) {
    if (mood == sad) return "sad";
    if (mood == happy) return "happy";
    return "soso";
}

const std::vector<std::string>& promptTexts() {
    static const std::vector<std::string> prompts = {
        "I am looking forward to...", "Today I have achieved...", "Today I am grateful for..."};
    return prompts;
}

std::string previewText(const std::string& full, float fitWidth,
                        const std::function<float(const std::string&)>& measure) {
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
        if (look.window.size() > 5) look.window.erase(look.window.begin());
    }
    return look;
}

Nudge nudgeFor(const std::vector<int>& window) {
    if (window.size() != 5) return Nudge::saved;
    auto all = [&](int mood) {
        return std::all_of(window.begin(), window.end(), [mood](int m) { return m == mood; });
    };
    if (all(soso)) return Nudge::somethingsUp;
    if (all(sad)) return Nudge::feelingLow;
    return Nudge::saved;
}

int pageAfterSwipe(int page, float dist) {
    if (dist > pageThreshold) return std::min(tourPages, page + 1);
    if (dist < -pageThreshold) return std::max(1, page - 1);
    return page;
}

bool closesTour(int pageAfter, float dist) {
    return std::fabs(dist) <= pageThreshold && pageAfter == tourPages;
}

}  // namespace app::moodDiary
