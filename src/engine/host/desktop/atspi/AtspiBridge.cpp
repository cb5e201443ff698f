// The accessibility bus side of the desktop host, loaded as a module: the semantics tree as ATK
// objects that the AT-SPI bridge serves to screen readers. Everything here runs on one thread
// of its own that iterates GLib's main context, so a reader is answered while the app's loop
// sleeps. The event thread only hands views over (a source attached to that context); the
// actions a reader asks for go back through the hooks, which post into the app's queue.
#include <atk-bridge.h>
#include <atk/atk.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/host/desktop/Accessibility.hpp"

namespace engine::host::desktop {
namespace {

using semantics::Action;
using semantics::Role;

// The two highest ids are kept for the application object and its window, so they share the id
// space with the nodes and no node may carry either. Zero is taken too: parentOf gives it for an
// unknown node and alertId_ uses it for no open alert.
constexpr std::uint64_t rootId = ~std::uint64_t{0};
constexpr std::uint64_t windowId = rootId - 1;

// GObject treats an instance as its parent type by plain pointer, so the AtkObject has to stay the
// first member. GObject allocates and zeroes the memory and runs no C++ constructor, which is why
// the only extra field is a bare number and the rest of the state lives in Entry.
struct NodeObject {
    AtkObject parent;
    std::uint64_t id;
};
// Adds nothing to the ATK class, but GObject needs a class struct whose size is given when the
// type is registered.
struct NodeObjectClass {
    AtkObjectClass parent;
};

/// What the bus knows of one node: the node itself, where it is, and the object that stands
/// for it.
struct Entry {
    semantics::Node node;
    ScreenRect rect;
    // One reference owned by the bridge, given up through retire or when the thread ends. A reader
    // may hold further references, so the object can outlive its entry.
    AtkObject* object = nullptr;
    // Either windowId or the id of the open alert. A node whose parent changes gets a new object.
    std::uint64_t parent = windowId;
};

class Bridge;
// The ATK functions are plain C callbacks with no room for a Bridge pointer, so they find it here.
// It is set while run is serving and null otherwise, and since objects can outlive the bridge in a
// reader's hands, the callbacks test it first.
Bridge* current = nullptr;  ///< the one bridge of the process; its own thread only

// Decides which ATK interfaces an object offers. A GObject's type is fixed at creation, so a node
// that changes kind must get a new object.
enum class Kind { plain, action, slider, field };

// The role wins over the actions: a slider without actions is still a slider, while a button
// without actions is plain and offers no AtkAction at all.
Kind kindOf(const semantics::Node& node) {
    if (node.role == Role::slider) return Kind::slider;
    if (node.role == Role::textField) return Kind::field;
    return node.actions.empty() ? Kind::plain : Kind::action;
}

AtkRole atkRole(Role role) {
    switch (role) {
        case Role::button:
            return ATK_ROLE_PUSH_BUTTON;
        case Role::link:
            return ATK_ROLE_LINK;
        case Role::heading:
            return ATK_ROLE_HEADING;
        case Role::text:
            return ATK_ROLE_LABEL;
        case Role::image:
            return ATK_ROLE_IMAGE;
        case Role::slider:
            return ATK_ROLE_SLIDER;
        case Role::textField:
            return ATK_ROLE_ENTRY;
        case Role::toggle:
            return ATK_ROLE_TOGGLE_BUTTON;
        case Role::tab:
            return ATK_ROLE_PAGE_TAB;
        case Role::alertDialog:
            return ATK_ROLE_ALERT;
    }
    // Reached only by a value that is none of the cases above.
    return ATK_ROLE_UNKNOWN;
}

/// The actions a reader sees, in the order it lists them: pressing first, as its default.
std::vector<Action> readerActions(const semantics::Node& node) {
    std::vector<Action> out;
    // The fixed list sets the order, whatever order the node has: a node with decrease and press
    // gives press at index 0 and decrease at index 1. Focus and setValue are left out because
    // readers reach them through grabFocus and the value and text interfaces.
    for (Action a : {Action::press, Action::increase, Action::decrease})
        if (std::find(node.actions.begin(), node.actions.end(), a) != node.actions.end())
            out.push_back(a);
    return out;
}

// Takes any of the interface pointers too (AtkComponent, AtkAction and so on), since in GObject
// they are all the address of the same instance.
std::uint64_t idOf(gpointer object) {
    return reinterpret_cast<NodeObject*>(object)->id;
}

class Bridge final : public AccessibilityBridge {
  public:
    // Only stores the hooks. Nothing runs until start is called.
    explicit Bridge(BridgeHooks hooks) : hooks_(std::move(hooks)) {}

    /// Starts the thread and waits until the bridge registered (or failed to).
    bool start(std::string& why) {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        // The condition tests started_ and not only the wake-up, so it also holds when the thread
        // finished its setup before this wait began.
        startedCv_.wait(lock, [this] { return started_; });
        if (!ok_) {
            lock.unlock();
            // Joined here so that the destructor finds no thread to stop, and so that why_ is read
            // after the thread has ended.
            thread_.join();
            why = why_;
        }
        return ok_;
    }

    ~Bridge() override {
        if (!thread_.joinable()) return;
        // The cleanup and the quit must run on the bridge's thread, so they go through the same
        // queue as the views. The adaptor is closed while the objects still exist; run drops them
        // once the loop returns.
        attach([this] {
            atk_bridge_adaptor_cleanup();
            g_main_loop_quit(loop_);
        });
        // Blocks until run has let everything go, so the bridge must not be destroyed from its own
        // thread.
        thread_.join();
    }

