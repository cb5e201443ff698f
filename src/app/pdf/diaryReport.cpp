#include "app/pdf/diaryReport.hpp"

#include <algorithm>

#include "app/pdf/utf8.hpp"

namespace app::diaryReport {

namespace {

using stores::Mood;
// The moods as the legend and the title page's bars list them, the happiest first.
constexpr Mood happyFirst[] = {Mood::happy, Mood::soso, Mood::sad};
// A day's column is as tall as its mood's number is of the happiest's.
constexpr double happiest = stores::storedNumber(Mood::happy);

constexpr double margin = 48;
constexpr double width = pageWidth - 2 * margin;
constexpr Rgb black{0, 0, 0}, ink{0.2, 0.2, 0.2}, grey{0.38, 0.38, 0.38}, axis{0.55, 0.55, 0.55};
constexpr double coverTitleSize = 26, nameSize = 14, periodSize = 12, coverSummarySize = 11;
constexpr double titleSize = 18, summarySize = 10, continuedSize = 11;
constexpr double legendSize = 8, axisLabelSize = 7, pageNumberSize = 8;
// The day numbers under the chart: the small size of 7-point text (7 / 1.2²).
constexpr double dayNumberSize = 7 / (1.2 * 1.2);
constexpr double chartHeight = 90, axisWidth = 0.8, axisLabelsWidth = 34;
constexpr double answersSize = 9, dayGap = 6, gutter = 18;
constexpr double columnW = (width - gutter) / 2;
// The safety plan: a section's heading, then its entries, each behind a small square.
constexpr double planHeadingSize = 12, planEntrySize = 10, planIndent = 14, bulletSize = 3.5;
constexpr double planHeadingGap = 14, planEntryGap = 4;
// The columns end above the page number.
constexpr double columnsBottom = pageHeight - margin - 14;
constexpr double pageNumberTop = pageHeight - margin + 4;

Paragraph plain(const std::string& text, bool bold = false) {
    return {{utf8::repaired(text), bold}};
}

// A day as one paragraph: its heading and mood on the first line, then each answer under its
// question.
Paragraph dayText(const Day& d) {
    Paragraph p{{utf8::repaired(d.heading), true}, {"  " + utf8::repaired(d.moodWord)}};
    for (const Answer& a : d.answers) {
        p.push_back({"\n" + utf8::repaired(a.label) + ": ", true});
        p.push_back({utf8::repaired(a.text)});
    }
    return p;
}

}  // namespace

Rgb moodColor(Mood mood) {
    if (mood == Mood::sad) return {0x4A / 255.0, 0x8F / 255.0, 0xD6 / 255.0};
    if (mood == Mood::soso) return {0xF2 / 255.0, 0xA9 / 255.0, 0x3B / 255.0};
    return {0x4C / 255.0, 0xAF / 255.0, 0x6A / 255.0};
}

Pages::Pages(Canvas& canvas, int total) : canvas_(canvas), total_(total), drawing_(total > 0) {}

void Pages::color(Rgb c) {
    if (drawing_) canvas_.setColor(c);
}

void Pages::startPage() {
    if (open_) endPage();
    ++page_;
    open_ = true;
    column_ = 0;
    if (drawing_) canvas_.beginPage();
}

void Pages::endPage() {
    open_ = false;
    if (!drawing_) return;
    const std::string number = "Page " + std::to_string(page_) + " of " + std::to_string(total_);
    const auto lines = textLines::lines(plain(number), width, [&](char32_t c, bool bold) {
        return canvas_.advance(c, bold, pageNumberSize);
    });
    double w = 0;
    for (const auto& g : lines.front()) w += canvas_.advance(g.c, g.bold, pageNumberSize);
    color(grey);
    canvas_.line(lines.front(), (pageWidth - w) / 2, pageNumberTop, pageNumberSize);
    canvas_.endPage();
}

int Pages::finish() {
    if (open_) endPage();
    return page_;
}

double Pages::paragraph(const Paragraph& text, double x, double y, double w, double size) {
    const auto lines = textLines::lines(
        text, w, [&](char32_t c, bool bold) { return canvas_.advance(c, bold, size); });
    if (drawing_)
        for (size_t i = 0; i < lines.size(); ++i)
            canvas_.line(lines[i], x, y + static_cast<double>(i) * lineSpacing * size, size);
    return static_cast<double>(lines.size()) * lineSpacing * size;
}

void Pages::legend(const std::array<std::string, 3>& words, double x, double y) {
    // Happy first, as the chart reads from the top.
    for (Mood mood : happyFirst) {
        const std::string word = utf8::repaired(words[stores::moodIndex(mood)]);
        color(moodColor(mood));
        canvas_.fillRect(x, y + 1.5, legendSize, legendSize);
        color(ink);
        const auto lines = textLines::lines(plain(word), width, [&](char32_t c, bool bold) {
            return canvas_.advance(c, bold, legendSize);
        });
        canvas_.line(lines.front(), x + legendSize + 4, y, legendSize);
        double w = 0;
        for (const auto& g : lines.front()) w += canvas_.advance(g.c, g.bold, legendSize);
        x += legendSize + 4 + w + 14;
    }
}

void Pages::cover(const Cover& c) {
    startPage();
    moodWords_ = c.moodWords;
    double y = margin + 40;
    color(black);
    y += paragraph(plain(c.title, true), margin, y, width, coverTitleSize) + 8;
    color(ink);
    if (!c.name.empty()) y += paragraph(plain(c.name), margin, y, width, nameSize) + 4;
    y += paragraph(plain(c.period), margin, y, width, periodSize) + 24;
    for (const auto& line : c.summary)
        y += paragraph(plain(line), margin, y, width, coverSummarySize) + 3;
    // An empty diary has no bars to draw: its page says so and no more.
    if (!drawing_ || c.summary.empty()) return;

    // The days of each mood as bars, the happiest on top, each with its word and count.
    y += 24;
    const int most = std::max({1, c.counts[0], c.counts[1], c.counts[2]});
    const double labelsW = 60, barsW = width - labelsW - 50, barH = 16;
    for (Mood mood : happyFirst) {
        const int count = c.counts[stores::moodIndex(mood)];
        color(ink);
        paragraph(plain(c.moodWords[stores::moodIndex(mood)]), margin, y + 2, labelsW,
                  coverSummarySize);
        const double w = barsW * count / most;
        color(moodColor(mood));
        if (count > 0) canvas_.fillRect(margin + labelsW, y, std::max(w, 1.0), barH);
        color(ink);
        paragraph(plain(std::to_string(count)), margin + labelsW + w + 6, y + 2, 50,
                  coverSummarySize);
        y += barH + 8;
    }
    legend(c.moodWords, margin + labelsW, y + 4);
}

void Pages::chart(const Month& month, double y) {
    // One column a day, taller for a better mood, gaps for days without an entry; the moods
    // named on the axis at their heights.
    const double x0 = margin + axisLabelsWidth, w = width - axisLabelsWidth;
    const int length = std::max(1, month.length);
    const double colW = w / length;
    color(axis);
    canvas_.polyline({{x0, y}, {x0, y + chartHeight}, {x0 + w, y + chartHeight}}, axisWidth);
    color(ink);
    for (Mood mood : stores::moods)
        paragraph(
            plain(moodWords_[stores::moodIndex(mood)]), margin,
            y + chartHeight * (1 - stores::storedNumber(mood) / happiest) - axisLabelSize * 0.6,
            axisLabelsWidth - 4, axisLabelSize);
    for (const Day& d : month.days) {
        const double h = chartHeight * stores::storedNumber(d.mood) / happiest;
        color(moodColor(d.mood));
        canvas_.fillRect(x0 + colW * (d.day - 1) + colW * 0.15, y + chartHeight - h, colW * 0.7, h);
    }
    color(ink);
    for (int day = 1; day <= length; ++day)
        paragraph(plain(std::to_string(day)), x0 + colW * (day - 1) + colW * 0.2,
                  y + chartHeight + 3, colW, dayNumberSize);
}

void Pages::month(const Month& m) {
    startPage();
    double y = margin;
    color(black);
    y += paragraph(plain(m.title, true), margin, y, width, titleSize) + 4;
    color(ink);
    y += paragraph(plain(m.summary), margin, y, width, summarySize) + 12;
    if (drawing_) chart(m, y);
    y += chartHeight + 16;
    if (drawing_) legend(moodWords_, margin + axisLabelsWidth, y);
    y += legendSize * lineSpacing + 18;
    top_ = y_ = y;
    for (const Day& d : m.days) day(d, m);
}

void Pages::nextColumn(const Month& m) {
    if (column_ == 0) {
        column_ = 1;
        y_ = top_;
        return;
    }
    startPage();
    double y = margin;
    color(black);
    y += paragraph(plain(m.continued, true), margin, y, width, continuedSize) + 12;
    top_ = y_ = y;
}

void Pages::day(const Day& d, const Month& m) {
    // A day that fits in a column is kept whole; a longer one flows down the columns and onto
    // the month's next pages, its heading kept with the line after it.
    const auto lines = textLines::lines(dayText(d), columnW, [&](char32_t c, bool bold) {
        return canvas_.advance(c, bold, answersSize);
    });
    const double pitch = lineSpacing * answersSize;
    const double whole = pitch * static_cast<double>(lines.size());
    const double keep = whole <= columnsBottom - top_
                            ? whole
                            : pitch * static_cast<double>(std::min<size_t>(2, lines.size()));
    if (y_ + keep > columnsBottom) nextColumn(m);
    for (const auto& line : lines) {
        if (y_ + pitch > columnsBottom) nextColumn(m);
        if (drawing_) {
            color(black);
            canvas_.line(line, margin + column_ * (columnW + gutter), y_, answersSize);
        }
        y_ += pitch;
    }
    y_ += dayGap;
}

void Pages::planHeading(const std::string& text, double size) {
    startPage();
    color(black);
    y_ = margin + paragraph(plain(text, true), margin, margin, width, size) + 12;
}

std::vector<textLines::Line> Pages::planEntry(const PlanEntry& e, double w) {
    auto layOut = [&](const Paragraph& text) {
        return textLines::lines(text, w, [&](char32_t c, bool bold) {
            return canvas_.advance(c, bold, planEntrySize);
        });
    };
    // The number in bold after the name, on the name's last line when it fits there.
    const std::string number = utf8::repaired(e.number);
    Paragraph text;
    if (!e.text.empty()) text.push_back({utf8::repaired(e.text)});
    if (!number.empty()) text.push_back({(e.text.empty() ? "" : "   ") + number, true});
    auto lines = layOut(text);
    // A number is read and dialled whole: one that would break goes on a line of its own.
    int numberLines = 0;
    for (const auto& line : lines)
        numberLines += std::any_of(line.begin(), line.end(),
                                   [](const textLines::Glyph& g) { return g.bold && g.c != U' '; });
    if (numberLines > 1 && !e.text.empty()) {
        lines = layOut({{utf8::repaired(e.text)}});
        auto own = layOut({{number, true}});
        lines.insert(lines.end(), own.begin(), own.end());
    }
    return lines;
}

void Pages::plan(const SafetyPlan& p) {
    if (p.sections.empty()) return;
    planHeading(p.title, titleSize);
    const double pitch = lineSpacing * planEntrySize, headingPitch = lineSpacing * planHeadingSize;
    const double entryW = width - planIndent;
    auto headingLines = [&](const std::string& text) {
        return textLines::lines(plain(text, true), width, [&](char32_t c, bool bold) {
            return canvas_.advance(c, bold, planHeadingSize);
        });
    };
    auto drawHeading = [&](const std::vector<textLines::Line>& lines) {
        color(black);
        for (const auto& line : lines) {
            if (drawing_) canvas_.line(line, margin, y_, planHeadingSize);
            y_ += headingPitch;
        }
        y_ += 2;
    };
    bool firstSection = true;
    for (const PlanSection& section : p.sections) {
        const auto heading = headingLines(section.heading);
        // A page that starts inside a section names the section again.
        const auto again = headingLines(section.continued);
        auto pageInSection = [&] {
            planHeading(p.continued, continuedSize);
            drawHeading(again);
        };
        // The most a fresh page holds under the two headings, for keeping an entry whole.
        const double roomOnAPage = columnsBottom - (margin + lineSpacing * continuedSize + 12) -
                                   (headingPitch * static_cast<double>(again.size()) + 2);
        std::vector<std::vector<textLines::Line>> entries;
        for (const PlanEntry& e : section.entries) entries.push_back(planEntry(e, entryW));
        if (!firstSection) y_ += planHeadingGap;
        firstSection = false;
        // A heading stays with the first line of its first entry.
        const double headingH = headingPitch * static_cast<double>(heading.size());
        const double firstLine = entries.empty() ? 0 : pitch;
        if (y_ + headingH + firstLine > columnsBottom) planHeading(p.continued, continuedSize);
        drawHeading(heading);
        for (const auto& lines : entries) {
            // An entry that fits on a page is kept whole; a longer one flows from line to line.
            const double whole = pitch * static_cast<double>(lines.size());
            if (whole <= roomOnAPage && y_ + whole > columnsBottom) pageInSection();
            bool first = true;
            for (const auto& line : lines) {
                if (y_ + pitch > columnsBottom) pageInSection();
                if (drawing_) {
                    if (first) {
                        color(ink);
                        canvas_.fillRect(margin + 3, y_ + (pitch - bulletSize) / 2, bulletSize,
                                         bulletSize);
                    }
                    color(black);
                    canvas_.line(line, margin + planIndent, y_, planEntrySize);
                }
                first = false;
                y_ += pitch;
            }
            y_ += planEntryGap;
        }
    }
}

int write(Canvas& canvas, Source& source) {
    // The title page is one page whatever it says, so the count does not wait for it.
    Pages count(canvas, 0);
    count.cover({});
    Month month;
    source.rewind();
    while (source.next(month)) count.month(month);
    const SafetyPlan plan = source.plan();
    count.plan(plan);
    const int total = count.finish();

    Pages pages(canvas, total);
    pages.cover(source.cover());
    source.rewind();
    while (source.next(month)) pages.month(month);
    pages.plan(plan);
    return pages.finish();
}

}  // namespace app::diaryReport
