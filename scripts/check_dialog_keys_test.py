#!/usr/bin/env python3
"""The dialog key checker on small source trees: what counts as a dialog, and what the key test opens."""

import io
import pathlib
import sys
import tempfile
import textwrap
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_dialog_keys as checker  # noqa: E402

SOURCES = {
    "core/widgets/frame_dialog.h": """
        class FrameDialog : public QDialog {
          Q_OBJECT
         public:
          FrameDialog(QWidget* parent, Options options);
        };
    """,
    "features/a/presentation/picker_dialog.h": """
        namespace features::a {
        class PickerDialog final : public core::widgets::FrameDialog {  // through the sources' own base
          Q_OBJECT
        };
        class PickerBody final : public core::state::ConsumerWidget {};
        struct Options final : Base {};
        }
    """,
    "features/a/presentation/picker_dialog.cpp": """
        namespace features::a {
        struct PickerDialog::Parts {
          int x = 0;
        };
        void openPicker(QWidget* p) { new PickerDialog(p); }  // a class of its own, not a factory
        }
    """,
    "features/b/presentation/b_page.cpp": """
        namespace features::b {
        namespace {
        // new QDialog(nowhere) in a comment
        core::widgets::FrameDialog* build(QWidget* context, QList<QWidget*> actions) {
          auto* dialog = new core::widgets::FrameDialog(context, {.actions = actions});
          dialog->open();
          return dialog;
        }
        const char* kText = "new QDialog(";
        }  // namespace

        QCoro::Task<> showRename(QWidget* context) {
          co_await dialogFinished(build(context, {}));
        }
        void showHelp(QWidget* context) { build(context, {}); }

        BPage::BPage(QWidget* parent) : QWidget(parent), count_{0} {
          connect(button_, &QPushButton::clicked, this, [this] {
            QDialog sheet(this);
            sheet.exec();
          });
        }
        void BPage::pickFile() { QFileDialog::getOpenFileName(this, {}); }
        void BPage::about() { QMessageBox::about(this, {}, {}); }
        }
    """,
    "features/c/presentation/c_tile.cpp": """
        namespace features::c {
        const auto kOpenSheet = [](QWidget* p) { return new QDialog(p); };
        }
    """,
    "features/b/presentation/b_page_test.cpp": "void f() { new QDialog(nullptr); }",
    "features/b/testing/fixture.h": "class FakeDialog final : public QDialog {};",
}

TEST = """
    const Case cases[] = {
        {"PickerDialog", false, [](QWidget* p) -> QDialog* { return new a::PickerDialog(p); }},
        {"showRename", false, [](QWidget* p) -> QDialog* { return openedBy(p, [p] { auto t = b::showRename(p); }); }},
        {"BPage::about", false, [](QWidget* p) -> QDialog* { return openedBy(p, [p] { about(p); }); }},
    };
"""


def write_tree(root: pathlib.Path, files):
    for rel, text in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text), encoding="utf-8")


class DialogKeysCheckerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name)
        write_tree(self.root, SOURCES)

    def tearDown(self):
        self.tmp.cleanup()

    def run_check(self, test_text, exceptions=""):
        (self.root / "app").mkdir(exist_ok=True)
        (self.root / "app/dialog_keys_test.cpp").write_text(textwrap.dedent(test_text), encoding="utf-8")
        (self.root / "app/dialog_keys_exceptions.txt").write_text(textwrap.dedent(exceptions), encoding="utf-8")
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            status = checker.main(["check_dialog_keys.py", str(self.root)])
        return status, out.getvalue()

    def test_classes_follow_the_inheritance_chain_and_skip_tests(self):
        found = checker.find_dialogs(self.root)
        self.assertEqual(found.classes, {"PickerDialog": "features/a/presentation/picker_dialog.h"})

    def test_factories_are_the_functions_that_build_a_dialog_base(self):
        found = checker.find_dialogs(self.root)
        self.assertEqual([str(f) for f in found.factories], [
            "features/b/presentation/b_page.cpp:BPage::BPage",
            "features/b/presentation/b_page.cpp:BPage::about",
            "features/b/presentation/b_page.cpp:showHelp",
            "features/b/presentation/b_page.cpp:showRename",
            "features/c/presentation/c_tile.cpp:(outside a function)",
        ])

    def test_unopened_dialogs_are_named(self):
        status, out = self.run_check(TEST)
        self.assertEqual(status, 1)
        self.assertIn("dialog factory features/b/presentation/b_page.cpp:showHelp is not opened", out)
        self.assertIn("dialog factory features/b/presentation/b_page.cpp:BPage::BPage is not opened", out)
        # A member counts only where its class is named too.
        self.assertIn("b_page.cpp:BPage::about is not opened", out)
        self.assertNotIn("PickerDialog", out)
        self.assertNotIn("showRename", out)

    def test_a_row_name_alone_opens_nothing(self):
        status, out = self.run_check('{"showHelp", false, [](QWidget* p) -> QDialog* { return nullptr; }},')
        self.assertEqual(status, 1)
        self.assertIn("b_page.cpp:showHelp is not opened", out)

    def test_exceptions_need_a_reason_and_must_not_go_stale(self):
        opened = TEST.replace("about(p);", "BPage::about(p);")
        listed = ("features/b/presentation/b_page.cpp:BPage::BPage  # modal exec\n"
                  "features/c/presentation/c_tile.cpp:(outside a function)  # a sheet\n")
        cases = [
            (listed + "features/b/presentation/b_page.cpp:showHelp  # a help page\n", 0, []),
            (listed, 1, ["b_page.cpp:showHelp is not opened"]),
            (listed + "features/b/presentation/b_page.cpp:showHelp\n", 1,
             ["showHelp: listed as an exception without a reason"]),
            (listed + "features/b/presentation/b_page.cpp:showHelp  # a help page\n"
             "features/b/presentation/b_page.cpp:showRename  # later\n", 1, ["showRename: opened by the key test now"]),
            (listed + "features/b/presentation/b_page.cpp:showHelp  # a help page\n"
             "GoneDialog  # removed\n", 1, ["GoneDialog: listed as an exception but no such dialog"]),
        ]
        for exceptions, status, messages in cases:
            with self.subTest(exceptions=exceptions):
                got, out = self.run_check(opened, exceptions)
                self.assertEqual(got, status, out)
                self.assertEqual(len(out.splitlines()), len(messages), out)
                for message in messages:
                    self.assertIn(message, out)

    def test_function_names_by_case(self):
        cases = [
            ("void f() { new QDialog(nullptr); }", ["f"]),
            ("class A { void show() { QDialog d(this); } };", ["A::show"]),
            ("A::A(int x) : B(x), y_{2} { int z{3}; }", ["A::A"]),
            ("template <class T> QString label(const T& t) { return {}; }", ["label"]),
            ("auto A::make() -> QDialog* { return nullptr; }", ["A::make"]),
            ("namespace { void g() {} } static void h() {}", ["g", "h"]),
            ('const QStringList kNames = {"a", "b"}; void k() {}', ["k"]),
            ("class A { void m() { f({x + u')'}); } }; void n() {}", ["A::m", "n"]),
        ]
        for text, names in cases:
            with self.subTest(text=text):
                self.assertEqual([f.name for f in checker.functions(checker.code_only(text))], names)


if __name__ == "__main__":
    unittest.main()
