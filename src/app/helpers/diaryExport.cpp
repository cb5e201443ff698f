#include "app/helpers/diaryExport.hpp"

#if !defined(__EMSCRIPTEN__)
#include <glib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "app/config.hpp"
#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/moodTrends.hpp"
#include "app/pdf/diaryPdf.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Library.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Utf8.hpp"
#include "engine/system/Notifications.hpp"

namespace app::diaryExport {
namespace {

namespace mt = app::moodTrends;

const char* const moodWords[] = {"sad", "so-so", "happy"};
// The repeat kinds by their 1-based index, as the reminder editor names them.
const char* const repeatWords[] = {"Never", "Daily", "Weekly", "Monthly"};
// An imported reminder group may not grow past this many occurrences (eleven years daily);
// a longer one is a mistake in the file rather than a reminder.
constexpr int maxOccurrences = 4000;

std::string moodWord(const std::string& stored) {
    return moodWords[mt::moodOf(stored) - 1];
}

std::string isoDate(Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::optional<int> whole(const std::string& text) {
    auto n = stores::toNumber(text);
    if (!n || *n != static_cast<int>(*n)) return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<Date> storedDate(const stores::CalendarRow& r) {
    auto y = whole(r.year), m = whole(r.month), d = whole(r.day);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > calendar::daysInMonth(*y, *m))
        return std::nullopt;
    return Date{*y, *m, *d};
}

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A reminder group as one line: its first row's text, time, repeat and sound, and the first
// and last of its occurrence dates.
struct Group {
    std::string text, time, curRepeat, sound;
    Date first, last;
    bool seen = false;
};

std::map<std::string, Group> reminderGroups(const std::vector<stores::CalendarRow>& rows) {
    std::map<std::string, Group> groups;
    for (const auto& r : rows) {
        if (r.isMood()) continue;
        auto d = storedDate(r);
        if (!d) continue;
        auto [it, fresh] = groups.try_emplace(r.repeatId);
        Group& g = it->second;
        if (fresh) {
            g = {r.text1, r.time, r.curRepeat, r.sound, *d, *d};
        } else {
            g.first = std::min(g.first, *d);
            g.last = std::max(g.last, *d);
        }
    }
    return groups;
}

// The last stored mood entry of each date, by date.
std::map<Date, stores::CalendarRow> moodsByDate(const std::vector<stores::CalendarRow>& rows) {
    std::map<Date, stores::CalendarRow> moods;
    for (const auto& r : rows)
        if (r.isMood())
            if (auto d = storedDate(r)) moods[*d] = r;
    return moods;
}

bool writeFile(const std::string& path, const std::string& text, std::string& error) {
    std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            error = "cannot write " + path;
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && lower(s.substr(s.size() - tail.size())) == tail;
}

}  // namespace

const std::vector<std::string>& header() {
    static const std::vector<std::string> h = {
        "kind", "date",   "mood",  "looking forward to", "achieved", "grateful for", "reminder",
        "time", "repeat", "sound", "last date"};
    return h;
}

std::string csvField(const std::string& text) {
    bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                 (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string toCsv(const std::vector<stores::CalendarRow>& rows) {
    std::string out;
    auto line = [&out](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) out += ',';
            out += csvField(fields[i]);
        }
        out += "\r\n";
    };
    line(header());
    auto groups = reminderGroups(rows);
    for (const auto& r : rows) {
        auto d = storedDate(r);
        if (!d) continue;  // no real date to write; prepareExport logs them
        if (r.isMood()) {
            line({"mood", isoDate(*d), moodWord(r.mood), r.text1, r.text2, r.text3, "", "", "", "",
                  ""});
            continue;
        }
        Group& g = groups[r.repeatId];
        if (g.seen) continue;
        g.seen = true;
        int repeat = whole(g.curRepeat).value_or(1);
        if (repeat < 1 || repeat > 4) repeat = 1;
        line({"reminder", isoDate(g.first), "", "", "", "", g.text, g.time, repeatWords[repeat - 1],
              g.sound.empty() ? "1" : g.sound, isoDate(g.last)});
    }
    return out;
}

int pdfPages(const std::vector<stores::CalendarRow>& rows) {
    std::map<calendar::YearMonth, int> months;
    for (const auto& [d, r] : moodsByDate(rows)) months[{d.year, d.month}]++;
    return static_cast<int>(months.size());
}

namespace {

// The report's module, loaded on the first report: beside the program in a build, in the
// app's library folder once installed. Nothing when it cannot be loaded (said once in the log).
diaryPdf::WriteFn pdfWriter() {
    static const diaryPdf::WriteFn writer = []() -> diaryPdf::WriteFn {
        std::string why;
        if (void* entry =
                engine::core::moduleEntry("brivolen-diary-pdf.so", diaryPdf::entryPoint, why))
            return reinterpret_cast<diaryPdf::WriteFn>(entry);
        engine::core::log("export: the PDF report cannot be made: " + why);
        return nullptr;
    }();
    return writer;
}

}  // namespace

bool writePdf(const std::string& path, const std::vector<stores::CalendarRow>& rows,
              std::string& error) {
    static const char* weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
    std::map<calendar::YearMonth, diaryPdf::Month> byMonth;
    for (const auto& [d, r] : moodsByDate(rows)) {
        diaryPdf::Month& month = byMonth[{d.year, d.month}];
        diaryPdf::Day day;
        day.day = d.day;
        day.mood = mt::moodOf(r.mood);
        // 1 January 1970 was a Thursday; the C library's calendar is not for other threads.
        int n = mt::dayNumber({d.year, d.month, d.day});
        day.heading = std::string(weekdays[((n + 4) % 7 + 7) % 7]) + " " + std::to_string(d.day);
        day.moodWord = moodWord(r.mood);
        // The answers one a line, without the blank lines between them.
        day.body = calendar::moodBody(r);
        for (size_t at; (at = day.body.find("\n\n")) != std::string::npos;)
            day.body.replace(at, 2, "\n");
        month.days.push_back(std::move(day));
    }
    std::vector<diaryPdf::Month> months;
    for (auto& [ym, month] : byMonth) {
        month.title = "Mood diary · " +
                      std::string(calendar::monthNames[static_cast<size_t>(ym.month - 1)]) + " " +
                      std::to_string(ym.year);
        int counts[4] = {0, 0, 0, 0};
        for (const auto& day : month.days) counts[day.mood]++;
        const size_t recorded = month.days.size();
        month.summary = std::to_string(recorded) +
                        (recorded == 1 ? " day recorded" : " days recorded") + "  ·  Happy " +
                        std::to_string(counts[3]) + "  ·  So-so " + std::to_string(counts[2]) +
                        "  ·  Sad " + std::to_string(counts[1]);
        month.length = calendar::daysInMonth(ym.year, ym.month);
        months.push_back(std::move(month));
    }
    diaryPdf::WriteFn write = pdfWriter();
    std::string tmp = path + ".part";
    if (!write || !write(tmp.c_str(), months) || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string exportBaseName(Date today) {
    return "brivolen-diary-" + isoDate(today);
}

std::optional<ExportJob> prepareExport(Date today, std::string& message) {
    ExportJob job;
    auto read = stores::readCalendar();
    if (!read) {
        message = "The diary could not be read, so nothing was exported.";
        return std::nullopt;
    }
    job.rows = *std::move(read);
    for (const auto& r : job.rows)
        if (!storedDate(r))
            engine::core::log("export: row " + std::to_string(r.id) +
                              " has no real date and is left out");
    auto& system = engine::Engine::current().system;
    std::string base = exportBaseName(today);
    job.result.csvName = base + ".csv";
    job.result.pdfName = base + ".pdf";
    job.csvPath = system.documentsPath(job.result.csvName);
    job.pdfPath = system.documentsPath(job.result.pdfName);
    return job;
}

namespace {
const char* const notWritten =
    "The files could not be written. Please check there is space and try again.";
}  // namespace

void writeExport(ExportJob& job) {
    std::string error;
    if (!writeFile(job.csvPath, toCsv(job.rows), error) ||
        !writePdf(job.pdfPath, job.rows, error)) {
        job.error = error;
        job.result.message = notWritten;
        return;
    }
    job.result.ok = true;
}

void offerExport(ExportResult& result) {
    if (!result.ok) return;
    auto& system = engine::Engine::current().system;
    if (system.offerFile(system.documentsPath(result.csvName)) &&
        system.offerFile(system.documentsPath(result.pdfName)))
        return;
    result.ok = false;
    result.message = notWritten;
}

ExportResult exportToDocuments(Date today) {
    ExportResult r;
    auto job = prepareExport(today, r.message);
    if (!job) return r;
    writeExport(*job);
    if (!job->error.empty()) engine::core::log("export: " + job->error);
    return job->result;
}

bool exportTo(const std::string& path, std::string& error) {
    auto rows = stores::readCalendar();
    if (!rows) {
        error = "the diary could not be read";
        return false;
    }
    if (endsWith(path, ".csv")) return writeFile(path, toCsv(*rows), error);
    if (endsWith(path, ".pdf")) return writePdf(path, *rows, error);
    error = "the file name must end in .csv or .pdf";
    return false;
}

// Import

namespace {

struct Record {
    int line = 0;
    std::vector<std::string> fields;
    std::string fault;  ///< a quoting fault found while splitting
};

// Splits RFC 4180 text into records: fields by commas, quoted fields with doubled quotes and
// line breaks kept as they are, records ended by CRLF or LF. Blank lines are skipped.
std::vector<Record> splitCsv(const std::string& text) {
    std::vector<Record> records;
    Record rec;
    std::string field;
    int line = 1;
    rec.line = 1;
    bool quoted = false, wasQuoted = false, any = false;
    size_t i = 0;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) i = 3;  // a byte-order mark from a spreadsheet
    auto endField = [&] {
        rec.fields.push_back(std::move(field));
        field.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        if (any) records.push_back(std::move(rec));
        rec = Record{};
        rec.line = line;
        any = false;
    };
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = any = true;
        } else if (c == ',') {
            any = true;
            endField();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        } else if (c == '\n') {
            ++line;
            endRecord();
        } else {
            if (wasQuoted && rec.fault.empty()) rec.fault = "text after a closing quote";
            if (c == '"' && rec.fault.empty()) rec.fault = "a quote inside an unquoted field";
            any = true;
            field += c;
        }
    }
    if (quoted && rec.fault.empty()) rec.fault = "a quoted field that never ends";
    endRecord();
    return records;
}

std::optional<Date> parseIso(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
    if (m < 1 || m > 12 || d < 1 || d > calendar::daysInMonth(y, m)) return std::nullopt;
    return Date{y, m, d};
}

std::optional<int> parseMood(const std::string& word) {
    std::string w = lower(word);
    for (int i = 0; i < 3; ++i)
        if (w == moodWords[i]) return i + 1;
    return std::nullopt;
}

std::optional<int> parseRepeat(const std::string& word) {
    std::string w = lower(word);
    for (int i = 0; i < 4; ++i)
        if (w == lower(repeatWords[i])) return i + 1;
    return std::nullopt;
}

bool validTime(const std::string& t) {
    if (t.size() != 5 || t[2] != ':') return false;
    for (size_t i : {0, 1, 3, 4})
        if (t[i] < '0' || t[i] > '9') return false;
    return std::stoi(t.substr(0, 2)) < 24 && std::stoi(t.substr(3, 2)) < 60;
}

// The occurrence dates of a group from its first to its last date, as the editor makes them.
std::optional<std::vector<Date>> groupDates(Date first, int repeat, Date last) {
    if (last < first) return std::nullopt;
    if (repeat == 1) {
        if (last != first) return std::nullopt;
        return std::vector<Date>{first};
    }
    int span = mt::dayNumber(last) - mt::dayNumber(first);
    int amount = repeat == 2 ? span : repeat == 3 ? span / 7 : span / 28 + 1;
    if (amount + 1 > maxOccurrences) return std::nullopt;
    auto dates = calendar::occurrenceDates(first, repeat, amount);
    std::erase_if(dates, [&](const Date& d) { return last < d; });
    if (dates.back() != last) return std::nullopt;
    return dates;
}

}  // namespace

ImportReport importCsv(const std::string& text, bool skipBad) {
    ImportReport report;
    auto records = splitCsv(text);
    if (records.empty() || records.front().fields != header()) {
        report.error = "the first line is not the diary's header (" + [] {
            std::string h;
            for (const auto& f : header()) h += (h.empty() ? "" : ",") + f;
            return h;
        }() + ")";
        return report;
    }

    auto read = stores::readCalendar();
    if (!read) {
        report.error = "the diary could not be read";
        return report;
    }
    const auto& stored = *read;
    auto storedMoods = moodsByDate(stored);
    auto storedGroups = reminderGroups(stored);

    // The rows to write, in the file's order, so that a diary read back keeps its own order.
    std::vector<stores::CalendarRow> rows;
    int moodsAdded = 0, groupsAdded = 0;
    int group = stores::nextReminderGroup(stored);
    std::vector<stores::ReminderOccurrence> occurrences;
    std::map<Date, int> fileDates;  // a mood date's first line in the file
    auto bad = [&](int line, std::string reason) {
        report.bad.push_back({line, std::move(reason)});
    };

    for (size_t i = 1; i < records.size(); ++i) {
        const Record& r = records[i];
        if (!r.fault.empty()) {
            bad(r.line, r.fault);
            continue;
        }
        if (r.fields.size() != header().size()) {
            bad(r.line, std::to_string(r.fields.size()) + " fields where " +
                            std::to_string(header().size()) + " belong");
            continue;
        }
        bool utf8 = true;
        for (const auto& f : r.fields)
#if defined(__EMSCRIPTEN__)
            // The browser has no GLib: the engine's own reading of UTF-8, with GLib's rule that
            // a NUL byte does not belong in a text.
            if (!engine::core::utf8::isValid(f) || f.find('\0') != std::string::npos) utf8 = false;
#else
            if (!g_utf8_validate(f.data(), static_cast<gssize>(f.size()), nullptr)) utf8 = false;
#endif
        if (!utf8) {
            bad(r.line, "text that is not valid UTF-8");
            continue;
        }
        const auto& f = r.fields;
        auto date = parseIso(f[1]);
        if (!date) {
            bad(r.line, "\"" + f[1] + "\" is not a date (YYYY-MM-DD)");
            continue;
        }
        std::string kind = lower(f[0]);
        if (kind == "mood") {
            auto mood = parseMood(f[2]);
            if (!mood) {
                bad(r.line, "\"" + f[2] + "\" is not a mood (happy, so-so or sad)");
                continue;
            }
            if (auto seen = fileDates.find(*date); seen != fileDates.end()) {
                bad(r.line, isoDate(*date) + " is already on line " + std::to_string(seen->second));
                continue;
            }
            fileDates[*date] = r.line;
            if (auto old = storedMoods.find(*date); old != storedMoods.end()) {
                ++report.kept;
                report.keptNotes.push_back(
                    "line " + std::to_string(r.line) + ": " + isoDate(*date) + " kept as " +
                    moodWord(old->second.mood) + " (the file has " + moodWords[*mood - 1] + ")");
                continue;
            }
            stores::CalendarRow row;
            row.year = std::to_string(date->year);
            row.month = std::to_string(date->month);
            row.day = std::to_string(date->day);
            row.time = "0";
            row.type = "mood";
            row.mood = std::to_string(*mood);
            row.text1 = f[3];
            row.text2 = f[4];
            row.text3 = f[5];
            row.repeatId = row.notificationId = "1";
            rows.push_back(std::move(row));
            ++moodsAdded;
        } else if (kind == "reminder") {
            auto repeat = parseRepeat(f[8]);
            auto sound = f[9].empty() ? std::optional<int>(1) : whole(f[9]);
            auto last = f[10].empty() ? date : parseIso(f[10]);
            if (f[6].empty()) {
                bad(r.line, "a reminder without its text");
            } else if (!validTime(f[7])) {
                bad(r.line, "\"" + f[7] + "\" is not a time (HH:MM)");
            } else if (!repeat) {
                bad(r.line, "\"" + f[8] + "\" is not a repeat (Never, Daily, Weekly or Monthly)");
            } else if (!sound || *sound < 1) {
                bad(r.line, "\"" + f[9] + "\" is not a sound number");
            } else if (!last) {
                bad(r.line, "\"" + f[10] + "\" is not a date (YYYY-MM-DD)");
            } else if (auto dates = groupDates(*date, *repeat, *last); !dates) {
                bad(r.line,
                    "the last date " + f[10] + " does not follow from the first and the repeat");
            } else {
                bool known = std::any_of(storedGroups.begin(), storedGroups.end(), [&](auto& g) {
                    return g.second.text == f[6] && g.second.time == f[7] &&
                           whole(g.second.curRepeat) == repeat && g.second.first == *date;
                });
                if (known) {
                    ++report.kept;
                    report.keptNotes.push_back("line " + std::to_string(r.line) +
                                               ": the reminder \"" + f[6] + "\" is already there");
                    continue;
                }
                for (const Date& d : *dates) {
                    stores::CalendarRow row;
                    row.year = std::to_string(d.year);
                    row.month = std::to_string(d.month);
                    row.day = std::to_string(d.day);
                    row.time = f[7];
                    row.type = "reminder";
                    row.mood = "1";
                    row.text1 = f[6];
                    row.sound = std::to_string(*sound);
                    row.curRepeat = std::to_string(*repeat);
                    row.repeatId = std::to_string(group);
                    row.notificationId = "1";
                    rows.push_back(row);
                    occurrences.push_back({.year = d.year,
                                           .month = d.month,
                                           .day = d.day,
                                           .time = f[7],
                                           .text = f[6],
                                           .sound = *sound});
                }
                ++group;
                ++groupsAdded;
            }
        } else {
            bad(r.line, "\"" + f[0] + "\" is neither mood nor reminder");
        }
    }

    if (!report.bad.empty() && !skipBad) {
        report.kept = 0;
        report.keptNotes.clear();
        return report;
    }

    if (!stores::insertRows(rows)) {
        report.error = "the diary refused the import; nothing was written";
        return report;
    }
    report.written = true;
    report.added = moodsAdded + groupsAdded;

    // Like a saved reminder: each occurrence still to come gets its notification.
    if (auto* n = notifications) {
        std::time_t now = engine::Engine::current().system.time();
        for (const auto& o : occurrences) {
            auto clock = calendar::entryClock(o.time).value_or(std::pair<int, int>{0, 0});
            double seconds =
                calendar::secondsUntil({o.year, o.month, o.day}, clock.first, clock.second, now);
            if (seconds > 0) n->schedule(seconds, calendar::reminderContent(o.text, o.sound));
        }
    }
    return report;
}

ImportReport importFile(const std::string& path, bool skipBad) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ImportReport r;
        r.error = "cannot read " + path;
        return r;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return importCsv(buffer.str(), skipBad);
}

std::vector<std::string> reportLines(const ImportReport& report, bool skipBad) {
    std::vector<std::string> lines;
    if (!report.error.empty()) {
        lines.push_back("nothing was imported: " + report.error);
        return lines;
    }
    for (const auto& b : report.bad)
        lines.push_back("line " + std::to_string(b.line) + ": " + b.reason);
    for (const auto& k : report.keptNotes) lines.push_back(k);
    lines.push_back("added " + std::to_string(report.added) + ", kept " +
                    std::to_string(report.kept) + ", bad " + std::to_string(report.bad.size()));
    if (!report.written && !report.bad.empty() && !skipBad)
        lines.push_back(
            "nothing was written; mend the lines above, or give --skip-bad to import "
            "the rest");
    return lines;
}

}  // namespace app::diaryExport
