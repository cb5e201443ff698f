#include "app/helpers/diaryExport.hpp"

#if !defined(__EMSCRIPTEN__)
#include <glib.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <variant>

#include "app/config.hpp"
#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/moodTrends.hpp"
#include "app/pdf/diaryPdf.hpp"
#include "app/pdf/diaryPdfHaru.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Library.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Utf8.hpp"
#include "engine/system/Assets.hpp"
#include "engine/system/Notifications.hpp"

namespace app::diaryExport {
namespace {

namespace mt = app::moodTrends;
namespace col = stores::col;

// The moods in the order of `stores::moods`.
const char* const moodWords[] = {"sad", "so-so", "happy"};
// The repeat kinds in their own order, as the reminder editor names them.
const char* const repeatWords[] = {"Never", "Daily", "Weekly", "Monthly"};
// An imported reminder group may not grow past this many occurrences (eleven years daily);
// a longer one is a mistake in the file rather than a reminder.
constexpr int maxOccurrences = 4000;
// How much of the CSV's text is made before it goes to the file.
constexpr size_t csvBatchBytes = 64 * 1024;
// The longest record the import reads (a day's three answers of any length a person writes
// fit many times over).
constexpr size_t maxRecordBytes = 1 << 20;
// The first character of a text that a spreadsheet reads as the start of a formula.
bool startsFormula(const std::string& text) {
    size_t at = text.find_first_not_of('\'');
    return at != std::string::npos &&
           std::string_view("=+-@\t\r").find(text[at]) != std::string_view::npos;
}

std::string moodWord(const std::string& stored) {
    return moodWords[stores::moodIndex(mt::moodOf(stored))];
}

std::string isoDate(Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::optional<int> whole(const std::string& text) {
    return stores::toWholeNumber(text);
}

std::optional<Date> storedDate(const stores::CalendarRow& r) {
    auto y = whole(r[col::year]), m = whole(r[col::month]), d = whole(r[col::day]);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > calendar::daysInMonth(*y, *m))
        return std::nullopt;
    return Date{*y, *m, *d};
}

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && lower(s.substr(s.size() - tail.size())) == tail;
}

// A reminder group as one line: its first row's text, time, repeat and sound, and the first
// and last of its occurrence dates.
struct Group {
    std::string text, time, curRepeat, sound;
    Date first, last;
    bool seen = false;
};

// Takes a row into its reminder group (a mood entry, or a row without a real date, adds
// nothing).
void addToGroups(std::map<std::string, Group>& groups, const stores::CalendarRow& r) {
    if (r.isMood()) return;
    auto d = storedDate(r);
    if (!d) return;
    auto [it, fresh] = groups.try_emplace(r[col::repeatId]);
    Group& g = it->second;
    if (fresh) {
        g = {r[col::text1], r[col::time], r[col::curRepeat], r[col::sound], *d, *d};
    } else {
        g.first = std::min(g.first, *d);
        g.last = std::max(g.last, *d);
    }
}

std::map<std::string, Group> reminderGroups(const std::vector<stores::CalendarRow>& rows) {
    std::map<std::string, Group> groups;
    for (const auto& r : rows) addToGroups(groups, r);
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

}  // namespace

PartFile::PartFile(std::string path) : path_(std::move(path)) {
    std::random_device fresh;
    // A fresh name each time, made only where nothing is (no planted file or link is ever
    // opened or followed), so that no two exports and no leftover share one.
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, ".%08x", static_cast<unsigned>(fresh()));
        part_ = path_ + tag + partSuffix;
        fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) part_.clear();
}

PartFile::~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_ && !part_.empty()) ::unlink(part_.c_str());
}

bool PartFile::write(std::string_view data) {
    while (fd_ >= 0 && !data.empty()) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail();
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return fd_ >= 0;
}

bool PartFile::written() {
    if (fd_ < 0) return false;
    // Another writer (a report drawn by a library that opens the file by its name) wrote the
    // file: it is ours only while the name still leads to the file this opened.
    struct stat mine = {};
    struct stat named = {};
    const int check = ::open(part_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool same = check >= 0 && ::fstat(fd_, &mine) == 0 && ::fstat(check, &named) == 0 &&
                      mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    if (check >= 0) ::close(check);
    if (!same) fail();
    return same;
}

bool PartFile::place() {
    if (fd_ < 0) return false;
    // The bytes reach the disk before the name does, so a crash leaves the old file or the
    // whole new one.
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || std::rename(part_.c_str(), path_.c_str()) != 0) {
        ::unlink(part_.c_str());
        part_.clear();
        return false;
    }
    placed_ = true;
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void PartFile::fail() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void removeStaleParts(const std::string& folder, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::time_t now = std::time(nullptr);
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !endsWith(name, partSuffix)) continue;
        // One still being written (by another export) was touched moments ago. The entry's
        // own time: a link is removed, never followed.
        struct stat entry {};
        if (::lstat(it->path().c_str(), &entry) != 0 || now - entry.st_mtime < 60) continue;
        ::unlink(it->path().c_str());
    }
}

const std::vector<std::string>& header() {
    // In the order of `Field`.
    static const std::vector<std::string> h = {
        "kind", "date",   "mood",  "looking forward to", "achieved", "grateful for", "reminder",
        "time", "repeat", "sound", "last date"};
    return h;
}

namespace {

// A line of the file by its fields' names.
struct CsvLine {
    std::vector<std::string> fields = std::vector<std::string>(header().size());
    std::string& operator[](Field f) { return fields[static_cast<size_t>(f)]; }
};

const std::string& field(const std::vector<std::string>& fields, Field f) {
    return fields[static_cast<size_t>(f)];
}

}  // namespace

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

namespace {

// A person's text as the file holds it: one that a spreadsheet would run as a formula gets a
// leading ' (which the import takes off again), so that opening the file runs nothing.
std::string cell(const std::string& text) {
    return startsFormula(text) ? "'" + text : text;
}

// The CSV's text, written a stored row at a time: the header first, then each row's line (a
// reminder group's at the place of its first row).
class CsvLines {
  public:
    explicit CsvLines(const std::vector<stores::CalendarRow>& rows)
        : CsvLines(reminderGroups(rows)) {}
    explicit CsvLines(std::map<std::string, Group> groups) : groups_(std::move(groups)) {
        line(header());
    }

