#include "app/helpers/reportNamePrompt.hpp"

#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Utf8.hpp"
#include "engine/input/Input.hpp"
#include "engine/native/Natives.hpp"

namespace app {

namespace {

using namespace engine;

const display::Color white{1, 1, 1, 1};
const display::Color ink{0.2f, 0.2f, 0.2f, 1};
const display::Color border{0.45f, 0.45f, 0.45f, 1};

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
                                   std::function<void(std::string)> onExport,
                                   std::function<void()> onCancel)
    : timers_(timers), onExport_(std::move(onExport)), onCancel_(std::move(onCancel)) {
    group_ = display::newGroup(&view);
    const float w = contentWidth, h = contentHeight;
    // A veil over the screen that takes every touch, so only the card can be used.
    auto veil = display::newRect(group_.get(), w / 2, h / 2, w, h);
    veil->fill = {0, 0, 0, 0.45f};
    input::addTouchListener(*veil, [](const input::TouchEvent&) { return true; });

    const float cardW = std::min(w - 32, 320.0f), cardH = 214;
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

    // "Remember this name": a box that fills when ticked.
    auto toggle = display::newGroup(group_.get());
    const float rowY = top + 144, boxX = cx - 72;
    auto area = display::newTouchArea(toggle.get(), cx, rowY, cardW - 40, 30);
    auto box = display::newRect(toggle.get(), boxX, rowY, 16, 16);
    box->fill = white;
    box->stroke = ink;
    box->strokeWidth = 1.5f;
    tick_ = display::newRect(toggle.get(), boxX, rowY, 9, 9);
    tick_->fill = ink;
    auto label = display::newText(toggle.get(), "Remember this name", boxX + 16, rowY, roman, 12, 0,
                                  display::Align::left);
    label->anchorX = 0;
    label->fill = ink;
    frame.addButton(
        toggle, [this] { setRemember(!remember_); }, "rememberName");
    setRemember(static_cast<bool>(remembered));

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
    };
    button("Cancel", cx - cardW / 4, false, "cancelReport", [this] { finish(false); });
    button("Export", cx + cardW / 4, true, "exportReport", [this] { finish(true); });
    display::markDirty();
}

ReportNamePrompt::~ReportNamePrompt() {
    answer_.cancel();
    native::setKeyboardFocus(nullptr);
    if (field_) field_->removeSelf();
    if (group_) group_->removeSelf();
    display::markDirty();
}

void ReportNamePrompt::setRemember(bool remember) {
    remember_ = remember;
    tick_->isVisible = remember;
    display::markDirty();
}

void ReportNamePrompt::finish(bool exporting) {
    if (answer_.isValid()) return;
    std::string name = reportName(field_->text());
    if (exporting) {
        // Kept only when asked; unticked, a name kept before is forgotten.
        bool kept = remember_ && !name.empty() ? stores::rememberReportName(name)
                                               : stores::forgetReportName();
        if (!kept) core::log("export: the report's name could not be remembered or forgotten");
    }
    native::setKeyboardFocus(nullptr);
    answer_ = timers_.after(0, [this, exporting, name = std::move(name)] {
        // The prompt may be removed by the answer: nothing of it is used after.
        answer_ = {};
        if (exporting) {
            auto done = std::move(onExport_);
            done(name);
        } else {
            auto done = std::move(onCancel_);
            done();
        }
    });
}

}  // namespace app
