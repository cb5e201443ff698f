// "moodTrends": how the user's mood has moved. A choice of range (the last 4 weeks, the last 12
// months, all time), a chart of one column a day or one stacked bar a month in the calendar's
// mark colours, the counts and runs in words, and the export of the whole diary. A day or a
// month opens the calendar there. Each range reads only its own years' mood days.
#include "app/helpers/moodTrends.hpp"

#include <algorithm>
#include <cmath>

#include "app/config.hpp"
#include "app/helpers/diaryExport.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/reportNamePrompt.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Thread.hpp"
#include "engine/semantics/Describe.hpp"

namespace app::scenes {
namespace {

using namespace engine;
using namespace app::moodTrends;
using stores::Mood;

const Color white{1, 1, 1, 1};
const Color ink{0.2f, 0.2f, 0.2f, 1};
const Color axisGrey{0.55f, 0.55f, 0.55f, 1};
// The calendar's mark colours: happy, so-so, sad.
const Color happyColor{0x4C / 255.0f, 0xAF / 255.0f, 0x6A / 255.0f, 1};
const Color sosoColor{0xF2 / 255.0f, 0xA9 / 255.0f, 0x3B / 255.0f, 1};
const Color sadColor{0x4A / 255.0f, 0x8F / 255.0f, 0xD6 / 255.0f, 1};

const Color& moodColor(Mood mood) {
    return mood == Mood::sad ? sadColor : mood == Mood::soso ? sosoColor : happyColor;
}

struct Metrics {
    float margin, segmentHeight, segmentWidth, segmentSize, chartHeight, labelSize, textSize, gap,
        buttonWidth, buttonHeight, buttonLabel;
    float keyDot;    ///< the marks in the chart's key
    float firstGap;  ///< between the axis and the first bar
};
Metrics metrics() {
    // Tablets lay out a larger screen in fewer units per pixel, so their sizes are smaller.
    if (isTablet) return {20, 22, 240, 9, 170, 7, 9, 10, 63, 30, 8, 7, 6};
    return {24, 30, 272, 13, 150, 10, 14, 12, 84, 40, 11, 10, 8};
}

class MoodTrends : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        m_ = metrics();
        auto now = engine().system.date();
        today_ = {now.year, now.month, now.day};
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "My Moods",
                                                         .colors = topicColors(1),
                                                         .whiteBackground = true,
                                                         .backTarget = wellbeingKey,
                                                         .backIndex = 1});
        fg_ = frame_->def().colors.foreground;
        // Taller screens give the chart the room they have.
        m_.chartHeight =
            std::max(m_.chartHeight, (frame_->contentBottom() - frame_->contentTop()) * 0.4f);
        buildSegments();
        show(Range::fourWeeks);
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }
    // The name prompt and its field go with the screen.
    void exit() override { namePrompt_.reset(); }

    // An export still being written goes on in the background; its answer finds this gone.
    ~MoodTrends() override { alive_.reset(); }

  private:
    void buildSegments() {
        auto& g = frame_->content();
        const char* labels[] = {"4 Weeks", "12 Months", "All Time"};
        float w = std::min(m_.segmentWidth, contentWidth - 2 * m_.margin);
        float segW = w / 3;
        float left = contentWidth / 2 - w / 2;
        float y = frame_->contentTop() + m_.gap + m_.segmentHeight / 2;
        for (int i = 0; i < 3; ++i) {
            auto seg = display::newGroup(&g);
            auto face =
                display::newRect(seg.get(), left + segW * (i + 0.5f), y, segW, m_.segmentHeight);
            face->stroke = fg_;
            face->strokeWidth = 1;
            auto label = display::newText(seg.get(), labels[i], face->x, y, roman, m_.segmentSize,
                                          0, display::Align::center);
            segments_[static_cast<size_t>(i)] = {face, label};
            auto range = static_cast<Range>(i);
            frame_->addButton(
                seg, [this, range] { show(range); }, std::string("range") + std::to_string(i + 1));
            // The three ranges are tabs; the one shown is selected.
            semantics::describe(*seg, {.role = semantics::Role::tab,
                                       .name = labels[i],
                                       .update = [this, range](semantics::Info& info) {
                                           info.selected = range_ == range;
                                       }});
        }
    }

    void show(Range range) {
        range_ = range;
        for (size_t i = 0; i < segments_.size(); ++i) {
            bool on = static_cast<int>(i) == static_cast<int>(range);
            segments_[i].face->fill = on ? fg_ : white;
            segments_[i].label->fill = on ? white : fg_;
        }
        if (body_) body_->removeSelf();
        body_ = display::newGroup(&frame_->content());
        auto loaded = load(range, today_);
        unreadable_ = !loaded;
        trends_ = std::move(loaded).valueOr(build(range, today_, {}));
        chartTop_ = frame_->contentTop() + m_.gap * 2 + m_.segmentHeight;
        buildAxes();
        if (trends_.empty())
            buildEmpty();
        else if (range == Range::fourWeeks)
            buildDays();
        else
            buildMonths();
        if (!trends_.empty()) buildSummary();
        buildExport();
        display::markDirty();
    }

    float chartBottom() const { return chartTop_ + m_.chartHeight; }

    // The axes, with what the heights mean named up the left one: the three moods at the
    // heights the day columns reach, or the share of the month's days for the bars. The
    // chart starts right of the widest of those names.
    void buildAxes() {
        auto* g = body_.get();
        struct Level {
            const char* word;
            float share;
        };
        const std::vector<Level> levels =
            range_ == Range::fourWeeks
                ? std::vector<Level>{{"Happy", 1}, {"So-so", 2.0f / 3}, {"Sad", 1.0f / 3}}
                : std::vector<Level>{{"100%", 1}, {"50%", 0.5f}};
        std::vector<std::shared_ptr<display::Text>> words;
        float widest = 0;
        for (const Level& l : levels) {
            auto t = display::newText(g, l.word, 0, 0, thin, m_.labelSize);
            t->anchorX = 1;
            t->fill = ink;
            widest = std::max(widest, t->contentBounds().width());
            words.push_back(t);
        }
        chartLeft_ = m_.margin + widest + 6;
        chartWidth_ = contentWidth - chartLeft_ - m_.margin;
        for (size_t i = 0; i < levels.size(); ++i) {
            words[i]->x = chartLeft_ - 4;
            words[i]->y = chartBottom() - m_.chartHeight * levels[i].share;
        }
        auto yAxis = display::newLine(g, chartLeft_, chartTop_, chartLeft_, chartBottom());
        auto xAxis =
            display::newLine(g, chartLeft_, chartBottom(), chartLeft_ + chartWidth_, chartBottom());
        for (auto* l : {yAxis.get(), xAxis.get()}) {
            l->stroke = axisGrey;
            l->strokeWidth = 1;
        }
        // A gap between the axis and the first bar, so the first day or month reads as a bar
        // of its own.
        plotLeft_ = chartLeft_ + m_.firstGap;
        plotWidth_ = chartWidth_ - m_.firstGap;
    }

    void buildEmpty() {
        auto* g = body_.get();
        // A diary that cannot be read is not an empty one: it says so, and the log says why.
        auto text = display::newText(
            g, unreadable_ ? "The diary cannot be read just now" : "No moods recorded yet",
            contentWidth / 2, chartTop_ + m_.chartHeight / 2 - m_.textSize, roman, m_.textSize + 2,
            0, display::Align::center);
        text->fill = ink;
        if (unreadable_) return;
        auto hint = display::newText(g, "Record how you feel and your moods will show here.",
                                     contentWidth / 2, chartTop_ + m_.chartHeight / 2 + 4, thin,
                                     m_.textSize, chartWidth_ - 16, display::Align::center);
        hint->anchorY = 0;
        hint->fill = ink;
        auto b = button(g, "Record a\nMood", contentWidth / 2,
                        chartBottom() + m_.gap * 2 + m_.buttonHeight / 2);
        frame_->addLink(b, wellbeingKey, 1, "recordMood");
    }

    // Each day's column with its weekday's initial beneath, and under each week's first day
    // its date.
    void buildDays() {
        auto* g = body_.get();
        float colW = plotWidth_ / static_cast<float>(trends_.columns.size());
        for (size_t i = 0; i < trends_.columns.size(); ++i) {
            const DayColumn& c = trends_.columns[i];
            float cx = plotLeft_ + colW * (static_cast<float>(i) + 0.5f);
            if (c.mood) {
                // Taller for a better mood, so the line of tops reads as the mood's course.
                float h = m_.chartHeight * static_cast<float>(stores::storedNumber(*c.mood)) /
                          static_cast<float>(stores::storedNumber(Mood::happy));
                auto bar = display::newRect(g, cx, chartBottom() - h / 2, colW * 0.7f, h);
                bar->fill = moodColor(*c.mood);
            }
            // Small enough that 28 initials stand apart on a narrow phone.
            label(weekdayInitial(c.date), cx, 0)->setFontSize(std::min(m_.labelSize, colW * 0.8f));
            if (i % 7 == 0) label(std::to_string(c.date.day), cx, 1);
            Date d = c.date;
            auto area =
                display::newTouchArea(g, cx, chartTop_ + m_.chartHeight / 2, colW, m_.chartHeight);
            frame_->addButton(
                area, [this, d] { openCalendar(d.year, d.month, d.day); },
                "day" + std::to_string(i + 1));
        }
    }

    // One stacked bar a month. Twelve months are named under their bars ("Jan", or "J" where
    // the name would not fit); all time names the years, under the first bar and each January,
    // as many as there is room for.
    void buildMonths() {
        auto* g = body_.get();
        const auto& bars = trends_.bars;
        float colW = plotWidth_ / static_cast<float>(bars.size());
        float barW = std::max(1.0f, colW * 0.7f);
        float labelsEnd = -1e9f;
        for (size_t i = 0; i < bars.size(); ++i) {
            const MonthBar& b = bars[i];
            float cx = plotLeft_ + colW * (static_cast<float>(i) + 0.5f);
            float y = chartBottom();
            for (Mood mood : stores::moods) {
                float h = m_.chartHeight * static_cast<float>(b.share(mood));
                if (h <= 0) continue;
                auto part = display::newRect(g, cx, y - h / 2, barW, h);
                part->fill = moodColor(mood);
                y -= h;
            }
            if (range_ == Range::twelveMonths) {
                auto name = label(monthShortName(b.month.month), cx, 0);
                if (name->contentBounds().width() > colW * 0.95f)
                    name->setText(monthInitial(b.month.month));
            } else if (i == 0 || b.month.month == 1) {
                // A year's label starts at its bar and is left out where it would run into
                // the one before.
                auto year = label(std::to_string(b.month.year), cx - colW / 2, 0);
                year->anchorX = 0;
                if (year->contentBounds().xMin < labelsEnd + 4) {
                    year->removeSelf();
                } else {
                    labelsEnd = year->contentBounds().xMax;
                }
            }
            YearMonth m = b.month;
            auto area =
                display::newTouchArea(g, cx, chartTop_ + m_.chartHeight / 2, colW, m_.chartHeight);
            frame_->addButton(
                area, [this, m] { openCalendar(m.year, m.month, 0); },
                "month" + std::to_string(i + 1));
        }
    }

    // A label under the chart, on the first line beneath the axis or the one below it.
    std::shared_ptr<display::Text> label(const std::string& text, float cx, int line) {
        auto t = display::newText(body_.get(), text, cx,
                                  chartBottom() + m_.labelSize * (1.0f + 1.2f * line), thin,
                                  m_.labelSize, 0, display::Align::center);
        t->fill = ink;
        return t;
    }

    void buildSummary() {
        auto* g = body_.get();
        float y = chartBottom() + m_.labelSize * 3.2f + m_.gap * 1.5f;
        auto line = [&](const std::string& text, const std::string& font) {
            auto t = display::newText(g, text, m_.margin, y, font, m_.textSize);
            t->anchorX = 0;
            t->fill = ink;
            y += m_.textSize * 1.6f;
        };
        line(recordedText(trends_.recorded), roman);

        // The counts, each after its mark, as the chart's key.
        float x = m_.margin;
        float dot = m_.keyDot;
        struct Count {
            Mood mood;
            const char* word;
            int n;
        };
        for (const Count& c :
             {Count{Mood::happy, "Happy", trends_.happy}, Count{Mood::soso, "So-so", trends_.soso},
              Count{Mood::sad, "Sad", trends_.sad}}) {
            auto mark =
                display::newImageRect(g, calendar::markImage(calendar::moodMark(c.mood)), dot, dot);
            auto t = display::newText(g, std::string(c.word) + " " + std::to_string(c.n), 0, y,
                                      thin, m_.textSize);
            t->anchorX = 0;
            t->fill = ink;
            // A count that would run past the edge starts the next line.
            float w = dot + 5 + t->contentBounds().width();
            if (x > m_.margin && x + w > contentWidth - m_.margin) {
                x = m_.margin;
                y += m_.textSize * 1.6f;
            }
            mark->x = x + dot / 2;
            mark->y = y;
            t->x = x + dot + 5;
            t->y = y;
            x += w + m_.gap * 1.5f;
        }
        y += m_.textSize * 1.6f;
        line(runText("Longest run", trends_.longestRun), thin);
        line(runText("Current run", trends_.currentRun), thin);
    }

    void buildExport() {
        float y = frame_->contentBottom() - m_.gap - m_.buttonHeight / 2;
        exportButton_ =
            button(body_.get(), "Export", contentWidth - m_.margin - m_.buttonWidth / 2, y);
        if (exporting_) exportButton_->alpha = 0.6f;
        frame_->addButton(
            exportButton_, [this] { exportDiary(); }, "export");
    }

    std::shared_ptr<display::Group> button(display::Group* parent, const std::string& text, float x,
                                           float y) {
        auto b = display::newGroup(parent);
        auto face = display::newImageRect(b.get(), "images/wellbeing/button.png", m_.buttonWidth,
                                          m_.buttonHeight);
        face->x = x;
        face->y = y;
        auto t =
            display::newText(b.get(), text, x, y, roman, m_.buttonLabel, 0, display::Align::center);
        t->fill = fg_;
        return b;
    }

    // The files are written on a thread of their own (a diary of years takes a second or
    // two), and the answer comes back through the loop's queue; a screen left meanwhile goes
    // at once, the export finishes in the background and its answer is dropped (the files are
    // in the documents folder all the same). Without threads the export is
    // written a slice a frame, so that no frame waits for it; a screen left meanwhile ends it,
    // and nothing it wrote is left behind.
    void exportDiary() {
        if (exporting_ || namePrompt_) return;
        // A stored plan is worth exporting on its own (its file is the person's backup); with
        // neither a diary nor a plan there is nothing in the files to hand to anyone.
        const bool planStored = !stores::readSafetyPlan().valueOr({}).empty();
        if (stores::diaryIsEmpty().valueOr(false) && !planStored) {
            utilities::showAlert(engine(), "Nothing to Export", "There is nothing to export yet.",
                                 "OK");
            return;
        }
        // First the name for the report's title page, if the user wants one, and whether the
        // plan goes in the report.
        namePrompt_ = std::make_unique<ReportNamePrompt>(
            engine().timers, view(), *frame_, planStored,
            [this](std::string name, bool withPlan) {
                namePrompt_.reset();
                startExport(std::move(name), withPlan);
            },
            [this] { namePrompt_.reset(); });
    }

    void startExport(std::string name, bool withPlan) {
        if (exporting_) return;
        std::string message;
        auto job = diaryExport::prepareExport(today_, message);
        if (!job) {
            utilities::showAlert(engine(), "Not Exported", message, "OK");
            return;
        }
        if (job->rows.empty() && job->plan.empty()) {
            utilities::showAlert(engine(), "Nothing to Export", "There is nothing to export yet.",
                                 "OK");
            return;
        }
        job->reportName = std::move(name);
        job->planInReport = withPlan;
        exporting_ = true;
        exportButton_->alpha = 0.6f;
        display::markDirty();
        if constexpr (!engine::core::threadsRunBeside) {
            slices_ = std::make_unique<diaryExport::ExportSlices>(std::move(*job));
            slicing_.handle = engine().addStep(
                engine::Engine::Phase::services, [this](double) { slice(); }, true);
            return;
        }
        auto* queue = &engine().queue;
        std::weak_ptr<bool> alive = alive_;
        engine().runInBackground([job = std::move(*job), queue, alive, this]() mutable {
            diaryExport::writeExport(job);
            queue->post([job = std::move(job), alive, this] {
                if (!job.error.empty()) core::log("export: " + job.error);
                if (alive.expired()) return;
                exported(job.result);
            });
        });
    }

    // One slice of the export, once a frame; the last one ends the step and tells the person.
    void slice() {
        if (!slices_->step()) return;
        slicing_.handle.remove();
        auto slices = std::move(slices_);
        if (!slices->job().error.empty()) core::log("export: " + slices->job().error);
        exported(slices->job().result);
    }

    void exported(diaryExport::ExportResult result) {
        exporting_ = false;
        diaryExport::offerExport(engine().system, result);
        if (exportButton_) exportButton_->alpha = 1;
        display::markDirty();
        if (!result.ok) {
            utilities::showAlert(engine(), "Not Exported", result.message, "OK");
            return;
        }
        std::string message = result.csvName + "\n" + result.pdfName;
        if (!result.planName.empty()) message += "\n" + result.planName;
        auto& system = engine().system;
        if (!system.canShowFolders) {
            utilities::showAlert(engine(), "Exported", message, "OK");
            return;
        }
        std::string folder = system.documentsPath("");
        utilities::showPrompt(engine(), "Exported", message, "OK", "Open Folder",
                              [&e = engine(), folder](bool open) {
                                  // The prompt may outlive the screen; the engine does not.
                                  if (open) e.system.openUrl("file://" + folder);
                              });
    }

    void openCalendar(int year, int month, int day) {
        scene::Params p;
        p.set("year", year).set("month", month);
        if (day > 0) p.set("day", day);
        openScreen(engine(), calendarScreen(), scene::Effect::slideLeft, 1, p);
    }

    struct Segment {
        std::shared_ptr<display::Rect> face;
        std::shared_ptr<display::Text> label;
    };

    // Ends with the screen, so an answer still to come finds the screen gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The export being written a slice a frame, and its step, removed before the export ends.
    struct Step {
        anim::FrameHandle handle;
        ~Step() { handle.remove(); }
    };
    std::unique_ptr<diaryExport::ExportSlices> slices_;
    Step slicing_;
    std::unique_ptr<ReportNamePrompt> namePrompt_;
    bool exporting_ = false;
    bool unreadable_ = false;
    std::shared_ptr<display::Group> exportButton_;
    Metrics m_{};
    Date today_;
    Color fg_;
    std::unique_ptr<Frame> frame_;
    std::array<Segment, 3> segments_;
    std::shared_ptr<display::Group> body_;
    Range range_ = Range::fourWeeks;
    Trends trends_;
    float chartTop_ = 0, chartLeft_ = 0, chartWidth_ = 0;
    float plotLeft_ = 0, plotWidth_ = 0;  ///< where the bars stand, right of the gap
};

}  // namespace

std::unique_ptr<scene::Scene> makeMoodTrends() {
    return std::make_unique<MoodTrends>();
}

}  // namespace app::scenes