    void add(const stores::CalendarRow& r) {
        auto d = storedDate(r);
        if (!d) return;  // no real date to write; prepareExport logs them
        CsvLine l;
        if (r.isMood()) {
            l[Field::kind] = "mood";
            l[Field::date] = isoDate(*d);
            l[Field::mood] = moodWord(r[col::mood]);
            l[Field::lookingForward] = cell(r[col::text1]);
            l[Field::achieved] = cell(r[col::text2]);
            l[Field::grateful] = cell(r[col::text3]);
            line(l.fields);
            return;
        }
        Group& g = groups_[r[col::repeatId]];
        if (g.seen) return;
        g.seen = true;
        // A repeat that is no kind is written as the first one.
        size_t repeat = stores::repeatIndex(stores::storedRepeat(g.curRepeat));
        if (repeat >= std::size(repeatWords)) repeat = stores::repeatIndex(stores::Repeat::never);
        l[Field::kind] = "reminder";
        l[Field::date] = isoDate(g.first);
        l[Field::reminder] = cell(g.text);
        l[Field::time] = g.time;
        l[Field::repeat] = repeatWords[repeat];
        l[Field::sound] = g.sound.empty() ? "1" : g.sound;
        l[Field::lastDate] = isoDate(g.last);
        line(l.fields);
    }

    std::string text;

  private:
    void line(const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) text += ',';
            text += csvField(fields[i]);
        }
        text += "\r\n";
    }

    std::map<std::string, Group> groups_;
};

}  // namespace

std::string toCsv(const std::vector<stores::CalendarRow>& rows) {
    CsvLines lines(rows);
    for (const auto& r : rows) lines.add(r);
    return std::move(lines.text);
}

namespace {

const char* const weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
// The moods as the report names them, by their number less one.
const char* const reportMoodWords[] = {"Sad", "So-so", "Happy"};

std::string monthName(int month) {
    return calendar::monthNames[static_cast<size_t>(month - 1)];
}

// "14 March 2026".
std::string longDate(Date d) {
    return std::to_string(d.day) + " " + monthName(d.month) + " " + std::to_string(d.year);
}

std::string daysText(int n) {
    return std::to_string(n) + (n == 1 ? " day" : " days");
}

// What the title page sums up, gathered as the months are read: the days and their moods,
// the first and last date, and the longest run of happy days in a row.
struct Tally {
    int days = 0;
    std::array<int, 3> counts{};
    Date first, last;
    int run = 0, best = 0;
    int lastHappy = 0;  ///< day number of the last happy day
    Date runStart, bestStart, bestEnd;

    void add(Date d, stores::Mood mood) {
        if (days++ == 0) first = d;
        last = d;
        counts[stores::moodIndex(mood)]++;
        if (mood != stores::Mood::happy) {
            run = 0;
            return;
        }
        const int n = mt::dayNumber({d.year, d.month, d.day});
        if (run > 0 && n == lastHappy + 1) {
            ++run;
        } else {
            run = 1;
            runStart = d;
        }
        lastHappy = n;
        if (run > best) best = run, bestStart = runStart, bestEnd = d;
    }

    int countOf(stores::Mood mood) const { return counts[stores::moodIndex(mood)]; }

    diaryReport::Cover cover(const std::string& name) const {
        diaryReport::Cover c;
        c.title = "Mood diary";
        if (!name.empty()) c.name = "Name: " + name;
        c.counts = counts;
        for (size_t i = 0; i < 3; ++i) c.moodWords[i] = reportMoodWords[i];
        if (days == 0) {
            c.period = "No moods have been recorded yet.";
            return c;
        }
        c.period =
            "Period covered: " + longDate(first) + (first == last ? "" : " to " + longDate(last));
        c.summary.push_back("Days recorded: " + std::to_string(days));
        c.summary.push_back("Happy: " + daysText(countOf(stores::Mood::happy)) +
                            "  ·  So-so: " + daysText(countOf(stores::Mood::soso)) +
                            "  ·  Sad: " + daysText(countOf(stores::Mood::sad)));
        std::string run = "Longest run of good (happy) days: ";
        if (best == 0)
            run += "none yet";
        else
            run += daysText(best) + ", " + longDate(bestStart) +
                   (best > 1 ? " to " + longDate(bestEnd) : "");
        c.summary.push_back(run);
        return c;
    }
};

// One month's page of the report from its mood entries by date.
diaryPdf::Month reportMonth(calendar::YearMonth ym,
                            const std::map<Date, stores::CalendarRow>& moods, Tally& tally) {
    diaryPdf::Month month;
    month.year = ym.year;
    month.month = ym.month;
    month.title = monthName(ym.month) + " " + std::to_string(ym.year);
    month.continued = month.title + " (continued)";
    month.length = calendar::daysInMonth(ym.year, ym.month);
    std::array<int, 3> counts{};
    for (const auto& [d, r] : moods) {
        diaryPdf::Day day;
        day.day = d.day;
        day.mood = mt::moodOf(r[col::mood]);
        // 1 January 1970 was a Thursday; the C library's calendar is not for other threads.
        int n = mt::dayNumber({d.year, d.month, d.day});
        day.heading = std::string(weekdays[((n + 4) % 7 + 7) % 7]) + " " + std::to_string(d.day) +
                      " " + monthName(d.month);
        day.moodWord = reportMoodWords[stores::moodIndex(day.mood)];
        // The answers written, each under its question; a prompt left as it was is no answer.
        const std::pair<const std::string*, const char*> answers[] = {
            {&r[col::text1], "I am looking forward to..."},
            {&r[col::text2], "Today I have achieved..."},
            {&r[col::text3], "Today I am grateful for..."}};
        const char* labels[] = {"Looking forward to", "Achieved", "Grateful for"};
        for (size_t i = 0; i < 3; ++i)
            if (!answers[i].first->empty() && *answers[i].first != answers[i].second)
                day.answers.push_back({labels[i], *answers[i].first});
        counts[stores::moodIndex(day.mood)]++;
        tally.add(d, day.mood);
        month.days.push_back(std::move(day));
    }
    const size_t recorded = month.days.size();
    month.summary = std::to_string(recorded) +
                    (recorded == 1 ? " day recorded" : " days recorded") + "  ·  Happy " +
                    std::to_string(counts[stores::moodIndex(stores::Mood::happy)]) + "  ·  So-so " +
                    std::to_string(counts[stores::moodIndex(stores::Mood::soso)]) + "  ·  Sad " +
                    std::to_string(counts[stores::moodIndex(stores::Mood::sad)]);
    return month;
}

// The safety plan's part of the report: each section that holds entries, under its heading,
// its entries in the person's order. No sections for an empty plan.
diaryReport::SafetyPlan reportPlan(const std::vector<stores::SafetyPlanRow>& rows) {
    namespace sp = app::safetyPlan;
    diaryReport::SafetyPlan plan;
    plan.title = "My Safety Plan";
    plan.continued = plan.title + " (continued)";
    std::array<std::vector<diaryReport::PlanEntry>, sp::sectionCount> entries;
    for (const auto& r : rows)
        if (r.section >= 1 && r.section <= static_cast<int>(sp::sectionCount))
            entries[static_cast<size_t>(r.section - 1)].push_back({r.text, r.number});
    for (size_t i = 0; i < sp::sectionCount; ++i)
        if (!entries[i].empty())
            plan.sections.push_back(
                {.heading = sp::sections()[i].heading,
                 .continued = std::string(sp::sections()[i].heading) + " (continued)",
                 .entries = std::move(entries[i])});
    return plan;
}

// The months of a diary held in memory.
class RowsSource final : public diaryReport::Source {
  public:
    RowsSource(const std::vector<stores::CalendarRow>& rows, std::string name,
               const std::vector<stores::SafetyPlanRow>& plan = {})
        : name_(std::move(name)), plan_(reportPlan(plan)) {
        for (auto& [d, r] : moodsByDate(rows)) months_[{d.year, d.month}].emplace(d, r);
    }
    void rewind() override {
        at_ = months_.begin();
        tally_ = {};
    }
    bool next(diaryPdf::Month& month) override {
        if (at_ == months_.end()) return false;
        month = reportMonth(at_->first, at_->second, tally_);
        ++at_;
        return true;
    }
    diaryReport::Cover cover() override { return tally_.cover(name_); }
    diaryReport::SafetyPlan plan() override { return plan_; }

