// The safety plan's own file: written beside the diary's by the export and the command line,
// and read back by the import, whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "app/helpers/diaryExport.hpp"
#include "calendar_fixture.hpp"
#include "diary_command.hpp"
#include "pdf_text.hpp"

using namespace calendartest;
namespace stores = app::stores;
namespace dx = app::diaryExport;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the export whole, or a piece at a time as the browser does; how it ended.
dx::ExportResult writeWholeOrSliced(dx::ExportJob& job, bool sliced) {
    if (!sliced) {
        dx::writeExport(job);
        return job.result;
    }
    dx::ExportSlices slices(job);
    for (int i = 0; i < 1000; ++i)
        if (slices.step()) return slices.job().result;
    ADD_FAILURE() << "the export's pieces never ended";
    return {};
}

// A plan with the texts a CSV gets wrong: commas, quotes, a line break, a number a spreadsheet
// would take for a formula, and a section that keeps its entries out of order of adding.
const std::vector<stores::SafetyPlanRow> plan = {
    {1, "Not sleeping, again", ""},
    {1, "She said \"fine\"\nbut wasn't", ""},
    {2, "=walk()", ""},
    {4, "Sam", "+44 7700 900123"},
    {4, "Aunt Jo", ""},
    {5, "Samaritans", "116 123"},
    {7, "🐕 Biscuit", ""},
};

// `brivolen ARGS...` on a phone's platform in the folder it is given.
int command(std::vector<std::string> args) {
    args.insert(args.begin(), "brivolen");
    return diarycommand::run(std::move(args));
}

}  // namespace

TEST(SafetyPlanFile, TheExportWritesThePlanAndAFreshFolderImportsTheSamePlan) {
    std::string csv;
    {
        CalendarRun a(2026, 3, 14, 10, 0);
        stores::insertMoodEntry(2026, 3, 1, stores::Mood::happy, "a", "b", "c");
        // No stored plan: no plan file.
        auto none = dx::exportToDocuments({2026, 3, 14});
        ASSERT_TRUE(none.ok) << none.message;
        EXPECT_EQ(none.planName, "");
        EXPECT_FALSE(fs::exists(a.docs.path / "brivolen-safety-plan-2026-03-14.csv"));

        ASSERT_TRUE(stores::saveSafetyPlan(plan));
        auto result = dx::exportToDocuments({2026, 3, 14});
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.planName, "brivolen-safety-plan-2026-03-14.csv");
        csv = readText(a.docs.path / result.planName);
    }
    EXPECT_EQ(csv.rfind("section,position,text,number\r\n", 0), 0u) << csv;
    EXPECT_NE(csv.find("People I can ask for help,1,Sam,'+44 7700 900123\r\n"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find("Things I can do on my own,1,'=walk(),\r\n"), std::string::npos) << csv;

    CalendarRun b(2026, 3, 14, 10, 0);
    auto report = dx::importPlanCsv(csv);
    ASSERT_TRUE(report.written) << report.error;
    EXPECT_EQ(report.added, static_cast<int>(plan.size()));
    EXPECT_EQ(stores::readSafetyPlan().valueOr({}), plan);
    // Again: every entry is there already, and none is doubled.
    auto again = dx::importPlanCsv(csv);
    EXPECT_TRUE(again.written);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.already, static_cast<int>(plan.size()));
    EXPECT_EQ(stores::readSafetyPlan().valueOr({}), plan);
}

