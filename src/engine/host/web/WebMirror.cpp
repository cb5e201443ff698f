#include "engine/host/web/WebMirror.hpp"

#include <emscripten.h>

#include <string>
#include <string_view>

#include "engine/Engine.hpp"

namespace engine::host::web {

namespace {

Engine* mirrored = nullptr;  ///< the engine whose tree the page shows; the page's thread

// Builds and updates the hidden elements from the tree's JSON. Elements are kept by node id, so
// one the screen reader is on stays the same element while its node lives. They lie where
// their nodes are drawn (so exploring by touch finds them), take no pointer events (a finger
// still reaches the canvas) and are drawn fully transparent.
EM_JS(void, brivolenPageMirror, (const char* json), {
    var tree = JSON.parse(UTF8ToString(json));
    var m = window.brivolenMirror;
    if (!m) {
        m = window.brivolenMirror = {els : new Map(), alerts : new Set()};
        m.root = document.createElement('div');
        m.root.id = 'brivolen-a11y';
        m.root.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;overflow:visible;' +
                               'z-index:5;pointer-events:none';
        document.body.appendChild(m.root);
        m.live = document.createElement('div');
        m.live.id = 'brivolen-announce';
        m.live.setAttribute('aria-live', 'assertive');
        m.live.setAttribute('aria-atomic', 'true');
        m.live.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;overflow:hidden;' +
                               'clip:rect(0 0 0 0);white-space:nowrap;pointer-events:none';
        document.body.appendChild(m.live);
        var actions = {press : 0, increase : 1, decrease : 2, focus : 3, setValue : 4};
        m.act = function(id, action, value) {
            var p = value == undefined ? 0 : stringToNewUTF8(String(value));
            _brivolenWebPerform(id, actions[action], p);
            if (p) _free(p);
        };
    }
    var tagOf = function(n) {
        switch (n.role) {
            case 'button':
            case 'toggle':
                return 'button';
            case 'link':
                return 'a';
            case 'heading':
                return 'h' + Math.min(Math.max(n.level || 2, 1), 6);
            case 'text':
                return 'p';
            default:
                return 'div';
        }
    };
    var make = function(n) {
        var el = document.createElement(tagOf(n));
        el.brivolenRole = n.role;
        el.brivolenId = n.id;
        el.style.cssText = 'position:absolute;margin:0;padding:0;border:0;box-sizing:border-box;' +
                           'overflow:hidden;opacity:0;color:transparent;background:transparent;' +
                           'font-size:1px;line-height:1px;pointer-events:none';
        var id = n.id;
        switch (n.role) {
            case 'link':
                el.href = '#';
                break;
            case 'image':
                el.setAttribute('role', 'img');
                break;
            case 'slider':
                // A reader's swipe up or down on a slider arrives as an arrow key on it.
                el.setAttribute('role', 'slider');
                el.tabIndex = 0;
                el.addEventListener(
                    'keydown', function(e) {
                        var up = e.key == 'ArrowUp' || e.key == 'ArrowRight';
                        var down = e.key == 'ArrowDown' || e.key == 'ArrowLeft';
                        if (!up && !down) return;
                        e.preventDefault();
                        e.stopPropagation();
                        m.act(id, up ? 'increase' : 'decrease');
                    });
                break;
            case 'textField':
                el.setAttribute('role', 'textbox');
                el.setAttribute('aria-controls', 'brivolen-input');
                el.tabIndex = 0;
                break;
            case 'tab':
                el.setAttribute('role', 'tab');
                el.tabIndex = 0;
                break;
            case 'alertDialog':
                el.setAttribute('role', 'alertdialog');
                el.setAttribute('aria-modal', 'true');
                el.brivolenMessage = document.createElement('p');
                el.brivolenMessage.id = 'brivolen-alert-' + id;
                el.brivolenMessage.style.cssText = 'margin:0;font-size:1px';
                el.appendChild(el.brivolenMessage);
                el.setAttribute('aria-describedby', el.brivolenMessage.id);
                break;
        }
        // A press on the element (a reader's double tap, Enter or Space on it) presses the node.
        el.addEventListener(
            'click', function(e) {
                e.preventDefault();
                if (el.brivolenRole != 'slider') m.act(id, 'press');
            });
        el.addEventListener(
            'focus', function() {
                if (el.brivolenFocusable) m.act(id, 'focus');
            });
        // Once the page's focus is on an element the canvas hears no keys: Tab moves the
        // page's focus on (and the app's follows it), Enter or Space press the element, a
        // slider's arrows move it (above), and Escape and the other arrows are handed to the
        // app as the canvas would hand them.
        el.addEventListener(
            'keydown', function(e) {
                var forwarded =
                    {Escape : 1, ArrowLeft : 1, ArrowRight : 1, ArrowUp : 1, ArrowDown : 1};
                if (forwarded[e.key] && !e.defaultPrevented) {
                    e.preventDefault();
                    var p = stringToNewUTF8(e.key);
                    _brivolenWebMirrorKey(p, e.shiftKey ? 1 : 0);
                    _free(p);
                    return;
                }
                var press = e.key == 'Enter' || e.key == ' ';
                if (e.key != 'Tab' && !press) return;
                e.stopPropagation();
                if (!press || el.brivolenRole == 'slider') return;
                // A button clicks itself on both keys and a link on Enter; other elements
                // are pressed here.
                if (el.tagName == 'BUTTON' || (el.tagName == 'A' && e.key == 'Enter')) return;
                e.preventDefault();
                m.act(id, 'press');
            });
        return el;
    };
    var set = function(el, name, value) {
        if (value == undefined || (typeof value == 'boolean' && !value)) {
            if (el.hasAttribute(name)) el.removeAttribute(name);
        } else if (el.getAttribute(name) != String(value)) {
            el.setAttribute(name, String(value));
        }
    };
    var update = function(el, n, left, top) {
        el.style.left = (n.x - left) + 'px';
        el.style.top = (n.y - top) + 'px';
        el.style.width = Math.max(n.w, 1) + 'px';
        el.style.height = Math.max(n.h, 1) + 'px';
        el.brivolenFocusable = n.actions.length > 0;
        var label = n.name || "";
        switch (n.role) {
            case 'text':
            case 'heading':
            case 'link':
            case 'button':
                if (el.textContent != label) el.textContent = label;
                break;
            case 'toggle':
                if (el.textContent != label) el.textContent = label;
                set(el, 'aria-pressed', n.checked ? 'true' : 'false');
                break;
            case 'tab':
                if (el.textContent != label) el.textContent = label;
                set(el, 'aria-selected', n.selected ? 'true' : 'false');
                break;
            case 'slider':
                set(el, 'aria-label', label || undefined);
                set(el, 'aria-valuemin', n.min);
                set(el, 'aria-valuemax', n.max);
                set(el, 'aria-valuenow', n.now);
                set(el, 'aria-valuetext', n.value || undefined);
                break;
            case 'textField':
                set(el, 'aria-label', label || undefined);
                if (el.textContent != (n.value || "")) el.textContent = n.value || "";
                break;
            case 'image':
                set(el, 'aria-label', label || undefined);
                break;
            case 'alertDialog':
                set(el, 'aria-label', label || undefined);
                if (el.brivolenMessage.textContent != (n.description || ""))
                    el.brivolenMessage.textContent = n.description || "";
                break;
        }
        set(el, 'aria-disabled', n.disabled ? 'true' : undefined);
        if (n.role == 'button' || n.role == 'toggle') el.disabled = false;
        if (n.role != 'alertDialog' && n.description) set(el, 'aria-description', n.description);
    };

    // Who holds whom: an open alert holds what follows it in reading order, its buttons.
    var seen = new Set();
    var want = new Map();  // parent element -> children in order
    want.set(m.root, []);
    var alert = null, alertNode = null;
    for (var i = 0; i < tree.nodes.length; ++i) {
        var n = tree.nodes[i];
        var el = m.els.get(n.id);
        if (el && el.brivolenRole != n.role) {
            el.remove();
            el = undefined;
        }
        if (!el) {
            el = make(n);
            m.els.set(n.id, el);
        }
        seen.add(n.id);
        var parent = alert || m.root;
        update(el, n, alert ? alertNode.x : 0, alert ? alertNode.y : 0);
        want.get(parent).push(el);
        if (!alert && n.role == 'alertDialog') {
            alert = el;
            alertNode = n;
            want.set(el, [el.brivolenMessage]);
            if (!m.alerts.has(n.id)) {
                m.alerts.add(n.id);
                // Said once when it opens, as a phone's own alert is.
                m.live.textContent = [ n.name, n.description ].filter(Boolean).join('. ');
            }
        }
    }
    var lostFocus = false;
    m.els.forEach(function(el, id) {
        if (!seen.has(id)) {
            if (document.activeElement == el) lostFocus = true;
            el.remove();
            m.els.delete(id);
            m.alerts.delete(id);
        }
    });
    want.forEach(function(children, parent) {
        for (var i = 0; i < children.length; ++i) {
            if (parent.children[i] != children[i])
                parent.insertBefore(children[i], parent.children[i] || null);
        }
        while (parent.children.length > children.length) parent.lastElementChild.remove();
    });
    // The field being typed in is the hidden input the phone's keyboard writes to: it carries
    // the field's name.
    var input = document.getElementById('brivolen-input');
    var focusedNode = tree.nodes.find(function(n) { return n.id == tree.focused; });
    if (input && focusedNode && focusedNode.role == 'textField')
        set(input, 'aria-label', focusedNode.name || undefined);
    // The element the page's focus was on went with its screen: the canvas takes the keys again.
    if (lostFocus && Module.canvas) Module.canvas.focus({preventScroll : true});
    // The app's focus moved by a key the canvas heard (the page's focus was on the canvas): the
    // page's focus follows it onto its element, and from there Tab moves both on together.
    if (tree.focused != m.lastFocused) {
        m.lastFocused = tree.focused;
        var target = focusedNode && m.els.get(focusedNode.id);
        if (target && target.brivolenFocusable && document.activeElement == Module.canvas)
            target.focus({preventScroll : true});
    }
    m.root.setAttribute('data-screen', tree.screen);
});

}  // namespace

WebMirror::WebMirror(Engine& engine, ToPage toPage) : engine_(engine), toPage_(std::move(toPage)) {
    mirrored = &engine;
}

WebMirror::~WebMirror() {
    if (mirrored == &engine_) mirrored = nullptr;
}

void WebMirror::afterFrame(const std::array<float, 4>& place) {
    std::uint64_t revision = semantics::revision(engine_);
    std::uint64_t focused = semantics::focused(engine_);
    if (published_ && revision == revision_ && focused == focused_ && place == place_) return;
    published_ = true;
    revision_ = revision;
    focused_ = focused;
    place_ = place;
    std::string json = mirrorJson(semantics::snapshot(engine_), focused, toPage_);
    brivolenPageMirror(json.c_str());
}

}  // namespace engine::host::web

