#pragma once
// A picker wheel: columns of text labels side by side, each dragged on its own and snapping to
// the row that comes to rest in the selection band across the middle.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Anim.hpp"
#include "engine/display/Display.hpp"
#include "engine/input/Input.hpp"

namespace engine::widget {

struct PickerColumn {
    std::vector<std::string> labels;
    display::Align align = display::Align::center;
    float width = 0;     ///< 0 shares the wheel's width evenly
    int startIndex = 1;  ///< 1-based
    std::string name;    ///< what a screen reader calls the column ("Hour"); "" reads "Picker"
};

/// One column's selection: its label and its 1-based row.
struct PickerValue {
    std::string value;
    int index = 1;
};

struct PickerEvent {
    int column = 1;  ///< 1-based
    PickerValue selected;
};

struct PickerWheelDef {
    float left = 0, top = 0, width = 320, height = 222;
    float rowHeight = 32;
    std::string font = "HelveticaNeueLTStd-Roman.otf";
    float fontSize = 20;
    std::vector<PickerColumn> columns;
    /// Told when a column snaps to a different row; event thread.
    std::function<void(const PickerEvent&)> onChange;
};

class PickerWheel : public display::Container {
  public:
    explicit PickerWheel(const PickerWheelDef& def);

    /// The label and row of every column, left to right.
    std::vector<PickerValue> selectedValues() const;
    /// Turns a column (1-based) to a row without animation and without a change event.
    void selectRow(int column, int index);
    size_t columnCount() const { return columns_.size(); }
    /// Where a column's rows are: 0 with row 1 in the band, negative further down the list.
    float columnOffset(int column) const;

  private:
    friend std::shared_ptr<PickerWheel> newPickerWheel(display::Group*, const PickerWheelDef&);
    struct Column {
        PickerColumn def;
        float left = 0, width = 0;
        int index = 1;
        std::shared_ptr<display::Container> clip;
        std::shared_ptr<display::Group> rows;
        std::vector<std::shared_ptr<display::Text>> labels;
        float dragStart = 0;
        struct Sample {
            double t;
            float offset;
        };
        std::vector<Sample> samples;
        anim::TweenHandle snap;
    };
    void build(const PickerWheelDef& def);
    bool onTouch(size_t column, const input::TouchEvent& event);
    void snapTo(size_t column, int index, bool animate);
    void colourRows(Column& c);

    float rowHeight_;
    std::function<void(const PickerEvent&)> onChange_;
    std::vector<Column> columns_;
};

/// A picker wheel at (left, top), added to `parent` when given.
std::shared_ptr<PickerWheel> newPickerWheel(display::Group* parent, const PickerWheelDef& def);

}  // namespace engine::widget
