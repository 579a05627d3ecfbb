#!/usr/bin/python3
"""Finds a control of the application the way a screen reader does, by its
role and accessible name, and acts on it:

    atspi.py press ROLE NAME [SECONDS]   run its first action (a button's press)
    atspi.py focus ROLE NAME [SECONDS]   give it the keyboard focus
    atspi.py where ROLE NAME [SECONDS]   print the centre of it on the screen, "X Y"
                                         (for a real click with a key held)
    atspi.py list [ROLE]                 print "role<TAB>name" of every control (for writing a case)

It waits up to SECONDS (default 20) for the control to appear; exits 1 when it
never does, which also catches a control that has no name to speak."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APPLICATION = "tremora"
MAX_DEPTH = 80


def applications():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and APPLICATION in (app.get_name() or "").lower():
            yield app


def walk(node, depth=0):
    if node is None or depth > MAX_DEPTH:
        return
    try:
        yield node
        for index in range(node.get_child_count()):
            yield from walk(node.get_child_at_index(index), depth + 1)
    except gi.repository.GLib.Error:
        return  # a node that went away while we looked


def find(role, name):
    for app in applications():
        for node in walk(app):
            try:
                if node.get_role_name() == role and (node.get_name() or "").strip() == name:
                    return node
            except gi.repository.GLib.Error:
                continue
    return None


def main(argv):
    if len(argv) >= 2 and argv[1] == "list":
        for app in applications():
            for node in walk(app):
                if len(argv) < 3 or node.get_role_name() == argv[2]:
                    print(f"{node.get_role_name()}\t{(node.get_name() or '').strip()}")
        return 0
    if len(argv) not in (4, 5) or argv[1] not in ("press", "focus", "where"):
        print(__doc__, file=sys.stderr)
        return 2
    verb, role, name = argv[1:4]
    deadline = time.monotonic() + (float(argv[4]) if len(argv) == 5 else 20.0)
    while True:
        node = find(role, name)
        if node is not None:
            break
        if time.monotonic() >= deadline:
            print(f"atspi: no {role} named {name!r}", file=sys.stderr)
            return 1
        time.sleep(0.3)
    if verb == "focus":
        return 0 if node.get_component_iface().grab_focus() else 1
    if verb == "where":
        box = node.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
        if box.width <= 0 or box.height <= 0:
            print(f"atspi: the {role} {name!r} is not on the screen", file=sys.stderr)
            return 1
        print(box.x + box.width // 2, box.y + box.height // 2)
        return 0
    # The accessible is its own Action interface.
    if not isinstance(node, Atspi.Action) or node.get_n_actions() == 0:
        print(f"atspi: the {role} {name!r} has no action", file=sys.stderr)
        return 1
    return 0 if node.do_action(0) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