extern "C" {

/// An element of the mirror was pressed, moved or focused: its node's action runs in the next
/// frame, at the point where the loop takes what others posted.
EMSCRIPTEN_KEEPALIVE void brivolenWebPerform(double id, int action, const char* value) {
    using engine::host::web::mirrored;
    if (!mirrored || action < 0 || action > static_cast<int>(engine::semantics::Action::setValue))
        return;
    auto node = static_cast<std::uint64_t>(id);
    auto a = static_cast<engine::semantics::Action>(action);
    std::string text = value ? value : "";
    engine::Engine* e = mirrored;
    e->queue.post([e, node, a, text] {
        if (engine::host::web::mirrored == e) engine::semantics::perform(*e, node, a, text);
    });
}

/// A key pressed while the page's focus is on an element of the mirror, by its DOM name: given
/// to the app in the next frame as the canvas's keyboard gives it.
EMSCRIPTEN_KEEPALIVE void brivolenWebMirrorKey(const char* name, int shift) {
    using engine::host::web::mirrored;
    using engine::input::Key;
    if (!mirrored || !name) return;
    std::string_view n = name;
    Key key;
    if (n == "Escape")
        key = Key::escape;
    else if (n == "ArrowLeft")
        key = Key::left;
    else if (n == "ArrowRight")
        key = Key::right;
    else if (n == "ArrowUp")
        key = Key::up;
    else if (n == "ArrowDown")
        key = Key::down;
    else
        return;
    engine::Engine* e = mirrored;
    e->queue.post([e, key, shift] {
        if (engine::host::web::mirrored == e)
            e->offerHostEvent(engine::input::KeyInput{key, shift != 0});
    });
}

}  // extern "C"
