#pragma once
// The diary in the user's own hands: the whole of calendarInfo.db3 written out as a CSV file
// (RFC 4180, UTF-8) and a PDF report a clinician can read (a title page with the period and a
// summary, then each month's chart and days), and a CSV file of that form merged back into the
// diary. The CSV has one line a mood entry and one line a reminder group:
//
//   kind,date,mood,looking forward to,achieved,grateful for,reminder,time,repeat,sound,last date
//   mood,2026-03-14,happy,"Tea with Sam","Walked, a bit",Today I am grateful for...,,,,,
//   reminder,2026-03-15,,,,,Take a walk,08:30,Daily,1,2026-04-13
//
// Answers are written exactly as stored (an untouched prompt stays its prompt text), so that a
// file read back gives the same rows; only one that a spreadsheet would run as a formula
// (starting with =, +, -, @, a tab or a carriage return) gets a leading ', which the import
// takes off again. Both files are written whole or not at all. Event thread only (it uses the
// stores), but for `writeExport`.
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/helpers/calendarModel.hpp"
#include "app/helpers/safetyPlan.hpp"
#include "app/helpers/stores.hpp"
#include "app/pdf/diaryPdf.hpp"

namespace engine {
class Engine;
namespace system {
class System;
}
}  // namespace engine

namespace app::diaryExport {

using calendar::Date;

/// The file's fields, in the header's order: what the export writes where and the import reads
/// from where.
enum class Field {
    kind,
    date,
    mood,
    lookingForward,
    achieved,
    grateful,
    reminder,
    time,
    repeat,
    sound,
    lastDate,
};
/// The header line's fields, in order: one name a `Field`.
const std::vector<std::string>& header();

/// A field as RFC 4180 writes it: quoted (inner quotes doubled) when it holds a comma, a
/// quote, a line break or a leading or trailing blank; as it is otherwise.
std::string csvField(const std::string& text);
/// The CSV text of a diary's rows (in stored order): the header, then one line a mood entry
/// and one a reminder group, at the place of the group's first row. Lines end in CRLF.
std::string toCsv(const std::vector<stores::CalendarRow>& rows);
/// Writes the PDF report of a diary's rows: a title page with the period covered, the name
/// given (none when empty) and a summary, then one section a month that has mood entries,
/// oldest first, with the month's chart, its counts and each day's answers, on as many pages as
/// it needs, then the safety plan's sections that hold entries when `plan` has any. False with
/// `error` set when the file cannot be written.
bool writePdf(const std::string& path, const std::vector<stores::CalendarRow>& rows,
              std::string& error, const std::string& name = "",
              const std::vector<stores::SafetyPlanRow>& plan = {});
/// As `writePdf`, reading the stored diary a month at a time: what it holds does not grow with
/// the diary. With `withPlan`, the stored safety plan follows the months.
bool writeStoredPdf(const std::string& path, std::string& error, const std::string& name = "",
                    bool withPlan = false);
/// The report's months of a diary's rows (and the plan's section of `plan`), for a back end to
/// draw.
std::unique_ptr<diaryReport::Source> reportOf(const std::vector<stores::CalendarRow>& rows,
                                              const std::string& name = "",
                                              const std::vector<stores::SafetyPlanRow>& plan = {});

/// The ending of a file that is still being written.
inline constexpr const char* partSuffix = ".part";

/// A file written whole or not at all: its bytes go to a part-file beside `path` under a fresh
/// name (made where nothing is, never through a link), every write is checked, and `place`
/// syncs it and renames it into place. Ended before that, the part-file goes with it.
class PartFile {
  public:
    explicit PartFile(std::string path);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    /// Whether the part-file is open and every write so far went in whole.
    bool ok() const { return fd_ >= 0; }
    /// The part-file's own name, for a writer that opens it by name ("" when none was made).
    const std::string& partPath() const { return part_; }
    /// Appends; false (and the file fails) when not all of it was written.
    bool write(std::string_view data);
    /// After a writer that opened `partPath` by name: whether the name still leads to this file.
    bool written();
    /// Syncs the file and renames it to `path`; false (the part-file removed) when it fails.
    bool place();