TEST(SafetyPlanFile, AFileInPositionOrderMergesBehindTheStoredEntries) {
    CalendarRun run(2026, 3, 14, 10, 0);
    ASSERT_TRUE(stores::saveSafetyPlan({{1, "Mine", ""}, {4, "Sam", "0161 000"}}));
    // Lines out of order, as a sorted spreadsheet gives them; "Sam" is there already.
    auto report = dx::importPlanCsv(
        "section,position,text,number\r\n"
        "my warning signs,2,Second,\r\n"
        "My warning signs,1, First ,\r\n"
        "People I can ask for help,1,Sam,0161 000\r\n");
    ASSERT_TRUE(report.written) << report.error;
    EXPECT_EQ(report.added, 2);
    EXPECT_EQ(report.already, 1);
    EXPECT_EQ(stores::readSafetyPlan().valueOr({}),
              (std::vector<stores::SafetyPlanRow>{
                  {1, "Mine", ""}, {1, "First", ""}, {1, "Second", ""}, {4, "Sam", "0161 000"}}));
}

TEST(SafetyPlanFile, ABadFileChangesNothingAndNamesTheLine) {
    CalendarRun run(2026, 3, 14, 10, 0);
    const std::vector<stores::SafetyPlanRow> kept = {{1, "Mine", ""}};
    ASSERT_TRUE(stores::saveSafetyPlan(kept));
    const std::string header = "section,position,text,number\r\n";
    const std::string good = "My reasons for living,1,The sea,\r\n";
    struct Case {
        std::string body;
        int line;  // 0: the whole file is refused
        std::string reason;
    } cases[] = {
        {"kind,date,mood\r\n", 0, "not the safety plan's header"},
        {header + good + "My hopes,1,x,\r\n", 3, "\"My hopes\" is not a section"},
        {header + good + "My warning signs,0,x,\r\n", 3, "\"0\" is not a position"},
        {header + good + "My warning signs,one,x,\r\n", 3, "\"one\" is not a position"},
        {header + "My warning signs,1,a,\r\n" + good + "My warning signs,1,b,\r\n", 4,
         "already on line 2"},
        {header + good + "My warning signs,1,Not sleeping,999\r\n", 3, "a number in"},
        {header + good + "People I can ask for help,1,  ,\r\n", 3, "an entry with no text"},
        {header + good + "My warning signs,1,x\r\n", 3, "3 fields where 4 belong"},
        {header + good + "My warning signs,1,\"never closed\r\n", 3, "never ends"},
        {header + good + "My warning signs,1,\xff\xfe,\r\n", 3, "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto report = dx::importPlanCsv(c.body);
        EXPECT_FALSE(report.written);
        EXPECT_EQ(report.added, 0);
        if (c.line == 0) {
            EXPECT_NE(report.error.find(c.reason), std::string::npos) << report.error;
        } else {
            ASSERT_EQ(report.bad.size(), 1u) << report.error;
            EXPECT_EQ(report.bad[0].line, c.line);
            EXPECT_NE(report.bad[0].reason.find(c.reason), std::string::npos)
                << report.bad[0].reason;
            auto lines = dx::planReportLines(report);
            EXPECT_EQ(lines.front().rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
        }
        EXPECT_EQ(stores::readSafetyPlan().valueOr({}), kept);
    }
}

TEST(SafetyPlanFile, TheCommandLineWritesThePlanBesideTheDiaryAndImportsIt) {
    shelltest::TempDir one, two;
    const std::string a = one.path.string(), b = two.path.string();
    const std::string file = dx::planCsv(plan);
    const fs::path in = one.path / "plan.csv";
    std::ofstream(in, std::ios::binary) << file;

    // Neither a diary nor a plan: nothing to export, no file made.
    EXPECT_EQ(command({"--export", (one.path / "empty.csv").string(), "--docs", a}), 1);
    EXPECT_FALSE(fs::exists(one.path / "empty.csv"));
    EXPECT_FALSE(fs::exists(one.path / "empty-safety-plan.csv"));

    EXPECT_EQ(command({"--import", in.string(), "--docs", a}), 0);
    EXPECT_EQ(command({"--import", in.string(), "--docs", a, "--skip-bad"}), 2);
    // A plan and an empty diary export; the report holds the plan only when asked.
    const fs::path planOut = one.path / "diary-safety-plan.csv";
    EXPECT_EQ(
        command({"--export", (one.path / "diary.csv").string(), "--docs", a, "--with-safety-plan"}),
        2);
    EXPECT_EQ(command({"--export", (one.path / "diary.pdf").string(), "--docs", a}), 0);
    EXPECT_EQ(readText(planOut), file);
    const bool havePdftotext = std::system("command -v pdftotext >/dev/null 2>&1") == 0;
    auto reportText = [&] { return pdftext::of(one.path / "diary.pdf"); };
    if (havePdftotext) {
        EXPECT_EQ(reportText().find("My Safety Plan"), std::string::npos);
    }
    EXPECT_EQ(
        command({"--export", (one.path / "diary.pdf").string(), "--docs", a, "--with-safety-plan"}),
        0);
    if (havePdftotext) {
        const std::string report = reportText();
        EXPECT_NE(report.find("No moods have been recorded yet."), std::string::npos) << report;
        EXPECT_NE(report.find("My Safety Plan"), std::string::npos) << report;
        EXPECT_NE(report.find("+44 7700 900123"), std::string::npos) << report;
    }
    // Into a fresh folder, and out again: the same plan.
    EXPECT_EQ(command({"--import", planOut.string(), "--docs", b}), 0);
    const fs::path again = two.path / "again-safety-plan.csv";
    EXPECT_EQ(command({"--export", (two.path / "again.csv").string(), "--docs", b}), 0);
    EXPECT_EQ(readText(again), file);

    // A bad plan file is refused, and the plan stays as it was.
    std::ofstream(in, std::ios::binary)
        << "section,position,text,number\r\nMy warning signs,x,Late nights,\r\n";
    EXPECT_EQ(command({"--import", in.string(), "--docs", b}), 1);
    EXPECT_EQ(command({"--export", (two.path / "again.csv").string(), "--docs", b}), 0);
    EXPECT_EQ(readText(again), file);
}

// Written whole or a slice at a time, the export's report holds the plan only when chosen.
TEST(SafetyPlanFile, TheExportsReportHoldsThePlanWhenChosenInBothWaysOfWriting) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::insertMoodEntry(2026, 3, 1, stores::Mood::happy, "a", "b", "c");
    ASSERT_TRUE(stores::saveSafetyPlan(plan));
    for (bool sliced : {false, true})
        for (bool chosen : {false, true}) {
            SCOPED_TRACE(std::string(sliced ? "sliced" : "whole") + (chosen ? ", chosen" : ""));
            std::string message;
            auto job = dx::prepareExport({2026, 3, 14}, message);
            ASSERT_TRUE(job) << message;
            job->planInReport = chosen;
            const dx::ExportResult result = writeWholeOrSliced(*job, sliced);
            ASSERT_TRUE(result.ok) << result.message;
            const std::string report = pdftext::of(job->pdfPath);
            EXPECT_EQ(report.find("People I can ask for help") != std::string::npos, chosen);
            EXPECT_EQ(report.find("+44 7700 900123") != std::string::npos, chosen);
            EXPECT_EQ(readText(job->planPath), dx::planCsv(plan));
        }
}

TEST(SafetyPlanFile, APlanFileThatCannotBeWrittenTakesTheDiarysFilesWithIt) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::insertMoodEntry(2026, 3, 1, stores::Mood::happy, "a", "b", "c");
    ASSERT_TRUE(stores::saveSafetyPlan(plan));
    std::string message;
    for (bool sliced : {false, true}) {
        SCOPED_TRACE(sliced);
        auto job = dx::prepareExport({2026, 3, 14}, message);
        ASSERT_TRUE(job) << message;
        ASSERT_FALSE(job->planPath.empty());
        // The plan's name leads into a folder that is not there.
        job->planPath = (run.docs.path / "gone" / "plan.csv").string();
        const dx::ExportResult result = writeWholeOrSliced(*job, sliced);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(fs::exists(job->csvPath));
        EXPECT_FALSE(fs::exists(job->pdfPath));
    }
}
