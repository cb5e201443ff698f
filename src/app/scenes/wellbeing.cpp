// "wellbeing": the day's mood on a strip of three faces, three prompts to answer, and Save into
// the diary; the how-to tour (WellbeingTour) lies over it when asked for or on a first visit.
#include <array>
#include <cmath>
#include <optional>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/moodDiary.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/PromptEditor.hpp"
#include "app/scenes/Screens.hpp"
#include "app/scenes/WellbeingTour.hpp"
#include "engine/core/Log.hpp"
#include "engine/display/Fonts.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {
namespace {

using namespace engine;
namespace md = app::moodDiary;
using app::stores::Mood;

// Sizes that differ between phones and tablets, in content units.
struct Metrics {
    float questionSize, hintSize, fieldWidth, fieldHeight, previewSize, previewInset, buttonWidth,
        buttonHeight, labelSize, helpWidth, helpHeight, helpSize, tourSize, fitWidth, helpInset;
};
Metrics metrics() {
    if (isTablet) return {15, 11, 200, 72, 9, 14, 63, 30, 8, 44, 22, 7, 11, 164, 6};
    return {20, 14, 270, 96, 12, 18, 84, 40, 11, 64, 32, 10, 13, 230, 8};
}

struct Prompt {
    std::string prompt;
    /// What Save writes: the prompt itself until it is answered.
    std::string full;
    std::shared_ptr<display::Text> preview;
};

class Wellbeing : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        m_ = metrics();
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "My Wellbeing",
                                                         .colors = topicColors(1),
                                                         .backTarget = homeKey,
                                                         .backIndex = 1});
        fg_ = frame_->def().colors.text();
        editor_ = std::make_unique<PromptEditor>(*this, *frame_, fg_);
        editor_->onDone = [this](size_t index, const std::string& text) { answered(index, text); };
        tour_ = std::make_unique<WellbeingTour>(*this, *frame_);
        tour_->onPage = [this](int page) { tourPageShown(page); };
        tour_->onClose = [this] { tourClosed(); };
        buildHelpButton();
        buildLayout();

        auto info = stores::readAppInfo();
        bool firstVisit = info && info->tutorial && *info->tutorial == "false";
        if (firstVisit || params.has("showHelp")) openTour();
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

    void destroy() override {
        // The keyboard and the native box go with the screen, whatever state the editor is in.
        editor_.reset();
    }

  private:
    // Layout

    void buildHelpButton() {
        auto help = display::newGroup(frame_->header());
        auto face =
            display::newImageRect(help.get(), "images/about.png", m_.helpWidth, m_.helpHeight);
        face->x = contentWidth - m_.helpInset - m_.helpWidth / 2;
        face->y = yTopSafe + headerHeight / 2;
        auto word = display::newText(help.get(), "How to\nUse", face->x, face->y, roman,
                                     m_.helpSize, 0, display::Align::center);
        word->fill = fg_;
        frame_->addButton(
            help, [this] { openTour(); }, "howto");
    }

    void buildLayout() {
        auto& g = frame_->content();
        const float w = contentWidth;
        const float top = frame_->contentTop(), bottom = frame_->contentBottom();
        const float questionH = m_.questionSize * 1.2f, hintH = m_.hintSize * 1.2f;
        const float used = questionH + 96 + hintH + m_.fieldHeight + m_.buttonHeight;
        // Even gaps between the rows, never so wide that the rows drift apart on tall screens.
        const float gap = std::clamp((bottom - top - used) / 6, 8.0f, 36.0f);

        float y = top + gap;
        question_ = display::newText(&g, "How do you feel today?", w / 2, y + questionH / 2, thin,
                                     m_.questionSize, 0, display::Align::center);
        question_->fill = fg_;
        fade(question_.get());
        y += questionH + gap;

        buildSlider(w / 2, y + 48);
        y += 96 + gap * 0.6f;

        hint_ = display::newText(&g, "Swipe to your mood", w / 2, y + hintH / 2, thin, m_.hintSize,
                                 0, display::Align::center);
        hint_->fill = fg_;
        fade(hint_.get());
        float half = hint_->contentBounds().width() / 2;
        for (int side : {-1, 1}) {
            auto arrow = display::newImageRect(&g, "images/wellbeing/arrow.png", 22, 14);
            arrow->x = w / 2 + side * (half + 8 + 11);
            arrow->y = hint_->y;
            // The image points left; the right one is its mirror.
            if (side > 0) arrow->xScale = -1;
            fade(arrow.get());
        }
        y += hintH + gap * 0.6f;

        buildPrompts(w / 2, y + m_.fieldHeight / 2);
        y += m_.fieldHeight + gap * 0.5f;

        float right = w / 2 + m_.fieldWidth / 2;
        float by = y + m_.buttonHeight / 2;
        save_ = button("Save to\nCalendar", right - m_.buttonWidth / 2, by, 3);
        frame_->addButton(
            save_, [this] { save(); }, "save");
        save_->touchMinimum = 44;
        viewCalendar_ = button("View\nCalendar", right - m_.buttonWidth * 1.5f - 8, by, 4);
        frame_->addLink(viewCalendar_, calendarScreen(), 1, "viewCalendar");
        auto myMoods = button("My\nMoods", right - m_.buttonWidth * 2.5f - 16, by, 4);
        frame_->addLink(myMoods, moodTrendsKey, 1, "myMoods");
    }

    void buildSlider(float cx, float cy) {
        auto& g = frame_->content();
        sliderBack_ = display::newImageRect(&g, "images/wellbeing/sliderBack.png", 288, 96);
        sliderBack_->x = cx;
        sliderBack_->y = cy;
        sliderBack_->id = "sliderBack";
        fade(sliderBack_.get());
        input::addTouchListener(*sliderBack_,
                                [this](const input::TouchEvent& e) { return onSliderTouch(e); });
        // To a screen reader and the keyboard the strip is a slider from sad to happy whose
        // value is the mood's word; the arrows move it a face at a time.
        semantics::describe(
            *sliderBack_, {.role = semantics::Role::slider,
                           .name = "Mood",
                           .minimum = stores::storedNumber(Mood::sad),
                           .maximum = stores::storedNumber(Mood::happy),
                           .perform = [this](semantics::Action a,
                                             std::string_view value) { return moveMood(a, value); },
                           .update =
                               [this](semantics::Info& info) {
                                   info.value = moodWord(mood_);
                                   info.current = stores::storedNumber(mood_);
                               }});

        // The strip is clipped to the slider, so a face slid out of it can be neither seen nor
        // touched; the covers either side are the screen's background, as the slider's edge.
        auto clip = display::newContainer(&g, 288, 96);
        clip->x = cx;
        clip->y = cy;
        strip_ = display::newGroup(clip.get());
        strip_->x = md::stripOffset(mood_);
        strip_->id = "strip";
        for (Mood mood : {Mood::happy, Mood::soso, Mood::sad}) {
            auto face = display::newImageRect(strip_.get(), md::faceImage(mood), 76, 76);
            face->x = md::facePosition(mood);
            face->y = 0;
            face->id = md::faceId(mood);
            faces_[stores::moodIndex(mood)] = face;
            semantics::label(*face, moodWord(mood));
            fade(face.get());
            page(1, face.get());
            // A touch that travels turns into a drag of the strip; one released on the face
            // without travelling picks its mood.
            input::addTouchListener(*face,
                                    [this](const input::TouchEvent& e) { return onFaceDrag(e); });
            input::onRelease(engine().input, *face,
                             [this, mood] {
                                 if (mood != mood_) snapTo(mood);
                             },
                             {.pressedAlpha = 1, .enabled = [this] { return !busy_; }});
        }
        for (float x : {-md::faceSpacing / 2, md::faceSpacing / 2}) {
            auto divider = display::newLine(strip_.get(), x, -30, x, 30);
            divider->stroke = fg_;
            divider->stroke.a = 0.35f;
            divider->strokeWidth = 1;
            fade(divider.get());
            page(1, divider.get());
        }
        float coverW = cx - 144;
        for (float x : {coverW / 2, contentWidth - coverW / 2}) {
            auto cover = display::newRect(&g, x, cy, coverW, 96);
            cover->fill = frame_->def().colors.background;
            tour_->cover(cover);
        }
        auto sliderFrame = display::newImageRect(&g, "images/wellbeing/slider.png", 288, 96);
        sliderFrame->x = cx;
        sliderFrame->y = cy;
        fade(sliderFrame.get());
        page(1, sliderFrame.get());
        slider_ = {cx - 144, cy - 48, cx + 144, cy + 48};
    }

    void buildPrompts(float cx, float cy) {
        auto& g = frame_->content();
        auto field = display::newImageRect(&g, "images/wellbeing/textField.png", m_.fieldWidth,
                                           m_.fieldHeight);
        field->x = cx;
        field->y = cy;
        fade(field.get());
        page(2, field.get());
        field_ = field->contentBounds();

        const float rowH = m_.fieldHeight / 3;
        const auto& texts = md::promptTexts();
        for (size_t i = 0; i < texts.size(); ++i) {
            float rowY = field_.yMin + rowH * (static_cast<float>(i) + 0.5f);
            Prompt& p = prompts_[i];
            p.prompt = p.full = texts[i];
            p.preview = display::newText(&g, texts[i], field_.xMin + m_.previewInset, rowY, thin,
                                         m_.previewSize);
            p.preview->anchorX = 0;
            p.preview->fill = rgb255(80, 80, 80);
            p.preview->id = "preview" + std::to_string(i + 1);
            fade(p.preview.get());
            page(2, p.preview.get());

            auto area = display::newTouchArea(&g, cx, rowY, m_.fieldWidth, rowH);
            frame_->addButton(
                area, [this, i] { openEditor(i); }, "prompt" + std::to_string(i + 1));
        }
    }

    // A white face with its two-line label; `tourPage` is the tour page that explains it.
    std::shared_ptr<display::Group> button(const std::string& label, float x, float y,
                                           int tourPage) {
        auto b = display::newGroup(&frame_->content());
        auto face = display::newImageRect(b.get(), "images/wellbeing/button.png", m_.buttonWidth,
                                          m_.buttonHeight);
        face->x = x;
        face->y = y;
        auto text =
            display::newText(b.get(), label, x, y, roman, m_.labelSize, 0, display::Align::center);
        text->fill = fg_;
        fade(b.get());
        page(tourPage, b.get());
        return b;
    }

    // The face strip

    static std::string moodWord(Mood mood) {
        return mood == Mood::happy ? "Happy" : mood == Mood::soso ? "So-so" : "Sad";
    }

    // The slider's actions: a face up or down, or straight to a mood named by its word or
    // number.
    bool moveMood(semantics::Action action, std::string_view value) {
        if (busy_ || dragging_) return false;
        Mood to = mood_;
        if (action == semantics::Action::increase) to = md::stepMood(mood_, 1);
        if (action == semantics::Action::decrease) to = md::stepMood(mood_, -1);
        if (action == semantics::Action::setValue) {
            std::optional<Mood> named;
            for (Mood m : stores::moods)
                if (value == moodWord(m) || value == std::to_string(stores::storedNumber(m)))
                    named = m;
            if (!named) return false;
            to = *named;
        }
        if (to != mood_) snapTo(to);
        return true;
    }

    void snapTo(Mood mood) {
        mood_ = mood;
        busy_ = true;
        tween(strip_, {.time = md::settleTime,
                       .x = md::stripOffset(mood_),
                       .ease = anim::Ease::outQuad,
                       .onComplete = [this] { busy_ = false; }});
    }

    // A drag of the strip; also reached from a face once its touch turned into a drag.
    bool onSliderTouch(const input::TouchEvent& e) {
        auto& in = engine().input;
        switch (e.phase) {
            case input::Phase::began:
                if (busy_) break;
                in.setFocus(sliderBack_.get(), e.id);
                startDrag(e.x);
                break;
            case input::Phase::moved:
                if (dragging_) {
                    strip_->x = dragOffset_ + (e.x - pressX_);
                    display::markDirty();
                }
                break;
            case input::Phase::ended:
            case input::Phase::cancelled:
                if (!dragging_) break;
                dragging_ = false;
                in.setFocus(nullptr, e.id);
                // A touch the platform took away snaps back to the mood it had.
                snapTo(e.phase == input::Phase::ended ? md::moodAfterSwipe(mood_, e.x - pressX_)
                                                      : mood_);
                break;
        }
        return true;
    }

    void startDrag(float pressX) {
        dragging_ = true;
        pressX_ = pressX;
        dragOffset_ = strip_->x;
    }

    // Before the face's own press: a touch held on a face that moves further than a tap hands
    // itself to the slider, which drags the strip from where the touch began.
    bool onFaceDrag(const input::TouchEvent& e) {
        if (e.phase != input::Phase::moved || busy_ || dragging_ ||
            std::fabs(e.x - e.xStart) <= md::dragStart)
            return false;
        auto& in = engine().input;
        if (in.focus(e.id) != e.target) return false;
        in.takeTouch(sliderBack_.get(), e.id);
        startDrag(e.xStart);
        strip_->x = dragOffset_ + (e.x - pressX_);
        display::markDirty();
        return true;
    }

    // The prompt editor

    void openEditor(size_t index) {
        if (index < prompts_.size()) editor_->open(index, prompts_[index].full);
    }

    void answered(size_t index, const std::string& text) {
        Prompt& p = prompts_[index];
        p.full = text;
        setPreview(p, md::previewText(p.full, m_.fitWidth, [this](const std::string& t) {
                       return display::measureText(thin, m_.previewSize, t);
                   }));
    }

    static void setPreview(Prompt& p, const std::string& text) {
        if (p.preview->text() == text) return;
        p.preview->setText(text);
        display::markDirty();
    }

    // Save

    void save() {
        auto today = engine().system.date();
        // Read and written under the diary's write lock, so that an import or a second window
        // saving at the same moment cannot give today a second entry.
        stores::WriteLock lock(stores::calendarFile);
        auto monthRows = stores::readCalendarMonthOf(today.year, today.month);
        bool readOk = monthRows.ok();
        auto look = md::lookAtMonth(monthRows.valueOr({}), today.year, today.day);
        const auto& t = prompts_;
        // Without a complete read the screen cannot know whether today already has an entry,
        // and writing blind would give the day a second one.
        const stores::MoodEntry entry{.year = today.year,
                                      .month = today.month,
                                      .day = today.day,
                                      .mood = mood_,
                                      .lookingForward = t[0].full,
                                      .achieved = t[1].full,
                                      .grateful = t[2].full};
        bool written = lock.ok() && readOk &&
                       (look.todayId ? stores::updateMoodEntry(*look.todayId, entry)
                                     : stores::insertMoodEntry(entry)) &&
                       lock.commit();
        if (!written) {
            // The store has logged SQLite's own message; the user must not think the entry is kept.
            core::log("wellbeing: the mood entry was not saved");
            utilities::showAlert(engine(), "Not Saved",
                                 "Your mood could not be saved. Please try again.", "OK");
            return;
        }
        switch (md::nudgeFor(look.window)) {
            case md::Nudge::somethingsUp:
                utilities::showAlert(
                    engine(), "Something's Up",
                    "We have noticed you've been so-so for a while now, do something which "
                    "makes you happy!",
                    "OK");
                break;
            case md::Nudge::feelingLow:
                utilities::showAlert(
                    engine(), "Feeling Low?",
                    "We've noticed you've been feeling low for several days now. It may be a good "
                    "idea to speak with your GP, who can provide you with support if necessary.",
                    "OK");
                break;
            case md::Nudge::saved:
                utilities::showAlert(engine(), "Saved",
                                     "Your mood today has been saved to the calendar!", "OK");
                break;
        }
    }

    void openTour() {
        if (tour_->isOpen()) return;
        for (auto& aside : setAside_) aside.reset();
        tour_->open({.slider = slider_,
                     .field = field_,
                     .save = save_->contentBounds(),
                     .viewCalendar = viewCalendar_->contentBounds(),
                     .textSize = m_.tourSize});
    }

    // The prompts' page explains the prompts themselves, so answers step aside until the tour
    // ends.
    void tourPageShown(int page) {
        if (page != 2) return;
        for (size_t i = 0; i < prompts_.size(); ++i) {
            Prompt& pr = prompts_[i];
            if (pr.preview->text() != pr.prompt) {
                setAside_[i] = pr.preview->text();
                setPreview(pr, pr.prompt);
            }
        }
    }

    void tourClosed() {
        for (size_t i = 0; i < prompts_.size(); ++i) {
            if (setAside_[i]) setPreview(prompts_[i], *setAside_[i]);
            setAside_[i].reset();
        }
    }

    void fade(display::Object* object) { tour_->fade(object); }
    void page(int p, display::Object* object) { tour_->page(p, object); }

    Metrics m_{};
    std::unique_ptr<Frame> frame_;
    Color fg_;

    std::shared_ptr<display::Text> question_, hint_;
    std::shared_ptr<display::Image> sliderBack_;
    std::shared_ptr<display::Group> strip_, save_, viewCalendar_;
    std::array<std::shared_ptr<display::Image>, 3> faces_;
    display::Bounds slider_, field_;

    Mood mood_ = Mood::soso;
    bool busy_ = false, dragging_ = false;
    float pressX_ = 0, dragOffset_ = 0;

    std::array<Prompt, 3> prompts_;
    std::unique_ptr<PromptEditor> editor_;

    std::unique_ptr<WellbeingTour> tour_;
    std::array<std::optional<std::string>, 3> setAside_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeWellbeing() {
    return std::make_unique<Wellbeing>();
}

}  // namespace app::scenes
