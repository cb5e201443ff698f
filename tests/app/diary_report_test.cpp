// The diary's PDF report from both back ends: Pango and Cairo (the desktop's) and libharu (the
// web build's) must give the same pages with the same words, a month too long for its page
// flows onto continuation pages in both, and every report passes qpdf's check. Both back ends
// break lines with the app's own code, so the breaking has its own cases, as has the UTF-8
// repair that every text passes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/config.hpp"
#include "app/helpers/diaryExport.hpp"
#include "app/helpers/moodTrends.hpp"
#include "app/helpers/safetyPlan.hpp"
#include "app/pdf/diaryPdfHaru.hpp"
#include "app/pdf/textLines.hpp"
#include "app/pdf/utf8.hpp"
#include "engine/system/Assets.hpp"
#include "support/testSupport.hpp"

namespace col = app::stores::col;

namespace dx = app::diaryExport;
namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

bool have(const char* program) {
    return run(std::string("command -v ") + program + " 2>/dev/null").size() > 0;
}

// The words of one page, sorted: the two back ends break lines and order the columns'
// lines differently, but every word must be on the same page in both.
std::vector<std::string> pageWords(const fs::path& pdf, int page) {
    std::string p = std::to_string(page);
    std::istringstream text(
        run("pdftotext -f " + p + " -l " + p + " '" + pdf.string() + "' - 2>/dev/null"));
    std::vector<std::string> words;
    for (std::string w; text >> w;) words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

int pages(const fs::path& pdf) {
    auto info = run("pdfinfo '" + pdf.string() + "' 2>/dev/null");
    auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

app::stores::CalendarRow mood(int year, int month, int day, int mood, std::string a,
                              std::string b = "Today I have achieved...",
                              std::string c = "Today I am grateful for...") {
    app::stores::CalendarRow r;
    r[col::year] = std::to_string(year);
    r[col::month] = std::to_string(month);
    r[col::day] = std::to_string(day);
    r[col::time] = "0";
    r[col::type] = "mood";
    r[col::mood] = std::to_string(mood);
    r[col::text1] = std::move(a);
    r[col::text2] = std::move(b);
    r[col::text3] = std::move(c);
    return r;
}

std::string words(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::string(i % 3 ? "quiet" : "walk");
    return s;
}

// Both reports of the same rows, in a folder of their own.
struct Reports {
    testsupport::TempDir dir;
    fs::path cairo = dir.path / "cairo.pdf", haru = dir.path / "haru.pdf";

    explicit Reports(const std::vector<app::stores::CalendarRow>& rows,
                     const std::string& name = "",
                     const std::vector<app::stores::SafetyPlanRow>& plan = {}) {
        std::string error;
#if !BRIVOLEN_PDF_HARU
        EXPECT_TRUE(dx::writePdf(cairo.string(), rows, error, name, plan)) << error;
#endif
        app::diaryPdf::Fonts fonts{engine::system::fontPath(app::roman),
                                   engine::system::fontPath(app::bold)};
        EXPECT_TRUE(app::diaryPdf::writeWithHaru(haru.string(), *dx::reportOf(rows, name, plan),
                                                 fonts, error))
            << error;
    }
    bool haveCairo() const {
        return fs::exists(cairo);
    }
    std::vector<fs::path> files() const {
        return haveCairo() ? std::vector<fs::path>{haru, cairo} : std::vector<fs::path>{haru};
    }
};

std::string text(const fs::path& pdf) {
    return run("pdftotext '" + pdf.string() + "' - 2>/dev/null");
}

std::string pageText(const fs::path& pdf, int page) {
    const std::string p = std::to_string(page);
    return run("pdftotext -f " + p + " -l " + p + " '" + pdf.string() + "' - 2>/dev/null");
}

// The words of every page agree between the back ends.
void expectSamePages(const Reports& r, int expected) {
    ASSERT_EQ(pages(r.haru), expected);
    if (!r.haveCairo()) return;
    ASSERT_EQ(pages(r.cairo), expected);
    for (int page = 1; page <= expected; ++page)
        EXPECT_EQ(pageWords(r.haru, page), pageWords(r.cairo, page)) << "page " << page;
}

// A diary with an entry every day for `years` years to the end of 2026, with answers of every
// length (most a line or two, some a long paragraph).
std::vector<app::stores::CalendarRow> everyDay(int years) {
    namespace mt = app::moodTrends;
    const char* pool[] = {"walk", "tea", "with", "Sam", "rain", "garden", "slept", "well", "café"};
    unsigned seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    auto answer = [&](unsigned length) {
        std::string t;
        for (unsigned i = 0; i < length; ++i) t += (i ? " " : "") + std::string(pool[next() % 9]);
        return t;
    };
    std::vector<app::stores::CalendarRow> rows;
    const int last = mt::dayNumber({2026, 12, 31});
    for (int n = last - 365 * years + 1; n <= last; ++n) {
        mt::Date d = mt::dateOfDay(n);
        rows.push_back(mood(d.year, d.month, d.day, 1 + static_cast<int>(next() % 3),
                            answer(next() % 10 == 0 ? 60 : 2 + next() % 12), answer(next() % 8)));
    }
    return rows;
}

int count(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = 0; (at = text.find(word, at)) != std::string::npos; at += word.size()) ++n;
    return n;
}

bool qpdfClean(const fs::path& pdf) {
    return run("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1; echo $?") == "0\n";
}

}  // namespace