  private:
    void fail();
    std::string path_, part_;
    int fd_ = -1;
    bool placed_ = false;
};

/// Removes the part-files in `folder` whose names begin with `prefix` that a killed export
/// left (those untouched for a minute; one being written now stays).
void removeStaleParts(const std::string& folder, const std::string& prefix);

/// "brivolen-diary-2026-03-14" (without an extension).
std::string exportBaseName(Date today);

struct ExportResult {
    bool ok = false;
    std::string csvName, pdfName;  ///< file names in the documents folder
    std::string planName;          ///< the safety plan's file; empty when no plan is stored
    std::string message;           ///< what went wrong, when not ok
};
/// An export in two steps, so that the writing (a second or two for a diary of years) can run
/// off the event thread: the diary is read on the event thread, the files written anywhere.
struct ExportJob {
    std::vector<stores::CalendarRow> rows;
    std::string csvPath, pdfPath;
    /// The stored safety plan, written to `planPath` beside the diary's files; both empty when
    /// no plan is stored.
    std::vector<stores::SafetyPlanRow> plan;
    std::string planPath;
    std::string reportName;  ///< the name on the report's title page; empty for none
    /// The plan is a section of the report too (its own file is written either way): off
    /// unless the person asks, as a report may be handed to someone.
    bool planInReport = false;
    ExportResult result;
    std::string error;  ///< for the log, when the writing failed
};
/// Reads the diary and the safety plan for today's export; nothing, with `message` set, when
/// either cannot be read. Event thread.
std::optional<ExportJob> prepareExport(Date today, std::string& message);
/// Writes the files of a prepared export (the plan's too, when it has one) and fills in its
/// result; any one thread.
void writeExport(ExportJob& job);
/// Runs as `writeExport` begins, on its thread, where set: the tests' way to hold an export
/// part-way. Set only while no export runs.
inline std::function<void()> beforeWriting;
/// A prepared export written a bounded piece at a time, for a loop with no thread to hand it
/// to: each `step` writes a batch of the CSV's rows or one month of the report, and the last
/// one puts both files in place. Ended before it is done, it removes what it had written.
/// Event thread.
class ExportSlices {
  public:
    /// The CSV's rows written in one step.
    static constexpr size_t csvRowsPerStep = 400;