  private:
    std::string name_;
    diaryReport::SafetyPlan plan_;
    std::map<calendar::YearMonth, std::map<Date, stores::CalendarRow>> months_;
    decltype(months_)::const_iterator at_ = months_.begin();
    Tally tally_;
};

// The months of the stored diary, read one at a time, so that a report of any length holds
// one month's rows.
class StoreSource final : public diaryReport::Source {
  public:
    StoreSource(std::string name, bool withPlan) : name_(std::move(name)) {
        auto months = stores::readMoodMonths();
        if (months)
            months_ = *std::move(months);
        else
            failed_ = true;
        if (!withPlan) return;
        // A plan asked for and not read fails the report rather than leave it out unsaid.
        auto plan = stores::readSafetyPlan();
        if (plan)
            plan_ = reportPlan(*plan);
        else
            failed_ = true;
    }
    void rewind() override {
        at_ = 0;
        tally_ = {};
    }
    bool next(diaryPdf::Month& month) override {
        if (failed_ || at_ == months_.size()) return false;
        const auto [y, m] = months_[at_++];
        auto rows = stores::readStoredMonths(y, m, y, m);
        if (!rows) {
            failed_ = true;
            return false;
        }
        std::map<Date, stores::CalendarRow> moods;
        for (auto& [d, r] : moodsByDate(*rows))
            if (d.year == y && d.month == m) moods.emplace(d, std::move(r));
        month = reportMonth({y, m}, moods, tally_);
        return true;
    }
    diaryReport::Cover cover() override { return tally_.cover(name_); }
    diaryReport::SafetyPlan plan() override { return plan_; }
    bool failed() const { return failed_; }

  private:
    std::string name_;
    diaryReport::SafetyPlan plan_;
    std::vector<std::pair<int, int>> months_;
    size_t at_ = 0;
    bool failed_ = false;
    Tally tally_;
};

}  // namespace

std::unique_ptr<diaryReport::Source> reportOf(const std::vector<stores::CalendarRow>& rows,
                                              const std::string& name,
                                              const std::vector<stores::SafetyPlanRow>& plan) {
    return std::make_unique<RowsSource>(rows, name, plan);
}

namespace {

#if BRIVOLEN_PDF_HARU
// The report written by libharu, linked in, in the app's own type family; its pages can be
// drawn a month at a time through `canvas`.
class ReportPages {
  public:
    explicit ReportPages(std::string& why)
        : report_({engine::system::fontPath(app::roman), engine::system::fontPath(app::bold)},
                  why) {}
    bool ok() const { return report_.ok(); }
    diaryReport::Canvas* canvas() { return &report_.canvas(); }
    bool save(const std::string& path, std::string& why) { return report_.save(path, why); }
    bool writeAll(const std::string& path, diaryReport::Source& source, std::string& why) {
        diaryReport::write(report_.canvas(), source);
        return save(path, why);
    }

  private:
    diaryPdf::HaruReport report_;
};
#else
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

// The module reads the months and writes each page as it is drawn, in one call.
class ReportPages {
  public:
    explicit ReportPages(std::string&) : write_(pdfWriter()) {}
    bool ok() const { return write_ != nullptr; }
    diaryReport::Canvas* canvas() { return nullptr; }
    bool save(const std::string&, std::string&) { return false; }
    bool writeAll(const std::string& path, diaryReport::Source& source, std::string& why) {
        return write_(path.c_str(), source, why);
    }

