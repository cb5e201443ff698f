#include "app/diaryCommand.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/config.hpp"
#include "app/helpers/diaryExport.hpp"
#include "app/helpers/stores.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/system/Notifications.hpp"

namespace app {

namespace fs = std::filesystem;

bool isDiaryCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--export") == 0 || std::strcmp(argv[i], "--import") == 0)
            return true;
    return false;
}

int runDiaryCommand(int argc, char** argv, const std::string& defaultDocs,
                    const CommandPlatform& platform) {
    std::string exportPath, importPath, docs;
    bool skipBad = false, withPlan = false;
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "brivolen: %s\n", message.c_str());
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string* target = a == "--export"   ? &exportPath
                              : a == "--import" ? &importPath
                              : a == "--docs"   ? &docs
                                                : nullptr;
        if (target) {
            if (i + 1 >= argc) return fail(a + " needs a value");
            *target = argv[++i];
        } else if (a == "--skip-bad") {
            skipBad = true;
        } else if (a == "--with-safety-plan") {
            withPlan = true;
        } else {
            return fail("unknown option " + a +
                        " (usage: brivolen --export FILE.csv|FILE.pdf [--docs DIR] "
                        "[--with-safety-plan], or "
                        "brivolen --import FILE.csv [--docs DIR] [--skip-bad])");
        }
    }
    if (exportPath.empty() == importPath.empty())
        return fail("give either --export FILE or --import FILE");
    if (skipBad && importPath.empty()) return fail("--skip-bad goes with --import");
    // The plan's own file is written with every export; the option puts it in the report too.
    if (withPlan && (exportPath.size() < 4 || exportPath.substr(exportPath.size() - 4) != ".pdf"))
        return fail("--with-safety-plan goes with --export FILE.pdf");
    // A safety plan is taken whole or not at all.
    if (skipBad && diaryExport::isPlanFile(importPath))
        return fail("--skip-bad goes with a diary file, not a safety plan");

    fs::path dir(docs.empty() ? defaultDocs : docs);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        return fail("cannot make the documents folder " + dir.string());

    // The command's results go to standard output; the app's log, to standard error, so that
    // a script reading the results never reads a log line as one.
    struct LogToStandardError {
        engine::core::LogSink before = engine::core::setLogSink([](const std::string& line) {
            std::fprintf(stderr, "%s\n", engine::core::logExcerpt(line, 4096).c_str());
        });
        ~LogToStandardError() { engine::core::setLogSink(std::move(before)); }
    } logToStandardError;

    auto e = platform(dir.string());
    notifications = e->notifications.get();
    stores::useDocuments(e->system);
    stores::createAll();

    int status = 0;
    if (!exportPath.empty()) {
        std::string error;
        bool planWritten = false;
        const std::string planPath = diaryExport::planPathBeside(exportPath);
        // With neither a diary nor a plan there is nothing to put in a file. A store that
        // cannot be read is not taken for empty: the export goes on and says what failed.
        const auto plan = stores::readSafetyPlan();
        if (stores::diaryIsEmpty().valueOr(false) && plan && plan->empty()) {
            std::fprintf(stderr, "brivolen: There is nothing to export yet.\n");
            status = 1;
        } else if (diaryExport::exportTo(exportPath, error, withPlan)) {
            std::printf("exported the diary to %s\n", exportPath.c_str());
            // The plan goes beside the diary's file, when one is stored.
            if (!diaryExport::exportPlanTo(planPath, planWritten, error)) {
                std::fprintf(stderr, "brivolen: %s\n", error.c_str());
                status = 1;
            } else if (planWritten) {
                std::printf("exported the safety plan to %s\n", planPath.c_str());
            }
        } else {
            std::fprintf(stderr, "brivolen: %s\n", error.c_str());
            status = 1;
        }
    } else if (diaryExport::isPlanFile(importPath)) {
        auto report = diaryExport::importPlanFile(importPath);
        for (const auto& line : diaryExport::planReportLines(report))
            std::printf("%s\n", engine::core::logExcerpt(line, line.size()).c_str());
        status = report.written ? 0 : 1;
    } else {
        auto report = diaryExport::importFile(*e, importPath, skipBad);
        for (const auto& line : diaryExport::reportLines(report, skipBad))
            // A line may quote the file, whose bytes must not drive the terminal.
            std::printf("%s\n", engine::core::logExcerpt(line, line.size()).c_str());
        status = report.written ? 0 : 1;
    }
    notifications = nullptr;
    return status;
}

}  // namespace app