    void publish(AccessibleView view) override {
        // std::function needs a callable that can be copied. Holding the view by shared pointer
        // makes such a copy cheap, and the view itself is moved out when the source runs.
        auto shared = std::make_shared<AccessibleView>(std::move(view));
        attach([this, shared] { apply(std::move(*shared)); });
    }

    // The ATK side, called by the bridge on this thread.
    AtkObject* root() const { return root_; }
    const Entry* entry(std::uint64_t id) const {
        auto it = entries_.find(id);
        return it == entries_.end() ? nullptr : &it->second;
    }
    // Only the window and the open alert have children, so every other id gets the shared empty
    // list. The second test on alertId_ keeps id 0, an unknown parent, from matching when no alert
    // is open. The reference is good until the next view is applied.
    const std::vector<std::uint64_t>& childrenOf(std::uint64_t id) const {
        static const std::vector<std::uint64_t> none;
        if (id == windowId) return windowChildren_;
        if (id == alertId_ && alertId_) return alertChildren_;
        return none;
    }
    // Returns a borrowed pointer; callers that hand it to ATK add their own reference. It is null
    // for an unknown id.
    AtkObject* objectOf(std::uint64_t id) const {
        if (id == rootId) return root_;
        if (id == windowId) return window_;
        const Entry* e = entry(id);
        return e ? e->object : nullptr;
    }
    std::uint64_t parentOf(std::uint64_t id) const {
        if (id == windowId) return rootId;
        const Entry* e = entry(id);
        return e ? e->parent : 0;
    }
    const AccessibleView& view() const { return view_; }
    // A request for a node that has since gone is dropped here, as are requests for the window and
    // the root, which have no entry. The node is not changed by this: the result shows when the
    // next view is published.
    void perform(std::uint64_t id, Action action, std::string value = {}) const {
        if (entry(id) && hooks_.perform) hooks_.perform(id, action, std::move(value));
    }

  private:
    template <class F>
    void attach(F work) {
        // Lives on the heap until GLib is done with the source; the destroy function given below
        // deletes it, whether or not the callback ever ran.
        auto* fn = new std::function<void()>(std::move(work));
        GSource* source = g_idle_source_new();
        // An idle source starts at a lower priority than ordinary events, so without this a steady
        // flow of bus traffic could hold back new views.
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            fn, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, context_);
        // The context holds its own reference after the attach, so the source stays until its
        // callback returns G_SOURCE_REMOVE.
        g_source_unref(source);
    }

    // Reports the outcome to the thread waiting in start. All three fields are written under the
    // mutex, with started_ as the one the waiter tests.
    void finishStart(bool ok, std::string why) {
        std::lock_guard lock(mutex_);
        ok_ = ok;
        why_ = std::move(why);
        started_ = true;
        startedCv_.notify_all();
    }

    void run();
    void apply(AccessibleView view);
    AtkObject* makeObject(const semantics::Node& node, std::uint64_t parent);
    void retire(AtkObject* object);
    // Expects view_.focused to be the new focus already, so the old state has to be passed in as
    // focusedBefore.
    void updateObject(Entry& entry, const semantics::Node& node, bool focusedBefore);
    void diffChildren(std::uint64_t parent, const std::vector<std::uint64_t>& before,
                      const std::vector<std::uint64_t>& after,
                      const std::unordered_map<std::uint64_t, AtkObject*>& removed);

    BridgeHooks hooks_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable startedCv_;
    // These two and why_ are what the mutex guards; the state further down belongs to the bridge's
    // thread.
    bool started_ = false, ok_ = false;
    std::string why_;

    // The process-wide default context, which run acquires for as long as it serves.
    GMainContext* context_ = g_main_context_default();
    GMainLoop* loop_ = nullptr;
    AtkObject* root_ = nullptr;
    AtkObject* window_ = nullptr;
    std::unordered_map<std::uint64_t, Entry> entries_;
    // Ids in reading order. The position in these lists is the child index that readers see.
    std::vector<std::uint64_t> windowChildren_, alertChildren_;
    std::uint64_t alertId_ = 0;
    // Holds the window, title, focus and active state of the last view. Its nodes and rectangles
    // are not kept here but in entries_.
    AccessibleView view_;
    // False until the first view is applied, so that a first view that is already active still
    // announces the window as activated.
    bool activeShown_ = false;
};

// ---- the object types ------------------------------------------------------------------

GType nodeType();

gint nodeChildren(AtkObject* object) {
    return current ? static_cast<gint>(current->childrenOf(idOf(object)).size()) : 0;
}

// ATK expects the caller to own the child it gets, so a reference is added on every path that
// returns one.
AtkObject* nodeChild(AtkObject* object, gint index) {
    if (!current) return nullptr;
    std::uint64_t id = idOf(object);
    if (id == rootId)
        return index == 0 ? ATK_OBJECT(g_object_ref(current->objectOf(windowId))) : nullptr;
    const auto& children = current->childrenOf(id);
    if (index < 0 || static_cast<size_t>(index) >= children.size()) return nullptr;
    AtkObject* child = current->objectOf(children[static_cast<size_t>(index)]);
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint rootChildren(AtkObject*) {
    return 1;
}

// A node that is gone ends up at -1 by itself: parentOf gives 0, childrenOf(0) is empty and the
// search finds nothing.
gint nodeIndex(AtkObject* object) {
    if (!current) return -1;
    std::uint64_t id = idOf(object);
    if (id == rootId) return -1;
    if (id == windowId) return 0;
    const auto& siblings = current->childrenOf(current->parentOf(id));
    auto it = std::find(siblings.begin(), siblings.end(), id);
    return it == siblings.end() ? -1 : static_cast<gint>(it - siblings.begin());
}

// Builds a new set on each call, which the caller owns. The states are derived from the current
// entry, so updateObject and apply only have to signal changes and store nothing in the object.
AtkStateSet* nodeStates(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    std::uint64_t id = idOf(object);
    if (!current || id == rootId) return set;
    if (id == windowId) {
        for (AtkStateType s : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE,
                               ATK_STATE_SHOWING, ATK_STATE_RESIZABLE})
            atk_state_set_add_state(set, s);
        if (current->view().active) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        return set;
    }
    const Entry* e = current->entry(id);
    // An id can live on with a new object after a change of kind, role or parent. Comparing the
    // pointers lets the old object report itself defunct instead of showing its successor's
    // states.
    if (!e || e->object != object) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    const auto& n = e->node;
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (!n.disabled) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    }
    // The same test as in grabFocus, so what is shown as focusable also accepts a focus request.
    if (!n.actions.empty()) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (current->view().focused == id) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    // An empty optional means the node cannot be checked at all, while false means checkable but
    // off.
    if (n.checked) {
        atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
        if (*n.checked) {
            atk_state_set_add_state(set, ATK_STATE_CHECKED);
            atk_state_set_add_state(set, ATK_STATE_PRESSED);
        }
    }
    if (n.role == Role::tab) {
        atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
        if (n.selected) atk_state_set_add_state(set, ATK_STATE_SELECTED);
    }
    if (n.role == Role::textField) {
        atk_state_set_add_state(set, ATK_STATE_EDITABLE);
        atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
    }
    if (n.role == Role::slider) atk_state_set_add_state(set, ATK_STATE_HORIZONTAL);
    if (n.role == Role::alertDialog) atk_state_set_add_state(set, ATK_STATE_MODAL);
    return set;
}

