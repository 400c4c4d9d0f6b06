#!/usr/bin/python3
"""Runs a command while an accessibility client listens, as a screen reader does.

Usage: bench/show/listening.py COMMAND [ARGS...]     (on an X display, with a session bus)

Turns the toolkits' accessibility on, joins the accessibility bus, asks to hear every change of
text, caret and selection, and reads each event as it comes while the command runs. Prints the
command's output, then one line: the events heard and the characters their inserted text held.
Debian's own Python: python3-dbus extends it.
"""

import subprocess
import sys
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

REGISTRY = "org.a11y.atspi.Registry"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    launcher = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus")
    launcher.Set("org.a11y.Status", "ScreenReaderEnabled", True, dbus_interface="org.freedesktop.DBus.Properties")
    bus = dbus.bus.BusConnection(launcher.GetAddress(dbus_interface="org.a11y.Bus"))
    heard = {"events": 0, "inserted": 0}

    def hear(detail, position, length, data, *_):
        heard["events"] += 1
        if detail == "insert":
            heard["inserted"] += len(data)

    bus.add_signal_receiver(hear, dbus_interface="org.a11y.atspi.Event.Object")
    registry = bus.get_object(REGISTRY, "/org/a11y/atspi/registry", introspect=False)
    for event in ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed"):
        registry.RegisterEvent(event, dbus.Array([], signature="s"), "", dbus_interface=REGISTRY)

    command = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, text=True)
    context = GLib.MainContext.default()
    while command.poll() is None:
        if not context.iteration(False):
            time.sleep(0.005)
    # What the command sent before it ended is still on its way.
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.01)
    sys.stdout.write(command.stdout.read())
    print(heard["events"], heard["inserted"])
    sys.exit(command.returncode)


if __name__ == "__main__":
    main()
