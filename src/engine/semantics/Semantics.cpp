/*
 * Turns what the engine draws into a flat, ordered list of accessibility nodes, and carries
 * keyboard and assistive actions back to the objects behind them. snapshot walks the stage and the
 * overlay, cuts the list to an open modal or the front-most alert, names and sorts the nodes, and
 * records in State what each id stands for. perform, focused and handleKey look ids up in that
 * record, so an id works only if the last snapshot held it. The keyboard focus is an id in the
 * same State, and a ring in the overlay follows it from a per-frame step.
 */
#include "engine/semantics/Semantics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "engine/Engine.hpp"
#include "engine/native/Alerts.hpp"
#include "engine/native/Natives.hpp"
#include "engine/native/TextInput.hpp"

namespace engine::semantics {

// What the tree keeps of one engine between snapshots: the keyboard focus, the ids of the
// alerts' nodes, what each id of the last snapshot stands for, and the ring.
class State {
  public:
    // Filled from either an object or an alert, the other pointer staying empty. The pointers are
    // weak so that the record keeps nothing alive; whoever uses one locks it and copes with null.
    struct Target {
        std::weak_ptr<display::Object> object;
        std::weak_ptr<native::Alert> alert;
        int button = 0;  ///< 1-based button of `alert`; 0 for the alert itself
        Role role = Role::text;
    };
    // One block of ids per alert: with first at 40 and two buttons, the buttons are 41 and 42 and
    // the next id handed out is 43.
    struct AlertIds {
        std::weak_ptr<native::Alert> alert;
        std::uint64_t first = 0;  ///< the alert's own id; its buttons follow it
    };

