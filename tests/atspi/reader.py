"""Drives the desktop app as a screen reader does, over the accessibility bus.

Home shows its six tiles and two pills as buttons with their names; My Wellbeing's mood slider
is set to "Sad" through its value, "Save to Calendar" is pressed and the alert that answers is
read, with the events a reader follows; the crisis screen names its three helplines' call
buttons, and the one a reader focuses takes the app's focus.
Run by tests/atspi/run, which gives it a session bus and a display: reader.py APP WORKDIR.
"""

import os
import signal
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The bindings call the action's name lookup deprecated, yet it is the one this library has.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TILES = ["My Wellbeing", "Stress", "Anxiety", "Depression", "Crisis Support", "Our Trust"]
PILLS = ["Play the Game", "Relax"]
HELPLINES = ["The Samaritans", "SANELINE", "Mind Helpline"]
# What a reader listens to, and this client with it.
EVENTS = ("object:children-changed", "object:state-changed", "focus:",
          "object:property-change:accessible-value", "object:value-changed")
# The first start makes the databases and shows the splash for a few seconds.
START_TIMEOUT = 30
TIMEOUT = 10


class Failure(Exception):
    pass


def pump():
    """Lets the client library take in the events the app sent, which keep its cache current."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def walk(node, depth=0):
    yield node, depth
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def describe(app):
    lines = []
    for node, depth in walk(app):
        lines.append("%s%s %r %r" % ("  " * depth, node.get_role_name(), node.get_name(),
                                     node.get_description()))
    return "\n".join(lines)


class Run:
    """One start of the desktop app with a fresh documents folder, found on the bus by its
    process."""

    def __init__(self, binary, docs):
        os.makedirs(docs, exist_ok=True)
        # What the app prints goes to a file, shown when something fails.
        self.logPath = docs + ".log"
        self.log = open(self.logPath, "w")
        env = dict(os.environ, DISPLAY=os.environ["BRIVOLEN_READER_DISPLAY"])
        self.process = subprocess.Popen([binary, "--docs", docs, "--scale", "0.5"],
                                        stdout=self.log, stderr=subprocess.STDOUT, env=env)
        self.app = None
        self.events = []
        self.listener = Atspi.EventListener.new(self._heard)
        for kind in EVENTS:
            self.listener.register(kind)
        self.app = self.wait(self._find_app, "the app on the accessibility bus", START_TIMEOUT)

    def _heard(self, event):
        try:
            source = event.source
            role = source.get_role_name() if source else ""
            name = source.get_name() if source else ""
        except GLib.Error:
            role = name = ""
        self.events.append((event.type, event.detail1, role, name))

    def _find_app(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except GLib.Error:
                continue
        return None

    def wait(self, probe, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise Failure("the app ended (status %s) while waiting for %s:\n%s" %
                              (self.process.returncode, what, self.output()))
            pump()
            try:
                found = probe()
            except GLib.Error:
                found = None
            if found:
                return found
            if time.monotonic() > deadline:
                tree = describe(self.app) if self.app is not None else "(no app on the bus)"
                raise Failure("no %s after %s s; the tree:\n%s" % (what, timeout, tree))
            time.sleep(0.05)

    def nodes(self, role=None, name=None):
        out = []
        for node, _ in walk(self.app):
            if role is not None and node.get_role_name() != role:
                continue
            if name is not None and node.get_name() != name:
                continue
            out.append(node)
        return out

    def find(self, role, name, timeout=TIMEOUT):
        return self.wait(lambda: (self.nodes(role, name) or [None])[0],
                         "%s %r" % (role, name), timeout)

    def close(self):
        for kind in EVENTS:
            self.listener.deregister(kind)
        try:
            self.stop()
        finally:
            self.log.close()

    def stop(self):
        if self.process.poll() is None:
            # SDL turns the signal into a quit: the app shuts down as when its window closes.
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise Failure("the app did not end within 10 s of being asked to")
        if self.process.returncode != 0:
            raise Failure("the app ended with status %s:\n%s" %
                          (self.process.returncode, self.output()))

    def output(self):
        self.log.flush()
        with open(self.logPath) as f:
            return f.read()


def press(node):
    for i in range(Atspi.Action.get_n_actions(node)):
        if Atspi.Action.get_action_name(node, i) == "press":
            if not Atspi.Action.do_action(node, i):
                raise Failure("pressing %r was refused" % node.get_name())
            return
    raise Failure("%r has no press action" % node.get_name())


def check(condition, message):
    if not condition:
        raise Failure(message)


def settle():
    """Home fades in after the splash and, like a finger's, a press during the fade is
    ignored; a reader's user hears the screen first, so the client waits as long."""
    time.sleep(1)


