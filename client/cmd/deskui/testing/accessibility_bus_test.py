#!/usr/bin/python3
"""App's titled drop-downs as a screen reader reads them: over the accessibility bus (AT-SPI).

Runs under `dbus-run-session` (a private session bus); starts its own X display (Xvfb), the
accessibility bus and the probe program (accessibility_bus_probe.cpp), which shows the appearance
settings and acts as the user's keyboard. For every drop-down it reads, through pyatspi only:
its name (the row's title, or a label that labels it) and its choice (its name, or the selected
entry of its list child), and checks them against what the widgets hold; then it opens the theme
mode's list through the bus, picks 深色 in it, and closes it again after moving the highlight
without choosing, reading the drop-down after each step.

Usage: dbus-run-session -- /usr/bin/python3 accessibility_bus_test.py PROBE
Nothing is skipped: a missing tool or module fails the test.
"""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

STARTUP_SECONDS = 120  # a loaded two-core machine starts Xvfb, the bus and the probe slowly
STEP_SECONDS = 30
READ_SECONDS = 20  # how long a reading may lag the widgets
MODE = "settings_theme_mode_dropdown"

warnings.simplefilter("ignore", DeprecationWarning)  # pyatspi's own calls of older Atspi names
try:
    import pyatspi
    from gi.repository import GLib
except ImportError as missing:  # pragma: no cover - the failure is the report
    sys.exit(f"accessibility_bus_test: pyatspi is missing ({missing}): apt-get install python3-pyatspi")


def require(program: str, *candidates: str) -> str:
    for path in (shutil.which(program), *candidates):
        if path and os.access(path, os.X_OK):
            return path
    sys.exit(f"accessibility_bus_test: {program} is missing")


