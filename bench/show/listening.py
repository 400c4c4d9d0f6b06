#!/usr/bin/python3
"""Times the show-result command with an accessibility client listening and without one.

Usage (run.py starts it so, under a virtual X server and a session bus of its own):
  scripts/with-xvfb dbus-run-session -- /usr/bin/python3 bench/show/listening.py BENCH_SHOW FOLDER ROUNDS

Turns the session's accessibility on (the org.a11y.Status property a screen reader sets),
starts an AT-SPI client that registers for the text, children, state and caret events and
counts what it hears, then alternates `bench_show` on the reply in FOLDER: with the session
bus, so that Qt's bridge reaches the client, and without it, so that no bridge starts. Both on
the X server's platform, since the offscreen one has no accessibility bridge. Prints one line:
medians of the press and of the whole process, each way, and the events the client heard.

With --client it is that client (Debian's python3-gi and gir1.2-atspi-2.0).
"""

import os
import signal
import statistics
import subprocess
import sys
import time

PRESSES = 3
EVENTS = ("object:text-changed", "object:children-changed", "object:state-changed", "object:text-caret-moved")


def client():
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    heard = [0]

    def count(_event):
        heard[0] += 1

    listener = Atspi.EventListener.new(count)
    for event in EVENTS:
        listener.register(event)

    def stop():
        print(heard[0], flush=True)
        Atspi.event_quit()
        return GLib.SOURCE_REMOVE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
    print("ready", flush=True)
    Atspi.event_main()


def press(binary, folder, env):
    """Median seconds of one press (bench_show's own figure) and the whole process's wall seconds."""
    start = time.perf_counter()
    out = subprocess.run([binary, str(PRESSES)], cwd=folder, env=env, check=True, capture_output=True,
                         text=True).stdout.split()
    return float(out[0]), time.perf_counter() - start


def main():
    if sys.argv[1:] == ["--client"]:
        client()
        return
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    binary, folder, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL)
    listener = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--client"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
    if listener.stdout.readline().strip() != "ready":
        sys.exit("the accessibility client did not start")
    listening = {**os.environ, "QT_QPA_PLATFORM": "xcb"}
    alone = {name: value for name, value in listening.items() if name != "DBUS_SESSION_BUS_ADDRESS"}
    runs = {"with": [], "without": []}
    try:
        for _ in range(rounds):
            runs["with"].append(press(binary, folder, listening))
            runs["without"].append(press(binary, folder, alone))
    finally:
        listener.send_signal(signal.SIGTERM)
        heard = listener.stdout.readline().strip()
        listener.wait()
    medians = {way: (statistics.median(p for p, _ in r), statistics.median(w for _, w in r)) for way, r in runs.items()}
    print(f"press_with={medians['with'][0]:.4f} press_without={medians['without'][0]:.4f}"
          f" wall_with={medians['with'][1]:.4f} wall_without={medians['without'][1]:.4f} heard={heard or 0}")


if __name__ == "__main__":
    main()