AtkAttributeSet* nodeAttributes(AtkObject* object) {
    AtkAttributeSet* set = nullptr;
    if (!current) return set;
    const Entry* e = current->entry(idOf(object));
    if (e && e->node.role == Role::heading && e->node.headingLevel > 0) {
        // Allocated with GLib because atk_attribute_set_free releases the struct and both strings
        // with g_free.
        auto* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
        a->name = g_strdup("level");
        a->value = g_strdup_printf("%d", e->node.headingLevel);
        set = g_slist_prepend(set, a);
    }
    return set;
}

// Runs once for the base type. Derived classes start as a copy of the parent's class, so window,
// nodes and root all inherit these functions, which is why they tell rootId and windowId apart
// themselves.
void nodeClassInit(gpointer klass, gpointer) {
    auto* c = ATK_OBJECT_CLASS(klass);
    c->get_n_children = nodeChildren;
    c->ref_child = nodeChild;
    c->get_index_in_parent = nodeIndex;
    c->ref_state_set = nodeStates;
    c->get_attributes = nodeAttributes;
}

// Only the count needs replacing: the root has one child, the window, and nodeChild and nodeIndex
// already know rootId.
void rootClassInit(gpointer klass, gpointer) {
    ATK_OBJECT_CLASS(klass)->get_n_children = rootChildren;
}

// AtkComponent: where a node is, in screen pixels or the window's.
void extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
             AtkCoordType coords) {
    *x = *y = *width = *height = 0;
    if (!current) return;
    std::uint64_t id = idOf(component);
    const ScreenRect& win = current->view().window;
    ScreenRect r = win;
    if (id != windowId) {
        const Entry* e = current->entry(id);
        if (!e) return;
        r = e->rect;
    }
    // Rectangles are stored in screen pixels. With the window at (100, 50), a node at (130, 90) is
    // reported at (30, 40), and the window itself at (0, 0).
    if (coords != ATK_XY_SCREEN) {
        r.x -= win.x;
        r.y -= win.y;
    }
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

// Looks only at the direct children of the component. The point is first brought to screen pixels
// to match the stored rectangles, and the result carries a reference for the caller.
AtkObject* accessibleAt(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
    if (!current) return nullptr;
    const ScreenRect& win = current->view().window;
    if (coords != ATK_XY_SCREEN) {
        x += win.x;
        y += win.y;
    }
    const auto& children = current->childrenOf(idOf(component));
    // The last in reading order that holds the point: what is drawn over the others.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Entry* e = current->entry(*it);
        if (!e) continue;
        const ScreenRect& r = e->rect;
        // The right and lower edges are outside: a rectangle at x 10 with width 20 holds 10 to 29,
        // so neighbours that touch never both claim a point.
        if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height)
            return ATK_OBJECT(g_object_ref(e->object));
    }
    return nullptr;
}

// TRUE says that the request was passed on, not that the focus has moved. The focused state
// changes with a later view.
gboolean grabFocus(AtkComponent* component) {
    if (!current) return FALSE;
    const Entry* e = current->entry(idOf(component));
    if (!e || e->node.actions.empty()) return FALSE;
    current->perform(e->node.id, Action::focus);
    return TRUE;
}

