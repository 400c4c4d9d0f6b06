"""The window read as a screen reader reads it: over the accessibility bus (AT-SPI), while the
user presses the buttons and types with the real mouse and keyboard (xdotool).

Usage: ScreenReaderTest.py WINDOW_BINARY REQUEST_TEMPLATE [unittest arguments]

Runs on an X display with a session bus of its own (scripts/lib/with-xvfb scripts/lib/with-session-bus ...).
Each test starts the real program in a fresh working directory and reads it through D-Bus alone,
as assistive technologies do; every wait is for a condition, bounded by TIMEOUT.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

TIMEOUT = 20  # seconds any awaited condition may take, even under a sanitizer on a busy machine

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
REGISTRY = "org.a11y.atspi.Registry"

# AT-SPI's state numbers, as bits of the two 32-bit words GetState answers.
STATES = {1: "active", 7: "editable", 11: "focusable", 12: "focused", 17: "multi-line"}
# The roles a screen reader takes for a window of its own: what is focused in one that is not
# active it does not speak.
WINDOW_ROLES = {"frame", "dialog", "window"}
LINE_START = 5  # AT-SPI's boundary of a line, from its start
MAX_TOLD_UNITS = 1 << 20  # in one text event of the result area

# A reply of the service's shape for 1010047, which the third button lists.
REPLY = """<?xml version="1.0" encoding="UTF-8"?>
<methodResponse><params><param><value><array><data><value><struct>
<member><name>yid</name><value><int>101004701</int></value></member>
<member><name>zipcode</name><value><string>1010047</string></value></member>
<member><name>prefecture</name><value><string>東京都</string></value></member>
<member><name>city</name><value><string>千代田区</string></value></member>
<member><name>town</name><value><string>内神田</string></value></member>
</struct></value></data></array></value></param></params></methodResponse>
"""
LISTING = (
    "yid                 101004701\n"
    "zipcode             1010047\n"
    "prefecture          東京都\n"
    "city                千代田区\n"
    "town                内神田\n"
)


def wait_until(condition, what):
    """Runs the bus's events until condition() holds; fails after TIMEOUT seconds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + TIMEOUT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        if not context.iteration(False):
            time.sleep(0.01)


class Accessible:
    """One object of an application on the accessibility bus."""

    def __init__(self, bus, name, path):
        self.bus = bus
        self.name = name
        self.path = path
        self.object = bus.get_object(name, path, introspect=False)

    def call(self, interface, method, *args):
        return getattr(self.object, method)(*args, dbus_interface=interface)

    def children(self):
        return [Accessible(self.bus, name, path) for name, path in self.call(ACCESSIBLE, "GetChildren")]

    def descendants(self):
        for child in self.children():
            yield child
            yield from child.descendants()

    def role(self):
        return str(self.call(ACCESSIBLE, "GetRoleName"))

    def label(self):
        return str(self.call(PROPERTIES, "Get", ACCESSIBLE, "Name"))

    def states(self):
        words = self.call(ACCESSIBLE, "GetState")
        bits = int(words[0]) | int(words[1]) << 32
        return {name for bit, name in STATES.items() if bits >> bit & 1}

    def parent(self):
        name, path = self.call(PROPERTIES, "Get", ACCESSIBLE, "Parent")
        return Accessible(self.bus, str(name), str(path))

    def window(self):
        """What a screen reader takes for the window around this object: the nearest object above
        with the role of a window, else the one right below the application."""
        above = self.parent()
        while above.role() not in WINDOW_ROLES and above.parent().role() != "application":
            above = above.parent()
        return above

    def text(self):
        return str(self.call("org.a11y.atspi.Text", "GetText", 0, -1))

    def caret(self):
        return int(self.call(PROPERTIES, "Get", "org.a11y.atspi.Text", "CaretOffset"))

    def centre(self):
        x, y, width, height = self.call("org.a11y.atspi.Component", "GetExtents", dbus.UInt32(0))
        return x + width // 2, y + height // 2


