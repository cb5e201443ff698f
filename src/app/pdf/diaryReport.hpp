#pragma once
// The diary's PDF report, drawn through a `Canvas` that each PDF back end implements (Cairo and
// Pango on the desktop, libharu on the web): a title page with the period covered and a
// summary, then one section a month with its chart and each day's answers, flowing in two
// columns onto as many pages as the month needs, and, when the person asks for it, their safety
// plan after the months; every page numbered "Page N of M". The app
// says what each page holds (diaryExport); where it goes, the chart and its colours, the type
// sizes, the line breaking and every layout number live here once, so both back ends break
// lines and pages at the same places.
//
// The months come from a `Source` one at a time and are read twice: once to count the pages,
// once to draw them, so a report of any length holds one month at a time.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/helpers/stores.hpp"
#include "app/pdf/textLines.hpp"

namespace app::diaryReport {

using textLines::Paragraph;
using textLines::Run;

/// One answer of a day: what the question asks ("Looking forward to") and what was written.
struct Answer {
    std::string label;
    std::string text;  ///< as stored, any bytes
};

struct Day {
    int day = 1;  ///< of the month
    stores::Mood mood = stores::Mood::sad;
    std::string heading;  ///< "Friday 14 March"
    std::string moodWord;
    std::vector<Answer> answers;  ///< the ones written, in the diary's order
};

struct Month {
    int year = 0, month = 1;
    std::string title;      ///< "March 2025"
    std::string continued;  ///< the heading of its later pages: "March 2025 (continued)"
    std::string summary;    ///< "3 days recorded  ·  Happy 1  ·  So-so 1  ·  Sad 1"
    int length = 31;        ///< days in the month
    std::vector<Day> days;
};

/// The title page.
struct Cover {
    std::string title;                     ///< "Mood diary"
    std::string name;                      ///< "For Sam Jones"; empty when no name was given
    std::string period;                    ///< "Period covered: 1 March 2025 to 31 May 2026"
    std::vector<std::string> summary;      ///< one line each
    std::array<int, 3> counts{};           ///< days sad, so-so, happy, for the chart
    std::array<std::string, 3> moodWords;  ///< "Sad", "So-so", "Happy": the legend's words
};

/// One entry of the safety plan: a line of text, or a name and a number.
struct PlanEntry {
    std::string text;    ///< as stored, any bytes
    std::string number;  ///< people and services only; empty for none
};
struct PlanSection {
    std::string heading;             ///< "My warning signs"
    std::string continued;           ///< its heading on a later page it runs onto
    std::vector<PlanEntry> entries;  ///< in the person's order
};
/// The safety plan's part of the report: its sections that hold entries, in the plan's order.
struct SafetyPlan {
    std::string title;      ///< "My Safety Plan"
    std::string continued;  ///< the heading of its later pages
    std::vector<PlanSection> sections;
};

/// The months of a report, oldest first, read as often as the report needs.
class Source {
  public:
    virtual ~Source() = default;
    /// Starts again at the oldest month.
    virtual void rewind() = 0;
    /// The next month into `month`; false after the last one, or when it cannot be read.
    virtual bool next(Month& month) = 0;
    /// The title page, once every month has been read.
    virtual Cover cover() = 0;
    /// The safety plan to draw after the months; no sections when the report leaves it out.
    virtual SafetyPlan plan() { return {}; }
};

struct Rgb {
    double r = 0, g = 0, b = 0;  ///< 0..1
};

/// An A4 page in points, its origin at the top left, y growing down.
inline constexpr double pageWidth = 595.28, pageHeight = 841.89;
/// Lines of text are this many times their type size apart.
inline constexpr double lineSpacing = 1.25;

/// The drawing a back end offers the report, in the app's type family.
class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual void beginPage() = 0;
    virtual void endPage() = 0;
    /// The colour of what is drawn next, filled, stroked or written.
    virtual void setColor(Rgb color) = 0;
    virtual void fillRect(double x, double y, double w, double h) = 0;
    /// A line through the points, `width` points thick.
    virtual void polyline(const std::vector<std::pair<double, double>>& points, double width) = 0;
    /// The advance of a character at `size` points, as `line` draws it.
    virtual double advance(char32_t c, bool bold, double size) = 0;
    /// Draws one line of text, its top at `y` and `lineSpacing * size` tall.
    virtual void line(const textLines::Line& line, double x, double y, double size) = 0;
};

/// The colour of a mood in the charts: 1 sad, 2 so-so, 3 happy.
Rgb moodColor(stores::Mood mood);

/// Lays the report out page by page; with `total` 0 it only counts the pages and draws
/// nothing, so the real pass can say "Page N of M".
class Pages {
  public:
    Pages(Canvas& canvas, int total);
    /// The title page, always one page (the name and the summary are short).
    void cover(const Cover& cover);
    /// One month's section from a new page, onto as many pages as it needs.
    void month(const Month& month);
    /// The safety plan from a new page, onto as many pages as it needs; nothing without
    /// sections.
    void plan(const SafetyPlan& plan);
    /// Ends the last page; the number of pages.
    int finish();

  private:
    void startPage();
    void endPage();
    void color(Rgb c);
    double paragraph(const Paragraph& text, double x, double y, double width, double size);
    void chart(const Month& month, double y);
    void legend(const std::array<std::string, 3>& words, double x, double y);
    void nextColumn(const Month& month);
    void day(const Day& day, const Month& month);
    void planHeading(const std::string& text, double size);
    std::vector<textLines::Line> planEntry(const PlanEntry& entry, double width);

    Canvas& canvas_;
    int total_, page_ = 0;
    bool drawing_, open_ = false;
    int column_ = 0;
    double top_ = 0, y_ = 0;  ///< where the columns start on this page; where the next line goes
    std::array<std::string, 3> moodWords_;  ///< the legend's words, from the cover
};

/// Writes the whole report: counts its pages, then draws them. The number of pages.
int write(Canvas& canvas, Source& source);

}  // namespace app::diaryReport