AtkLayer componentLayer(AtkComponent* component) {
    return idOf(component) == windowId ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void componentInit(gpointer iface, gpointer) {
    auto* c = static_cast<AtkComponentIface*>(iface);
    c->get_extents = extents;
    c->ref_accessible_at_point = accessibleAt;
    c->grab_focus = grabFocus;
    c->get_layer = componentLayer;
}

// AtkAction: press, increase and decrease, run on the event thread.
std::vector<Action> actionsOf(AtkAction* action) {
    if (!current) return {};
    const Entry* e = current->entry(idOf(action));
    return e ? readerActions(e->node) : std::vector<Action>{};
}

gint actionCount(AtkAction* action) {
    return static_cast<gint>(actionsOf(action).size());
}

gboolean doAction(AtkAction* action, gint index) {
    auto actions = actionsOf(action);
    if (index < 0 || static_cast<size_t>(index) >= actions.size()) return FALSE;
    current->perform(idOf(action), actions[static_cast<size_t>(index)]);
    return TRUE;
}

const gchar* actionNameAt(AtkAction* action, gint index) {
    auto actions = actionsOf(action);
    if (index < 0 || static_cast<size_t>(index) >= actions.size()) return nullptr;
    return semantics::actionName(actions[static_cast<size_t>(index)]);
}

void actionInit(gpointer iface, gpointer) {
    auto* a = static_cast<AtkActionIface*>(iface);
    a->do_action = doAction;
    a->get_n_actions = actionCount;
    a->get_name = actionNameAt;
    a->get_localized_name = actionNameAt;
}

// AtkValue: a slider's place, its range and its shown value; a new place runs setValue.
const semantics::Node* sliderOf(gpointer object) {
    if (!current) return nullptr;
    const Entry* e = current->entry(idOf(object));
    return e ? &e->node : nullptr;
}

// Gives the value its type first, since g_value_set_double works only on a GValue that holds a
// double.
void setNumber(GValue* out, double number) {
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, number);
}

void currentValue(AtkValue* value, GValue* out) {
    const auto* n = sliderOf(value);
    setNumber(out, n && n->current ? *n->current : 0);
}
void minimumValue(AtkValue* value, GValue* out) {
    const auto* n = sliderOf(value);
    setNumber(out, n && n->minimum ? *n->minimum : 0);
}
void maximumValue(AtkValue* value, GValue* out) {
    const auto* n = sliderOf(value);
    setNumber(out, n && n->maximum ? *n->maximum : 0);
}
// Either output may be null if the caller does not want it. The text is a copy that the caller
// frees, or null when the node has no shown value.
void valueAndText(AtkValue* value, gdouble* number, gchar** text) {
    const auto* n = sliderOf(value);
    if (number) *number = n && n->current ? *n->current : 0;
    if (text) *text = n && !n->value.empty() ? g_strdup(n->value.c_str()) : nullptr;
}
// A range needs both ends, so a slider that lacks one reports none. The returned object belongs to
// the caller.
AtkRange* valueRange(AtkValue* value) {
    const auto* n = sliderOf(value);
    if (!n || !n->minimum || !n->maximum) return nullptr;
    return atk_range_new(*n->minimum, *n->maximum, nullptr);
}
void moveTo(AtkValue* value, double number) {
    const auto* n = sliderOf(value);
    if (!n) return;
    char text[64];
    // The action carries its value as text. %g keeps six significant digits, which drops rounding
    // noise: 0.30000000000000004 goes out as 0.3.
    std::snprintf(text, sizeof text, "%g", number);
    current->perform(n->id, Action::setValue, text);
}
void setValue(AtkValue* value, gdouble number) {
    moveTo(value, number);
}
// The GValue form of the same request. Anything but a double, an integer for example, is refused
// with FALSE, and so is a node that is gone.
gboolean setCurrentValue(AtkValue* value, const GValue* number) {
    if (!G_VALUE_HOLDS_DOUBLE(number) || !sliderOf(value)) return FALSE;
    moveTo(value, g_value_get_double(number));
    return TRUE;
}

void valueInit(gpointer iface, gpointer) {
    auto* v = static_cast<AtkValueIface*>(iface);
    v->get_current_value = currentValue;
    v->get_minimum_value = minimumValue;
    v->get_maximum_value = maximumValue;
    v->get_value_and_text = valueAndText;
    v->get_range = valueRange;
    v->set_value = setValue;
    v->set_current_value = setCurrentValue;
}

// AtkText and AtkEditableText: a field's text, read whole and replaced whole.
std::string fieldText(gpointer object) {
    const auto* n = sliderOf(object);
    return n ? n->value : std::string();
}

// Offsets count characters, not bytes, and a negative end means the end of the text. In "café" (4
// characters, 5 bytes), start 3 and end -1 become 3 and 4, which point at bytes 3 and 5 and give
// "é".
gchar* textBetween(AtkText* text, gint start, gint end) {
    std::string all = fieldText(text);
    glong count = g_utf8_strlen(all.c_str(), -1);
    if (end < 0 || end > count) end = static_cast<gint>(count);
    // Clamped after end is settled, so a start beyond the end gives an empty string and not a
    // negative length.
    start = std::clamp(start, 0, end);
    const gchar* from = g_utf8_offset_to_pointer(all.c_str(), start);
    const gchar* to = g_utf8_offset_to_pointer(all.c_str(), end);
    return g_strndup(from, static_cast<gsize>(to - from));
}
gint characterCount(AtkText* text) {
    return static_cast<gint>(g_utf8_strlen(fieldText(text).c_str(), -1));
}
// The caret is reported behind the last character, whatever the field.
gint caretOffset(AtkText* text) {
    return characterCount(text);
}
gunichar characterAt(AtkText* text, gint offset) {
    std::string all = fieldText(text);
    // The offset just behind the last character is outside as well and gives 0.
    if (offset < 0 || offset >= g_utf8_strlen(all.c_str(), -1)) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(all.c_str(), offset));
}

