#pragma once
// "Name on the report": the card "My Moods" shows before it exports the diary, where the user
// may type a name for the report's title page (for whoever they hand it to) and choose to
// have it remembered for the next export. Nothing is kept unless they tick "Remember this
// name"; untick it and the remembered name is forgotten. When a safety plan is stored the card
// also asks whether the report should hold it ("Include my safety plan"): off each time, as the
// plan's names and numbers are private and a report may be handed to anyone. Event thread only.
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Anim.hpp"
#include "engine/display/Display.hpp"
#include "engine/native/TextInput.hpp"

namespace app {

class Frame;

class ReportNamePrompt {
  public:
    /// The longest name the title page takes, in characters; a longer one is cut there.
    static constexpr size_t longestName = 80;

    /// Shows the card over the whole of `view` (nothing under it can be pressed), with the
    /// plan's tick box when `planStored`. "Export" hands `onExport` the name (trimmed, empty
    /// for none) and whether the plan goes in the report, and "Cancel" calls `onCancel`, each
    /// on the frame after the press (a timer of `timers`), so either may remove the prompt.
    ReportNamePrompt(engine::anim::Timers& timers, engine::display::Group& view, Frame& frame,
                     bool planStored, std::function<void(std::string name, bool withPlan)> onExport,
                     std::function<void()> onCancel);
    ~ReportNamePrompt();
    ReportNamePrompt(const ReportNamePrompt&) = delete;
    ReportNamePrompt& operator=(const ReportNamePrompt&) = delete;

  private:
    /// A tick box row: its mark and whether it is ticked.
    struct TickBox {
        std::shared_ptr<engine::display::Group> row;
        std::shared_ptr<engine::display::Rect> mark;
        bool ticked = false;
    };
    void addTickBox(TickBox& box, const std::string& label, const char* id, float y, float cardW,
                    Frame& frame);
    void setTicked(TickBox& box, bool ticked);
    void finish(bool exporting);

    std::shared_ptr<engine::display::Group> group_;
    std::shared_ptr<engine::native::TextField> field_;
    TickBox remember_, withPlan_;
    engine::anim::Timers& timers_;
    engine::anim::TimerHandle answer_;
    std::function<void(std::string, bool)> onExport_;
    std::function<void()> onCancel_;
};

/// The name as the report takes it: blanks at either end gone, line breaks as spaces, and cut
/// at `ReportNamePrompt::longestName` characters.
std::string reportName(const std::string& typed);

}  // namespace app
