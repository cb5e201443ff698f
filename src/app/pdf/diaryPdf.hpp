#pragma once
// The PDF report of the mood diary, drawn with Cairo and Pango in a module of its own
// (brivolen-diary-pdf.so beside the app, or in its library folder once installed). Those
// libraries and the desktop ones they bring are loaded only when a report is written, never at
// start. The app lays out what each page says; the module draws it.
#include <string>
#include <vector>

namespace app::diaryPdf {

struct Day {
    int day = 1;          ///< of the month
    int mood = 1;         ///< 1 sad, 2 so-so, 3 happy
    std::string heading;  ///< "Friday 14"
    std::string moodWord;
    std::string body;  ///< the answers, one a line; as stored, not yet markup
};

struct Month {
    std::string title;    ///< "Mood diary · March 2025"
    std::string summary;  ///< "3 days recorded  ·  Happy 1  ·  So-so 1  ·  Sad 1"
    int length = 31;      ///< days in the month
    std::vector<Day> days;
};

/// The module's one entry point, by this name.
constexpr const char* entryPoint = "brivolenWriteDiaryPdf";
/// Writes the pages, one a month, to `path`; false when the file cannot be written.
using WriteFn = bool (*)(const char* path, const std::vector<Month>& months);

}  // namespace app::diaryPdf