void textInit(gpointer iface, gpointer) {
    auto* t = static_cast<AtkTextIface*>(iface);
    t->get_text = textBetween;
    t->get_character_count = characterCount;
    t->get_caret_offset = caretOffset;
    t->get_character_at_offset = characterAt;
}

// A null text counts as empty, so it clears the field.
void replaceText(AtkEditableText* text, const gchar* contents) {
    const auto* n = sliderOf(text);
    if (n) current->perform(n->id, Action::setValue, contents ? contents : "");
}
// The position counts characters while the length counts bytes, with a negative length meaning a
// text that ends in NUL. Inserting "x" at position 2 of "né" finds byte 3, gives "néx" and moves
// the position to 3.
void insertText(AtkEditableText* text, const gchar* piece, gint length, gint* position) {
    const auto* n = sliderOf(text);
    if (!n || !piece || !position) return;
    std::string all = n->value;
    glong count = g_utf8_strlen(all.c_str(), -1);
    gint at = std::clamp(*position, 0, static_cast<gint>(count));
    size_t byte = static_cast<size_t>(g_utf8_offset_to_pointer(all.c_str(), at) - all.c_str());
    std::string inserted =
        length < 0 ? std::string(piece) : std::string(piece, static_cast<size_t>(length));
    all.insert(byte, inserted);
    *position = at + static_cast<gint>(g_utf8_strlen(inserted.c_str(), -1));
    // The whole new text is sent, as setValue replaces everything. The node kept here stays as it
    // was until a new view brings the result.
    current->perform(n->id, Action::setValue, all);
}
// Cuts the characters from start up to but not including end: 1 to 3 of "hello" leaves "hlo". A
// negative end means the end of the text, and both ends are clamped so that the range is never
// reversed.
void deleteText(AtkEditableText* text, gint start, gint end) {
    const auto* n = sliderOf(text);
    if (!n) return;
    std::string all = n->value;
    glong count = g_utf8_strlen(all.c_str(), -1);
    end = std::clamp(end < 0 ? static_cast<gint>(count) : end, 0, static_cast<gint>(count));
    start = std::clamp(start, 0, end);
    const gchar* from = g_utf8_offset_to_pointer(all.c_str(), start);
    const gchar* to = g_utf8_offset_to_pointer(all.c_str(), end);
    all.erase(static_cast<size_t>(from - all.c_str()), static_cast<size_t>(to - from));
    current->perform(n->id, Action::setValue, all);
}

void editableInit(gpointer iface, gpointer) {
    auto* t = static_cast<AtkEditableTextIface*>(iface);
    t->set_text_contents = replaceText;
    t->insert_text = insertText;
    t->delete_text = deleteText;
}

GType nodeType() {
    // Type names must be unique in the process, so registration may happen only once; the static
    // keeps the result for later calls.
    static GType type = g_type_register_static_simple(ATK_TYPE_OBJECT, "BrivolenAccessible",
                                                      sizeof(NodeObjectClass), nodeClassInit,
                                                      sizeof(NodeObject), nullptr, GTypeFlags{});
    return type;
}

// Registers a subtype of the node type with the given interfaces. A null classInit leaves the
// inherited functions as they are. Each name can be registered once, so callers keep the result in
// a static.
GType derivedType(const char* name, GClassInitFunc classInit,
                  std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces) {
    GType type = g_type_register_static_simple(nodeType(), name, sizeof(NodeObjectClass), classInit,
                                               sizeof(NodeObject), nullptr, GTypeFlags{});
    for (auto [iface, init] : interfaces) {
        GInterfaceInfo info{init, nullptr, nullptr};
        g_type_add_interface_static(type, iface, &info);
    }
    return type;
}

// The first call registers all four types. Fields and sliders offer AtkAction as well, even when
// their list of actions is empty.
GType typeFor(Kind kind) {
    static const GType plain =
        derivedType("BrivolenAccessiblePlain", nullptr, {{ATK_TYPE_COMPONENT, componentInit}});
    static const GType action =
        derivedType("BrivolenAccessibleAction", nullptr,
                    {{ATK_TYPE_COMPONENT, componentInit}, {ATK_TYPE_ACTION, actionInit}});
    static const GType slider = derivedType("BrivolenAccessibleSlider", nullptr,
                                            {{ATK_TYPE_COMPONENT, componentInit},
                                             {ATK_TYPE_ACTION, actionInit},
                                             {ATK_TYPE_VALUE, valueInit}});
    static const GType field = derivedType("BrivolenAccessibleField", nullptr,
                                           {{ATK_TYPE_COMPONENT, componentInit},
                                            {ATK_TYPE_ACTION, actionInit},
                                            {ATK_TYPE_TEXT, textInit},
                                            {ATK_TYPE_EDITABLE_TEXT, editableInit}});
    switch (kind) {
        case Kind::plain:
            return plain;
        case Kind::action:
            return action;
        case Kind::slider:
            return slider;
        case Kind::field:
            return field;
    }
    return plain;
}

GType windowType() {
    // The window interface gets no functions. It is there for its signals, as apply emits
    // "activate" and "deactivate" on this object.
    static const GType type =
        derivedType("BrivolenAccessibleWindow", nullptr,
                    {{ATK_TYPE_COMPONENT, componentInit}, {ATK_TYPE_WINDOW, nullptr}});
    return type;
}

GType rootType() {
    static const GType type = derivedType("BrivolenAccessibleApp", rootClassInit, {});
    return type;
}

