#!/usr/bin/python3
"""Prints what a screen reader sees of a running Velquist over AT-SPI: the tree of its main
window (role and name of every object), the panes' text and caret, an edit made through the
editable-text interface, and the text and caret events the panes send meanwhile.
Run by scripts/accessibility-tree.sh, which starts the program under Xvfb with the bus."""

import sys
import time

import pyatspi
from gi.repository import GLib

events = []


def on_event(event):
    try:
        if event.source.getRole() == pyatspi.ROLE_TEXT or "text" in event.type:
            events.append((event.type, event.detail1, event.detail2, str(event.any_data)[:40]))
    except Exception:  # an object gone meanwhile
        pass


def find_app(name, tries=50):
    for _ in range(tries):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name and name in app.name.lower():
                return app
        time.sleep(0.2)
    return None


def walk(obj, depth=0, found=None):
    role = obj.getRoleName()
    line = "  " * depth + f"{role}: {obj.name!r}"
    if role in ("text", "entry", "editbar", "document text") or obj.getRole() == pyatspi.ROLE_TEXT:
        try:
            text = obj.queryText()
            line += f"  text[{text.characterCount}]={text.getText(0, 40)!r} caret={text.caretOffset}"
            if found is not None:
                found.append(obj)
        except NotImplementedError:
            pass
    states = obj.getState()
    if states.contains(pyatspi.STATE_FOCUSED):
        line += "  (focused)"
    print(line)
    for child in obj:
        if child is not None and depth < 12:
            walk(child, depth + 1, found)


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        context.iteration(False)
        time.sleep(0.01)


def main():
    app = find_app("velquist")
    if app is None:
        print("velquist not found on the accessibility bus")
        return 1
    pyatspi.Registry.registerEventListener(on_event, "object:text-changed", "object:text-caret-moved",
                                           "object:text-selection-changed")
    panes = []
    for window in app:
        walk(window, 0, panes)
    for pane in panes:
        text = pane.queryText()
        print(f"pane {pane.name!r}: {text.characterCount} characters, caret at {text.caretOffset}, "
              f"line at caret {text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)}")
    if panes:
        pane = panes[0]
        editable = pane.queryEditableText()
        editable.insertText(0, "inserted by AT-SPI ", len("inserted by AT-SPI "))
        pane.queryText().setCaretOffset(5)
        pump(1.0)
        text = pane.queryText()
        print(f"after insertText and setCaretOffset: {text.getText(0, 40)!r}, caret {text.caretOffset}")
        text.addSelection(0, 8)
        editable.deleteText(8, 19)
        pump(1.0)
        text = pane.queryText()
        print(f"after addSelection(0, 8) and deleteText(8, 19): {text.getText(0, 40)!r}, "
              f"selection {text.getSelection(0)}, caret {text.caretOffset}")
    print("events:")
    for e in events:
        print("  ", e)
    return 0


if __name__ == "__main__":
    sys.exit(main())
