#pragma once
// The diary's PDF report, one page a month, drawn through a `Canvas` that each PDF back end
// implements (Cairo and Pango on the desktop, libharu on the web). The app fills in what each
// month says (diaryExport::reportMonths); where it goes, the chart and its colours, the type
// sizes and every layout number live here once, so a change to the report is made in one
// place and both back ends draw it.
#include <string>
#include <vector>

namespace app::diaryReport {

struct Day {
    int day = 1;          ///< of the month
    int mood = 1;         ///< 1 sad, 2 so-so, 3 happy
    std::string heading;  ///< "Friday 14"
    std::string moodWord;
    std::string body;  ///< the answers, one a line; as stored, any bytes
};

struct Month {
    std::string title;    ///< "Mood diary · March 2025"
    std::string summary;  ///< "3 days recorded  ·  Happy 1  ·  So-so 1  ·  Sad 1"
    int length = 31;      ///< days in the month
    std::vector<Day> days;
};

struct Rgb {
    double r = 0, g = 0, b = 0;  ///< 0..1
};

/// A piece of a paragraph in one weight; "\n" in the text starts a new line.
struct Run {
    std::string text;  ///< valid UTF-8
    bool bold = false;
};
using Paragraph = std::vector<Run>;

/// An A4 page in points, its origin at the top left, y growing down.
inline constexpr double pageWidth = 595.28, pageHeight = 841.89;

/// The drawing a back end offers the report. Text is laid out in a box `width` wide from its
/// top edge at `y`, wrapped at word boundaries (and inside a word too long for a line, with a
/// hyphen), in the app's type family at `size` points.
class Canvas {
  public:
    virtual ~Canvas() = default;
    /// The colour of what is drawn next, filled, stroked or written.
    virtual void setColor(Rgb color) = 0;
    virtual void fillRect(double x, double y, double w, double h) = 0;
    /// A line through the points, `width` points thick.
    virtual void polyline(const std::vector<std::pair<double, double>>& points, double width) = 0;
    /// The height the paragraph takes.
    virtual double measure(const Paragraph& text, double width, double size) = 0;
    /// Draws the paragraph and returns its height. With `maxHeight` above 0, the lines that
    /// fit in it are drawn and the last one drawn ends in an ellipsis when text was left out.
    virtual double text(const Paragraph& text, double x, double y, double width, double size,
                        double maxHeight = -1) = 0;
};

/// The colour of a mood in the chart: 1 sad, 2 so-so, 3 happy.
Rgb moodColor(int mood);
/// Draws one month on the current page.
void drawMonth(Canvas& canvas, const Month& month);

}  // namespace app::diaryReport
