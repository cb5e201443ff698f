// "wellbeingMusic", the Relax screen: the control panel of the track player. A strip with the
// progress bar, previous, play/pause and next, and the volume slider; the Repeat and Shuffle
// toggles; one row per track. Everything it shows comes from the player, which plays on after
// the screen is left. Each visit opens with a short intro panel.
#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/relaxControls.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {
namespace {

using namespace engine;
namespace ut = app::utilities;
namespace rc = app::relaxControls;

const Color white{1, 1, 1, 1};
// The strip and the current track's row.
const Color lightGreen{220 / 255.0f, 240 / 255.0f, 222 / 255.0f, 1};
const Color markerRed{200 / 255.0f, 30 / 255.0f, 30 / 255.0f, 1};
const Color faintTrack{0.82f, 0.85f, 0.84f, 1};
// Dark enough that an off toggle, at 60 %, still reads as large text.
const Color toggleInk{0, 56 / 255.0f, 50 / 255.0f, 1};
const Color descInk{0.27f, 0.27f, 0.27f, 1};
const Color loadingGreen{0, 128 / 255.0f, 0, 1};
constexpr float dimmed = 0.6f;

// Sizes that differ between phones and tablets, in content units.
// The screen's sizes on one device profile.
struct Metrics {
    float strip, timeSize, playSize, skipSize, toggleSize, rowTitle, rowDesc, rowArtist, badge;
    float markerHeight, volumeThickness, speakerSize, knobSize;
    /// A track's row: a fixed height, or (0) an equal share of the room below the strip.
    float rowHeight;
    float badgeX, badgeAbove;
    /// The opening panel: its words' wrap as a share of the width, or (0) the width less 24.
    float introWrapShare, introSize, spinnerSize, loadingSize;
};
Metrics metrics() {
    if (isTablet)
        return {44, 8, 30, 22, 14, 11, 8, 8, 34, 8, 3, 12, 16, 64, 30, 6, 0.6f, 12, 44, 11};
    return {150, 12, 56, 40, 18, 15, 11, 11, 46, 14, 4, 18, 24, 0, 36, 8, 0, 16, 60, 15};
}

class WellbeingMusic : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        m_ = metrics();
        fg_ = topicColors(1).foreground;
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Relax",
                                                         .colors = {white, fg_},
                                                         .whiteBackground = true,
                                                         .backTarget = homeKey,
                                                         .backIndex = 1});
        ut::TrackPlayer& p = ut::player();
        if (!p.playingSong && !p.paused) ut::loadFirstSong();

        top_ = frame_->contentTop();
        if (isTablet)
            buildTabletStrip();
        else
            buildPhoneStrip();

        auto [ms, duration, elapsed] = ut::getSongInfo();
        elapsed_->setText(elapsed);
        length_->setText(duration);
        placeMarker(barLeft_);

        buildRows();
        p.returnFunction = [this](double d, const std::string& dt, const std::string& et) {
            progress(d, dt, et);
        };
        if (p.playingSong) progress(ms, duration, elapsed);
        showFace(p.playingSong);
        buildIntro();
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

    void exit() override { leave(); }
    void destroy() override { leave(); }

  private:
    // Strip, phone: progress bar, transport buttons, volume slider, then the toggle bar.
    void buildPhoneStrip() {
        auto& g = frame_->content();
        const float w = contentWidth;
        auto band = display::newRect(&g, w / 2, top_ + m_.strip / 2, w, m_.strip);
        band->fill = lightGreen;
        buildProgress(top_ + 22, 52, w - 52, 26, w - 26);
        buildTransport(top_ + 72, w / 4, w / 2, w * 3 / 4);
        buildVolume(top_ + 124, 52, w - 52, 28, w - 28);
        const float barY = top_ + m_.strip + 20;
        buildToggles(barY, w * 0.3f, w * 0.7f);
        rowsTop_ = top_ + m_.strip + 40;
        rule(&g, rowsTop_);
    }

    // Strip, tablet: one band 44 high; progress across the top, volume at the left, toggles
    // either side of the centre and the transport buttons at the right.
    void buildTabletStrip() {
        auto& g = frame_->content();
        const float w = contentWidth;
        auto band = display::newRect(&g, w / 2, top_ + m_.strip / 2, w, m_.strip);
        band->fill = lightGreen;
        buildProgress(top_ + 8, 40, w - 40, 20, w - 20);
        buildVolume(top_ + 28, 26, 86, 12, 103);
        buildToggles(top_ + 28, w / 2 - 32, w / 2 + 36);
        buildTransport(top_ + 28, w - 86, w - 54, w - 22);
        rowsTop_ = top_ + m_.strip;
        rule(&g, rowsTop_);
    }

    // A faint rule across the screen just above `y`.
    static void rule(display::Group* g, float y) {
        auto line = display::newLine(g, 0, y - 0.5f, contentWidth, y - 0.5f);
        line->stroke = faintTrack;
        line->strokeWidth = 1;
    }

    void buildProgress(float y, float left, float right, float elapsedX, float lengthX) {
        auto& g = frame_->content();
        barLeft_ = left;
        barRight_ = right;
        auto bar = display::newRect(&g, (left + right) / 2, y, right - left, 2);
        bar->fill = faintTrack;
        marker_ = display::newRect(&g, left, y, 3, m_.markerHeight);
        marker_->fill = markerRed;
        marker_->id = "marker";
        elapsed_ = display::newText(&g, "00:00", elapsedX, y, roman, m_.timeSize, 0,
                                    display::Align::center);
        elapsed_->fill = fg_;
        elapsed_->id = "elapsed";
        length_ = display::newText(&g, "00:00", lengthX, y, roman, m_.timeSize, 0,
                                   display::Align::center);
        length_->fill = fg_;
        length_->id = "length";
    }

    void buildTransport(float y, float previousX, float playX, float nextX) {
        auto& g = frame_->content();
        auto back = display::newImageRect(&g, "images/wellbeingMusic/trackBack.png", m_.skipSize,
                                          m_.skipSize);
        back->x = previousX;
        back->y = y;
        frame_->addButton(
            back, [this] { previous(); }, "seekLeft");
        semantics::label(*back, "Previous track");
        auto forward = display::newImageRect(&g, "images/wellbeingMusic/trackForward.png",
                                             m_.skipSize, m_.skipSize);
        forward->x = nextX;
        forward->y = y;
        frame_->addButton(
            forward, [this] { next(); }, "seekRight");
        semantics::label(*forward, "Next track");
        playX_ = playX;
        playY_ = y;
    }

    void buildVolume(float y, float left, float right, float quietX, float loudX) {
        auto& g = frame_->content();
        volLeft_ = left;
        volRight_ = right;
        const float thick = m_.volumeThickness, mark = m_.speakerSize;
        auto track = display::newRect(&g, (left + right) / 2, y, right - left, thick);
        track->fill = faintTrack;
        fill_ = display::newRect(&g, left, y, 1, thick);
        fill_->anchorX = 0;
        fill_->fill = fg_;
        fill_->id = "volumeFill";
        for (auto [path, x] : {std::pair{"images/wellbeingMusic/sound1.png", quietX},
                               std::pair{"images/wellbeingMusic/sound2.png", loudX}}) {
            auto speaker = display::newImageRect(&g, path, mark, mark);
            speaker->x = x;
            speaker->y = y;
            speaker->fill = fg_;
        }
        knob_ = display::newGroup(&g);
        knob_->id = "volume";
        const float size = m_.knobSize;
        display::newImageRect(knob_.get(), "images/wellbeingMusic/slider.png", size, size);
        // A finger-sized area around the small knob.
        display::newTouchArea(knob_.get(), 0, 0, size + 16, size + 16);
        knob_->y = y;
        showVolume(ut::player().musicVol);
        input::addTouchListener(*knob_, [this](const input::TouchEvent& e) { return drag(e); });
        // The knob is the volume slider to a screen reader and the arrow keys, a tenth a step.
        semantics::describe(
            *knob_, {.role = semantics::Role::slider,
                     .name = "Volume",
                     .minimum = 0,
                     .maximum = 100,
                     .perform = [this](semantics::Action a,
                                       std::string_view value) { return stepVolume(a, value); },
                     .update =
                         [](semantics::Info& info) {
                             double percent = std::round(ut::player().musicVol * 100);
                             info.current = percent;
                             info.value = std::to_string(static_cast<int>(percent)) + " %";
                         }});
    }

    void buildToggles(float y, float repeatX, float shuffleX) {
        auto& g = frame_->content();
        auto make = [&](const char* label, float x, const char* id, auto action) {
            auto t =
                display::newText(&g, label, x, y, bold, m_.toggleSize, 0, display::Align::center);
            t->fill = toggleInk;
            frame_->addButton(t, action, id);
            semantics::describe(
                *t, {.role = semantics::Role::toggle,
                     .name = label,
                     .update = [repeat = std::string(id) == "repeat"](semantics::Info& info) {
                         const ut::TrackPlayer& p = ut::player();
                         info.checked = repeat ? p.repeatSong : p.shuffleSong;
                     }});
            return t;
        };
        repeat_ = make("Repeat", repeatX, "repeat", [this] { toggle(true); });
        shuffle_ = make("Shuffle", shuffleX, "shuffle", [this] { toggle(false); });
        showModes();
    }

    // One row per track, sharing what is left down to the bottom bar (64 each on tablets).
    void buildRows() {
        auto& g = frame_->content();
        const float w = contentWidth;
        const auto& list = ut::songs();
        const int n = static_cast<int>(list.size());
        if (n == 0) return;
        const float h = m_.rowHeight > 0 ? m_.rowHeight : (frame_->contentBottom() - rowsTop_) / n;
        for (int i = 1; i <= n; ++i) {
            const auto& song = list[static_cast<size_t>(i - 1)];
            const float y0 = rowsTop_ + h * (i - 1), mid = y0 + h / 2;
            auto row = display::newGroup(&g);
            row->id = std::to_string(i);
            auto background = display::newRect(row.get(), w / 2, mid, w, h);
            // The light green shows only while the row is held.
            auto press = display::newTouchArea(row.get(), w / 2, mid, w, h);
            press->fill = lightGreen;
            input::onRelease(engine().input, *press, [this, i] { pickRow(i); },
                             {.pressedAlpha = 1,
                              .enabled = [this] { return !frame_->ignorePresses; },
                              .onHold =
                                  [p = press.get()](bool held) {
                                      p->isVisible = held;
                                      display::markDirty();
                                  }});

            const float badgeX = m_.badgeX;
            const float badgeY = mid - m_.badgeAbove;
            auto cog = display::newImageRect(row.get(), "images/help/cog.png", m_.badge, m_.badge);
            cog->x = badgeX;
            cog->y = badgeY;
            cog->fill = fg_;
            auto note = display::newImageRect(row.get(), "images/wellbeingMusic/musicIcon.png",
                                              m_.badge / 2, m_.badge / 2);
            note->x = badgeX;
            note->y = badgeY;
            auto artist = display::newText(row.get(), song.artist, badgeX,
                                           badgeY + m_.badge / 2 + m_.rowArtist * 0.7f, roman,
                                           m_.rowArtist, 0, display::Align::center);
            artist->fill = fg_;

            const float textX = badgeX + m_.badge / 2 + 12;
            auto title = display::newText(row.get(), song.title, textX, 0, bold, m_.rowTitle);
            title->anchorX = 0;
            title->fill = fg_;
            auto desc =
                display::newText(row.get(), song.desc, textX, 0, roman, m_.rowDesc, w - textX - 10);
            desc->anchorX = 0;
            desc->fill = descInk;
            // Title and description as one block, centred in the row.
            const float th = title->contentBounds().height(), dh = desc->contentBounds().height();
            const float blockTop = mid - (th + 3 + dh) / 2;
            title->y = blockTop + th / 2;
            desc->y = blockTop + th + 3 + dh / 2;

            rule(row.get(), y0 + h);
            rows_.push_back(background);
        }
        highlightRows();
    }

    // The white intro panel over the controls, under the header and the bottom bar.
    void buildIntro() {
        auto& g = frame_->content();
        const float w = contentWidth, top = top_, bottom = frame_->contentBottom();
        intro_ = display::newGroup(&g);
        intro_->id = "intro";
        // A little wider than the screen, so no rule beneath shows at its edges.
        auto panel = display::newRect(intro_.get(), w / 2, (top + bottom) / 2, w + 4, bottom - top);
        panel->fill = white;
        const float wrap = m_.introWrapShare > 0 ? w * m_.introWrapShare : w - 24;
        auto words = display::newText(
            intro_.get(),
            "These three audios are designed to help you take time out to unwind and relax.", w / 2,
            0, roman, m_.introSize, wrap, display::Align::center);
        words->fill = fg_;
        words->y = top + 24 + words->contentBounds().height() / 2;
        const float mid = (top + bottom) / 2, size = m_.spinnerSize;
        auto spinner =
            display::newImageRect(intro_.get(), "images/wellbeingMusic/spinner.png", size, size);
        spinner->x = w / 2;
        spinner->y = mid;
        spinner->fill = fg_;
        introLabel_ = display::newText(intro_.get(), "[ Loading... ]", w / 2, mid + size / 2 + 20,
                                       roman, m_.loadingSize, 0, display::Align::center);
        introLabel_->fill = loadingGreen;
        // The panel takes every touch on it; only once the turn has ended does one close it.
        input::onRelease(engine().input, *panel, [this] { closeIntro(); },
                         {.pressedAlpha = 1, .enabled = [this] { return introReady_; }});
        // The intro covers the screen until it is tapped away: it holds the focus meanwhile.
        semantics::label(*panel, "Start Unwinding");
        semantics::describe(*intro_, {.modal = true});
        introAnim_ = tween(spinner, {.time = 2000, .rotation = 360.0f, .onComplete = [this] {
                                         introLabel_->setText("[ Tap to Start Unwinding ]");
                                         introReady_ = true;
                                     }});
    }

    void closeIntro() {
        introReady_ = false;
        introAnim_ = tween(
            intro_, {.time = 400, .alpha = 0.0f, .onComplete = [this] { intro_->removeSelf(); }});
    }

    void leave() {
        introAnim_.cancel();
        ut::player().returnFunction = nullptr;
    }

    // The player's report, once a second while a track plays.
    void progress(double durationMs, const std::string& duration, const std::string& elapsed) {
        elapsed_->setText(elapsed);
        length_->setText(duration);
        const double share = rc::markerShare(ut::player().currentSongPos, durationMs);
        placeMarker(barLeft_ + (barRight_ - barLeft_) * static_cast<float>(share));
        highlightRows();
    }

    void placeMarker(float x) {
        marker_->x = std::min(x, barRight_);
        display::markDirty();
    }

    void highlightRows() {
        const int current = ut::player().currentSongIndex;
        for (size_t i = 0; i < rows_.size(); ++i)
            rows_[i]->fill = static_cast<int>(i) + 1 == current ? lightGreen : white;
        display::markDirty();
    }

    // The play/pause button, rebuilt with the face it should show.
    void showFace(bool pauseFace) {
        if (playButton_) playButton_->removeSelf();
        const char* path = pauseFace ? "images/wellbeingMusic/trackPause.png"
                                     : "images/wellbeingMusic/playBtn.png";
        playButton_ = display::newImageRect(&frame_->content(), path, m_.playSize, m_.playSize);
        playButton_->x = playX_;
        playButton_->y = playY_;
        frame_->addButton(
            playButton_, [this] { playPause(); }, "pause");
        semantics::label(*playButton_, pauseFace ? "Pause" : "Play");
        // The intro panel stays on top while it is shown.
        if (intro_ && !intro_->isRemoved()) intro_->toFront();
    }

    void playPause() {
        if (ut::player().playingSong)
            ut::pauseSong();
        else
            ut::resumeSong();
        // The pause face unless the track could not start.
        showFace(ut::player().playingSong);
    }

    void toStart() {
        elapsed_->setText("00:00");
        placeMarker(barLeft_);
    }

    // Makes track `index` current and plays it from its start.
    void playTrack(int index, bool playingAtOnce) {
        ut::TrackPlayer& p = ut::player();
        const auto& list = ut::songs();
        if (index < 1 || index > static_cast<int>(list.size())) return;
        p.currentSongIndex = index;
        p.currentSong = list[static_cast<size_t>(index - 1)].song;
        ut::playSong();
        // The new track's length at once, not a second later with the first report.
        length_->setText(std::get<1>(ut::getSongInfo()));
        const bool started = p.stream().isValid();
        showFace(started);
        // So that a tap on pause right away pauses rather than starting the track again.
        if (playingAtOnce && started) p.playingSong = true;
        highlightRows();
    }

    // Within the first two seconds the previous track; after them, back to this one's start.
    void previous() {
        toStart();
        const int n = static_cast<int>(ut::songs().size());
        ut::TrackPlayer& p = ut::player();
        if (rc::previousGoesBack(p.currentSongPos))
            playTrack(rc::previousTrack(p.currentSongIndex, n), true);
        else
            ut::rewindSong();
    }

    void next() {
        toStart();
        const int n = static_cast<int>(ut::songs().size());
        ut::TrackPlayer& p = ut::player();
        playTrack(rc::nextTrack(p.currentSongIndex, n), true);
    }

    void pickRow(int index) {
        if (index == ut::player().currentSongIndex) {
            playPause();
            highlightRows();
            return;
        }
        toStart();
        playTrack(index, false);
    }

    // Repeat and Shuffle: turning one on turns the other off; both may be off.
    void toggle(bool repeat) {
        ut::TrackPlayer& p = ut::player();
        if (repeat) {
            p.repeatSong = !p.repeatSong;
            p.shuffleSong = false;
        } else {
            p.shuffleSong = !p.shuffleSong;
            p.repeatSong = false;
        }
        showModes();
    }

    void showModes() {
        repeat_->alpha = ut::player().repeatSong ? 1 : dimmed;
        shuffle_->alpha = ut::player().shuffleSong ? 1 : dimmed;
        display::markDirty();
    }

    // The fill covers the volume's share of the track (a sliver at 0); the knob ends it.
    // The volume slider's actions: a tenth up or down, or a value in per cent; kept as a drag
    // would keep it.
    bool stepVolume(semantics::Action action, std::string_view value) {
        if (frame_->ignorePresses) return false;
        ut::TrackPlayer& p = ut::player();
        float v = p.musicVol;
        if (action == semantics::Action::increase) v += 0.1f;
        if (action == semantics::Action::decrease) v -= 0.1f;
        if (action == semantics::Action::setValue) {
            std::string text(value);
            char* end = nullptr;
            double percent = std::strtod(text.c_str(), &end);
            if (end == text.c_str()) return false;
            v = static_cast<float>(percent / 100);
        }
        p.musicVol = std::clamp(std::round(v * 100) / 100, 0.0f, 1.0f);
        if (auto* a = engine().audio.get()) a->setVolume(p.musicVol, p.musicChannel);
        showVolume(p.musicVol);
        stores::setVolume(p.musicVol);
        return true;
    }

    void showVolume(float volume) {
        const float len = volRight_ - volLeft_;
        fill_->setSize(len * rc::fillShare(volume), fill_->height());
        knob_->x = volLeft_ + len * volume;
        display::markDirty();
    }

    bool drag(const input::TouchEvent& e) {
        auto& in = engine().input;
        switch (e.phase) {
            case input::Phase::began:
                if (frame_->ignorePresses) return true;
                in.setFocus(knob_.get(), e.id);
                dragging_ = true;
                knobStart_ = knob_->x;
                break;
            case input::Phase::moved: {
                if (!dragging_) break;
                ut::TrackPlayer& p = ut::player();
                p.musicVol = rc::volumeAt(knobStart_ + (e.x - e.xStart), volLeft_, volRight_);
                if (auto* a = engine().audio.get()) a->setVolume(p.musicVol, p.musicChannel);
                showVolume(p.musicVol);
                break;
            }
            case input::Phase::ended:
            case input::Phase::cancelled:
                if (!dragging_) break;
                dragging_ = false;
                in.setFocus(nullptr, e.id);
                stores::setVolume(ut::player().musicVol);
                break;
        }
        return true;
    }

    Metrics m_{};
    Color fg_;
    std::unique_ptr<Frame> frame_;
    float top_ = 0, rowsTop_ = 0;
    float barLeft_ = 0, barRight_ = 0, volLeft_ = 0, volRight_ = 0, playX_ = 0, playY_ = 0;
    float knobStart_ = 0;
    bool dragging_ = false;
    std::shared_ptr<display::Text> elapsed_, length_, repeat_, shuffle_, introLabel_;
    std::shared_ptr<display::Rect> marker_, fill_;
    std::shared_ptr<display::Group> knob_, intro_;
    std::shared_ptr<display::Image> playButton_;
    std::vector<std::shared_ptr<display::Rect>> rows_;
    bool introReady_ = false;
    anim::TweenHandle introAnim_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeWellbeingMusic() {
    return std::make_unique<WellbeingMusic>();
}

}  // namespace app::scenes
