#!/usr/bin/env python3
"""The demo's windows as a screen reader sees them, over AT-SPI (run by accessibility.sh).

The licence window's controls are named, the licence is accepted with the keyboard, the main
window's version boxes are read with their labels, a status change raises an event, an update
started with the keyboard shows its progress as a value, and a warning carries a description.
Every wait is on a state or an event, with a generous limit; none is a fixed pause.
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

LICENCE = "KRM-2468 Licensing Agreement"
MAIN = "KRM-2468 FW-Updater"
PROGRESS = "KRM-2468 Firmware updating..."
PANEL = "Emulated device"
READY = 'After closing all applications using KRM-2468, press the "Start" button.'
NO_DEVICE = "Connect KRM-2468 to USB port."
UPDATED = "Firmware has been updated."
WARNING = "Warning"
LIMIT = float(os.environ.get("KRM_A11Y_LIMIT", "90"))
# Roles that only hold or frame other objects; a screen reader does not read them as controls.
CONTAINERS = {pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL, pyatspi.ROLE_SCROLL_BAR,
              pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_VIEWPORT}


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def pump(seconds):
    """Runs the event loop for `seconds`, so that AT-SPI events are delivered."""
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()


def wait_for(what, probe, limit=LIMIT):
    """Polls `probe` with the event loop running until it gives a true value."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # an object can leave the tree while it is read
            found = None
        if found:
            return found
        pump(0.1)
    fail("%s within %.0f s" % (what, limit))


def states(node):
    return node.getState().getStates()


def showing(node):
    return pyatspi.STATE_SHOWING in states(node)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def shown_controls(window):
    return [node for node in descendants(window)
            if showing(node) and node.getRole() not in CONTAINERS]


def window_named(title):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == title and showing(window):
                return window
    return None


def control(window, role, name=None):
    for node in shown_controls(window):
        if node.getRole() == role and (name is None or node.name == name):
            return node
    return None


def describe(node):
    return "%s %r" % (node.getRoleName(), node.name)


def check_named(window):
    controls = shown_controls(window)
    unnamed = [describe(node) for node in controls if not node.name.strip()]
    if unnamed:
        fail("%s: controls without a name: %s" % (window.name, ", ".join(unnamed)))
    print("%s: %d controls, all named" % (window.name, len(controls)), flush=True)
    for node in controls:
        print("    " + describe(node), flush=True)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "100", *names], check=True)


def activate(title):
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title,
                    "windowactivate", "--sync"], check=False, capture_output=True)


def focus_by_tab(window, role, name):
    """Tab until the control has the keyboard focus, as a keyboard user reaches it."""
    target = wait_for("%s %r in %s" % (role, name, window.name),
                      lambda: control(window, role, name))
    for _ in range(12):
        if pyatspi.STATE_FOCUSED in states(target):
            return target
        keys("Tab")
        wait_for("the focus to move", lambda: focused(window) is not None, 5)
    fail("Tab never reached %s" % describe(target))


def focused(window):
    for node in shown_controls(window):
        if pyatspi.STATE_FOCUSED in states(node):
            return node
    return None


def press(window, role, name):
    target = wait_for("%r in %s" % (name, window.name), lambda: control(window, role, name))
    target.queryAction().doAction(0)


class NameEvents:
    """Every accessible-name change the program raises, as (role, new name)."""

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(self.record,
                                               "object:property-change:accessible-name")

    def record(self, event):
        try:
            self.seen.append((event.source.getRole(), event.source.name))
        except Exception:  # the source left the tree before it was read
            pass

    def saw(self, name):
        return any(seen_name == name for _, seen_name in self.seen)


def licence_by_keyboard():
    licence = wait_for("the licence window", lambda: window_named(LICENCE))
    check_named(licence)
    text = control(licence, pyatspi.ROLE_TEXT)
    if text is None or text.name != LICENCE:
        fail("the licence text is not named %r: %s" % (LICENCE, text and describe(text)))
    ok = control(licence, pyatspi.ROLE_PUSH_BUTTON, "OK")
    if ok is None or pyatspi.STATE_ENABLED in states(ok):
        fail("OK is not there or enabled before the licence is accepted")
    activate(LICENCE)
    focus_by_tab(licence, pyatspi.ROLE_RADIO_BUTTON,
                 "Accept all terms of the license agreement")
    keys("space")
    wait_for("OK enabled after Space on Accept", lambda: pyatspi.STATE_ENABLED in states(ok), 10)
    keys("Return")


