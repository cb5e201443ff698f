// The name on the diary's report: typed in the card "My Moods" shows before an export, on the
// report's title page, and kept for the next export only while "Remember this name" is ticked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/helpers/reportNamePrompt.hpp"
#include "app/helpers/stores.hpp"
#include "calendar_fixture.hpp"
#include "engine/input/Input.hpp"
#include "engine/native/Natives.hpp"
#include "engine/semantics/Semantics.hpp"
#include "pdf_text.hpp"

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

// Presses Export on the card and waits for the export's answer.
void exportNow(CalendarRun& run) {
    ASSERT_TRUE(run.tapId("exportReport"));
    run.waitForAlert();
    EXPECT_EQ(run.frontAlert().rfind("Exported |", 0), 0u) << run.frontAlert();
    run.pressAlert("OK");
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
    exportNow(run);
    EXPECT_FALSE(nameField(run)) << "the card's field outlives the export";
    return pdftext::of(run.docs.path / "brivolen-diary-2026-03-14.pdf", 1, 1);
}

}  // namespace

TEST(ReportName, TypedNameIsOnTheTitlePageAndKeptOnlyWhenAsked) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::insertMoodEntry(2026, 3, 10, stores::Mood::happy, "a", "b", "c");
    run.openMoodTrends();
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
    run.openMoodTrends();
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
    run.engine().scenes.gotoScene("wellbeing");
    run.host->advance(600);
    EXPECT_FALSE(nameField(run));
}

namespace {

namespace sem = engine::semantics;

// The plan's tick box as a screen reader finds it; null when the card has none.
std::optional<sem::Node> planTickBox(CalendarRun& run) {
    for (const auto& n : sem::snapshot(run.engine()).nodes)
        if (n.name == "Include my safety plan") return n;
    return std::nullopt;
}

}  // namespace

// The plan goes in the report only when the person ticks the box, which the card shows only
// when a plan is stored and which starts unticked on every export; the plan's own file is
// written either way. An empty diary with a plan exports too.
TEST(ReportName, TheSafetyPlanIsInTheReportOnlyWhenTicked) {
    CalendarRun run(2026, 3, 14, 10, 0);
    run.openMoodTrends();
    const bool havePdftotext = std::system("command -v pdftotext >/dev/null 2>&1") == 0;
    const fs::path pdf = run.docs.path / "brivolen-diary-2026-03-14.pdf";
    const fs::path planFile = run.docs.path / "brivolen-safety-plan-2026-03-14.csv";

    // A diary without a plan: no box.
    stores::insertMoodEntry(2026, 3, 10, stores::Mood::happy, "a", "b", "c");
    ASSERT_TRUE(run.tapId("export"));
    ASSERT_TRUE(nameField(run));
    EXPECT_FALSE(planTickBox(run));
    EXPECT_TRUE(run.host->findId("includePlan").empty());
    ASSERT_TRUE(run.tapId("cancelReport"));
    run.host->advance(100);

    ASSERT_TRUE(stores::saveSafetyPlan({{1, "Lying awake", ""}, {4, "Aunt Jo", "07700 900456"}}));
    for (bool diary : {true, false}) {
        SCOPED_TRACE(diary ? "a diary and a plan" : "only a plan");
        if (!diary) {
            ASSERT_TRUE(stores::eraseAll());
            ASSERT_TRUE(stores::saveSafetyPlan({{4, "Aunt Jo", "07700 900456"}}));
        }
        for (bool tick : {false, true}) {
            SCOPED_TRACE(tick ? "ticked" : "left unticked");
            ASSERT_TRUE(run.tapId("export"));
            auto box = planTickBox(run);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->role, sem::Role::toggle);
            EXPECT_EQ(box->checked, std::optional<bool>(false));
            EXPECT_GE(box->bounds.height(), 43.99f);
            if (tick) {
                ASSERT_TRUE(run.tapId("includePlan"));
                EXPECT_EQ(planTickBox(run)->checked, std::optional<bool>(true));
            }
            exportNow(run);
            EXPECT_TRUE(fs::exists(planFile));
            if (!havePdftotext) continue;
            const std::string report = pdftext::of(pdf);
            EXPECT_EQ(report.find("07700 900456") != std::string::npos, tick) << report;
            EXPECT_EQ(report.find("My Safety Plan") != std::string::npos, tick) << report;
            EXPECT_EQ(report.find("No moods have been recorded yet.") != std::string::npos, !diary)
                << report;
        }
    }
}

// The card holds the focus: a screen reader meets only the card, and Escape closes it as
// Cancel does.
TEST(ReportName, TheCardIsAllAScreenReaderMeetsAndEscapeClosesIt) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::insertMoodEntry(2026, 3, 10, stores::Mood::happy, "a", "b", "c");
    run.openMoodTrends();
    ASSERT_TRUE(run.tapId("export"));
    run.host->advance(50);
    auto tree = sem::snapshot(run.engine());
    std::vector<std::string> names;
    for (const auto& n : tree.nodes) names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Name on the report",
                                               "The report's title page can show a name, such as "
                                               "yours, for whoever you share it with. Leave it "
                                               "empty for none.",
                                               "Name (optional)", "Remember this name", "Cancel",
                                               "Export"}))
        << sem::treeText(tree);
    run.engine().offerHostEvent(engine::input::KeyInput{engine::input::Key::escape, false});
    run.host->advance(100);
    EXPECT_FALSE(nameField(run));
    EXPECT_TRUE(run.host->findId("exportReport").empty());
    EXPECT_FALSE(fs::exists(run.docs.path / "brivolen-diary-2026-03-14.pdf"));
}

// Space and Enter toggle the box once the keyboard's focus is on it, as a screen reader's
// user would.
TEST(ReportName, TheKeyboardTicksThePlansBox) {
    CalendarRun run(2026, 3, 14, 10, 0);
    ASSERT_TRUE(stores::saveSafetyPlan({{4, "Aunt Jo", "07700 900456"}}));
    run.openMoodTrends();
    ASSERT_TRUE(run.tapId("export"));
    auto key = [&](engine::input::Key k) {
        run.engine().offerHostEvent(engine::input::KeyInput{k, false});
        run.host->advance(50);
    };
    for (int i = 0; i < 20 && !planTickBox(run)->focused; ++i) key(engine::input::Key::tab);
    ASSERT_TRUE(planTickBox(run)->focused) << sem::treeText(sem::snapshot(run.engine()));
    key(engine::input::Key::space);
    EXPECT_EQ(planTickBox(run)->checked, std::optional<bool>(true));
    key(engine::input::Key::enter);
    EXPECT_EQ(planTickBox(run)->checked, std::optional<bool>(false));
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
