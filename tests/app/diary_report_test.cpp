// The diary's PDF report from both back ends: Pango and Cairo (the desktop's) and libharu (the
// web build's) must give the same pages with the same words, and a month too full for its page
// must end in an ellipsis in both. libharu's lines are broken by the app's own code, so the
// breaking has its own cases, as has the UTF-8 repair that every text passes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "app/config.hpp"
#include "app/helpers/diaryExport.hpp"
#include "app/pdf/diaryPdfHaru.hpp"
#include "app/pdf/textLines.hpp"
#include "app/pdf/utf8.hpp"
#include "engine/system/Assets.hpp"
#include "support/testSupport.hpp"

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
    r.year = std::to_string(year);
    r.month = std::to_string(month);
    r.day = std::to_string(day);
    r.time = "0";
    r.type = "mood";
    r.mood = std::to_string(mood);
    r.text1 = std::move(a);
    r.text2 = std::move(b);
    r.text3 = std::move(c);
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

    explicit Reports(const std::vector<app::stores::CalendarRow>& rows) {
        std::string error;
#if !BRIVOLEN_PDF_HARU
        EXPECT_TRUE(dx::writePdf(cairo.string(), rows, error)) << error;
#endif
        app::diaryPdf::Fonts fonts{engine::system::fontPath(app::roman),
                                   engine::system::fontPath(app::bold)};
        EXPECT_TRUE(
            app::diaryPdf::writeWithHaru(haru.string(), dx::reportMonths(rows), fonts, error))
            << error;
    }
    bool haveCairo() const {
        return fs::exists(cairo);
    }
};

}  // namespace

TEST(DiaryReport, BothBackEndsGiveTheSamePagesAndWords) {
    if (!have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "no poppler-utils";
    const std::vector<app::stores::CalendarRow> rows = {
        mood(2026, 3, 1, 3, "Zoë’s café — naïve · Καλημέρα · Привет", "", "bad \xff byte"),
        mood(2026, 2, 27, 1, words(90)),
        mood(2026, 3, 2, 2, "I am looking forward to...", "line one\nline two\r\nline three"),
        mood(2026, 2, 3, 2, "tea with Sam"),
    };
    Reports r(rows);
    if (!r.haveCairo()) GTEST_SKIP() << "this build has only the libharu report";
    ASSERT_EQ(pages(r.cairo), 2);
    ASSERT_EQ(pages(r.haru), 2);
    for (int page : {1, 2}) {
        auto words = pageWords(r.haru, page);
        EXPECT_EQ(words, pageWords(r.cairo, page)) << "page " << page;
        EXPECT_TRUE(std::count(words.begin(), words.end(), "Mood")) << "page " << page;
    }
    // The long answer wrapped over many lines without a word lost.
    auto february = pageWords(r.haru, 1);
    EXPECT_EQ(std::count(february.begin(), february.end(), "walk"), 30);
    EXPECT_EQ(std::count(february.begin(), february.end(), "quiet"), 60);
    auto march = pageWords(r.haru, 2);
    for (const char* w : {"Zoë’s", "naïve", "Καλημέρα", "Привет", "\uFFFD", "three", "March"})
        EXPECT_TRUE(std::count(march.begin(), march.end(), w)) << w;

    if (!have("qpdf")) GTEST_SKIP() << "no qpdf";
    for (const auto& file : {r.haru, r.cairo})
        EXPECT_EQ(run("qpdf --check '" + file.string() + "' >/dev/null 2>&1; echo $?"), "0\n")
            << file;
}

TEST(DiaryReport, AMonthTooFullForItsPageShrinksThenLeavesTheRestOut) {
    if (!have("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    std::vector<app::stores::CalendarRow> rows;
    for (int day = 1; day <= 31; ++day) rows.push_back(mood(2026, 3, day, 1 + day % 3, words(150)));
    Reports r(rows);
    for (const auto& file : {r.haru, r.cairo}) {
        if (file == r.cairo && !r.haveCairo()) continue;
        EXPECT_EQ(pages(file), 1) << file;
        std::string text = run("pdftotext '" + file.string() + "' - 2>/dev/null");
        // Each column begins with its first day; the last day of the month is left out.
        EXPECT_NE(text.find("Sunday 1 "), std::string::npos) << file;
        EXPECT_NE(text.find("Tuesday 17 "), std::string::npos) << file;
        EXPECT_EQ(text.find("Tuesday 31"), std::string::npos) << file;
    }
}

TEST(DiaryReport, WithoutItsFontsTheLibharuReportIsNotWritten) {
    testsupport::TempDir dir;
    std::string error;
    auto file = dir.path / "report.pdf";
    EXPECT_FALSE(app::diaryPdf::writeWithHaru(
        file.string(), dx::reportMonths({mood(2026, 3, 1, 3, "tea")}),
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