// The caller owns the one reference. The id is set only after construction, so it must not be read
// while g_object_new runs.
AtkObject* newObject(GType type, std::uint64_t id) {
    auto* object = static_cast<NodeObject*>(g_object_new(type, nullptr));
    object->id = id;
    return ATK_OBJECT(object);
}

// ---- the toolkit hooks the bridge asks ATK for -----------------------------------------

/// The bridge listens to ATK's signals through global emission hooks named
/// "Toolkit:Type:signal"; a toolkit offers them, so this one does too.
struct Hook {
    guint signal = 0;
    gulong hook = 0;
};
std::unordered_map<guint, Hook>* hooks() {
    static std::unordered_map<guint, Hook> all;
    return &all;
}
// Starts at 1 because addListener returns 0 when it could not attach.
guint nextHookId = 1;

// In "Atk:AtkObject:children-changed" the second part names the type and the third the signal; the
// first is not looked at. An unknown type, an unknown signal or fewer than three parts gives 0 and
// attaches nothing.
guint addListener(GSignalEmissionHook listener, const gchar* eventType) {
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    if (g_strv_length(parts) == 3) {
        GType type = g_type_from_name(parts[1]);
        guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            // The hook gets its own copy of the event name as data, and g_free releases it when
            // the hook is removed.
            gulong hook =
                g_signal_add_emission_hook(signal, 0, listener, g_strdup(eventType), g_free);
            id = nextHookId++;
            (*hooks())[id] = Hook{signal, hook};
        }
    }
    g_strfreev(parts);
    return id;
}

void removeListener(guint id) {
    auto it = hooks()->find(id);
    if (it == hooks()->end()) return;
    g_signal_remove_emission_hook(it->second.signal, it->second.hook);
    hooks()->erase(it);
}

AtkObject* utilRoot() {
    return current ? current->root() : nullptr;
}
const gchar* toolkitName() {
    return "Brivolen";
}
const gchar* toolkitVersion() {
    return "1";
}

// Must run before atk_bridge_adaptor_init, which asks ATK for the root and adds its listeners
// through these functions. They are written into the AtkUtil class itself, and the reference taken
// on it is kept so that they stay in place.
void installUtil() {
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->add_global_event_listener = addListener;
    util->remove_global_event_listener = removeListener;
    util->get_root = utilRoot;
    util->get_toolkit_name = toolkitName;
    util->get_toolkit_version = toolkitVersion;
    // The interfaces whose signals the bridge hooks must be known by name before it asks.
    for (GType iface : {ATK_TYPE_COMPONENT, ATK_TYPE_WINDOW, ATK_TYPE_TEXT, ATK_TYPE_VALUE,
                        ATK_TYPE_ACTION, ATK_TYPE_EDITABLE_TEXT, ATK_TYPE_SELECTION,
                        ATK_TYPE_DOCUMENT, ATK_TYPE_TABLE, ATK_TYPE_HYPERTEXT})
        g_type_default_interface_unref(g_type_default_interface_ref(iface));
    // Creating the class once registers AtkObject's own signals, such as children-changed, so that
    // g_signal_lookup can find them.
    g_type_class_unref(g_type_class_ref(ATK_TYPE_OBJECT));
}

// ---- the bridge's thread ---------------------------------------------------------------

void Bridge::run() {
    // Only one thread can own a context. If another already runs the default one, the bridge could
    // not serve on it, so start reports failure.
    if (!g_main_context_acquire(context_)) {
        finishStart(false, "GLib's main context is already in use in this process");
        return;
    }
    loop_ = g_main_loop_new(context_, FALSE);
    // Set before the adaptor starts, since utilRoot and the object callbacks answer through it.
    current = this;
    installUtil();
    root_ = newObject(rootType(), rootId);
    atk_object_set_role(root_, ATK_ROLE_APPLICATION);
    atk_object_set_name(root_, "Brivolen");
    window_ = newObject(windowType(), windowId);
    atk_object_set_role(window_, ATK_ROLE_FRAME);
    atk_object_set_name(window_, "Brivolen");
    atk_object_set_parent(window_, root_);
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        current = nullptr;
        g_object_unref(window_);
        g_object_unref(root_);
        g_main_loop_unref(loop_);
        g_main_context_release(context_);
        // Reported last, when everything has been released; start then joins this thread.
        finishStart(false, "no accessibility bus answers");
        return;
    }
    // From here start returns and views may be queued. They wait in the context until the loop
    // below runs.
    finishStart(true, {});
    g_main_loop_run(loop_);
    // The bridge let go in the quitting source; what is left are the objects themselves.
    for (auto& [id, entry] : entries_) g_object_unref(entry.object);
    entries_.clear();
    windowChildren_.clear();
    alertChildren_.clear();
    g_object_unref(window_);
    g_object_unref(root_);
    current = nullptr;
    // Sources still queued (a view handed over while shutting down) are let go with the loop.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_loop_unref(loop_);
    g_main_context_release(context_);
}

// Makes the object without announcing it; apply does that through the children signals once the
// lists are switched. The parent's object must already exist, because its pointer is stored here.
AtkObject* Bridge::makeObject(const semantics::Node& node, std::uint64_t parent) {
    AtkObject* object = newObject(typeFor(kindOf(node)), node.id);
    atk_object_set_role(object, atkRole(node.role));
    atk_object_set_name(object, node.name.c_str());
    std::string description = node.description;
    // A shown value has no interface of its own on other roles, so it serves as the description
    // when there is none. Sliders and fields already give theirs through AtkValue and AtkText.
    if (description.empty() && node.role != Role::slider && node.role != Role::textField)
        description = node.value;
    atk_object_set_description(object, description.c_str());
    atk_object_set_parent(object, parent == windowId ? window_ : objectOf(parent));
    return object;
}