class ScreenReader:
    """What a screen reader does on start: it turns the toolkits' accessibility on, joins the
    accessibility bus and asks to hear of the changes of text and caret."""

    def __init__(self):
        session = dbus.SessionBus()
        launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
        launcher.Set("org.a11y.Status", "ScreenReaderEnabled", True, dbus_interface=PROPERTIES)
        self.bus = dbus.bus.BusConnection(launcher.GetAddress(dbus_interface="org.a11y.Bus"))
        self.events = []
        self.bus.add_signal_receiver(
            self.heard, dbus_interface="org.a11y.atspi.Event.Object", member_keyword="member", path_keyword="path"
        )
        registry = self.bus.get_object(REGISTRY, "/org/a11y/atspi/registry", introspect=False)
        for event in ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed",
                      "object:state-changed:focused", "object:state-changed:showing"):
            registry.RegisterEvent(event, dbus.Array([], signature="s"), "", dbus_interface=REGISTRY)

    def heard(self, detail, position, length, data, *_, member, path):
        self.events.append((str(member), str(detail), int(position), int(length), data, str(path)))

    def application(self, pid):
        """The root of the program with this process id, once it is on the bus."""
        desktop = Accessible(self.bus, REGISTRY, "/org/a11y/atspi/accessible/root")
        bus_daemon = dbus.Interface(self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                                    "org.freedesktop.DBus")
        found = []

        def registered():
            for app in desktop.children():
                try:
                    if bus_daemon.GetConnectionUnixProcessID(app.name) == pid and app.children():
                        found.append(app)
                        return True
                except dbus.exceptions.DBusException:
                    pass  # a program that has just ended, still listed
            return False

        wait_until(registered, "the window on the accessibility bus")
        return found[0]


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def click(accessible):
    x, y = accessible.centre()
    xdotool("mousemove", str(x), str(y), "click", "1")


