#!/usr/bin/python3
"""The remote browser's rows as a screen reader meets them: over the accessibility bus (AT-SPI).

Runs under `dbus-run-session`, on the display, accessibility bus and probe start-up of the
drop-down test (client/cmd/deskui/testing/accessibility_bus_test.py). The probe
(remote_browser_bus_probe_test.cpp) shows a peer's listing of a file and a folder. Through pyatspi only,
the test finds each row by its name, finds its download button among its children by role and name,
presses it, and reads from the probe that the download was asked for and that the page said so.

Usage: dbus-run-session -- /usr/bin/python3 remote_browser_bus_test.py PROBE
Nothing is skipped: a missing tool or module fails the test.
"""

from __future__ import annotations

import json
import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[5] / "testing"))
import accessibility_bus_test as bus  # noqa: E402  (the shared session and the reading helpers)

pyatspi = bus.pyatspi
APP = "corvane-remote-browser-bus-probe"


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP:
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def row_named(app, name: str):
    app.clearCache()
    rows = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name == name]
    return rows[0] if len(rows) == 1 else None


def press(node) -> None:
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    index = next((i for i, n in enumerate(names) if n.lower() == "press"), None)
    if index is None:
        raise AssertionError(f"{node.name!r} offers no press among {names}")
    actions.doAction(index)


class RowDownloadsOverTheBus(unittest.TestCase):
    probe = ""

    @classmethod
    def setUpClass(cls) -> None:
        cls.session = bus.Session(cls.probe)
        try:
            pyatspi.setTimeout(20000, bus.STARTUP_SECONDS * 1000)
            bus.eventually(lambda: find_app() is not None and row_named(find_app(), "接口定义.md") is not None,
                           True, "the probe's rows on the bus", bus.STARTUP_SECONDS)
            cls.app = find_app()
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls) -> None:
        cls.session.close()

    def state(self) -> dict:
        reply = self.session.command("state")
        return json.loads(reply) if isinstance(reply, str) else reply

    def test_each_row_has_a_download_button_that_a_screen_reader_presses(self):
        cases = [("接口定义.md", "下载", "产品规格/接口定义.md"),
                 ("原型图", "下载文件夹", "产品规格/原型图")]
        asked = []
        for row_name, button_name, path in cases:
            with self.subTest(row_name):
                row = row_named(self.app, row_name)
                self.assertIsNotNone(row, f"no row {row_name!r} on the bus")
                buttons = [row.getChildAtIndex(i) for i in range(row.childCount)]
                buttons = [b for b in buttons if b is not None and b.getRole() == pyatspi.ROLE_PUSH_BUTTON]
                self.assertEqual([b.name for b in buttons], [button_name])
                press(buttons[0])
                asked.append(path)
                state = bus.eventually(lambda: self.state()["downloads"], asked,
                                       f"the download of {row_name}")
                self.assertEqual(state, asked)
                self.assertEqual(self.state()["message"], f"已创建下载任务：{row_name}")


if __name__ == "__main__":
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__.strip().splitlines()[-2])
    RowDownloadsOverTheBus.probe = sys.argv.pop(1)
    bus.require("dbus-daemon")
    unittest.main(verbosity=2)