// Call it only after the parent's remove signal, which still passes this object. It gives up the
// bridge's reference, so the pointer must not be used afterwards.
void Bridge::retire(AtkObject* object) {
    // A reader that still holds it learns that it is gone.
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(object);
}

void Bridge::updateObject(Entry& entry, const semantics::Node& node, bool focusedBefore) {
    // The entry takes the new node before any signal goes out, so a listener that reads back
    // during the signal sees the new state.
    semantics::Node old = std::move(entry.node);
    entry.node = node;
    AtkObject* o = entry.object;
    if (old.name != node.name) atk_object_set_name(o, node.name.c_str());
    std::string description = node.description;
    if (description.empty() && node.role != Role::slider && node.role != Role::textField)
        description = node.value;
    // Compared with what the object holds, not with the old node, since the text may have come
    // from the value.
    if (description != (atk_object_get_description(o) ? atk_object_get_description(o) : ""))
        atk_object_set_description(o, description.c_str());
    if (old.value != node.value || old.current != node.current) {
        if (node.role == Role::slider) {
            g_object_notify(G_OBJECT(o), "accessible-value");
            g_signal_emit_by_name(o, "value-changed", node.current.value_or(0), node.value.c_str());
        } else if (node.role == Role::textField) {
            g_signal_emit_by_name(o, "visible-data-changed");
        }
    }
    // No checked state counts as off, so a change between none and false is not signalled. Both
    // states go out because nodeStates sets both.
    if (old.checked.value_or(false) != node.checked.value_or(false)) {
        atk_object_notify_state_change(o, ATK_STATE_CHECKED, node.checked.value_or(false));
        atk_object_notify_state_change(o, ATK_STATE_PRESSED, node.checked.value_or(false));
    }
    if (old.selected != node.selected)
        atk_object_notify_state_change(o, ATK_STATE_SELECTED, node.selected);
    if (old.disabled != node.disabled) {
        atk_object_notify_state_change(o, ATK_STATE_ENABLED, !node.disabled);
        atk_object_notify_state_change(o, ATK_STATE_SENSITIVE, !node.disabled);
    }
    bool focusedNow = view_.focused == node.id;
    if (focusedBefore != focusedNow)
        atk_object_notify_state_change(o, ATK_STATE_FOCUSED, focusedNow);
    if (old.bounds.xMin != node.bounds.xMin || old.bounds.yMin != node.bounds.yMin ||
        old.bounds.xMax != node.bounds.xMax || old.bounds.yMax != node.bounds.yMax) {
        // The rectangle sent is the one in screen pixels, which apply has already stored in the
        // entry.
        AtkRectangle r{entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height};
        g_signal_emit_by_name(o, "bounds-changed", &r);
    }
}