    // 0 means no focus, which no node can clash with because ids start at 1.
    std::uint64_t focus = 0;
    std::uint64_t focusBeforeAlert = 0;    ///< the focus an alert took, given back when it goes
    std::weak_ptr<display::Object> modal;  ///< the open modal of the last snapshot
    std::unordered_map<std::uint64_t, Target> targets;
    std::vector<AlertIds> alertIds;
    std::shared_ptr<display::Group> ring;
    std::shared_ptr<display::Rect> halo, band;
    anim::FrameHandle step;
    std::uint64_t bumps = 0;
    std::vector<const native::Alert*> alertsSeen;
    std::string screenSeen;
};

namespace {

// Ids are never given twice in a run, whichever engine asks.
std::uint64_t nextId = 1;

// The id is given on first need and stored on the object, so an object keeps it from one snapshot
// to the next and the focus can be matched by id alone.
std::uint64_t idOf(display::Object& object) {
    if (object.semanticsId == 0) object.semanticsId = nextId++;
    return object.semanticsId;
}

State& stateOf(Engine& engine) {
    if (!engine.semanticsState) engine.semanticsState = std::make_shared<State>();
    return *engine.semanticsState;
}

// Decides two things for the tree: a control is measured by its touch area, and one left without a
// name may take the free texts lying on it.
bool isControl(Role role) {
    switch (role) {
        case Role::button:
        case Role::link:
        case Role::slider:
        case Role::textField:
        case Role::toggle:
        case Role::tab:
            return true;
        case Role::heading:
        case Role::text:
        case Role::image:
        case Role::alertDialog:
            return false;
    }
    return false;
}

// An empty list makes a node unfocusable, so Tab passes over headings, texts and images. A slider
// with no perform cannot be changed and offers focus alone.
std::vector<Action> actionsOf(const Info& info) {
    switch (info.role) {
        case Role::button:
        case Role::link:
        case Role::toggle:
        case Role::tab:
            return {Action::press, Action::focus};
        case Role::slider:
            if (info.perform)
                return {Action::increase, Action::decrease, Action::setValue, Action::focus};
            return {Action::focus};
        case Role::textField:
            return {Action::press, Action::focus, Action::setValue};
        case Role::heading:
        case Role::text:
        case Role::image:
        case Role::alertDialog:
            return {};
    }
    return {};
}

bool overlaps(const display::Bounds& a, const display::Bounds& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

display::Bounds intersect(const display::Bounds& a, const display::Bounds& b) {
    return {std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax),
            std::min(a.yMax, b.yMax)};
}

// A run of blanks is held back until another character follows, which drops it at both ends: "
// Save   to " becomes "Save to".
std::string oneLine(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// One node found by the walk, in draw order, with what it came from.
struct Found {
    Node node;
    std::weak_ptr<display::Object> object;
    bool control = false;
    bool nameFromTexts = false;  ///< its name is still to be made of the texts it holds
    int owner = -1;              ///< a text: the control it belongs to, by index
    bool taken = false;          ///< a text given to a control's name
};

class Walker {
  public:
    Walker(const display::Bounds& screen, std::vector<const display::Object*> skip)
        : screen_(screen), skip_(std::move(skip)) {}

    void run(display::Object& root) { visit(root, 1, screen_, -1); }
    std::vector<Found> found;
    // The last modal met: its nodes and those drawn above it come from `modalStart` on.
    std::weak_ptr<display::Object> modal;
    size_t modalStart = 0;

  private:
    // Depth first, parent before children, so positions in found follow draw order. alpha is the
    // product down the tree, clip the area still visible, and owner the index of the nearest
    // ancestor that made a node, or -1.
    void visit(display::Object& o, float alpha, display::Bounds clip, int owner) {
        if (o.isRemoved()) return;
        for (auto* s : skip_)
            if (s == &o) return;
        Info* info = o.semanticsInfo.get();
        if (info && info->hidden) return;
        const bool away = info && info->outOfSight && info->outOfSight();
        // An invisible object that still takes touches is kept: a finger can press it, so the tree
        // must offer it too.
        bool touchable = o.isHitTestable && !o.isVisible;
        if (!o.isVisible && !o.isHitTestable && !away) return;
        float a = alpha * o.alpha;
        if (a <= 0 && !o.isHitTestable && !away) return;
        bool shown = o.isVisible && a > 0;

        // A control is where a finger reaches it, its grown touch area included.
        display::Bounds b = info && isControl(info->role) ? o.touchBounds() : o.contentBounds();
        // Must come before the fields are copied below, or the node would show old values.
        if (info && info->update) info->update(*info);
        // A modal lying wholly outside the clip, such as a menu parked beyond the screen edge,
        // does not take the focus.
        bool isModal = info && info->modal && overlaps(b, clip);
        size_t start = found.size();

        int self = owner;
        // A bare mark (modal, hidden, Back) on a group makes no node of its own.
        bool node = info && (info->role != Role::text || !info->name.empty() ||
                             o.kind() == display::Kind::text);
        if (node && (shown || touchable || away) && (away || overlaps(b, clip))) {
            Found f;
            f.object = o.weak_from_this();
            f.node.id = idOf(o);
            f.node.role = info->role;
            f.node.name = oneLine(info->name);
            f.node.value = info->value;
            f.node.description = info->description;
            f.node.checked = info->checked;
            f.node.selected = info->selected;
            f.node.disabled = info->disabled;
            f.node.minimum = info->minimum;
            f.node.maximum = info->maximum;
            f.node.current = info->current;
            f.node.actions = actionsOf(*info);
            f.node.bounds = away ? b : intersect(b, clip);
            f.node.headingLevel = info->headingLevel;
            f.control = isControl(info->role);
            if (f.node.name.empty() && o.kind() == display::Kind::text)
                f.node.name = oneLine(static_cast<display::Text&>(o).text());
            f.nameFromTexts = f.node.name.empty();
            // What a control or a described object holds reads as part of it.
            f.owner = -1;
            self = static_cast<int>(found.size());
            found.push_back(std::move(f));
            // Out of sight, the field's own texts are not drawn; its node says them.
            if (away) return;
        } else if (!node && shown && o.kind() == display::Kind::text) {
            auto& t = static_cast<display::Text&>(o);
            std::string text = oneLine(t.text());
            if (!text.empty() && overlaps(b, clip)) {
                Found f;
                f.object = o.weak_from_this();
                f.node.id = idOf(o);
                f.node.role = Role::text;
                f.node.name = text;
                f.node.bounds = intersect(b, clip);
                f.owner = owner;
                found.push_back(std::move(f));
            }
        }
        if (auto* g = dynamic_cast<display::Group*>(&o)) {
            // A scroll view lifts the clip, a container narrows it to its own box, and a plain
            // group passes it on unchanged.
            display::Bounds inner = clip;
            if (info && info->reveal)
                inner = {-1e9f, -1e9f, 1e9f, 1e9f};  // what a scroll view holds, seen or not
            else if (g->kind() == display::Kind::container)
                inner = intersect(clip, b);
            // A copy of the list, so an update callback that adds or removes children does not
            // upset the loop.
            auto kids = g->children();
            for (auto& k : kids) visit(*k, a, inner, self);
        }
        // Set after the children, so an outer modal replaces one nested in it, and of two modals
        // side by side the one drawn later wins. start was taken before the object's own node, so
        // that node stays in the kept range.
        if (isModal) {
            modal = o.weak_from_this();
            modalStart = start;
        }
    }

    display::Bounds screen_;
    std::vector<const display::Object*> skip_;
};

// Reading order: rows from the top, each row left to right. A node joins the row that the
// first node of it leads when each one's middle lies within the other's height.
void readingOrder(std::vector<Found>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(), [](const Found& a, const Found& b) {
        return a.node.bounds.yMin < b.node.bounds.yMin;
    });
    size_t start = 0;
    while (start < nodes.size()) {
        // Each candidate is compared with the row's first node rather than with its neighbour, so
        // a staircase of nodes cannot drag a row down the screen.
        const auto& lead = nodes[start].node.bounds;
        size_t end = start + 1;
        while (end < nodes.size()) {
            const auto& b = nodes[end].node.bounds;
            // A lead at y 10 to 50 has its middle at 30 and takes in a node at 20 to 36, middle
            // 28. A panel at 10 to 300 has its middle at 155, past a button at 20 to 60, so the
            // button starts a new row. A middle above the lead's top needs no test because the
            // nodes are sorted by yMin.
            float middle = (b.yMin + b.yMax) / 2, leadMiddle = (lead.yMin + lead.yMax) / 2;
            // Both ways, so a tall node (a panel, a swipe area) makes a row of its own.
            if (middle > lead.yMax || leadMiddle < b.yMin || leadMiddle > b.yMax) break;
            ++end;
        }
        std::stable_sort(
            nodes.begin() + static_cast<std::ptrdiff_t>(start),
            nodes.begin() + static_cast<std::ptrdiff_t>(end),
            [](const Found& a, const Found& b) { return a.node.bounds.xMin < b.node.bounds.xMin; });
        start = end;
    }
}

// The card an alert stands in, roughly as the alert layer lays it out: centred, its buttons in
// a row of two or a column of more along its foot.
struct AlertPlace {
    display::Bounds card;
    std::vector<display::Bounds> buttons;
};
// Returns exactly one box per alert button either way, which callers rely on when they index by
// button: a drawn card whose boxes do not match the buttons in number is passed over for the
// estimate.
AlertPlace alertPlace(const Engine& engine, const native::Alert& alert) {
    // Where a layer drew it, when one has.
    if (alert.card.width() > 0 && alert.buttonBounds.size() == alert.buttons.size())
        return {alert.card, alert.buttonBounds};
    float sw = engine.stage.contentWidth, sh = engine.stage.contentHeight;
    float w = std::min(270.0f, sw - 40);
    bool stacked = alert.buttons.size() > 2;
    float buttonH = 44;
    size_t rows = stacked ? alert.buttons.size() : (alert.buttons.empty() ? 0 : 1);
    // On a 320 by 480 stage, two buttons and a 40-character message give textH 16 + 22 + 18 * 2 +
    // 16 = 90, since 40 / 36 rounds up to 2 lines. The card is 270 by 134, from (25, 173) to (295,
    // 307), and its buttons start at y 263, each 135 wide.
    float textH = 16 + 22 + 18 * std::ceil(static_cast<float>(alert.message.size()) / 36.0f) + 16;
    float h = std::min(sh - 60, textH + buttonH * static_cast<float>(rows));
    AlertPlace p;
    p.card = {(sw - w) / 2, (sh - h) / 2, (sw + w) / 2, (sh + h) / 2};
    float top = p.card.yMax - buttonH * static_cast<float>(rows);
    for (size_t i = 0; i < alert.buttons.size(); ++i) {
        if (stacked) {
            float y = top + buttonH * static_cast<float>(i);
            p.buttons.push_back({p.card.xMin, y, p.card.xMax, y + buttonH});
        } else {
            float bw = w / static_cast<float>(alert.buttons.size());
            float x = p.card.xMin + bw * static_cast<float>(i);
            p.buttons.push_back({x, top, x + bw, top + buttonH});
        }
    }
    return p;
}

std::uint64_t alertFirstId(State& state, const std::shared_ptr<native::Alert>& alert) {
    // Entries of alerts that are gone are cleared out on each call, while a standing alert gets
    // the same ids in every snapshot.
    std::erase_if(state.alertIds, [](const State::AlertIds& a) { return a.alert.expired(); });
    for (auto& a : state.alertIds)
        if (a.alert.lock() == alert) return a.first;
    std::uint64_t first = nextId;
    nextId += 1 + alert->buttons.size();
    state.alertIds.push_back({alert, first});
    return first;
}

// A field that has the keyboard but is hidden or read-only does not count as typing, so handleKey
// keeps the arrows, Enter and Space for the tree.
native::TextInput* typingInput() {
    auto* in = native::keyboardFocus();
    return in && in->isShown() && in->isEditable() ? in : nullptr;
}

void placeRing(Engine& engine, State& state);

}  // namespace

bool isFocusable(const Node& node) {
    return !node.actions.empty() && !node.disabled;
}

std::string_view roleName(Role role) {
    switch (role) {
        case Role::button:
            return "button";
        case Role::link:
            return "link";
        case Role::heading:
            return "heading";
        case Role::text:
            return "text";
        case Role::image:
            return "image";
        case Role::slider:
            return "slider";
        case Role::textField:
            return "textField";
        case Role::toggle:
            return "toggle";
        case Role::tab:
            return "tab";
        case Role::alertDialog:
            return "alertDialog";
    }
    return "text";
}

// Besides returning the tree this refreshes State: targets is rebuilt from scratch, and focus may
// be changed or cleared. The order of steps matters: names are gathered while owner indexes still
// match positions, and the sort comes after. Ids keep their meaning for perform until the next
// call.
Tree snapshot(Engine& engine) {
    State& state = stateOf(engine);
    Tree tree;
    tree.screenKey = engine.scenes.currentKey();
    display::Bounds screen{0, 0, engine.stage.contentWidth, engine.stage.contentHeight};
    std::vector<const display::Object*> skip;
    if (state.ring) skip.push_back(state.ring.get());
    // Alerts are read from the engine's list; the cards a desktop draws of them are left out.
    if (engine.natives) skip.push_back(&engine.natives->alerts());

    Walker walker(screen, skip);
    walker.run(engine.stage);
    walker.run(engine.overlay);
    std::vector<Found> found = std::move(walker.found);
    // An open modal holds the focus: what is drawn under it is out of reach.
    if (!walker.modal.expired()) {
        // Old index to new, -1 for dropped nodes. With modalStart at 6, node 8 moves to 2, an
        // owner of 7 becomes 1 and an owner of 3 becomes -1, which frees the text from a control
        // no longer in the list.
        std::vector<int> moved(found.size(), -1);
        std::vector<Found> kept;
        for (size_t i = 0; i < found.size(); ++i) {
            if (i >= walker.modalStart) {
                moved[i] = static_cast<int>(kept.size());
                kept.push_back(std::move(found[i]));
            }
        }
        for (auto& f : kept)
            if (f.owner >= 0) f.owner = moved[static_cast<size_t>(f.owner)];
        found = std::move(kept);
    }
    state.modal = walker.modal;

    // A control without a name of its own takes the texts it holds, and else the free texts
    // that lie on it (a touch area laid over a tile's picture and words).
    for (size_t i = 0; i < found.size(); ++i) {
        auto& f = found[i];
        if (f.owner < 0 || f.owner >= static_cast<int>(found.size())) continue;
        auto& owner = found[static_cast<size_t>(f.owner)];
        // Taken even when the owner has its own name, so the words inside a labelled control are
        // not read a second time.
        f.taken = true;
        if (owner.nameFromTexts)
            owner.node.name += (owner.node.name.empty() ? "" : " ") + f.node.name;
    }
    float screenArea = screen.width() * screen.height();
    for (auto& c : found) {
        if (!c.control || !c.node.name.empty()) continue;
        const auto& b = c.node.bounds;
        // On a 320 by 480 stage the limit is 153600 * 0.4 = 61440, so a 300 by 220 area (66000)
        // takes no texts: a swipe area over the whole page would otherwise swallow the free texts
        // on it.
        if (b.width() * b.height() > screenArea * 0.4f) continue;
        std::vector<Found*> inside;
        for (auto& t : found) {
            if (t.taken || t.control || t.node.role != Role::text || t.owner >= 0) continue;
            float mx = (t.node.bounds.xMin + t.node.bounds.xMax) / 2;
            float my = (t.node.bounds.yMin + t.node.bounds.yMax) / 2;
            if (b.contains(mx, my)) inside.push_back(&t);
        }
        std::stable_sort(inside.begin(), inside.end(), [](const Found* x, const Found* y) {
            return x->node.bounds.yMin < y->node.bounds.yMin;
        });
        for (auto* t : inside) {
            c.node.name += (c.node.name.empty() ? "" : " ") + t->node.name;
            // Marked at once, so a text under two unnamed controls goes to the one drawn first.
            t->taken = true;
        }
    }
    // From here on owner indexes no longer match positions in found and must not be used.
    std::erase_if(found, [](const Found& f) { return f.taken; });
    readingOrder(found);

    const auto& standing = engine.alerts.standing();
    // The control that had the focus when an alert came up has it again once the alert goes.
    if (!standing.empty() && state.focus != 0) {
        // targets still holds the previous snapshot here, which is what tells a control's id from
        // an alert's; it must not be cleared earlier.
        auto at = state.targets.find(state.focus);
        if (at != state.targets.end() && at->second.alert.expired())
            state.focusBeforeAlert = state.focus;
    }
    state.targets.clear();
    if (!standing.empty()) {
        // The front-most alert is modal over everything, the other alerts included.
        found.clear();
        const auto& alert = standing.back();
        std::uint64_t first = alertFirstId(state, alert);
        AlertPlace place = alertPlace(engine, *alert);
        Node dialog;
        dialog.id = first;
        dialog.role = Role::alertDialog;
        dialog.name = alert->title;
        dialog.description = alert->message;
        dialog.bounds = place.card;
        tree.nodes.push_back(dialog);
        state.targets[first] = {{}, alert, 0, Role::alertDialog};
        for (size_t i = 0; i < alert->buttons.size(); ++i) {
            Node button;
            button.id = first + 1 + i;
            button.role = Role::button;
            button.name = alert->buttons[i];
            button.actions = {Action::press, Action::focus};
            button.bounds = place.buttons[i];
            tree.nodes.push_back(button);
            state.targets[button.id] = {{}, alert, static_cast<int>(i + 1), Role::button};
        }
    }
    for (auto& f : found) {
        state.targets[f.node.id] = {f.object, {}, 0, f.node.role};
        tree.nodes.push_back(std::move(f.node));
    }
    if (standing.empty() && state.focusBeforeAlert != 0) {
        if (state.focus == 0 && state.targets.count(state.focusBeforeAlert))
            state.focus = state.focusBeforeAlert;
        state.focusBeforeAlert = 0;
    }
    // A field being typed in holds the focus, wherever it came from.
    if (auto* in = typingInput()) {
        std::uint64_t fieldId = in->view().semanticsId;
        // Under a modal or an alert the field is not in targets, and then typing does not claim
        // the focus.
        if (fieldId && state.targets.count(fieldId)) state.focus = fieldId;
    }
    bool focusShown = false;
    for (auto& n : tree.nodes) {
        n.focused = n.id == state.focus && state.focus != 0;
        focusShown = focusShown || n.focused;
    }
    // After a snapshot focus is either 0 or the id of a node in the returned tree; a focused
    // control that vanished is forgotten here.
    if (!focusShown) state.focus = 0;
    return tree;
}

// A number to compare with an earlier one: it takes in the display's change count and also moves
// when the standing alerts or the shown screen differ from those seen at the last call. A display
// count of 120 with 3 bumps gives 123.
std::uint64_t revision(Engine& engine) {
    State& state = stateOf(engine);
    std::vector<const native::Alert*> alerts;
    for (auto& a : engine.alerts.standing()) alerts.push_back(a.get());
    if (alerts != state.alertsSeen) {
        state.alertsSeen = std::move(alerts);
        ++state.bumps;
    }
    if (std::string key = engine.scenes.currentKey(); key != state.screenSeen) {
        state.screenSeen = key;
        ++state.bumps;
    }
    return display::changeCount() + state.bumps;
}

namespace {

bool pressTarget(Engine& engine, const State::Target& target) {
    if (auto alert = target.alert.lock()) {
        const auto& standing = engine.alerts.standing();
        if (standing.empty() || standing.back() != alert || target.button < 1) return false;
        return engine.alerts.pressIndex(target.button);
    }
    auto object = target.object.lock();
    if (!object || object->isRemoved()) return false;
    Info* info = object->semanticsInfo.get();
    // Pressing a text field means giving it the keyboard; without a perform the press fails.
    if (info && info->role == Role::textField) {
        return info->perform && info->perform(Action::focus, {});
    }
    if (info && info->disabled) return false;
    engine.input.pressObject(*object);
    return true;
}

void setFocus(Engine& engine, State& state, std::uint64_t id) {
    if (state.focus == id) return;
    state.focus = id;
    auto it = state.targets.find(id);
    auto object = it != state.targets.end() ? it->second.object.lock() : nullptr;
    Info* info = object ? object->semanticsInfo.get() : nullptr;
    // The keyboard goes with the focus into a field, and out of it when the focus leaves.
    if (info && info->role == Role::textField && info->perform)
        info->perform(Action::focus, {});
    else if (native::keyboardFocus())
        native::setKeyboardFocus(nullptr);
    // A control out of sight in a scroll view is scrolled into sight first.
    if (object) {
        // Each scroll view up the tree is asked in turn, the innermost first. touchBounds is read
        // afresh every time because an inner scroll may have moved the object.
        for (display::Group* p = object->parent(); p; p = p->parent()) {
            if (p->semanticsInfo && p->semanticsInfo->reveal) {
                auto reveal = p->semanticsInfo->reveal;
                reveal(object->touchBounds());
            }
        }
    }
    placeRing(engine, state);
    display::markDirty();
}

// ok tells whether the target still exists; on false the empty bounds returned mean nothing. An
// object that was removed or has no parent counts as gone.
display::Bounds targetBounds(Engine& engine, const State::Target& target, bool& ok) {
    ok = false;
    if (auto alert = target.alert.lock()) {
        AlertPlace place = alertPlace(engine, *alert);
        ok = true;
        if (target.button >= 1 && target.button <= static_cast<int>(place.buttons.size()))
            return place.buttons[static_cast<size_t>(target.button - 1)];
        return place.card;
    }
    auto object = target.object.lock();
    if (!object || object->isRemoved() || !object->parent()) return {};
    ok = true;
    return object->touchBounds();
}

// The ring: a dark band with a light halo on either side, so it stands out against light and
// dark screens alike; drawn above everything, touched by nothing.
void placeRing(Engine& engine, State& state) {
    auto it = state.targets.find(state.focus);
    bool ok = false;
    display::Bounds b;
    if (state.focus != 0 && it != state.targets.end()) b = targetBounds(engine, it->second, ok);
    if (!ok) {
        // The ring is hidden, not destroyed, and reused for the next focus; marking dirty only on
        // the change keeps an unfocused screen from being marked again at each step.
        if (state.ring && state.ring->isVisible) {
            state.ring->isVisible = false;
            display::markDirty();
        }
        return;
    }
    if (!state.ring) {
        state.ring = display::newGroup(&engine.overlay);
        state.halo = display::newRect(state.ring.get(), 0, 0, 1, 1);
        state.band = display::newRect(state.ring.get(), 0, 0, 1, 1);
        for (auto* r : {state.halo.get(), state.band.get()}) {
            r->anchorX = r->anchorY = 0;
            r->fill = {0, 0, 0, 0};
        }
        state.halo->stroke = {1, 1, 1, 1};
        state.halo->strokeWidth = 6;
        state.band->stroke = {0.05f, 0.09f, 0.20f, 1};
        state.band->strokeWidth = 2.5f;
        std::weak_ptr<display::Group> ring = state.ring;
        // Runs each frame so that the ring follows a control that moves or scrolls. The weak
        // pointer keeps the step from holding the ring alive after State is gone.
        state.step = engine.addStep(Engine::Phase::services, [&engine, ring](double) {
            if (ring.expired() || !engine.semanticsState) return;
            placeRing(engine, *engine.semanticsState);
        });
    }
    constexpr float gap = 3;
    float x = b.xMin - gap, y = b.yMin - gap, w = b.width() + 2 * gap, h = b.height() + 2 * gap;
    // This runs at every step; without the early return it would mark the display dirty each
    // frame, even on a screen where nothing moves.
    bool moved = !state.ring->isVisible || state.band->x != x || state.band->y != y ||
                 state.band->width() != w || state.band->height() != h;
    if (!moved) return;
    for (auto* r : {state.halo.get(), state.band.get()}) {
        r->x = x;
        r->y = y;
        r->setSize(w, h);
    }
    state.ring->isVisible = true;
    if (state.ring->parent() && state.ring->parent()->children().back() != state.ring)
        state.ring->toFront();
    display::markDirty();
}

std::vector<std::uint64_t> focusables(const Tree& tree) {
    std::vector<std::uint64_t> ids;
    for (auto& n : tree.nodes)
        if (isFocusable(n)) ids.push_back(n.id);
    return ids;
}

// The control that Escape presses: the screen's Back, or a modal's own close, when shown.
std::optional<std::uint64_t> backNode(Engine& engine, const Tree& tree) {
    State& state = stateOf(engine);
    for (auto it = tree.nodes.rbegin(); it != tree.nodes.rend(); ++it) {
        auto t = state.targets.find(it->id);
        if (t == state.targets.end()) continue;
        auto object = t->second.object.lock();
        if (object && object->semanticsInfo && object->semanticsInfo->back) return it->id;
    }
    return std::nullopt;
}

}  // namespace

bool perform(Engine& engine, std::uint64_t id, Action action, std::string_view value) {
    State& state = stateOf(engine);
    auto it = state.targets.find(id);
    if (it == state.targets.end()) return false;
    // A copy, since what the action sets off may take a snapshot, which clears targets and would
    // leave a reference dangling.
    State::Target target = it->second;
    if (action == Action::focus) {
        bool ok = false;
        targetBounds(engine, target, ok);
        if (!ok) return false;
        setFocus(engine, state, id);
        return true;
    }
    if (action == Action::press) return pressTarget(engine, target);
    auto object = target.object.lock();
    if (!object || object->isRemoved()) return false;
    Info* info = object->semanticsInfo.get();
    if (!info || !info->perform || info->disabled) return false;
    auto run = info->perform;  // a copy: the action may describe the object afresh
    bool done = run(action, value);
    if (done) display::markDirty();
    return done;
}

void attach(Engine& engine) {
    engine.keyboard = [&engine](input::Key key, bool shift) {
        return handleKey(engine, key, shift);
    };
}

// Checks the target afresh, as it may have gone since the last snapshot, but leaves the stored
// focus as it is.
std::uint64_t focused(Engine& engine) {
    State& state = stateOf(engine);
    if (state.focus == 0) return 0;
    bool ok = false;
    auto it = state.targets.find(state.focus);
    if (it != state.targets.end()) targetBounds(engine, it->second, ok);
    return ok ? state.focus : 0;
}

// Returns true when the key has been used up, even if it had no effect, and false when it has not.
// A snapshot is taken before a key acts on the tree, so that targets and focus match what is on
// screen now.
bool handleKey(Engine& engine, input::Key key, bool shift) {
    using input::Key;
    State& state = stateOf(engine);
    native::TextInput* typing = typingInput();
    switch (key) {
        case Key::tab: {
            Tree tree = snapshot(engine);
            auto ids = focusables(tree);
            if (ids.empty()) return true;
            auto at = std::find(ids.begin(), ids.end(), state.focus);
            size_t next;
            if (at == ids.end())
                next = shift ? ids.size() - 1 : 0;
            else {
                auto i = static_cast<size_t>(at - ids.begin());
                // With 5 controls, Tab from 4 gives 5 % 5 = 0 and Shift+Tab from 0 gives (0 + 5 -
                // 1) % 5 = 4. Adding the size before taking 1 keeps the unsigned index from
                // wrapping.
                next = shift ? (i + ids.size() - 1) % ids.size() : (i + 1) % ids.size();
            }
            setFocus(engine, state, ids[next]);
            return true;
        }
        case Key::escape: {
            const auto& standing = engine.alerts.standing();
            if (!standing.empty()) {
                // Escape takes the first button and Enter, with nothing focused, the last: in a
                // two-button alert 1 and 2.
                engine.alerts.pressIndex(1);
                return true;
            }
            Tree tree = snapshot(engine);
            // An open modal that closes itself (the side menu) goes first.
            if (auto modal = state.modal.lock()) {
                Info* info = modal->semanticsInfo.get();
                // A modal lacking either one falls through to the Back control among its nodes.
                if (info && info->back && info->perform) {
                    auto run = info->perform;
                    return run(Action::press, {});
                }
            }
            if (auto back = backNode(engine, tree)) return perform(engine, *back, Action::press);
            return false;
        }
        case Key::enter:
        case Key::space: {
            if (typing) return false;
            // Needed for its effect on State, not for the tree: it drops a focus whose control is
            // gone before the checks below.
            Tree tree = snapshot(engine);
            if (!engine.alerts.standing().empty() && state.focus == 0) {
                // As on the alert's card: Enter takes the last button.
                if (key == Key::enter)
                    engine.alerts.pressIndex(
                        static_cast<int>(engine.alerts.standing().back()->buttons.size()));
                return true;
            }
            if (state.focus == 0) return false;
            auto it = state.targets.find(state.focus);
            if (it == state.targets.end()) return false;
            if (it->second.role == Role::slider) return true;
            return perform(engine, state.focus, Action::press);
        }
        case Key::left:
        case Key::right:
        case Key::up:
        case Key::down: {
            if (typing) return false;
            Tree tree = snapshot(engine);
            bool up = key == Key::right || key == Key::up;
            auto it = state.targets.find(state.focus);
            if (state.focus != 0 && it != state.targets.end() && it->second.role == Role::slider) {
                // The result is ignored so that a slider that refuses the step, or one without a
                // perform, does not let Left and Right turn the page.
                perform(engine, state.focus, up ? Action::increase : Action::decrease);
                return true;
            }
            // Elsewhere Left and Right turn the screen's pages, if it has any.
            if (key != Key::left && key != Key::right) return false;
            // The first pager in reading order answers. While an alert stands the tree holds only
            // its nodes, which have no object, so no page turns.
            for (const auto& n : tree.nodes) {
                auto t = state.targets.find(n.id);
                auto object = t != state.targets.end() ? t->second.object.lock() : nullptr;
                if (object && object->semanticsInfo && object->semanticsInfo->pager)
                    return perform(engine, n.id, up ? Action::increase : Action::decrease);
            }
            return false;
        }
        default:
            return false;
    }
}

std::string treeText(const Tree& tree) {
    // Two decimals with trailing zeros cut: 12.50 gives 12.5, 100.00 gives 100, since the cut
    // stops at the point, and -0.004 gives 0 rather than -0.
    auto num = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
        std::string s = buf;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s == "-0" ? std::string("0") : s;
    };
    auto quote = [](const std::string& s) {
        std::string out = "\"";
        for (char c : s) {
            if (c == '\n')
                out += "\\n";
            else if (c == '"')
                out += "\\\"";
            else
                out += c;
        }
        return out + "\"";
    };
    std::string out;
    for (const auto& n : tree.nodes) {
        out += std::string(roleName(n.role)) + " " + quote(n.name);
        if (!n.value.empty()) out += " value=" + quote(n.value);
        if (!n.description.empty()) out += " description=" + quote(n.description);
        out += " x=" + num(n.bounds.xMin) + " y=" + num(n.bounds.yMin) +
               " w=" + num(n.bounds.width()) + " h=" + num(n.bounds.height());
        if (n.focused) out += " focused";
        if (n.checked) out += *n.checked ? " checked" : " unchecked";
        if (n.selected) out += " selected";
        if (n.disabled) out += " disabled";
        out += "\n";
    }
    return out;
}

}  // namespace engine::semantics