TEST(DiaryReport, BothBackEndsGiveTheSamePagesAndWords) {
    if (!have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "no poppler-utils";
    const std::vector<app::stores::CalendarRow> rows = {
        mood(2026, 3, 1, 3, "Zoë’s café — naïve · Καλημέρα · Привет", "", "bad \xff byte"),
        mood(2026, 2, 27, 1, words(90)),
        mood(2026, 3, 2, 2, "I am looking forward to...", "line one\nline two\r\nline three"),
        mood(2026, 2, 3, 2, "tea with Sam"),
    };
    Reports r(rows, "Sam Jones");
    // The title page, February, March.
    expectSamePages(r, 3);
    for (const auto& file : r.files()) {
        for (int page = 1; page <= 3; ++page) {
            std::string p = std::to_string(page);
            EXPECT_NE(run("pdftotext -f " + p + " -l " + p + " '" + file.string() + "' - ")
                          .find("Page " + p + " of 3"),
                      std::string::npos)
                << file << " page " << page;
        }
        auto cover = pageWords(file, 1);
        for (const char* w : {"Sam", "Jones", "February", "March", "2026"})
            EXPECT_TRUE(std::count(cover.begin(), cover.end(), w)) << file << " " << w;
        // The long answer wrapped over many lines without a word lost.
        auto february = pageWords(file, 2);
        EXPECT_EQ(std::count(february.begin(), february.end(), "walk"), 30) << file;
        EXPECT_EQ(std::count(february.begin(), february.end(), "quiet"), 60) << file;
        auto march = pageWords(file, 3);
        for (const char* w : {"Zoë’s", "naïve", "Καλημέρα", "Привет", "\uFFFD", "three", "Sunday",
                              "Monday", "Happy", "So-so"})
            EXPECT_TRUE(std::count(march.begin(), march.end(), w)) << file << " " << w;
        // An untouched prompt is no answer.
        EXPECT_FALSE(std::count(march.begin(), march.end(), "achieved...")) << file;
    }
}

// Every word of a month with long answers on every day, on pages of its own that say which
// month they continue.
TEST(DiaryReport, AMonthTooLongForItsPageFlowsOntoContinuationPages) {
    if (!have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "no poppler-utils";
    // Thirty days that each fit a column, and one far longer than a page.
    std::vector<app::stores::CalendarRow> rows;
    for (int day = 1; day <= 31; ++day)
        rows.push_back(mood(2026, 3, day, 1 + day % 3, words(day == 31 ? 1500 : 150),
                            "Today I have achieved...", "tea"));
    Reports r(rows);
    const int total = pages(r.haru);
    EXPECT_GE(total, 6);
    expectSamePages(r, total);
    for (const auto& file : r.files()) {
        const std::string all = text(file);
        EXPECT_EQ(count(all, "walk"), 30 * 50 + 500) << file;
        EXPECT_EQ(count(all, "quiet"), 30 * 100 + 1000) << file;
        EXPECT_EQ(count(all, "March 2026 (continued)"), total - 2) << file;
        for (const char* heading : {"Sunday 1 March", "Tuesday 17 March", "Tuesday 31 March"})
            EXPECT_NE(all.find(heading), std::string::npos) << file << " " << heading;
        EXPECT_EQ(all.find("…"), std::string::npos) << file;
        // The short days are never split: every page up to the long day's first begins with
        // a day's heading, under the month's.
        int longDayPage = 0;
        for (int page = 2; page <= total && !longDayPage; ++page)
            if (pageText(file, page).find("Tuesday 31 March") != std::string::npos)
                longDayPage = page;
        for (int page = 3; page <= longDayPage; ++page) {
            std::istringstream lines(pageText(file, page));
            std::string heading, first;
            std::getline(lines, heading);
            while (first.empty() && std::getline(lines, first)) {
            }
            EXPECT_TRUE(first.find(" March ") != std::string::npos &&
                        first.find("day ") != std::string::npos)
                << file << " page " << page << " begins " << first;
        }
    }
}

// What the title page says of the whole diary; the longest run of happy days may cross a
// month.
TEST(DiaryReport, TheTitlePageSumsUpTheDiary) {
    struct Case {
        const char* what;
        std::vector<app::stores::CalendarRow> rows;
        std::string name, period;
        std::vector<std::string> summary;
    } cases[] = {
        {"empty", {}, "", "No moods have been recorded yet.", {}},
        {"a run across the month's end, a longer one broken by a gap",
         {mood(2026, 2, 27, 3, ""), mood(2026, 2, 28, 3, ""), mood(2026, 3, 1, 3, ""),
          mood(2026, 3, 2, 1, ""), mood(2026, 3, 5, 3, ""), mood(2026, 3, 6, 3, ""),
          mood(2026, 3, 8, 3, ""), mood(2026, 3, 9, 2, "")},
         "Sam",
         "Period covered: 27 February 2026 to 9 March 2026",
         {"Days recorded: 8", "Happy: 6 days  ·  So-so: 1 day  ·  Sad: 1 day",
          "Longest run of good (happy) days: 3 days, 27 February 2026 to 1 March 2026"}},
        {"one day, not a happy one",
         {mood(2025, 12, 31, 2, "")},
         "",
         "Period covered: 31 December 2025",
         {"Days recorded: 1", "Happy: 0 days  ·  So-so: 1 day  ·  Sad: 0 days",
          "Longest run of good (happy) days: none yet"}},
    };
    for (const auto& c : cases) {
        auto source = dx::reportOf(c.rows, c.name);
        app::diaryReport::Month month;
        source->rewind();
        while (source->next(month)) {
        }
        auto cover = source->cover();
        EXPECT_EQ(cover.name, c.name.empty() ? "" : "Name: " + c.name) << c.what;
        EXPECT_EQ(cover.period, c.period) << c.what;
        EXPECT_EQ(cover.summary, c.summary) << c.what;
    }
}

// An empty diary, a year and ten years: both back ends give files qpdf finds no fault in, with
// the same words on every page.
TEST(DiaryReport, ReportsOfEveryLengthPassQpdf) {
    if (!have("qpdf") || !have("pdfinfo") || !have("pdftotext"))
        GTEST_SKIP() << "no qpdf or poppler-utils";
    for (int years : {0, 1, 10}) {
        Reports r(everyDay(years));
        const int total = pages(r.haru);
        EXPECT_GT(total, years * 12) << years;
        if (years < 10) expectSamePages(r, total);
        for (const auto& file : r.files()) EXPECT_TRUE(qpdfClean(file)) << years << " " << file;
        if (years == 0) {
            EXPECT_NE(text(r.haru).find("No moods have been recorded yet."), std::string::npos);
            EXPECT_EQ(text(r.haru).find("Happy"), std::string::npos) << "bars of no days";
        }
    }
}

// The safety plan after the months: each section that holds entries under its heading, names
// with their numbers; an empty section and the screen's examples are not in the report, and a
// report without the plan says nothing of it.
TEST(DiaryReport, TheSafetyPlanFollowsTheMonthsWhenIncluded) {
    if (!have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "no poppler-utils";
    const std::vector<app::stores::CalendarRow> rows = {mood(2026, 2, 3, 2, "tea with Sam"),
                                                        mood(2026, 3, 1, 3, "walk")};
    const std::vector<app::stores::SafetyPlanRow> plan = {
        {1, "Lying awake past three", ""}, {4, "Aunt Jo", "07700 900456"},
        {4, "Zoë from work", ""},          {5, "Samaritans", "116 123"},
        {5, "", "0300 555 0101"},          {7, "Biscuit, my dog", ""},
    };
    Reports with(rows, "", plan);
    expectSamePages(with, 4);
    for (const auto& file : with.files()) {
        SCOPED_TRACE(file);
        const std::string last = pageText(file, 4);
        for (const char* t :
             {"My Safety Plan", "My warning signs", "Lying awake past three",
              "People I can ask for help", "Aunt Jo", "07700 900456", "Zoë from work",
              "Professionals and services", "Samaritans", "116 123", "0300 555 0101",
              "My reasons for living", "Biscuit, my dog", "Page 4 of 4"})
            EXPECT_NE(last.find(t), std::string::npos) << t << " in\n" << last;
        // Left out: the empty sections, and the examples the screen shows in them.
        for (const char* t : {"Things I can do on my own", "Making my surroundings safe",
                              "Go for a walk", "Not sleeping", "(continued)"})
            EXPECT_EQ(text(file).find(t), std::string::npos) << t;
    }
    Reports without(rows);
    expectSamePages(without, 3);
    for (const auto& file : without.files())
        EXPECT_EQ(text(file).find("Safety"), std::string::npos) << file;
}

// A plan longer than a page flows onto pages that say they continue it, all counted in
// "Page N of M": every word is there once, a short entry is never split between pages nor a
// number between lines, and the file passes qpdf's check.
TEST(DiaryReport, ALongPlanFlowsOverPagesWithinTheCount) {
    if (!have("qpdf") || !have("pdfinfo") || !have("pdftotext"))
        GTEST_SKIP() << "no qpdf or poppler-utils";
    std::vector<app::stores::SafetyPlanRow> plan;
    for (int i = 1; i <= 140; ++i) {
        const int section = 1 + i % 7;
        plan.push_back({section, "Entry" + std::to_string(i) + " " + words(20 + (i * 7) % 23),
                        section == 4 || section == 5 ? "07700 " + std::to_string(900000 + i) : ""});
    }
    // One entry far longer than a page, which must flow.
    plan.push_back({3, "Long " + words(1200), ""});
    Reports r({mood(2026, 3, 1, 3, "walk")}, "", plan);
    const int total = pages(r.haru);
    ASSERT_GE(total, 6);
    expectSamePages(r, total);
    for (const auto& file : r.files()) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(qpdfClean(file));
        const std::string all = text(file);
        int walks = 400 + 1, quiets = 800;
        for (int i = 1; i <= 140; ++i) {
            const int n = 20 + (i * 7) % 23;
            walks += (n + 2) / 3, quiets += n - (n + 2) / 3;
            // A number is never broken over two lines.
            if (1 + i % 7 == 4 || 1 + i % 7 == 5) {
                const std::string number = "07700 " + std::to_string(900000 + i);
                EXPECT_NE(all.find(number), std::string::npos) << number;
            }
        }
        EXPECT_EQ(count(all, "walk"), walks);
        EXPECT_EQ(count(all, "quiet"), quiets);
        EXPECT_EQ(count(all, "My Safety Plan (continued)"), total - 3);
        for (int page = 1; page <= total; ++page) {
            const std::string p = pageText(file, page);
            EXPECT_NE(p.find("Page " + std::to_string(page) + " of " + std::to_string(total)),
                      std::string::npos)
                << page;
            // A later page of the plan opens with a section's heading: a new section's, or the
            // one it runs on from, named again.
            if (const auto at = p.find("My Safety Plan (continued)"); at != std::string::npos) {
                std::string next = p.substr(at + std::string("My Safety Plan (continued)").size());
                next = next.substr(next.find_first_not_of("\n "));
                EXPECT_TRUE(std::any_of(
                    app::safetyPlan::sections().begin(), app::safetyPlan::sections().end(),
                    [&](const auto& s) { return next.rfind(s.heading, 0) == 0; }))
                    << "page " << page << " opens with: " << next.substr(0, 60);
            }
            // Each short entry is whole on one page: its number and the words after it.
            for (int i = 1; i <= 140; ++i) {
                const std::string name = "Entry" + std::to_string(i) + " ";
                if (p.find(name) == std::string::npos) continue;
                const std::string rest = p.substr(p.find(name));
                const int n = 20 + (i * 7) % 23;
                EXPECT_GE(count(rest.substr(0, rest.find("Entry", 5)), "quiet"), n - (n + 2) / 3)
                    << name << "split on page " << page;
            }
        }
    }
}

TEST(DiaryReport, WithoutItsFontsTheLibharuReportIsNotWritten) {
    testsupport::TempDir dir;
    std::string error;
    auto file = dir.path / "report.pdf";
    EXPECT_FALSE(app::diaryPdf::writeWithHaru(
        file.string(), *dx::reportOf({mood(2026, 3, 1, 3, "tea")}),
        {(dir.path / "missing.ttf").string(), (dir.path / "missing-bold.ttf").string()}, error));
    EXPECT_NE(error.find("missing.ttf"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(file));
}

TEST(TextLines, BreaksAtSpacesThenInsideLongWords) {
    // Every character one point wide; a bold character is written in capitals here.
    auto advance = [](char32_t, bool) { return 1.0; };
    auto show = [](const std::vector<app::textLines::Line>& lines) {
        std::vector<std::string> out;
        for (const auto& line : lines) {
            std::string s;
            for (const auto& g : line) {
                char32_t c = g.bold && g.c >= U'a' && g.c <= U'z' ? g.c - 32 : g.c;
                app::utf8::append(s, c);
            }
            out.push_back(s);
        }
        return out;
    };
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        app::diaryReport::Paragraph text;
        double width;
        int maxLines;
        Lines lines;
    } cases[] = {
        {"words to the width", {{"aaa bbb ccc"}}, 7, 0, {"aaa bbb", "ccc"}},
        {"spaces at a break are not drawn", {{"aaaa     bbbb"}}, 6, 0, {"aaaa", "bbbb"}},
        {"a word wider than a line", {{"abcdefghijk xy"}}, 5, 0, {"abcd-", "efgh-", "ijk", "xy"}},
        {"every kind of line end",
         {{"a\r\nb\rc\n\nd\u2028e"}},
         9,
         0,
         {"a", "b", "c", "", "d", "e"}},
        {"weights kept across runs",
         {{"Friday 14", true}, {"  happy\nwalk"}},
         20,
         0,
         {"FRIDAY 14  happy", "walk"}},
        {"a tab is a space, other controls are left out", {{"a\tb\x01"}}, 9, 0, {"a b"}},
        {"cut inside a line: its rest up to an ellipsis", {{"aaa b cccccc"}}, 8, 1, {"aaa b c…"}},
        {"cut inside a broken word", {{"abcdefghijk"}}, 5, 2, {"abcd-", "efgh…"}},
        {"cut between lines of text: no ellipsis", {{"aaa\nbbb\nccc"}}, 7, 2, {"aaa", "bbb"}},
        {"nothing cut, no ellipsis", {{"aaa bbb"}}, 7, 1, {"aaa bbb"}},
        {"an empty paragraph is one empty line", {{""}}, 5, 0, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(app::textLines::lines(c.text, c.width, advance, c.maxLines)), c.lines)
            << c.what;
}

TEST(Utf8, RepairedByteByByte) {
    struct Case {
        const char* what;
        std::string text;
        std::string repaired;
    } cases[] = {
        {"plain and accented", "café Zoë", "café Zoë"},
        {"four bytes", "🙂 ok", "🙂 ok"},
        {"a replacement character as typed", "\uFFFD", "\uFFFD"},
        {"a stray continuation byte", "a\x80z", "a\uFFFDz"},
        {"a cut sequence", "a\xE2\x82z", "a\uFFFD\uFFFDz"},
        {"an overlong slash", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a NUL byte", std::string("a\0b", 3), "a\uFFFDb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::utf8::repaired(c.text), c.repaired) << c.what;
    }
}
