"""What the test peers on the session bus share: owning a name and serving it."""

import sys

from gi.repository import Gio, GLib


def serve_name(name, on_bus, on_ready, who):
    """Owns `name` on the session bus and runs until it is lost (exit status 1).

    on_bus(connection) registers the peer's objects; on_ready() runs once the
    name is owned. `who` names the peer in the message when it cannot own it.
    """
    loop = GLib.MainLoop()

    def on_lost(_connection, _name):
        print(f"{who}: could not own {name}", file=sys.stderr)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, lambda connection, _: on_bus(connection),
                     lambda *_: on_ready(), on_lost)
    loop.run()
    sys.exit(1)
