// The name on the diary's report: typed in the card "My Moods" shows before an export, on the
// report's title page, and kept for the next export only while "Remember this name" is ticked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/helpers/reportNamePrompt.hpp"
#include "app/helpers/stores.hpp"
#include "calendar_fixture.hpp"
#include "engine/native/Natives.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app;
using namespace calendartest;

std::shared_ptr<engine::native::TextField> nameField(CalendarRun& run) {
    for (const auto& n : run.engine().natives->objects())
        if (auto f = std::dynamic_pointer_cast<engine::native::TextField>(n))
            if (!f->isRemoved() && f->placeholder() == "Name (optional)") return f;
    return nullptr;
}

std::string pdfText(const fs::path& pdf) {
    FILE* p = popen(("pdftotext -f 1 -l 1 '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    return out;
}

// Exports with the name typed (and "Remember this name" pressed when `toggle`); the title
// page's text.
std::string exportAs(CalendarRun& run, const std::string& typed, bool toggle,
                     std::string& shownBefore) {
    EXPECT_TRUE(run.tapId("export"));
    auto field = nameField(run);
    EXPECT_TRUE(field);
    if (!field) return "";
    shownBefore = field->text();
    field->setText(typed);
    if (toggle) {
        EXPECT_TRUE(run.tapId("rememberName"));
    }
    EXPECT_TRUE(run.tapId("exportReport"));
    for (int i = 0; i < 1000 && run.frontAlert().empty(); ++i) {
        run.host->advance(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(run.frontAlert().rfind("Exported |", 0), 0u) << run.frontAlert();
    run.pressAlert("OK");
    EXPECT_FALSE(nameField(run)) << "the card's field outlives the export";
    return pdfText(run.docs.path / "brivolen-diary-2026-03-14.pdf");
}

}  // namespace

TEST(ReportName, TypedNameIsOnTheTitlePageAndKeptOnlyWhenAsked) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::insertMoodEntry(2026, 3, 10, stores::Mood::happy, "a", "b", "c");
    engine::scene::GotoOptions o;
    run.engine().scenes.gotoScene("moodTrends", o);
    run.host->advance(100);
    const bool havePdftotext = std::system("command -v pdftotext >/dev/null 2>&1") == 0;

    std::string before;
    // Not asked: on the page, not stored.
    auto page = exportAs(run, "  Sam Jones \n", false, before);
    EXPECT_EQ(before, "");
    if (havePdftotext) {
        EXPECT_NE(page.find("Name: Sam Jones"), std::string::npos) << page;
    }
    EXPECT_FALSE(stores::readReportName());

    // Asked: stored, and there in the next card with the box ticked.
    exportAs(run, "Sam", true, before);
    EXPECT_EQ(before, "");
    ASSERT_TRUE(stores::readReportName());
    EXPECT_EQ(*stores::readReportName(), "Sam");

    // Unticked: forgotten. No name: none on the page.
    page = exportAs(run, "", true, before);
    EXPECT_EQ(before, "Sam");
    EXPECT_FALSE(stores::readReportName());
    if (havePdftotext) {
        EXPECT_EQ(page.find("Name:"), std::string::npos) << page;
    }
}

TEST(ReportName, CancelExportsNothingAndLeavesNothingOnScreen) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::insertMoodEntry(2026, 3, 10, stores::Mood::happy, "a", "b", "c");
    engine::scene::GotoOptions o;
    run.engine().scenes.gotoScene("moodTrends", o);
    run.host->advance(100);
    ASSERT_TRUE(run.tapId("export"));
    ASSERT_TRUE(nameField(run));
    // The screen under the card cannot be pressed: Export again opens no second card.
    ASSERT_TRUE(run.tapId("export"));
    EXPECT_EQ(run.host->findId("exportReport").size(), 1u);
    ASSERT_TRUE(run.tapId("cancelReport"));
    run.host->advance(100);
    EXPECT_FALSE(nameField(run));
    EXPECT_TRUE(run.host->findId("exportReport").empty());
    EXPECT_EQ(run.frontAlert(), "");
    EXPECT_FALSE(fs::exists(run.docs.path / "brivolen-diary-2026-03-14.pdf"));

    // Leaving the screen with the card up takes it along.
    ASSERT_TRUE(run.tapId("export"));
    run.engine().scenes.gotoScene("wellbeing", o);
    run.host->advance(600);
    EXPECT_FALSE(nameField(run));
}

TEST(ReportName, TheNameIsTrimmedAndCut) {
    const std::string long81 = std::string(79, 'a') + "éz";
    struct Case {
        std::string typed, name;
    } cases[] = {
        {"  Sam  ", "Sam"},
        {"Sam\nJones\r", "Sam Jones"},
        {" \t\n", ""},
        {long81, std::string(79, 'a') + "é"},
        {std::string(79, 'a') + " b", std::string(79, 'a')},
    };
    for (const auto& c : cases) EXPECT_EQ(reportName(c.typed), c.name) << c.typed;
}
