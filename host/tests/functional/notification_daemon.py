"""A notification daemon for functional tests, on the test's own session bus.

Owns org.freedesktop.Notifications and writes one JSON line per Notify call to
LOG (its id, app name, icon, summary, body, actions, hints, expiry), after a
first line {"ready": true} once the name is owned. With --silent it never
answers Notify, like a hung daemon.

A test makes the "user" act through its own interface on the same object:
  gdbus call --session --dest org.freedesktop.Notifications \
    --object-path /org/freedesktop/Notifications \
    --method dev.vellum.tremora.TestDaemon.Invoke ID default
emits ActionInvoked(ID, "default"); ...TestDaemon.Close ID emits
NotificationClosed(ID, 2).

Run with /usr/bin/python3: Debian's gi is for that interpreter.
"""

import argparse
import json

from gi.repository import Gio, GLib

from bus_peer import serve_name

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"

INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
      <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="CloseNotification"><arg direction="in" type="u"/></method>
    <method name="GetCapabilities"><arg direction="out" type="as"/></method>
    <method name="GetServerInformation">
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="dev.vellum.tremora.TestDaemon">
    <method name="Invoke"><arg direction="in" type="u"/><arg direction="in" type="s"/></method>
    <method name="Close"><arg direction="in" type="u"/></method>
  </interface>
</node>
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--silent", action="store_true")
    options = parser.parse_args()
    log = open(options.log, "a", encoding="utf-8")
    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    state = {"next_id": 1, "held": []}

    def write(record):
        log.write(json.dumps(record, ensure_ascii=False) + "\n")
        log.flush()

    def emit(connection, signal, parameters):
        connection.emit_signal(None, PATH, NAME, signal, parameters)

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app, replaces, icon, summary, body, actions, hints, expire = parameters.unpack()
            notification_id = state["next_id"]
            state["next_id"] += 1
            write({"id": notification_id, "app": app, "replaces": replaces, "icon": icon, "summary": summary,
                   "body": body, "actions": actions, "hints": hints, "expire": expire})
            if options.silent:
                state["held"].append(invocation)  # kept, never answered
            else:
                invocation.return_value(GLib.Variant("(u)", (notification_id,)))
        elif method == "CloseNotification":
            emit(connection, "NotificationClosed", GLib.Variant("(uu)", (parameters.unpack()[0], 3)))
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("tremora-test-daemon", "tremora", "1", "1.2")))
        elif method == "Invoke":
            emit(connection, "ActionInvoked", GLib.Variant("(us)", parameters.unpack()))
            invocation.return_value(None)
        elif method == "Close":
            emit(connection, "NotificationClosed", GLib.Variant("(uu)", (parameters.unpack()[0], 2)))
            invocation.return_value(None)

    def on_bus(connection):
        for interface in node.interfaces:
            connection.register_object(PATH, interface, on_call, None, None)

    serve_name(NAME, on_bus, lambda: write({"ready": True}), "notification daemon")

if __name__ == "__main__":
    main()
