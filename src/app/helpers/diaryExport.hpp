#pragma once
// The diary in the user's own hands: the whole of calendarInfo.db3 written out as a CSV file
// (RFC 4180, UTF-8) and a PDF report of one page a month, and a CSV file of that form merged
// back into the diary. The CSV has one line a mood entry and one line a reminder group:
//
//   kind,date,mood,looking forward to,achieved,grateful for,reminder,time,repeat,sound,last date
//   mood,2026-03-14,happy,"Tea with Sam","Walked, a bit",Today I am grateful for...,,,,,
//   reminder,2026-03-15,,,,,Take a walk,08:30,Daily,1,2026-04-13
//
// Answers are written exactly as stored (an untouched prompt stays its prompt text), so that a
// file read back gives the same rows. Event thread only (it uses the stores).
#include <optional>
#include <string>
#include <vector>

#include "app/helpers/calendarModel.hpp"
#include "app/helpers/stores.hpp"

namespace app::diaryExport {

using calendar::Date;

/// The header line's fields, in order.
const std::vector<std::string>& header();

/// A field as RFC 4180 writes it: quoted (inner quotes doubled) when it holds a comma, a
/// quote, a line break or a leading or trailing blank; as it is otherwise.
std::string csvField(const std::string& text);
/// The CSV text of a diary's rows (in stored order): the header, then one line a mood entry
/// and one a reminder group, at the place of the group's first row. Lines end in CRLF.
std::string toCsv(const std::vector<stores::CalendarRow>& rows);
/// Writes the PDF report of a diary's rows: one A4 page a month that has mood entries, oldest
/// first, with the month's chart, its counts and each day's answers. False with `error` set
/// when the file cannot be written.
bool writePdf(const std::string& path, const std::vector<stores::CalendarRow>& rows,
              std::string& error);
/// How many pages `writePdf` gives a diary: the months with mood entries.
int pdfPages(const std::vector<stores::CalendarRow>& rows);

/// "brivolen-diary-2026-03-14" (without an extension).
std::string exportBaseName(Date today);

struct ExportResult {
    bool ok = false;
    std::string csvName, pdfName;  ///< file names in the documents folder
    std::string message;           ///< what went wrong, when not ok
};
/// An export in two steps, so that the writing (a second or two for a diary of years) can run
/// off the event thread: the diary is read on the event thread, the files written anywhere.
struct ExportJob {
    std::vector<stores::CalendarRow> rows;
    std::string csvPath, pdfPath;
    ExportResult result;
    std::string error;  ///< for the log, when the writing failed
};
/// Reads the diary for today's export; nothing, with `message` set, when it cannot be read.
/// Event thread.
std::optional<ExportJob> prepareExport(Date today, std::string& message);
/// Writes both files of a prepared export and fills in its result; any one thread.
void writeExport(ExportJob& job);
/// Hands both files of a written export to the person where the system does that (a download
/// in a browser); a file it could not hand over fails the export as a failed write does.
/// Event thread.
void offerExport(ExportResult& result);
/// Both steps at once: today's export written into the documents folder.
ExportResult exportToDocuments(Date today);
/// Writes the diary to `path`, as CSV or PDF by its extension; false with `error` set.
bool exportTo(const std::string& path, std::string& error);

/// One line of a file that cannot be taken, by its 1-based line number (where its record
/// starts, for a record whose answers hold line breaks).
struct BadLine {
    int line = 0;
    std::string reason;
};
struct ImportReport {
    int added = 0, kept = 0;
    std::vector<BadLine> bad;
    /// One note a kept line: "line 4: 2026-03-02 kept as happy (the file has sad)".
    std::vector<std::string> keptNotes;
    bool written = false;  ///< the transaction committed
    std::string error;     ///< the whole file was refused (unreadable, no header, refused write)
};
/// Merges a CSV text into the diary in one transaction: a date without a mood entry gets the
/// file's; a date with one keeps it (reported with both moods); a reminder group already
/// stored (same text, time, repeat and first date) is kept. With any bad line nothing is
/// written unless `skipBad`. Imported reminders' future occurrences are scheduled.
ImportReport importCsv(const std::string& text, bool skipBad);
/// As `importCsv`, reading the file first.
ImportReport importFile(const std::string& path, bool skipBad);
/// The report as the lines a person reads: the bad lines, the kept ones, then
/// "added N, kept K, bad B" (and why nothing was written, when so).
std::vector<std::string> reportLines(const ImportReport& report, bool skipBad);

}  // namespace app::diaryExport