  private:
    diaryPdf::WriteFn write_;
};
#endif

bool writeReport(const std::string& path, diaryReport::Source& source, std::string& why) {
    ReportPages pages(why);
    return pages.ok() && pages.writeAll(path, source, why);
}

// Whether a report the drawing library wrote by name into `part` is whole: still the file the
// part-file made, and ending in the trailer that closes every PDF (a full disk cuts it off).
bool wholeReport(PartFile& part) {
    if (!part.written()) return false;
    const int fd = ::open(part.partPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char tail[64];
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const off_t from =
        size > static_cast<off_t>(sizeof tail) ? size - static_cast<off_t>(sizeof tail) : 0;
    const ssize_t n = size > 0 ? ::pread(fd, tail, sizeof tail, from) : 0;
    ::close(fd);
    return n > 0 &&
           std::string_view(tail, static_cast<size_t>(n)).find("%%EOF") != std::string_view::npos;
}

// Writes the report to a part-file of a fresh name and puts it in place only when it is whole.
bool placeReport(const std::string& path, diaryReport::Source& source, std::string& error,
                 const std::function<bool()>& sourceFailed) {
    PartFile part(path);
    std::string why;
    const bool written = part.ok() && writeReport(part.partPath(), source, why);
    if (written && sourceFailed()) why = "the diary could not be read to its end";
    if (!written || sourceFailed() || !wholeReport(part) || !part.place()) {
        if (!why.empty()) engine::core::log("export: " + why);
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool writePdf(const std::string& path, const std::vector<stores::CalendarRow>& rows,
              std::string& error, const std::string& name,
              const std::vector<stores::SafetyPlanRow>& plan) {
    RowsSource source(rows, name, plan);
    return placeReport(path, source, error, [] { return false; });
}

bool writeStoredPdf(const std::string& path, std::string& error, const std::string& name,
                    bool withPlan) {
    StoreSource source(name, withPlan);
    return placeReport(path, source, error, [&source] { return source.failed(); });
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
    auto plan = stores::readSafetyPlan();
    if (!plan) {
        message = "The safety plan could not be read, so nothing was exported.";
        return std::nullopt;
    }
    job.plan = *std::move(plan);
    removeStaleParts(stores::documentsPath(""), "brivolen-diary-");
    removeStaleParts(stores::documentsPath(""), "brivolen-safety-plan-");
    std::string base = exportBaseName(today);
    job.result.csvName = base + ".csv";
    job.result.pdfName = base + ".pdf";
    job.csvPath = stores::documentsPath(job.result.csvName);
    job.pdfPath = stores::documentsPath(job.result.pdfName);
    if (!job.plan.empty()) {
        job.result.planName = planBaseName(today) + ".csv";
        job.planPath = stores::documentsPath(job.result.planName);
    }
    return job;
}

namespace {
// The report's months whose pages are counted in one step of an export written in slices
// (laid out, not drawn: about 2 ms in a browser each).
constexpr int monthsCountedPerStep = 4;
const char* const notWritten =
    "The files could not be written. Please check there is space and try again.";

// The plan's rows for the report: none unless the person chose to include it.
const std::vector<stores::SafetyPlanRow>& reportedPlan(const ExportJob& job) {
    static const std::vector<stores::SafetyPlanRow> none;
    return job.planInReport ? job.plan : none;
}

// Writes the plan's file of an export, when it has a plan; the part-file stays unplaced.
bool writePlanPart(const ExportJob& job, std::unique_ptr<PartFile>& part) {
    if (job.planPath.empty()) return true;
    part = std::make_unique<PartFile>(job.planPath);
    return part->write(planCsv(job.plan));
}

// Puts the plan's written file in place after the diary's; failing, it takes the diary's files
// away again, so that an export is all its files or none.
bool placePlan(const ExportJob& job, std::unique_ptr<PartFile>& part) {
    if (!part || part->place()) return true;
    ::unlink(job.csvPath.c_str());
    ::unlink(job.pdfPath.c_str());
    return false;
}

// Writes the plan's file, then puts the written files in place, the diary's first; a failure
// after the first is placed takes the placed ones away again. The path of the file that
// failed, or null when all are in place.
const std::string* placeFiles(const ExportJob& job, PartFile& csv, PartFile& pdf,
                              std::unique_ptr<PartFile>& plan) {
    if (!writePlanPart(job, plan)) return &job.planPath;
    if (!csv.place()) return &job.csvPath;
    if (!pdf.place()) {
        ::unlink(job.csvPath.c_str());
        return &job.pdfPath;
    }
    if (!placePlan(job, plan)) return &job.planPath;
    return nullptr;
}
}  // namespace

void writeExport(ExportJob& job) {
    if (beforeWriting) beforeWriting();
    // Every file is written whole before any is put in place, so a failure leaves none.
    PartFile csv(job.csvPath), pdf(job.pdfPath);
    std::unique_ptr<PartFile> plan;
    std::string why;
    auto fail = [&](const std::string& path) {
        if (!why.empty()) engine::core::log("export: " + why);
        job.error = "cannot write " + path;
        job.result.message = notWritten;
    };
    // The CSV goes to its file a batch of lines at a time, never held whole.
    CsvLines lines(job.rows);
    for (const auto& r : job.rows) {
        lines.add(r);
        if (lines.text.size() < csvBatchBytes) continue;
        if (!csv.write(lines.text)) return fail(job.csvPath);
        lines.text.clear();
    }
    if (!csv.write(lines.text)) return fail(job.csvPath);
    RowsSource source(job.rows, job.reportName, reportedPlan(job));
    if (!pdf.ok() || !writeReport(pdf.partPath(), source, why) || !wholeReport(pdf))
        return fail(job.pdfPath);
    if (const std::string* failed = placeFiles(job, csv, pdf, plan)) return fail(*failed);
    job.result.ok = true;
}

// The pieces an export is written in, one a step: the CSV's rows a batch at a time, then the
// report's pages counted a batch of months at a time and drawn a month at a time (where the
// report is drawn in the app; the desktop's module draws it in one step), then the report
// saved, then both files put in place together.
struct ExportSlices::State {
    enum class Stage { csv, months, fonts, count, pages, save, place, done };
    explicit State(ExportJob j) : job(std::move(j)), csv(job.rows) {}

    ExportJob job;
    Stage stage = Stage::csv;
    size_t next = 0;  ///< the next row of the CSV, or month of the report
    CsvLines csv;
    std::unique_ptr<diaryReport::Source> source;
    diaryPdf::Month month;
    std::string why;  ///< the report's own account of a fault, for the log
    std::unique_ptr<ReportPages> pages;
    std::unique_ptr<diaryReport::Pages> layout;  ///< counting, then drawing

    /// The files being written; ending them removes what they hold.
    std::unique_ptr<PartFile> csvFile, pdfFile, planFile;
    void removeParts() {
        csvFile.reset();
        pdfFile.reset();
        planFile.reset();
    }
    void fail(const std::string& path) {
        removeParts();
        if (!why.empty()) engine::core::log("export: " + why);
        job.error = "cannot write " + path;
        job.result.message = notWritten;
        stage = Stage::done;
    }
    /// Writes the report into its part file with `write` and checks it is whole; then the
    /// files are put in place in the next step, or the export fails here.
    template <class Write>
    void savePdf(Write&& write) {
        pdfFile = std::make_unique<PartFile>(job.pdfPath);
        if (!pdfFile->ok() || !write(pdfFile->partPath()) || !wholeReport(*pdfFile)) {
            fail(job.pdfPath);
            return;
        }
        pages.reset();
        stage = Stage::place;
    }
};

ExportSlices::ExportSlices(ExportJob job) : s_(std::make_unique<State>(std::move(job))) {}

ExportSlices::~ExportSlices() {
    // Ended before it finished: what was written so far goes with it.
    if (s_ && s_->stage != State::Stage::done) s_->removeParts();
}

bool ExportSlices::done() const {
    return s_->stage == State::Stage::done;
}

const ExportJob& ExportSlices::job() const {
    return s_->job;
}

bool ExportSlices::step() {
    using Stage = State::Stage;
    State& s = *s_;
    switch (s.stage) {
        case Stage::csv: {
            if (!s.csvFile) s.csvFile = std::make_unique<PartFile>(s.job.csvPath);
            const size_t end = std::min(s.job.rows.size(), s.next + csvRowsPerStep);
            for (; s.next < end; ++s.next) s.csv.add(s.job.rows[s.next]);
            // Each batch goes to the file as it is made.
            if (!s.csvFile->write(s.csv.text)) {
                s.fail(s.job.csvPath);
                break;
            }
            s.csv.text.clear();
            if (s.next == s.job.rows.size()) s.stage = Stage::months;
            break;
        }
        case Stage::months:
            s.source = reportOf(s.job.rows, s.job.reportName, reportedPlan(s.job));
            s.stage = Stage::fonts;
            break;
        case Stage::fonts:
            s.pages = std::make_unique<ReportPages>(s.why);
            if (!s.pages->ok()) {
                s.fail(s.job.pdfPath);
                break;
            }
            if (!s.pages->canvas()) {
                // The module draws and writes the whole report in one go.
                s.savePdf([&s](const std::string& part) {
                    return s.pages->writeAll(part, *s.source, s.why);
                });
                break;
            }
            s.layout = std::make_unique<diaryReport::Pages>(*s.pages->canvas(), 0);
            s.layout->cover({});
            s.source->rewind();
            s.stage = Stage::count;
            break;
        case Stage::count: {
            // Counting lays the text out without drawing it: a few months a step.
            bool more = true;
            for (int i = 0; i < monthsCountedPerStep && (more = s.source->next(s.month)); ++i)
                s.layout->month(s.month);
            if (more) break;
            // The plan, a few pages at most, is counted with the last months.
            s.layout->plan(s.source->plan());
            const int total = s.layout->finish();
            s.layout = std::make_unique<diaryReport::Pages>(*s.pages->canvas(), total);
            s.layout->cover(s.source->cover());
            s.source->rewind();
            s.stage = Stage::pages;
            break;
        }
        case Stage::pages:
            if (s.source->next(s.month)) {
                s.layout->month(s.month);
                break;
            }
            s.layout->plan(s.source->plan());
            s.layout->finish();
            s.layout.reset();
            s.stage = Stage::save;
            break;
        case Stage::save:
            // The files are put in place, and handed over, in a frame of their own: saving
            // the report is the longest piece.
            s.savePdf([&s](const std::string& part) { return s.pages->save(part, s.why); });
            break;
        case Stage::place:
            if (const std::string* failed = placeFiles(s.job, *s.csvFile, *s.pdfFile, s.planFile)) {
                s.fail(*failed);
                break;
            }
            s.job.result.ok = true;
            s.stage = Stage::done;
            break;
        case Stage::done:
            break;
    }
    return s.stage == Stage::done;
}

void offerExport(engine::system::System& system, ExportResult& result) {
    if (!result.ok) return;
    if (system.offerFile(stores::documentsPath(result.csvName)) &&
        system.offerFile(stores::documentsPath(result.pdfName)) &&
        (result.planName.empty() || system.offerFile(stores::documentsPath(result.planName))))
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

namespace {

// The CSV written as the diary is read, a row at a time, in the memory of one batch of lines
// and the reminder groups' summaries (read first, so that each group's line has its last date).
bool streamCsv(const std::string& path, std::string& error) {
    std::map<std::string, Group> groups;
    if (!stores::eachCalendarRow([&](const stores::CalendarRow& r) { addToGroups(groups, r); },
                                 true)) {
        error = "the diary could not be read";
        return false;
    }
    CsvLines lines(std::move(groups));
    PartFile part(path);
    const bool read = stores::eachCalendarRow([&](const stores::CalendarRow& r) {
        lines.add(r);
        if (lines.text.size() < csvBatchBytes) return;
        part.write(lines.text);
        lines.text.clear();
    });
    if (!read) {
        error = "the diary could not be read";
        return false;
    }
    if (!part.write(lines.text) || !part.place()) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool exportTo(const std::string& path, std::string& error, bool withPlan) {
    const std::filesystem::path target(path);
    removeStaleParts(target.parent_path().string(), target.filename().string());
    // Both read the stored diary as they go: the CSV a row at a time, the report a month at a
    // time.
    if (endsWith(path, ".csv")) return streamCsv(path, error);
    if (endsWith(path, ".pdf")) return writeStoredPdf(path, error, "", withPlan);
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

// Reads RFC 4180 records from a stream one at a time: fields by commas, quoted fields with
// doubled quotes and line breaks kept as they are, records ended by CRLF or LF, blank lines
// skipped, a byte-order mark at the start left out. A record longer than `maxRecordBytes`
// stops the reading: no diary line is that long, and a file without line ends (/dev/zero)
// would otherwise be held whole.
class CsvReader {
  public:
    explicit CsvReader(std::istream& in) : in_(*in.rdbuf()) {
        static const char bom[] = "\xEF\xBB\xBF";
        for (int i = 0; i < 3 && in_.sgetc() == static_cast<unsigned char>(bom[i]); ++i)
            in_.sbumpc();
    }

    /// The next record; nothing at the end of the file or once `tooLong()`.
    std::optional<Record> next() {
        while (!tooLong_) {
            Record rec;
            rec.line = line_;
            std::string field;
            size_t bytes = 0;
            bool quoted = false, wasQuoted = false, any = false, ended = false;
            auto endField = [&] {
                rec.fields.push_back(std::move(field));
                field.clear();
                wasQuoted = false;
            };
            for (;;) {
                int got = in_.sbumpc();
                if (got == EOF) {
                    ended = true;
                    break;
                }
                if (++bytes > maxRecordBytes) {
                    tooLong_ = true;
                    longLine_ = rec.line;
                    return std::nullopt;
                }
                char c = static_cast<char>(got);
                if (quoted) {
                    if (c == '"') {
                        if (in_.sgetc() == '"') {
                            field += '"';
                            in_.sbumpc();
                        } else {
                            quoted = false;
                        }
                    } else {
                        if (c == '\n') ++line_;
                        field += c;
                    }
                    continue;
                }
                if (c == '"' && field.empty() && !wasQuoted) {
                    quoted = wasQuoted = any = true;
                } else if (c == ',') {
                    any = true;
                    endField();
                } else if (c == '\r' && in_.sgetc() == '\n') {
                    continue;
                } else if (c == '\n') {
                    ++line_;
                    break;
                } else {
                    if (wasQuoted && rec.fault.empty()) rec.fault = "text after a closing quote";
                    if (c == '"' && rec.fault.empty())
                        rec.fault = "a quote inside an unquoted field";
                    any = true;
                    field += c;
                }
            }
            if (quoted && rec.fault.empty()) rec.fault = "a quoted field that never ends";
            endField();
            if (any) return rec;
            if (ended) return std::nullopt;
        }
        return std::nullopt;
    }

    /// Whether a record ran past the limit; `longLine` is where it starts.
    bool tooLong() const { return tooLong_; }
    int longLine() const { return longLine_; }

  private:
    std::streambuf& in_;
    int line_ = 1;
    bool tooLong_ = false;
    int longLine_ = 0;
};

}  // namespace

namespace importRules {

std::optional<Date> isoDate(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
    if (m < 1 || m > 12 || d < 1 || d > calendar::daysInMonth(y, m)) return std::nullopt;
    return Date{y, m, d};
}

std::optional<stores::Mood> mood(const std::string& word) {
    std::string w = lower(word);
    for (stores::Mood m : stores::moods)
        if (w == moodWords[stores::moodIndex(m)]) return m;
    return std::nullopt;
}

std::optional<stores::Repeat> repeat(const std::string& word) {
    std::string w = lower(word);
    for (size_t i = 0; i < std::size(repeatWords); ++i)
        if (w == lower(repeatWords[i])) return stores::repeatAt(i);
    return std::nullopt;
}

std::optional<std::string> clockTime(const std::string& t) {
    // A spreadsheet that saves the file again writes "08:30" as "08:30:00".
    if (t.size() == 8 && t.compare(5, 3, ":00") == 0) return clockTime(t.substr(0, 5));
    if (!validTime(t)) return std::nullopt;
    return t;
}

bool validTime(const std::string& t) {
    if (t.size() != 5 || t[2] != ':') return false;
    for (size_t i : {0, 1, 3, 4})
        if (t[i] < '0' || t[i] > '9') return false;
    return std::stoi(t.substr(0, 2)) < 24 && std::stoi(t.substr(3, 2)) < 60;
}

std::optional<std::vector<Date>> groupDates(Date first, stores::Repeat repeat, Date last) {
    using stores::Repeat;
    if (last < first) return std::nullopt;
    if (repeat == Repeat::never) {
        if (last != first) return std::nullopt;
        return std::vector<Date>{first};
    }
    int span = mt::dayNumber(last) - mt::dayNumber(first);
    int amount = repeat == Repeat::daily    ? span
                 : repeat == Repeat::weekly ? span / 7
                                            : span / 28 + 1;
    if (amount + 1 > maxOccurrences) return std::nullopt;
    auto dates = calendar::occurrenceDates(first, repeat, amount);
    std::erase_if(dates, [&](const Date& d) { return last < d; });
    if (dates.back() != last) return std::nullopt;
    return dates;
}

bool shownDate(Date d) {
    return !(d < firstShownDate) && !(lastShownDate < d);
}

namespace {

std::string notShown(const std::string& date) {
    return date + " is outside the calendar's years (" + std::to_string(firstShownDate.year) +
           " to " + std::to_string(lastShownDate.year) + ")";
}

// An answer as the file holds it, with the mark the export puts before a formula's first
// character taken off again.
std::string answer(const std::string& text) {
    return !text.empty() && text[0] == '\'' && startsFormula(text) ? text.substr(1) : text;
}

// Whether a field is UTF-8 text without NUL bytes.
bool validText(const std::string& text) {
#if defined(__EMSCRIPTEN__)
    // The browser has no GLib: the engine's own reading of UTF-8, with GLib's rule that a NUL
    // byte does not belong in a text.
    return engine::core::utf8::isValid(text) && text.find('\0') == std::string::npos;
#else
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
#endif
}

Checked checkMood(int line, Date date, const std::vector<std::string>& f) {
    auto m = mood(field(f, Field::mood));
    if (!m)
        return BadLine{line,
                       "\"" + field(f, Field::mood) + "\" is not a mood (happy, so-so or sad)"};
    return MoodLine{line,
                    {.year = date.year,
                     .month = date.month,
                     .day = date.day,
                     .mood = *m,
                     .lookingForward = answer(field(f, Field::lookingForward)),
                     .achieved = answer(field(f, Field::achieved)),
                     .grateful = answer(field(f, Field::grateful))}};
}

Checked checkReminder(int line, Date date, const std::vector<std::string>& f) {
    const std::string text = answer(field(f, Field::reminder)), &timeText = field(f, Field::time),
                      &repeatWord = field(f, Field::repeat), &soundText = field(f, Field::sound),
                      &lastText = field(f, Field::lastDate);
    auto r = repeat(repeatWord);
    auto sound = soundText.empty() ? std::optional<int>(1) : whole(soundText);
    auto last = lastText.empty() ? std::optional<Date>(date) : isoDate(lastText);
    if (text.empty()) return BadLine{line, "a reminder without its text"};
    auto time = clockTime(timeText);
    if (!time) return BadLine{line, "\"" + timeText + "\" is not a time (HH:MM)"};
    if (!r)
        return BadLine{line,
                       "\"" + repeatWord + "\" is not a repeat (Never, Daily, Weekly or Monthly)"};
    if (!sound || *sound < 1) return BadLine{line, "\"" + soundText + "\" is not a sound number"};
    if (!last) return BadLine{line, "\"" + lastText + "\" is not a date (YYYY-MM-DD)"};
    if (!shownDate(*last)) return BadLine{line, notShown(lastText)};
    auto dates = groupDates(date, *r, *last);
    if (!dates)
        return BadLine{
            line, "the last date " + lastText + " does not follow from the first and the repeat"};
    return ReminderLine{line, text, *time, *r, *sound, *std::move(dates)};
}

}  // namespace

Checked checkLine(int line, const std::vector<std::string>& f) {
    if (f.size() != header().size())
        return BadLine{line, std::to_string(f.size()) + " fields where " +
                                 std::to_string(header().size()) + " belong"};
    for (const auto& text : f)
        if (!validText(text)) return BadLine{line, "text that is not valid UTF-8"};
    auto date = isoDate(field(f, Field::date));
    if (!date) return BadLine{line, "\"" + field(f, Field::date) + "\" is not a date (YYYY-MM-DD)"};
    if (!shownDate(*date)) return BadLine{line, notShown(field(f, Field::date))};
    std::string kind = lower(field(f, Field::kind));
    if (kind == "mood") return checkMood(line, *date, f);
    if (kind == "reminder") return checkReminder(line, *date, f);
    return BadLine{line, "\"" + field(f, Field::kind) + "\" is neither mood nor reminder"};
}

bool sameReminder(const StoredGroup& stored, const ReminderLine& line) {
    return stored.text == line.text && stored.time == line.time && stored.repeat == line.repeat &&
           stored.first == line.dates.front();
}

}  // namespace importRules

namespace {

using namespace importRules;

// A mood entry as a person reads it in the report: "happy; "Tea"; ""; "Sun"", line breaks
// written as \n.
std::string entryText(stores::Mood mood, const std::string& a, const std::string& b,
                      const std::string& c) {
    auto quoted = [](const std::string& t) {
        std::string out = "\"";
        for (char ch : t)
            out += ch == '\n' ? std::string("\\n") : ch == '\r' ? "" : std::string(1, ch);
        return out + "\"";
    };
    return std::string(moodWords[stores::moodIndex(mood)]) + "; " + quoted(a) + "; " + quoted(b) +
           "; " + quoted(c);
}

// What the import has decided so far; the diary itself is asked a line at a time.
struct Merge {
    stores::DiaryMerge& diary;
    int nextGroup = 1;
    int moodsAdded = 0, groupsAdded = 0;
    bool failed = false;  ///< a read or write of the diary failed: nothing is written
};

// Resolves a checked mood line against the diary and the lines before it: a date already in
// the file is a bad line, a date whose stored entry is the same is already there, one whose
// stored entry differs keeps it (both reported), any other is added.
void resolve(const MoodLine& l, Merge& m, ImportReport& report) {
    const Date date{l.entry.year, l.entry.month, l.entry.day};
    auto seen = m.diary.noteLine(mt::dayNumber(date), l.line);
    if (!seen) {
        m.failed = true;
        return;
    }
    if (*seen) {
        report.bad.push_back(
            {l.line, isoDate(date) + " is already on line " + std::to_string(**seen)});
        return;
    }
    auto rows = m.diary.rowsOn(date.year, date.month, date.day);
    if (!rows) {
        m.failed = true;
        return;
    }
    // The date's entry is its last stored one, as the calendar shows it.
    const stores::CalendarRow* old = nullptr;
    for (const auto& r : *rows)
        if (r.isMood()) old = &r;
    if (!old) {
        if (!m.diary.insert(stores::storedRow(l.entry))) m.failed = true;
        ++m.moodsAdded;
        return;
    }
    const stores::Mood oldMood = mt::moodOf((*old)[col::mood]);
    if (oldMood == l.entry.mood && (*old)[col::text1] == l.entry.lookingForward &&
        (*old)[col::text2] == l.entry.achieved && (*old)[col::text3] == l.entry.grateful) {
        ++report.already;
        return;
    }
    ++report.kept;
    report.keptNotes.push_back(
        "line " + std::to_string(l.line) + ": " + isoDate(date) + " kept as in the diary (" +
        entryText(oldMood, (*old)[col::text1], (*old)[col::text2], (*old)[col::text3]) +
        "); the file's (" +
        entryText(l.entry.mood, l.entry.lookingForward, l.entry.achieved, l.entry.grateful) +
        ") is not imported");
}

// Whether a stored group of reminders on the line's first date is the line's own reminder.
bool storedAlready(const ReminderLine& l, Merge& m) {
    const Date first = l.dates.front();
    auto rows = m.diary.rowsOn(first.year, first.month, first.day);
    if (!rows) {
        m.failed = true;
        return false;
    }
    for (const auto& r : *rows) {
        auto group = stores::toWholeNumber(r[col::repeatId]);
        if (r.isMood() || r.id >= m.diary.firstNewId() || r[col::text1] != l.text ||
            r[col::time] != l.time || !group)
            continue;
        auto groupRows = m.diary.groupRows(*group);
        if (!groupRows) {
            m.failed = true;
            return false;
        }
        auto stored = reminderGroups(*groupRows);
        if (stored.size() != 1) continue;
        const Group& g = stored.begin()->second;
        if (sameReminder({g.text, g.time, stores::storedRepeat(g.curRepeat), g.first}, l))
            return true;
    }
    return false;
}

// Resolves a checked reminder line: the stored group itself is already there, any other is a
// new group.
void resolve(const ReminderLine& l, Merge& m, ImportReport& report) {
    if (storedAlready(l, m)) {
        ++report.already;
        return;
    }
    if (m.failed) return;
    for (const Date& d : l.dates) {
        stores::Reminder r{.year = d.year,
                           .month = d.month,
                           .day = d.day,
                           .time = l.time,
                           .text = l.text,
                           .sound = l.sound,
                           .curRepeat = l.repeat,
                           .repeatId = m.nextGroup};
        if (!m.diary.insert(stores::storedRow(r))) {
            m.failed = true;
            return;
        }
    }
    ++m.nextGroup;
    ++m.groupsAdded;
}

std::string headerText() {
    std::string h;
    for (const auto& f : header()) h += (h.empty() ? "" : ",") + f;
    return h;
}

}  // namespace

ImportReport importStream(engine::Engine& engine, std::istream& in, bool skipBad) {
    ImportReport report;
    CsvReader reader(in);
    auto tooLong = [&] {
        report.error = "line " + std::to_string(reader.longLine()) + " is longer than " +
                       std::to_string(maxRecordBytes >> 20) + " MB, so this is not a diary file";
        return report;
    };
    auto first = reader.next();
    if (reader.tooLong()) return tooLong();
    if (!first || first->fields != header()) {
        report.error = "the first line is not the diary's header (" + headerText() + ")";
        return report;
    }

    // The whole import under the diary's write lock: what it finds stored stays so until it
    // has written, and a second import or a save waits for it.
    stores::WriteLock lock(stores::calendarFile);
    stores::DiaryMerge diary;
    auto nextGroup = stores::nextStoredReminderGroup(std::nullopt);
    if (!lock.ok() || !diary.ok() || !nextGroup) {
        report.error = "the diary could not be read";
        return report;
    }
    Merge merge{diary, *nextGroup};
    while (!merge.failed) {
        auto r = reader.next();
        if (!r) break;
        if (!r->fault.empty()) {
            report.bad.push_back({r->line, r->fault});
            continue;
        }
        std::visit(
            [&](const auto& checked) {
                if constexpr (std::is_same_v<std::decay_t<decltype(checked)>, BadLine>)
                    report.bad.push_back(checked);
                else
                    resolve(checked, merge, report);
            },
            checkLine(r->line, r->fields));
    }
    // Returning before the commit rolls back everything written so far.
    if (reader.tooLong()) return tooLong();
    if (in.bad()) {
        report.error = "the file could not be read to its end";
        return report;
    }
    if (merge.failed) {
        report.error = "the diary refused the import; nothing was written";
        return report;
    }
    if (!report.bad.empty() && !skipBad) {
        report.kept = report.already = 0;
        report.keptNotes.clear();
        return report;
    }
    // Like a saved reminder: the schedule is made again from the rows, the imported ones'
    // occurrences still to come among them, before the lock goes.
    if (merge.groupsAdded > 0 && !calendar::rebuildSchedule(engine, engine.system.time())) {
        report.error = "the diary refused the import; nothing was written";
        return report;
    }
    if (!lock.commit()) {
        report.error = "the diary refused the import; nothing was written";
        return report;
    }
    report.written = true;
    report.added = merge.moodsAdded + merge.groupsAdded;
    return report;
}

ImportReport importCsv(engine::Engine& engine, const std::string& text, bool skipBad) {
    std::istringstream in(text);
    return importStream(engine, in, skipBad);
}

ImportReport importFile(engine::Engine& engine, const std::string& path, bool skipBad) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ImportReport r;
        r.error = "cannot read " + path;
        return r;
    }
    return importStream(engine, in, skipBad);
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
    lines.push_back("added " + std::to_string(report.added) + ", already there " +
                    std::to_string(report.already) + ", kept " + std::to_string(report.kept) +
                    ", bad " + std::to_string(report.bad.size()));
    if (!report.written && !report.bad.empty() && !skipBad)
        lines.push_back(
            "nothing was written; mend the lines above, or give --skip-bad to import "
            "the rest");
    return lines;
}

// The safety plan's file

namespace {

namespace sp = app::safetyPlan;

std::string csvLine(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + csvField(fields[i]);
    return text + "\r\n";
}

// The section (0-based) whose heading is `text`, in any case.
std::optional<size_t> sectionNamed(const std::string& text) {
    for (size_t i = 0; i < sp::sectionCount; ++i)
        if (lower(sp::sections()[i].heading) == lower(text)) return i;
    return std::nullopt;
}

}  // namespace

const std::vector<std::string>& planHeader() {
    static const std::vector<std::string> h = {"section", "position", "text", "number"};
    return h;
}

std::string planBaseName(Date today) {
    return "brivolen-safety-plan-" + isoDate(today);
}

std::string planCsv(const std::vector<stores::SafetyPlanRow>& rows) {
    std::string text = csvLine(planHeader());
    std::array<int, sp::sectionCount> positions{};
    for (const auto& r : rows) {
        if (r.section < 1 || r.section > static_cast<int>(sp::sectionCount)) continue;
        const size_t section = static_cast<size_t>(r.section - 1);
        text += csvLine({sp::sections()[section].heading, std::to_string(++positions[section]),
                         cell(r.text), cell(r.number)});
    }
    return text;
}

std::string planPathBeside(const std::string& path) {
    const std::filesystem::path p(path);
    return (p.parent_path() / (p.stem().string() + "-safety-plan.csv")).string();
}

bool exportPlanTo(const std::string& path, bool& written, std::string& error) {
    written = false;
    auto rows = stores::readSafetyPlan();
    if (!rows) {
        error = "the safety plan could not be read";
        return false;
    }
    if (rows->empty()) return true;
    const std::filesystem::path target(path);
    removeStaleParts(target.parent_path().string(), target.filename().string());
    PartFile part(path);
    if (!part.write(planCsv(*rows)) || !part.place()) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    written = true;
    return true;
}

bool isPlanFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    CsvReader reader(in);
    auto first = reader.next();
    return first && first->fields == planHeader();
}

PlanImport importPlanStream(std::istream& in) {
    PlanImport report;
    CsvReader reader(in);
    auto first = reader.next();
    if (!reader.tooLong() && (!first || first->fields != planHeader())) {
        report.error =
            "the first line is not the safety plan's header (section,position,text,"
            "number)";
        return report;
    }
    // The file's entries by section and position, with the line each came from.
    struct FileEntry {
        int line = 0;
        sp::Entry entry;
    };
    std::array<std::map<int, FileEntry>, sp::sectionCount> file;
    while (!reader.tooLong()) {
        auto r = reader.next();
        if (!r) break;
        auto bad = [&](std::string reason) { report.bad.push_back({r->line, std::move(reason)}); };
        if (!r->fault.empty()) {
            bad(r->fault);
            continue;
        }
        const auto& f = r->fields;
        if (f.size() != planHeader().size()) {
            bad(std::to_string(f.size()) + " fields where " + std::to_string(planHeader().size()) +
                " belong");
            continue;
        }
        if (!std::all_of(f.begin(), f.end(), validText)) {
            bad("text that is not valid UTF-8");
            continue;
        }
        auto section = sectionNamed(f[0]);
        if (!section) {
            bad("\"" + f[0] + "\" is not a section of the safety plan");
            continue;
        }
        auto position = whole(f[1]);
        if (!position || *position < 1) {
            bad("\"" + f[1] + "\" is not a position (1, 2, 3...)");
            continue;
        }
        const sp::SectionInfo& info = sp::sections()[*section];
        sp::Entry entry{answer(f[2]), answer(f[3])};
        if (!info.named && !sp::isBlank({"", entry.number})) {
            bad("a number in \"" + std::string(info.heading) + "\", which has none");
            continue;
        }
        entry = sp::tidy(*section, entry);
        if (sp::isBlank(entry)) {
            bad("an entry with no text");
            continue;
        }
        auto [at, added] = file[*section].try_emplace(*position, FileEntry{r->line, entry});
        if (!added)
            bad("position " + f[1] + " of \"" + info.heading + "\" is already on line " +
                std::to_string(at->second.line));
    }
    if (reader.tooLong()) {
        report.error = "line " + std::to_string(reader.longLine()) + " is longer than " +
                       std::to_string(maxRecordBytes >> 20) + " MB, so this is not a plan file";
        return report;
    }
    if (in.bad()) {
        report.error = "the file could not be read to its end";
        return report;
    }
    if (!report.bad.empty()) return report;

    auto stored = stores::readSafetyPlan();
    if (!stored) {
        report.error = "the safety plan could not be read";
        return report;
    }
    sp::Plan plan = sp::planOf(*stored);
    for (size_t s = 0; s < sp::sectionCount; ++s) {
        auto& entries = plan.sections[s];
        for (const auto& [position, e] : file[s]) {
            if (std::find(entries.begin(), entries.end(), e.entry) != entries.end()) {
                ++report.already;
                continue;
            }
            entries.push_back(e.entry);
            ++report.added;
        }
    }
    if (report.added > 0 && !stores::saveSafetyPlan(sp::rowsOf(plan))) {
        report.error = "the safety plan refused the import; nothing was written";
        report.added = report.already = 0;
        return report;
    }
    report.written = true;
    return report;
}

PlanImport importPlanCsv(const std::string& text) {
    std::istringstream in(text);
    return importPlanStream(in);
}

PlanImport importPlanFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        PlanImport r;
        r.error = "cannot read " + path;
        return r;
    }
    return importPlanStream(in);
}

std::vector<std::string> planReportLines(const PlanImport& report) {
    std::vector<std::string> lines;
    if (!report.error.empty()) {
        lines.push_back("nothing was imported: " + report.error);
        return lines;
    }
    for (const auto& b : report.bad)
        lines.push_back("line " + std::to_string(b.line) + ": " + b.reason);
    lines.push_back("safety plan: added " + std::to_string(report.added) + ", already there " +
                    std::to_string(report.already) + ", bad " + std::to_string(report.bad.size()));
    if (!report.bad.empty())
        lines.push_back("nothing was written; mend the lines above and import the file again");
    return lines;
}

}  // namespace app::diaryExport
