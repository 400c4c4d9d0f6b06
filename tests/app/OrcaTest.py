"""The window heard through Orca, the screen reader itself: what it would speak, read from its
debug log, while the keyboard (xdotool) moves through the window and presses show-result.

Usage: OrcaTest.py WINDOW_BINARY REQUEST_TEMPLATE [unittest arguments]

Runs on an X display with a session bus of its own (scripts/lib/with-xvfb scripts/lib/with-session-bus ...),
with neither a speech server nor a braille display: Orca logs what it would say all the same.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import dbus

from ScreenReaderTest import LISTING, REPLY, TIMEOUT, xdotool

# Orca writes its debug log through a buffer that it does not empty before it is stopped; the log
# is read while it runs, so Orca is started with every file it writes flushed line by line.
ORCA = """
import builtins, sys
plain_open = builtins.open
def line_buffered(file, mode="r", *args, **kwargs):
    if mode == "w" and not args and "buffering" not in kwargs:
        return plain_open(file, mode, 1, **kwargs)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = line_buffered
sys.argv[0] = "/usr/bin/orca"
exec(compile(plain_open(sys.argv[0]).read(), sys.argv[0], "exec"), {"__name__": "__main__"})
"""
# A line of speech: the utterance quoted, then the voice, a dictionary, sometimes named before it.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)? ?\{")


class OrcaTest(unittest.TestCase):
    binary = None
    template = None

    def setUp(self):
        session = dbus.SessionBus()
        launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
        launcher.Set("org.a11y.Status", "ScreenReaderEnabled", True, dbus_interface="org.freedesktop.DBus.Properties")
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        shutil.copy(self.template, os.path.join(work, "fetchAddressByPostcode.xml"))
        with open(os.path.join(work, "PostXML.xml"), "w", encoding="utf-8") as reply:
            reply.write(REPLY)
        self.log = os.path.join(work, "orca.log")
        orca = subprocess.Popen([sys.executable, "-c", ORCA, "--user-prefs", os.path.join(work, "prefs"),
                                 "--disable", "speech", "--disable", "braille", "--debug-file", self.log],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, orca)
        self.wait_for_log("ORCA: Starting registry")
        program = subprocess.Popen([self.binary], cwd=work)
        self.addCleanup(self.stop, program)
        # Without a window manager, the window is given the keyboard as one would give it.
        xdotool("search", "--sync", "--onlyvisible", "--name", "Kestavo", "windowfocus", "--sync")
        self.wait_for_speech(["リクエスト用XML生成 push button."])

    @staticmethod
    def stop(process):
        process.send_signal(signal.SIGKILL)
        process.wait()

    def log_text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def wait_for_log(self, line):
        deadline = time.monotonic() + TIMEOUT
        while line not in self.log_text():
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for Orca's log to say {line!r}")
            time.sleep(0.05)

    def spoken(self):
        """What Orca said, each utterance with its runs of blanks as one."""
        return [" ".join(match.group(1).split()) for match in SPOKEN.finditer(self.log_text())]

    def wait_for_speech(self, expected):
        """Waits until Orca has said expected, in that order, after whatever came before."""
        def said():
            spoken = iter(self.spoken())
            return all(any(utterance == wanted for utterance in spoken) for wanted in expected)
        deadline = time.monotonic() + TIMEOUT
        while not said():
            if time.monotonic() > deadline:
                self.fail(f"Orca did not say {expected}; it said {self.spoken()}")
            time.sleep(0.05)

    def test_tab_speaks_every_control_by_its_name_and_show_result_speaks_the_listing(self):
        for _ in range(4):
            xdotool("key", "--delay", "300", "Tab")
        self.wait_for_speech(["送信 push button.", "郵便番号 text.", "結果表示 push button.", "結果 text."])
        xdotool("key", "--delay", "300", "shift+Tab", "space")
        first = " ".join(LISTING.split("\n")[0].split())
        self.wait_for_speech(["結果表示 push button.", "notification 結果.", first + "."])


if __name__ == "__main__":
    OrcaTest.binary, OrcaTest.template = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