    explicit ExportSlices(ExportJob job);
    ~ExportSlices();
    ExportSlices(const ExportSlices&) = delete;
    ExportSlices& operator=(const ExportSlices&) = delete;
    /// Writes the next piece; true once the export has ended, written or failed.
    bool step();
    bool done() const;
    /// The job, its result filled in once done.
    const ExportJob& job() const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};
/// Hands both files of a written export to the person where the system does that (a download
/// in a browser); a file it could not hand over fails the export as a failed write does.
/// Event thread.
void offerExport(engine::system::System& system, ExportResult& result);
/// Both steps at once: today's export written into the documents folder.
ExportResult exportToDocuments(Date today);
/// Writes the diary to `path`, as CSV or PDF by its extension, the PDF with the stored safety
/// plan after the months when `withPlan`; false with `error` set.
bool exportTo(const std::string& path, std::string& error, bool withPlan = false);

/// One line of a file that cannot be taken, by its 1-based line number (where its record
/// starts, for a record whose answers hold line breaks).
struct BadLine {
    int line = 0;
    std::string reason;
};
struct ImportReport {
    /// Lines added; lines the diary holds just so already; lines whose date the diary holds
    /// with a different entry, which it keeps.
    int added = 0, already = 0, kept = 0;
    std::vector<BadLine> bad;
    /// One note a kept line, with both entries: "line 4: 2026-03-02 kept as in the diary
    /// (happy; "Tea"; ""; ""); the file's (sad; "Rain"; ""; "") is not imported".
    std::vector<std::string> keptNotes;
    bool written = false;  ///< the transaction committed
    std::string error;     ///< the whole file was refused (unreadable, no header, refused write)
};
/// The import's steps, each rule a function of its own: a record is checked into a mood line
/// or a reminder line (or found bad), then resolved against the diary (added, or kept as it
/// stands), and the lines to add are written together.
namespace importRules {

/// A mood line of the file, checked.
struct MoodLine {
    int line = 0;
    stores::MoodEntry entry;
};
/// A reminder line of the file, checked: its group's occurrences from the first date on.
struct ReminderLine {
    int line = 0;
    std::string text, time;
    stores::Repeat repeat = stores::Repeat::never;
    int sound = 1;
    std::vector<Date> dates;
};
/// What checking a record gives: one of the two lines, or why it is bad.
using Checked = std::variant<MoodLine, ReminderLine, BadLine>;

/// "2026-03-14" as a real date; nothing for any other form or a day the month lacks.
std::optional<Date> isoDate(const std::string& text);
/// "happy", "so-so" or "sad" (in any case) as its mood.
std::optional<stores::Mood> mood(const std::string& word);
/// "Never", "Daily", "Weekly" or "Monthly" (in any case) as its repeat kind.
std::optional<stores::Repeat> repeat(const std::string& word);
/// "HH:MM" on the 24-hour clock.
bool validTime(const std::string& text);
/// A reminder's time in the file as the diary stores it: "HH:MM", or "HH:MM:00" as a
/// spreadsheet writes it again, as "HH:MM"; nothing for any other form.
std::optional<std::string> clockTime(const std::string& text);
/// The first and last days an entry may have: the calendar's years, which its clock, its
/// grids and the notifications' due times all reach.
inline constexpr Date firstShownDate{1970, 1, 1}, lastShownDate{2199, 12, 31};
/// Whether a date lies within them.
bool shownDate(Date date);
/// The occurrence dates of a group from its first to its last date, as the editor makes them;
/// nothing when the last does not follow from the first and the repeat, or the group would
/// be too long to be a reminder.
std::optional<std::vector<Date>> groupDates(Date first, stores::Repeat repeat, Date last);
/// Checks one record (its 1-based line and its fields).
Checked checkLine(int line, const std::vector<std::string>& fields);

/// A stored reminder group as the import compares it.
struct StoredGroup {
    std::string text, time;
    stores::Repeat repeat = stores::Repeat::never;
    Date first;
};
/// The conflict rule for reminders: a line is the stored group itself, and kept, when text,
/// time, repeat and first date all match; any other line is a reminder of its own.
bool sameReminder(const StoredGroup& stored, const ReminderLine& line);

}  // namespace importRules

/// Merges a CSV file into the diary in one transaction under the diary's write lock, reading
/// it a record at a time: a date without a mood entry gets the file's; a date with the same
/// entry has it already; a date with a different one keeps it (reported with both); a
/// reminder group already stored (same text, time, repeat and first date) is there already.
/// Dates outside the calendar's years are bad lines; a record past 1 MB refuses the file.
/// With any bad line nothing is written unless `skipBad`. When reminders were added the
/// notifications are made again from the rows before the lock goes.
ImportReport importStream(engine::Engine& engine, std::istream& in, bool skipBad);
/// As `importStream`, from a text.
ImportReport importCsv(engine::Engine& engine, const std::string& text, bool skipBad);
/// As `importStream`, from a file.
ImportReport importFile(engine::Engine& engine, const std::string& path, bool skipBad);
/// The report as the lines a person reads: the bad lines, the kept ones, then
/// "added N, kept K, bad B" (and why nothing was written, when so).
std::vector<std::string> reportLines(const ImportReport& report, bool skipBad);

// The safety plan's own file, a CSV beside the diary's with one line an entry:
//
//   section,position,text,number
//   My warning signs,1,Not sleeping,
//   People I can ask for help,1,Sam,'+44 7700 900123
//
// A section by its heading, an entry by its 1-based place in it; texts marked against a
// spreadsheet's formulas as the diary's answers are.

/// The plan file's header line.
const std::vector<std::string>& planHeader();
/// "brivolen-safety-plan-2026-03-14" (without an extension).
std::string planBaseName(Date today);
/// The CSV text of the plan's stored rows, in their order. Lines end in CRLF.
std::string planCsv(const std::vector<stores::SafetyPlanRow>& rows);
/// Where the plan goes beside a diary file exported to `path`: "out/diary.pdf" gives
/// "out/diary-safety-plan.csv".
std::string planPathBeside(const std::string& path);
/// Writes the stored plan to `path`, whole or not at all. True with `written` false when no
/// plan is stored (no file is made then); false with `error` set when it cannot be read or
/// written.
bool exportPlanTo(const std::string& path, bool& written, std::string& error);

struct PlanImport {
    /// Entries added at the end of their sections; entries the plan holds just so already.
    int added = 0, already = 0;
    std::vector<BadLine> bad;  ///< with any, nothing is written
    bool written = false;      ///< the plan was saved (or there was nothing to add)
    std::string error;         ///< the whole file was refused
};
/// Whether the file's first line is the plan file's header.
bool isPlanFile(const std::string& path);
/// Merges a plan file into the stored plan: each section keeps its entries and gains, at its
/// end and in the file's order (by position), the file's entries it lacks; an entry with the
/// same text and number is there already. Into an empty plan this restores the file's plan.
/// Any bad line (an unknown section, a position that is not a whole number from 1 or is taken,
/// an empty entry, a number where the section has none) refuses the whole file.
PlanImport importPlanStream(std::istream& in);
PlanImport importPlanCsv(const std::string& text);
PlanImport importPlanFile(const std::string& path);
/// The plan import's report as the lines a person reads.
std::vector<std::string> planReportLines(const PlanImport& report);

}  // namespace app::diaryExport