def version_box(window, label):
    """The box that names `label` as its label (labelled-by), with the label's text in its name."""
    for node in shown_controls(window):
        for relation in node.getRelationSet():
            if relation.getRelationType() != pyatspi.RELATION_LABELLED_BY:
                continue
            for index in range(relation.getNTargets()):
                if relation.getTarget(index).name == label:
                    return node
    return None


def check_main(main):
    check_named(main)
    for label, version in (("Current version", "3.12"), ("Updated version", "3.13")):
        box = wait_for("a box labelled by %r" % label, lambda: version_box(main, label))
        wait_for("the %r box read as %r" % (label, label + " " + version),
                 lambda: box.name == label + " " + version, 20)
        print("version box: %s" % describe(box), flush=True)
    status = control(main, pyatspi.ROLE_LABEL, READY)
    if status is None:
        fail("the status line does not read %r" % READY)
    if status.description != WARNING:
        fail("the status line's warning is not described: %r" % status.description)
    if control(main, pyatspi.ROLE_IMAGE, WARNING) is None:
        fail("no warning icon beside the status line's warning")
    for name in ("Start", "Cancel"):
        if control(main, pyatspi.ROLE_PUSH_BUTTON, name) is None:
            fail("no %r button" % name)
    return status


def status_change_is_announced(events, panel):
    press(panel, pyatspi.ROLE_PUSH_BUTTON, "Unplug")
    wait_for("an accessible-name event with %r" % NO_DEVICE, lambda: events.saw(NO_DEVICE))
    print("event: status line now %r" % NO_DEVICE, flush=True)
    wait_for("an accessible-name event with the emptied current version box",
             lambda: events.saw("Current version"))
    print("event: version box now 'Current version'", flush=True)
    press(panel, pyatspi.ROLE_PUSH_BUTTON, "Plug in")
    wait_for("an accessible-name event with %r" % READY, lambda: events.saw(READY))
    print("event: status line now %r" % READY, flush=True)


def update_by_keyboard(events, main, panel):
    press(panel, pyatspi.ROLE_RADIO_BUTTON, "Ten times faster")
    activate(MAIN)
    focus_by_tab(main, pyatspi.ROLE_PUSH_BUTTON, "Start")
    keys("space")
    progress = wait_for("the progress window", lambda: window_named(PROGRESS))
    check_named(progress)
    bar = wait_for("a progress bar", lambda: control(progress, pyatspi.ROLE_PROGRESS_BAR))
    if bar.name != PROGRESS:
        fail("the progress bar is named %r" % bar.name)
    value = wait_for("a progress value above 0",
                     lambda: bar.queryValue().currentValue > 0 and bar.queryValue())
    print("progress bar %r at %.0f of %.0f..%.0f" % (bar.name, value.currentValue,
                                                   value.minimumValue, value.maximumValue))
    if value.maximumValue != 100:
        fail("the progress bar ends at %r, not 100" % value.maximumValue)
    warnings = [node for node in shown_controls(progress) if node.description == WARNING]
    if not warnings:
        fail("the progress window's warning has no description")
    wait_for("an accessible-name event with %r" % UPDATED, lambda: events.saw(UPDATED), 240)
    print("event: status line now %r" % UPDATED, flush=True)
    # The result is no warning: neither the description nor the icon says so.
    wait_for("the result without a warning cue",
             lambda: control(main, pyatspi.ROLE_LABEL, UPDATED).description == ""
             and control(main, pyatspi.ROLE_IMAGE, WARNING) is None, 20)


def main():
    licence_by_keyboard()
    main_window = wait_for("the main window", lambda: window_named(MAIN))
    wait_for("the main window enabled",
             lambda: pyatspi.STATE_ENABLED in states(main_window)
             and control(main_window, pyatspi.ROLE_PUSH_BUTTON, "Start") is not None
             and pyatspi.STATE_ENABLED in states(
                 control(main_window, pyatspi.ROLE_PUSH_BUTTON, "Start")))
    check_main(main_window)
    panel = wait_for("the device panel", lambda: window_named(PANEL))
    events = NameEvents()
    status_change_is_announced(events, panel)
    update_by_keyboard(events, main_window, panel)
    activate(MAIN)
    keys("Escape")
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
