#include "app/helpers/reportNamePrompt.hpp"

#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Utf8.hpp"
#include "engine/input/Input.hpp"
#include "engine/native/Natives.hpp"
#include "engine/semantics/Describe.hpp"

namespace app {

namespace {

using namespace engine;

const display::Color white{1, 1, 1, 1};
const display::Color ink{0.2f, 0.2f, 0.2f, 1};
const display::Color border{0.45f, 0.45f, 0.45f, 1};
// A tick box row's height: a finger's target.
constexpr float tickRowHeight = 44;

}  // namespace

std::string reportName(const std::string& typed) {
    std::string name = typed;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    size_t at = 0;
    for (size_t count = 0; at < name.size() && count < ReportNamePrompt::longestName; ++count)
        at = core::utf8::nextBoundary(name, at);
    name.resize(at);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

ReportNamePrompt::ReportNamePrompt(anim::Timers& timers, display::Group& view, Frame& frame,
                                   bool planStored, std::function<void(std::string, bool)> onExport,
                                   std::function<void()> onCancel)
    : timers_(timers), onExport_(std::move(onExport)), onCancel_(std::move(onCancel)) {
    group_ = display::newGroup(&view);
    // The card holds the focus: a screen reader reads only the card, not the chart under it.
    semantics::describe(*group_, {.modal = true});
    const float w = contentWidth, h = contentHeight;
    // A veil over the screen that takes every touch, so only the card can be used.
    auto veil = display::newRect(group_.get(), w / 2, h / 2, w, h);
    veil->fill = {0, 0, 0, 0.45f};
    input::addTouchListener(*veil, [](const input::TouchEvent&) { return true; });

    // The tick box rows are a finger's height each; the plan's row only when there is a plan.
    const float rows = planStored ? 2 : 1;
    const float cardW = std::min(w - 32, 320.0f), cardH = 180 + rows * tickRowHeight;
    const float cx = w / 2;
    // High on the screen, above where a phone's keyboard comes up.
    const float top = std::max(frame.contentTop() + 12, h * 0.16f);
    auto card = display::newRect(group_.get(), cx, top + cardH / 2, cardW, cardH);
    card->fill = white;
    card->stroke = border;
    card->strokeWidth = 1;

    auto title = display::newText(group_.get(), "Name on the report", cx, top + 22, bold, 15, 0,
                                  display::Align::center);
    title->fill = ink;
    auto message = display::newText(group_.get(),
                                    "The report's title page can show a name, such as yours, "
                                    "for whoever you share it with. Leave it empty for none.",
                                    cx, top + 58, roman, 11, cardW - 32, display::Align::center);
    message->fill = ink;

    field_ = native::newTextField(cx, top + 104, cardW - 40, 30);
    field_->follow(group_);
    field_->setPlaceholder("Name (optional)");
    field_->setFont(roman, 14);
    field_->setHasBackground(true);
    auto remembered = stores::readReportName();
    if (remembered) field_->setText(*remembered);

    float rowY = top + 124 + tickRowHeight / 2;
    addTickBox(remember_, "Remember this name", "rememberName", rowY, cardW, frame);
    setTicked(remember_, static_cast<bool>(remembered));
    if (planStored) {
        rowY += tickRowHeight;
        addTickBox(withPlan_, "Include my safety plan", "includePlan", rowY, cardW, frame);
        setTicked(withPlan_, false);
    }

    auto button = [&](const std::string& text, float x, bool strong, const char* id,
                      std::function<void()> action) {
        auto b = display::newGroup(group_.get());
        const float bw = cardW / 2 - 28, by = top + cardH - 30;
        auto face = display::newRect(b.get(), x, by, bw, 36);
        face->fill = strong ? ink : white;
        face->stroke = ink;
        face->strokeWidth = 1;
        auto t = display::newText(b.get(), text, x, by, bold, 13, 0, display::Align::center);
        t->fill = strong ? white : ink;
        frame.addButton(b, std::move(action), id);
        return b;
    };
    auto cancel =
        button("Cancel", cx - cardW / 4, false, "cancelReport", [this] { finish(false); });
    // Escape closes the card as Cancel does.
    if (auto* info = semantics::infoOf(*cancel)) info->back = true;
    button("Export", cx + cardW / 4, true, "exportReport", [this] { finish(true); });
    display::markDirty();
}

void ReportNamePrompt::addTickBox(TickBox& tick, const std::string& text, const char* id, float y,
                                  float cardW, Frame& frame) {
    // A box that fills when ticked, its label beside it; the whole row takes the press.
    const float cx = contentWidth / 2, boxX = cx - 76;
    tick.row = display::newGroup(group_.get());
    display::newTouchArea(tick.row.get(), cx, y, cardW - 40, tickRowHeight);
    auto box = display::newRect(tick.row.get(), boxX, y, 16, 16);
    box->fill = white;
    box->stroke = ink;
    box->strokeWidth = 1.5f;
    tick.mark = display::newRect(tick.row.get(), boxX, y, 9, 9);
    tick.mark->fill = ink;
    auto label =
        display::newText(tick.row.get(), text, boxX + 16, y, roman, 12, 0, display::Align::left);
    label->anchorX = 0;
    label->fill = ink;
    frame.addButton(
        tick.row, [this, &tick] { setTicked(tick, !tick.ticked); }, id);
    // A screen reader hears a tick box with its label and whether it is ticked.
    if (auto* info = semantics::infoOf(*tick.row)) {
        info->role = semantics::Role::toggle;
        info->name = text;
    }
}

void ReportNamePrompt::setTicked(TickBox& tick, bool ticked) {
    tick.ticked = ticked;
    tick.mark->isVisible = ticked;
    if (auto* info = semantics::infoOf(*tick.row)) info->checked = ticked;
    display::markDirty();
}

ReportNamePrompt::~ReportNamePrompt() {
    answer_.cancel();
    native::setKeyboardFocus(nullptr);
    if (field_) field_->removeSelf();
    if (group_) group_->removeSelf();
    display::markDirty();
}

void ReportNamePrompt::finish(bool exporting) {
    if (answer_.isValid()) return;
    std::string name = reportName(field_->text());
    if (exporting) {
        // Kept only when asked; unticked, a name kept before is forgotten.
        bool kept = remember_.ticked && !name.empty() ? stores::rememberReportName(name)
                                                      : stores::forgetReportName();
        if (!kept) core::log("export: the report's name could not be remembered or forgotten");
    }
    native::setKeyboardFocus(nullptr);
    answer_ =
        timers_.after(0, [this, exporting, name = std::move(name), withPlan = withPlan_.ticked] {
            // The prompt may be removed by the answer: nothing of it is used after.
            answer_ = {};
            if (exporting) {
                auto done = std::move(onExport_);
                done(name, withPlan);
            } else {
                auto done = std::move(onCancel_);
                done();
            }
        });
}

}  // namespace app
