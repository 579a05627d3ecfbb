"""A status item watcher for functional tests, and a panel's view of the item.

  status_watcher.py serve LOG [--no-host]
owns org.kde.StatusNotifierWatcher on the test's session bus, as a panel
would, and writes JSON lines to LOG: {"ready": true} once the name is owned,
then {"registered": SERVICE, "sender": UNIQUE_NAME} per item registration.
--no-host: it says no status item host is registered (nothing would show the item).

The other commands look at a registered item as a panel does (SERVICE from
the log; the item lives at /StatusNotifierItem, its menu at Menu):
  status_watcher.py show SERVICE         one JSON line: icon name, status, tooltip,
                                         pixmap sizes and state, the menu's labels
  status_watcher.py menu SERVICE         the menu layout (GetLayout) as JSON
  status_watcher.py click SERVICE LABEL  Event(id, "clicked") on the entry with that label
  status_watcher.py picture SERVICE PNG  the largest IconPixmap as a PNG (ImageMagick's convert)

Run with /usr/bin/python3: Debian's gi is for that interpreter.
"""

import argparse
import json
import subprocess
import sys
import tempfile

from gi.repository import Gio, GLib

from bus_peer import serve_name

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
ITEM_PATH = "/StatusNotifierItem"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

INTROSPECTION = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg direction="in" type="s"/></method>
    <method name="RegisterStatusNotifierHost"><arg direction="in" type="s"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


def serve(options):
    log = open(options.log, "a", encoding="utf-8")
    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    items = []

    def write(record):
        log.write(json.dumps(record, ensure_ascii=False) + "\n")
        log.flush()

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = parameters.unpack()
            items.append(service)
            write({"registered": service, "sender": sender})
            invocation.return_value(None)
            connection.emit_signal(None, PATH, NAME, "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
        else:
            invocation.return_value(None)

    def on_get(connection, sender, path, interface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", not options.no_host)
        return GLib.Variant("i", 0)

    def on_bus(connection):
        connection.register_object(PATH, node.interfaces[0], on_call, on_get, None)

    serve_name(NAME, on_bus, lambda: write({"ready": True}), "status watcher")

def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(service, path, interface, method, parameters, reply_type):
    return bus().call_sync(service, path, interface, method, parameters, GLib.VariantType(reply_type),
                           Gio.DBusCallFlags.NO_AUTO_START, 5000, None).unpack()


def prop(service, path, interface, name):
    return call(service, path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (interface, name)),
                "(v)")[0]


def layout(service):
    menu_path = prop(service, ITEM_PATH, ITEM, "Menu")
    _revision, root = call(service, menu_path, MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                           "(u(ia{sv}av))")

    def node(entry):
        entry_id, props, children = entry
        return {"id": entry_id, **props, "children": [node(child) for child in children]}

    return menu_path, node(root)


def largest_pixmap(service):
    pixmaps = prop(service, ITEM_PATH, ITEM, "IconPixmap")
    return max(pixmaps, key=lambda p: p[0] * p[1]) if pixmaps else None


def pixmap_state(pixmap):
    """"badge" when the lower right corner is red, "grey" when every pixel is grey, else "plain"."""
    width, height, argb = pixmap
    data = bytes(argb)

    def pixel(x, y):
        i = (y * width + x) * 4
        return data[i:i + 4]

    a, r, g, b = pixel(int(width * 0.8), int(height * 0.8))
    if a > 200 and r > 180 and g < 80 and b < 80:
        return "badge"
    grey = all(abs(data[i + 1] - data[i + 2]) <= 2 and abs(data[i + 2] - data[i + 3]) <= 2
               for i in range(0, len(data), 4))
    return "grey" if grey else "plain"


def show(service):
    title_icon, _pixmaps, title, body = prop(service, ITEM_PATH, ITEM, "ToolTip")
    pixmap = largest_pixmap(service)
    _path, root = layout(service)
    print(json.dumps({
        "id": prop(service, ITEM_PATH, ITEM, "Id"),
        "iconName": prop(service, ITEM_PATH, ITEM, "IconName"),
        "status": prop(service, ITEM_PATH, ITEM, "Status"),
        "tooltip": {"title": title, "body": body},
        "pixmaps": [[w, h] for w, h, _ in prop(service, ITEM_PATH, ITEM, "IconPixmap")],
        "picture": pixmap_state(pixmap) if pixmap else None,
        "menu": [child.get("label", "-") for child in root["children"]],
    }, ensure_ascii=False))


def click(service, label):
    menu_path, root = layout(service)
    matches = [child["id"] for child in root["children"] if child.get("label") == label]
    if len(matches) != 1:
        print(f"no single menu entry labelled {label}: {root}", file=sys.stderr)
        sys.exit(1)
    call(service, menu_path, MENU, "Event", GLib.Variant("(isvu)", (matches[0], "clicked", GLib.Variant("i", 0), 0)),
         "()")


def picture(service, out):
    width, height, argb = largest_pixmap(service)
    data = bytes(argb)
    rgba = bytearray()
    for i in range(0, len(data), 4):
        a, r, g, b = data[i:i + 4]
        rgba += bytes((r, g, b, a))
    with tempfile.NamedTemporaryFile(suffix=".rgba") as raw:
        raw.write(rgba)
        raw.flush()
        subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", f"rgba:{raw.name}", out], check=True)


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    serve_parser = commands.add_parser("serve")
    serve_parser.add_argument("log")
    serve_parser.add_argument("--no-host", action="store_true")
    for name in ("show", "menu"):
        commands.add_parser(name).add_argument("service")
    click_parser = commands.add_parser("click")
    click_parser.add_argument("service")
    click_parser.add_argument("label")
    picture_parser = commands.add_parser("picture")
    picture_parser.add_argument("service")
    picture_parser.add_argument("out")
    options = parser.parse_args()
    if options.command == "serve":
        serve(options)
    elif options.command == "show":
        show(options.service)
    elif options.command == "menu":
        print(json.dumps(layout(options.service)[1], ensure_ascii=False, indent=1))
    elif options.command == "click":
        click(options.service, options.label)
    else:
        picture(options.service, options.out)


if __name__ == "__main__":
    main()
