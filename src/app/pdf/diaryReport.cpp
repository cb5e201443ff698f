#include "app/pdf/diaryReport.hpp"

#include "app/pdf/utf8.hpp"

namespace app::diaryReport {

namespace {

constexpr double margin = 48;
constexpr Rgb black{0, 0, 0}, ink{0.2, 0.2, 0.2}, axis{0.55, 0.55, 0.55};
constexpr double titleSize = 20, summarySize = 11;
// The day numbers under the chart: the small size of 7-point text (7 / 1.2²).
constexpr double dayNumberSize = 7 / (1.2 * 1.2);
constexpr double chartHeight = 110, axisWidth = 0.8;
// The answers start at 10 points and shrink by half a point, to 6 at the least, until the
// month fits its page.
constexpr double answersSize = 10, answersSmallest = 6, answersStep = 0.5;
constexpr double gutter = 18;

Paragraph plain(const std::string& text, bool bold = false) {
    return {{utf8::repaired(text), bold}};
}

}  // namespace

Rgb moodColor(int mood) {
    if (mood == 1) return {0x4A / 255.0, 0x8F / 255.0, 0xD6 / 255.0};
    if (mood == 2) return {0xF2 / 255.0, 0xA9 / 255.0, 0x3B / 255.0};
    return {0x4C / 255.0, 0xAF / 255.0, 0x6A / 255.0};
}

void drawMonth(Canvas& canvas, const Month& month) {
    const double width = pageWidth - 2 * margin;
    canvas.setColor(black);
    double y = margin;
    y += canvas.text(plain(month.title, true), margin, y, width, titleSize) + 10;
    canvas.setColor(ink);
    y += canvas.text(plain(month.summary), margin, y, width, summarySize) + 14;

    // The month's chart: one column a day, taller for a better mood, gaps for empty days.
    const int length = month.length;
    const double colW = width / length;
    canvas.setColor(axis);
    canvas.polyline({{margin, y}, {margin, y + chartHeight}, {margin + width, y + chartHeight}},
                    axisWidth);
    for (const Day& d : month.days) {
        double h = chartHeight * d.mood / 3.0;
        canvas.setColor(moodColor(d.mood));
        canvas.fillRect(margin + colW * (d.day - 1) + colW * 0.15, y + chartHeight - h, colW * 0.7,
                        h);
    }
    canvas.setColor(ink);
    for (int day = 1; day <= length; ++day)
        canvas.text(plain(std::to_string(day)), margin + colW * (day - 1), y + chartHeight + 3,
                    colW, dayNumberSize);
    y += chartHeight + 24;

    // Each day's answers in two columns, the first half of the days on the left; the font
    // shrinks until the month fits its page, and what still does not fit ends in an ellipsis
    // (the CSV keeps every word).
    Paragraph columns[2];
    const auto& days = month.days;
    for (size_t i = 0; i < days.size(); ++i) {
        const Day& d = days[i];
        Paragraph& column = columns[i < (days.size() + 1) / 2 ? 0 : 1];
        if (!column.empty()) column.push_back({"\n"});
        column.push_back({utf8::repaired(d.heading), true});
        column.push_back({"  " + utf8::repaired(d.moodWord)});
        if (!d.body.empty()) column.push_back({"\n" + utf8::repaired(d.body)});
    }
    const double columnW = (width - gutter) / 2;
    const double room = pageHeight - margin - y;
    double size = answersSize;
    auto fits = [&] {
        return canvas.measure(columns[0], columnW, size) <= room &&
               canvas.measure(columns[1], columnW, size) <= room;
    };
    while (size > answersSmallest && !fits()) size -= answersStep;
    canvas.setColor(black);
    for (int c = 0; c < 2; ++c)
        if (!columns[c].empty())
            canvas.text(columns[c], margin + c * (columnW + gutter), y, columnW, size, room);
}

}  // namespace app::diaryReport