class Session:
    """The display, the accessibility bus and the probe, for one run."""

    def __init__(self, probe: str) -> None:
        self.home = tempfile.mkdtemp(prefix="corvane-a11y-bus-")
        self.processes: list[subprocess.Popen] = []
        read, write = os.pipe()
        xvfb = require("Xvfb")
        self.processes.append(subprocess.Popen(
            [xvfb, "-displayfd", str(write), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        display = self._read_display(read)
        self.env = dict(os.environ, DISPLAY=f":{display}", HOME=self.home, XDG_RUNTIME_DIR=self.home,
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0")
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        launcher = require("at-spi-bus-launcher", "/usr/libexec/at-spi-bus-launcher",
                           "/usr/lib/at-spi2-core/at-spi-bus-launcher")
        self.processes.append(subprocess.Popen([launcher, "--launch-immediately"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.probe = subprocess.Popen([probe], env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True, encoding="utf-8")
        self.processes.append(self.probe)
        self.lines: list[str] = []
        self.arrived = threading.Condition()
        threading.Thread(target=self._read_probe, daemon=True).start()
        if self._next_line(STARTUP_SECONDS) != "ready":
            raise AssertionError("the probe did not start")

    @staticmethod
    def _read_display(fd: int) -> str:
        deadline = time.monotonic() + STARTUP_SECONDS
        text = b""
        while not text.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise AssertionError("Xvfb gave no display")
            chunk = os.read(fd, 16)
            if not chunk:
                raise AssertionError("Xvfb ended before it gave a display")
            text += chunk
        os.close(fd)
        return text.decode().strip()

    def _read_probe(self) -> None:
        for line in self.probe.stdout:
            with self.arrived:
                self.lines.append(line.rstrip("\n"))
                self.arrived.notify_all()

    def _next_line(self, seconds: float) -> str:
        with self.arrived:
            if not self.arrived.wait_for(lambda: self.lines or self.probe.poll() is not None, seconds):
                raise AssertionError(f"the probe gave no answer in {seconds} s")
            if not self.lines:
                raise AssertionError(f"the probe ended ({self.probe.returncode})")
            return self.lines.pop(0)

    def command(self, line: str):
        self.probe.stdin.write(line + "\n")
        self.probe.stdin.flush()
        reply = self._next_line(STEP_SECONDS)
        if reply.startswith("error"):
            raise AssertionError(f"{line}: {reply}")
        return json.loads(reply) if reply.startswith("[") else reply

    def close(self) -> None:
        self.probe.stdin.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        self.probe.stdout.close()
        shutil.rmtree(self.home, ignore_errors=True)


def eventually(read, expected, what: str, seconds: float = READ_SECONDS):
    """read() once it equals expected; the last reading in the failure otherwise. The bus answers
    after the probe's turn has run, so a reading can lag the widgets by a moment, and an object
    the walk reached can be gone by its next call (a list closed, a theme restyled)."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            got = read()
        except GLib.GError as gone:
            if time.monotonic() > deadline:
                raise
            got = gone
        if got == expected or time.monotonic() > deadline:
            if got != expected:
                raise AssertionError(f"{what}: the bus reads {got!r}, expected {expected!r}")
            return got
        time.sleep(0.2)


class Reader:
    """What a screen reader reads of the probe's window."""

    def __init__(self) -> None:
        pyatspi.setTimeout(20000, STARTUP_SECONDS * 1000)
        self.app = None
        eventually(self._found, True, "the probe's drop-downs on the bus", STARTUP_SECONDS)

    def _found(self) -> bool:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "corvane-accessibility-bus-probe":
                self.app = app
                return len(self.combo_boxes()) > 0
        return False

    def combo_boxes(self) -> list:
        self.app.clearCache()
        found = []

        def walk(node, depth):
            if node is None or depth > 40:
                return
            if node.getRole() == pyatspi.ROLE_COMBO_BOX:
                found.append(node)
                return
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i), depth + 1)

        walk(self.app, 0)
        return found

    def titled(self, title: str):
        """The drop-down a screen reader announces by that title."""
        boxes = [box for box in self.combo_boxes() if self.title(box) == title]
        if len(boxes) != 1:
            raise AssertionError(f"{len(boxes)} drop-downs titled {title!r} on the bus")
        return boxes[0]

    @staticmethod
    def title(box) -> str:
        """What names the drop-down: a label that labels it, else its name."""
        for relation in box.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets():
                return relation.getTarget(0).name
        return box.name

    @staticmethod
    def list_of(box):
        for i in range(box.childCount):
            child = box.getChildAtIndex(i)
            if child is not None and child.getRole() == pyatspi.ROLE_LIST:
                return child
        return None

    def choice(self, box) -> str | None:
        """What it holds: the selected entry of its list; its name when that is not its title."""
        entries = self.list_of(box)
        if entries is not None:
            selected = [entries.getChildAtIndex(i).name for i in range(entries.childCount)
                        if entries.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]
            if len(selected) == 1:
                return selected[0]
        return box.name if box.name != self.title(box) else None

    def reading(self, title: str) -> dict:
        box = self.titled(title)
        entries = self.list_of(box)
        return {"title": title, "choice": self.choice(box),
                "open": entries is not None and entries.getState().contains(pyatspi.STATE_SHOWING)}


class TitledDropDownsOverTheBus(unittest.TestCase):
    probe = ""

    @classmethod
    def setUpClass(cls) -> None:
        cls.session = Session(cls.probe)
        try:
            cls.reader = Reader()
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls) -> None:
        cls.session.close()

    def shown(self, name: str) -> dict:
        return {b["objectName"]: b for b in self.session.command("state")}[name]

    def expect(self, name: str, what: str) -> dict:
        """The drop-down's reading over the bus, once it is what the widgets hold."""
        shown = self.shown(name)
        wanted = {"title": shown["title"], "choice": shown["choice"], "open": shown["open"]}
        reading = eventually(lambda: self.reader.reading(shown["title"]), wanted, f"{name} {what}")
        print(f"reading {name} {what}: {reading}")
        return reading

    def test_every_drop_down_tells_its_title_and_its_choice(self):
        shown = self.session.command("state")
        self.assertGreaterEqual(len(shown), 3, shown)
        for box in shown:
            with self.subTest(box["objectName"]):
                self.assertTrue(box["title"] and box["choice"], box)
                self.expect(box["objectName"], "at start")

    def test_the_theme_mode_reads_its_new_choice_and_its_open_list(self):
        title = self.shown(MODE)["title"]
        box = self.reader.titled(title)
        actions = box.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        press = next((i for i, n in enumerate(names) if n.lower() in ("press", "showmenu")), None)
        self.assertIsNotNone(press, f"no press among {names}")
        self.expect(MODE, "before")
        actions.doAction(press)
        self.assertTrue(self.expect(MODE, "opened through the bus")["open"])
        entries = self.reader.list_of(self.reader.titled(title))
        self.assertEqual(entries.parent.getRole(), pyatspi.ROLE_COMBO_BOX, "the open list is the drop-down's child")
        self.assertEqual(self.reader.title(entries.parent), title)
        self.session.command(f"choose {MODE} 深色")
        self.assertEqual(self.expect(MODE, "after 深色 is picked")["choice"], "深色")
        actions.doAction(press)
        self.expect(MODE, "opened again")
        self.session.command(f"hover {MODE} 浅色")
        eventually(lambda: self.reader.reading(title)["choice"], "浅色", "the highlighted entry of the open list")
        self.session.command(f"close {MODE}")
        self.assertEqual(self.expect(MODE, "closed without a choice")["choice"], "深色")


if __name__ == "__main__":
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__.strip().splitlines()[-2])
    TitledDropDownsOverTheBus.probe = sys.argv.pop(1)
    require("dbus-daemon")
    unittest.main(verbosity=2)