def home_and_wellbeing(run):
    for name in TILES + PILLS:
        button = run.find("push button", name, START_TIMEOUT)
        extents = button.get_extents(Atspi.CoordType.SCREEN)
        check(extents.width > 0 and extents.height > 0,
              "%r has no size on screen: %s" % (name, extents))
    settle()
    press(run.find("push button", "My Wellbeing"))

    # The first visit opens the how-to-use card over the screen; it holds the reader's focus
    # until its Close button is pressed.
    close = run.find("push button", "Close")
    press(close)
    slider = run.wait(lambda: (run.nodes("slider") or [None])[0], "the mood slider")
    check(slider.get_name() == "Mood", "the slider is %r, not \"Mood\"" % slider.get_name())
    low, high = Atspi.Value.get_minimum_value(slider), Atspi.Value.get_maximum_value(slider)
    check(low < high, "the mood slider's range is empty: %s..%s" % (low, high))
    # A reader sets a place and hears the value it shows; "Sad" is found by trying each place.
    place = low
    while Atspi.Value.get_text(slider) != "Sad":
        check(place <= high, "no place of the mood slider shows \"Sad\"")
        Atspi.Value.set_current_value(slider, place)
        wanted = place
        run.wait(lambda: Atspi.Value.get_current_value(slider) == wanted,
                 "the mood slider at %s" % wanted)
        place += 1
    check(any(e[0].startswith("object:property-change:accessible-value") or
              e[0] == "object:value-changed" for e in run.events),
          "the slider's new value sent no event: %s" % run.events)

    run.events.clear()
    press(run.find("push button", "Save to Calendar"))
    alert = run.wait(lambda: (run.nodes("alert") or [None])[0], "an alert")
    check(alert.get_name() == "Saved", "the alert is %r, not \"Saved\"" % alert.get_name())
    message = alert.get_description()
    check("saved" in message, "the alert's text is %r" % message)
    print("alert: %s | %s" % (alert.get_name(), message))
    run.wait(lambda: any(e[0] == "object:state-changed:showing" and e[1] == 1 and e[2] == "alert"
                         for e in run.events), "the alert's showing event")
    # Under an open alert only the alert and its buttons are there to read.
    check(not run.nodes("push button", "Save to Calendar"),
          "the screen under the alert is still in the tree:\n" + describe(run.app))
    buttons = [n.get_name() for n in run.nodes("push button")]
    check(buttons, "the alert has no button to close it")
    press(run.nodes("push button")[0])
    run.find("push button", "Save to Calendar")


def crisis(run):
    run.find("push button", "Crisis Support", START_TIMEOUT)
    settle()
    press(run.find("push button", "Crisis Support"))
    calls = []
    for name in HELPLINES:
        calls.append(run.find("push button", "Call " + name))
    # A reader moving its focus to a call button moves the app's focus there, and hears it.
    run.events.clear()
    check(Atspi.Component.grab_focus(calls[0]), "the call button refused the focus")
    run.wait(lambda: any(e[0] == "object:state-changed:focused" and e[1] == 1 and
                         e[3] == "Call " + HELPLINES[0] for e in run.events),
             "the focus event of %r" % calls[0].get_name())
    check(calls[0].get_state_set().contains(Atspi.StateType.FOCUSED),
          "%r does not say it has the focus" % calls[0].get_name())


def main():
    binary, work = sys.argv[1], sys.argv[2]
    failures = 0
    for part, docs in ((home_and_wellbeing, "wellbeing"), (crisis, "crisis")):
        run = None
        try:
            run = Run(binary, os.path.join(work, docs))
            part(run)
            print("ok: %s" % part.__name__)
        except Failure as failure:
            failures += 1
            print("FAILED: %s: %s" % (part.__name__, failure))
        finally:
            if run is not None:
                try:
                    run.close()
                except Failure as failure:
                    failures += 1
                    print("FAILED: %s: %s" % (part.__name__, failure))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