class ScreenReaderTest(unittest.TestCase):
    binary = None
    template = None

    def setUp(self):
        self.reader = ScreenReader()
        self.addCleanup(self.reader.bus.close)
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        shutil.copy(self.template, os.path.join(work, "fetchAddressByPostcode.xml"))
        with open(os.path.join(work, "PostXML.xml"), "w", encoding="utf-8") as reply:
            reply.write(REPLY)
        self.work = work
        self.program = subprocess.Popen([self.binary], cwd=work)
        self.addCleanup(self.stop)
        app = self.reader.application(self.program.pid)
        everything = list(app.descendants())
        self.fields = {field.label(): field for field in everything if field.role() == "text"}
        self.buttons = {button.label(): button for button in everything if button.role() == "push button"}
        self.memo = self.fields.get("結果")

    def stop(self):
        self.program.kill()
        self.program.wait()

    def heard(self, member):
        """The result area's events of one kind, in the order they came."""
        return [e for e in self.reader.events if e[0] == member and e[5] == self.memo.path]

    def texts_changed(self, detail):
        return [e for e in self.heard("TextChanged") if e[1] == detail]

    def carets(self):
        return [e[2] for e in self.heard("TextCaretMoved")]

    def assert_reads_as_editable_text(self, text):
        memo = self.memo
        self.assertEqual(memo.role(), "text")
        self.assertTrue({"editable", "multi-line", "focusable"} <= memo.states(), memo.states())
        self.assertEqual(memo.text(), text)
        self.assertEqual(int(memo.call("org.a11y.atspi.Text", "GetCharacterCount")), len(text))

    def test_the_fields_are_named_in_the_windows_language_and_the_buttons_by_their_captions(self):
        self.assertEqual(set(self.fields), {"郵便番号", "結果"})
        self.assertEqual(set(self.buttons), {"リクエスト用XML生成", "送信", "結果表示"})
        self.assertNotIn("multi-line", self.fields["郵便番号"].states())

    def test_tab_focuses_every_control_in_the_active_window_with_its_name(self):
        window = self.memo.window()
        self.assertEqual(window.label(), "Kestavo専用 〒から住所検索　XML-RPC")
        # Without a window manager, the window is given the keyboard as one would give it.
        xdotool("search", "--sync", "--onlyvisible", "--name", "Kestavo", "windowfocus", "--sync")
        wait_until(lambda: "active" in window.states(), "the window active")
        wait_until(lambda: [c.label() for c in self.focused()] == ["リクエスト用XML生成"], "the first button focused")
        self.reader.events.clear()
        for _ in range(4):
            xdotool("key", "Tab")
        wait_until(lambda: len(self.focused()) == 4, "four controls focused in turn")
        heard = []
        for control in self.focused():
            self.assertEqual(control.window().path, window.path, f"{control.label()} is in the window, not in a frame of its own")
            heard.append((control.role(), control.label(), control.text() if control.role() == "text" else None))
        self.assertEqual(heard, [("push button", "送信", None), ("text", "郵便番号", "1010047"),
                                 ("push button", "結果表示", None), ("text", "結果", "Memo1\n")])

    def test_the_result_is_told_in_a_notification_while_the_focus_stays_on_the_button(self):
        xdotool("search", "--sync", "--onlyvisible", "--name", "Kestavo", "windowfocus", "--sync")
        wait_until(lambda: [c.label() for c in self.focused()] == ["リクエスト用XML生成"], "the first button focused")
        self.assertEqual([e for e in self.reader.events if e[1] == "showing"], [], "the window's first text is no news")
        button = self.buttons["結果表示"]
        for _ in range(3):
            xdotool("key", "Tab")
        wait_until(lambda: "focused" in button.states(), "the show-result button focused")
        xdotool("key", "space")
        wait_until(lambda: self.notices(), "a notification shown")
        notice = self.notices()[0]
        self.assertEqual(notice.role(), "notification")
        self.assertEqual(notice.label(), "結果")
        self.assertEqual(str(notice.call(PROPERTIES, "Get", ACCESSIBLE, "Description")), LISTING.split("\n")[0])
        self.assertEqual(self.memo.text(), LISTING)
        self.assertIn("focused", button.states(), "the focus stays where the user left it")
        self.assertNotIn("focused", self.memo.states())

    def test_a_listing_past_what_one_event_carries_is_told_in_pieces_and_the_program_stays_on_the_bus(self):
        members = 90000
        with open(os.path.join(self.work, "PostXML.xml"), "w", encoding="utf-8") as reply:
            reply.write("<methodResponse><params><param><value><array><data><value><struct>")
            for i in range(members):
                reply.write(f"<member><name>m{i:06}</name><value><string>内神田</string></value></member>")
            reply.write("</struct></value></data></array></value></param></params></methodResponse>")
        listing = "".join(f"m{i:06}{' ' * 11}  内神田\n" for i in range(members))
        self.reader.events.clear()
        click(self.buttons["結果表示"])
        def pieces():
            """What was told inserted since the window's first text was told removed."""
            changes = self.heard("TextChanged")
            removed = [i for i, e in enumerate(changes) if e[1] == "delete"]
            return [e for e in changes[removed[0] + 1:] if e[1] == "insert"] if removed else []
        wait_until(lambda: sum(e[3] for e in pieces()) == len(listing), "the listing told")
        pieces = pieces()
        self.assertGreater(len(pieces), 2)
        self.assertTrue(all(e[3] <= MAX_TOLD_UNITS for e in pieces), [e[3] for e in pieces])
        self.assertEqual([e[2] for e in pieces], [sum(e[3] for e in pieces[:i]) for i in range(len(pieces))],
                         "each piece where the one before ended")
        self.assertEqual("".join(str(e[4]) for e in pieces), listing)
        self.assertEqual(self.memo.text(), listing, "the program still answers")
        # The extents of a range reach no further than the text, and cost what is in view.
        text = "org.a11y.atspi.Text"
        first_line = tuple(int(v) for v in self.memo.call(text, "GetRangeExtents", 0, 25, dbus.UInt32(0)))
        self.assertEqual(tuple(int(v) for v in self.memo.call(text, "GetRangeExtents", -5, 25, dbus.UInt32(0))),
                         first_line, "the negative offsets add nothing")
        whole = tuple(int(v) for v in self.memo.call(text, "GetRangeExtents", 0, len(listing) + 10**6, dbus.UInt32(0)))
        x, y, width, height = self.memo.call("org.a11y.atspi.Component", "GetExtents", dbus.UInt32(0))
        self.assertTrue(y <= whole[1] and whole[1] + whole[3] <= y + height, (whole, (x, y, width, height)))

    def notices(self):
        """What was told shown, in turn."""
        return [Accessible(self.reader.bus, self.memo.name, e[5]) for e in self.reader.events
                if e[0] == "StateChanged" and e[1] == "showing" and e[2] == 1]

    def focused(self):
        """What gained the focus, in turn."""
        return [Accessible(self.reader.bus, self.memo.name, e[5]) for e in self.reader.events
                if e[0] == "StateChanged" and e[1] == "focused" and e[2] == 1]

    def test_the_result_area_reads_as_editable_multi_line_text_through_the_commands(self):
        memo = self.memo
        self.assert_reads_as_editable_text("Memo1\n")

        click(self.buttons["リクエスト用XML生成"])
        # The request as the program saved it, in the result area with its lines ended by LF.
        wait_until(lambda: any("<string>1010047</string>" in str(e[4]) for e in self.texts_changed("insert")),
                   "the request told")
        with open(os.path.join(self.work, "fetchAddressByPostcode.xml"), encoding="utf-8", newline="") as request:
            saved = request.read().replace("\r\n", "\n")
        self.assert_reads_as_editable_text(saved)

        self.reader.events.clear()
        click(self.buttons["結果表示"])
        wait_until(lambda: self.texts_changed("insert"), "the listing told")
        self.assert_reads_as_editable_text(LISTING)
        inserted = self.texts_changed("insert")
        self.assertEqual([(e[2], e[3], str(e[4])) for e in inserted], [(0, len(LISTING), LISTING)],
                         "the listing is told as one insertion")
        # The program's text, replaced whole, is told removed by its length, as Qt's own controls tell it.
        self.assertEqual([(e[2], e[3]) for e in self.texts_changed("delete")], [(0, len(saved))],
                         "the request is told removed, once")

        # Where a magnifier finds a character on the screen, the character is found again.
        offset = LISTING.index("東京都")
        x, y, width, height = memo.call("org.a11y.atspi.Text", "GetCharacterExtents", offset, dbus.UInt32(0))
        self.assertGreater(width, 0)
        point = memo.call("org.a11y.atspi.Text", "GetOffsetAtPoint", x + 1, y + height // 2, dbus.UInt32(0))
        self.assertEqual(int(point), offset)
        self.assertEqual(str(memo.call("org.a11y.atspi.Text", "GetTextAtOffset", offset, dbus.UInt32(LINE_START))[0]),
                         "prefecture          東京都\n", "the line at the offset, as a screen reader reads it")

        click(memo)
        wait_until(lambda: "focused" in memo.states(), "the result area focused")
        self.assertTrue({"editable", "multi-line", "focusable", "focused"} <= memo.states(), memo.states())

    def test_typing_is_told_character_by_character_with_the_caret_and_the_selection(self):
        memo = self.memo
        click(memo)
        wait_until(lambda: "focused" in memo.states(), "the result area focused")
        xdotool("key", "ctrl+a", "BackSpace")
        wait_until(lambda: self.texts_changed("delete") and self.carets()[-1:] == [0], "the emptying told")
        self.assertEqual(memo.text(), "")
        self.reader.events.clear()

        xdotool("type", "hello")
        xdotool("key", "Left", "Left", "BackSpace")
        wait_until(lambda: self.texts_changed("delete"), "the deletion told")
        self.assertEqual(memo.text(), "helo")
        self.assertEqual(memo.caret(), 2)
        self.assertEqual([(e[2], str(e[4])) for e in self.texts_changed("insert")],
                         [(0, "h"), (1, "e"), (2, "l"), (3, "l"), (4, "o")])
        self.assertEqual([(e[2], e[3], str(e[4])) for e in self.texts_changed("delete")], [(2, 1, "l")])
        wait_until(lambda: self.carets()[-1:] == [2], "the caret told at 2")
        self.assertEqual(self.carets(), [1, 2, 3, 4, 5, 4, 3, 2])

        xdotool("key", "shift+Home")
        wait_until(lambda: self.heard("TextSelectionChanged"), "the selection told")
        wait_until(lambda: self.carets()[-1:] == [0], "the caret told at 0")
        selection = memo.call("org.a11y.atspi.Text", "GetSelection", 0)
        self.assertEqual((int(selection[0]), int(selection[1])), (0, 2))

        # Typed over the selection: the selected text is told removed, then the typed inserted.
        self.reader.events.clear()
        xdotool("type", "X")
        wait_until(lambda: self.texts_changed("insert"), "the replacement told")
        self.assertEqual([(e[1], e[2], e[3], str(e[4])) for e in self.heard("TextChanged")],
                         [("delete", 0, 2, "he"), ("insert", 0, 1, "X")])
        self.assertEqual(memo.text(), "Xlo")


if __name__ == "__main__":
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    ScreenReaderTest.binary, ScreenReaderTest.template = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