void Bridge::diffChildren(std::uint64_t parent, const std::vector<std::uint64_t>& before,
                          const std::vector<std::uint64_t>& after,
                          const std::unordered_map<std::uint64_t, AtkObject*>& removed) {
    // Looked up by id, so this serves only parents that still exist. An alert that has gone is
    // handled in apply.
    AtkObject* parentObject = objectOf(parent);
    if (!parentObject) return;
    // A child stays when it is in both lists with the same object (one whose kind changed was
    // made anew, so it went and came). The children that stay keep their order in nearly every
    // change (a screen came, an alert went); where they do not, the whole list is said again.
    auto in = [](const std::vector<std::uint64_t>& list, std::uint64_t id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    auto kept = [&](std::uint64_t id) {
        return in(before, id) && in(after, id) && !removed.count(id);
    };
    std::vector<std::uint64_t> keptBefore, keptAfter;
    for (auto id : before)
        if (kept(id)) keptBefore.push_back(id);
    for (auto id : after)
        if (kept(id)) keptAfter.push_back(id);
    // Turning [1, 2] into [2, 1] makes this true: both are then removed and added again. Turning
    // [1, 2, 3] into [1, 4, 3] does not, so only 2 is removed and 4 added, both at index 1.
    bool reordered = keptBefore != keptAfter;
    // From the back, so that each index is still right when it is sent: going from [1, 2, 3] to
    // [3] removes index 1 and then index 0.
    for (size_t i = before.size(); i-- > 0;) {
        std::uint64_t id = before[i];
        if (kept(id) && !reordered) continue;
        AtkObject* child = nullptr;
        // For a node made anew, objectOf would give the new object, so the old one has to come
        // from removed.
        if (auto it = removed.find(id); it != removed.end())
            child = it->second;
        else
            child = objectOf(id);
        if (child)
            g_signal_emit_by_name(parentObject, "children-changed::remove", static_cast<guint>(i),
                                  child);
    }
    // From the front, so that all earlier places are filled when an index is sent.
    for (size_t i = 0; i < after.size(); ++i) {
        std::uint64_t id = after[i];
        if (kept(id) && !reordered) continue;
        if (AtkObject* child = objectOf(id))
            g_signal_emit_by_name(parentObject, "children-changed::add", static_cast<guint>(i),
                                  child);
    }
}

void Bridge::apply(AccessibleView view) {
    // The old state is copied before anything below overwrites it; the signals at the end are
    // worked out from the difference.
    std::uint64_t focusedBefore = view_.focused;
    bool activeBefore = view_.active && activeShown_;
    std::vector<std::uint64_t> windowBefore = windowChildren_, alertBefore = alertChildren_;
    std::uint64_t alertBeforeId = alertId_;

    // Who holds whom: an open alert holds what follows it in reading order, its buttons.
    std::vector<std::uint64_t> windowAfter, alertAfter;
    std::uint64_t alertAfterId = 0;
    std::unordered_map<std::uint64_t, std::uint64_t> parents;
    // Nodes 1 (text), 2 (alert), 3 and 4 (buttons) give the window [1, 2] and the alert [3, 4].
    // The alert itself goes to the window because its id is noted only after it was added.
    for (const auto& node : view.tree.nodes) {
        if (alertAfterId) {
            alertAfter.push_back(node.id);
            parents[node.id] = alertAfterId;
        } else {
            windowAfter.push_back(node.id);
            parents[node.id] = windowId;
            if (node.role == Role::alertDialog) alertAfterId = node.id;
        }
    }

    // Objects that went, or whose kind or place changed, are let go after their parents were
    // told; the new ones are made before.
    std::unordered_map<std::uint64_t, AtkObject*> removed;
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto p = parents.find(it->first);
        bool gone = p == parents.end();
        if (!gone) {
            // Always found: an id is in parents only because a node of this same view has it.
            const semantics::Node* next = nullptr;
            for (const auto& n : view.tree.nodes)
                if (n.id == it->first) next = &n;
            // The role counts along with the kind, as an object gets its role only when it is
            // made. The parent counts for the same reason.
            gone = kindOf(*next) != kindOf(it->second.node) || next->role != it->second.node.role ||
                   p->second != it->second.parent;
        }
        if (gone) {
            removed[it->first] = it->second.object;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // Done before the first signal, since nodeStates and extents read view_ when a listener asks
    // back. The title is left out because it is compared further down.
    view_.focused = view.focused;
    view_.active = view.active;
    view_.window = view.window;
    std::vector<std::uint64_t> fresh;
    for (size_t i = 0; i < view.tree.nodes.size(); ++i) {
        const auto& node = view.tree.nodes[i];
        // Rectangles match the nodes by position. A node without one gets a default rectangle.
        const ScreenRect rect = i < view.rects.size() ? view.rects[i] : ScreenRect{};
        auto it = entries_.find(node.id);
        if (it == entries_.end()) {
            // The alert's object is made before its buttons, which name it as their parent.
            Entry e;
            e.node = node;
            e.rect = rect;
            e.parent = parents[node.id];
            entries_.emplace(node.id, std::move(e));
            entries_[node.id].object = makeObject(node, parents[node.id]);
            fresh.push_back(node.id);
        } else {
            it->second.rect = rect;
            // The rectangle is stored first because updateObject sends it with bounds-changed.
            updateObject(it->second, node, focusedBefore == node.id);
        }
    }
    // The new lists are in place before children are announced, so a reader that asks for the
    // count or an index in response gets the new ones.
    alertId_ = alertAfterId;
    windowChildren_ = windowAfter;
    alertChildren_ = alertAfter;

    // The alert that went is told of first, then the window's list, then the new alert's.
    if (alertBeforeId && alertBeforeId != alertAfterId) {
        if (auto it = removed.find(alertBeforeId); it != removed.end())
            for (size_t i = alertBefore.size(); i-- > 0;)
                if (auto c = removed.find(alertBefore[i]); c != removed.end())
                    g_signal_emit_by_name(it->second, "children-changed::remove",
                                          static_cast<guint>(i), c->second);
    }
    diffChildren(windowId, windowBefore, windowAfter, removed);
    // An alert that stays is compared with its former buttons; a new one starts from an empty
    // list, so all its buttons are added.
    if (alertAfterId)
        diffChildren(alertAfterId,
                     alertBeforeId == alertAfterId ? alertBefore : std::vector<std::uint64_t>{},
                     alertAfter, removed);
    // The signals above still passed these objects, so the references are given up only now.
    for (auto& [id, object] : removed) retire(object);

    if (view.title != view_.title) {
        view_.title = view.title;
        atk_object_set_name(window_, view_.title.c_str());
    }
    // New nodes did not go through updateObject, so their focus is announced here, after their
    // parents have named them as children. An alert also says that it is showing.
    for (auto id : fresh) {
        const Entry* e = entry(id);
        if (e->node.role == Role::alertDialog)
            atk_object_notify_state_change(e->object, ATK_STATE_SHOWING, TRUE);
        if (view_.focused == id) atk_object_notify_state_change(e->object, ATK_STATE_FOCUSED, TRUE);
    }
    bool activeNow = view_.active;
    if (activeNow != activeBefore) {
        g_signal_emit_by_name(window_, activeNow ? "activate" : "deactivate");
        atk_object_notify_state_change(window_, ATK_STATE_ACTIVE, activeNow);
    }
    activeShown_ = true;
    // Only the key is kept; the nodes themselves are already in entries_.
    view_.tree.screenKey = view.tree.screenKey;
}

}  // namespace
}  // namespace engine::host::desktop

// C linkage and default visibility keep the name plain and exported, so the host can look it up
// after loading the module. The caller owns the returned bridge, and deleting it stops the thread.
// On failure the result is null, with the reason in why unless that is null.
extern "C" __attribute__((visibility("default"))) engine::host::desktop::AccessibilityBridge*
brivolenStartAccessibility(engine::host::desktop::BridgeHooks hooks, std::string* why) {
    auto bridge = std::make_unique<engine::host::desktop::Bridge>(std::move(hooks));
    std::string reason;
    if (!bridge->start(reason)) {
        if (why) *why = reason;
        return nullptr;
    }
    return bridge.release();
}
