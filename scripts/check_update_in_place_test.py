#!/usr/bin/env python3
"""The update-in-place checker on a small source tree whose rebuilds say what they expect."""

import io
import pathlib
import re
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_update_in_place as checker  # noqa: E402

FIXTURE = HERE / "testdata" / "update_in_place"
ROOT = FIXTURE / "root"
EXPECT_RE = re.compile(r"//.*expect: (\w+)")


def expected():
    out = set()
    for path in ROOT.rglob("*"):
        if path.is_file():
            rel = path.relative_to(ROOT).as_posix()
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
                m = EXPECT_RE.search(line)
                if m:
                    out.add((rel, number, m.group(1)))
    return out


def run(*args):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_update_in_place.py", *map(str, args)])
    return status, out.getvalue()


class UpdateInPlaceCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_marked_rebuilds(self):
        found = {(f.path, f.line, f.kind) for f in checker.findings(ROOT)}
        self.assertEqual(found, expected())

    def test_snippets_by_case(self):
        cases = [
            ("features/a/presentation/x.cpp", "while (auto* i = l->takeAt(0)) delete i;", ["takeAt"]),
            ("features/a/presentation/x.cpp", "delete l->takeAt(l->count() - 1);", ["takeAt"]),
            ("features/a/presentation/x.cpp", "auto* i = l->takeAt(index);", []),
            ("features/a/presentation/x.cpp", "clearCardsLayout(cards_);", ["clearLayout"]),
            ("features/a/presentation/x.cpp", "void clearLayout(QLayout* l) {}", ["clearLayout"]),
            ("features/a/presentation/x.cpp", "clearLayoutCache();", []),
            ("features/a/presentation/x.cpp", "delete area->takeWidget();", ["takeWidget"]),
            ("features/a/presentation/x.cpp", "// while (l->takeAt(0))", []),
            ("features/a/presentation/x.cpp", 'log("takeWidget()");', []),
            ("features/a/presentation/x.cpp", "/* clearRowsLayout(\n x) */ go();", []),
            ("core/widgets/keyed_rows.cpp", "while (auto* i = l->takeAt(0)) delete i;", []),
            ("core/state/x.cpp", "while (auto* i = l->takeAt(0)) delete i;", ["takeAt"]),
            ("app/x.cpp", "delete area->takeWidget();", ["takeWidget"]),
        ]
        for rel, text, kinds in cases:
            with self.subTest(rel=rel, text=text):
                self.assertEqual([f.kind for f in checker.check_source(rel, text)], kinds)

    def test_deleting_every_child_to_add_again_by_case(self):
        p = "features/a/presentation/x.cpp"
        cases = [
            # every found child deleted, in a loop, a helper or a lambda
            ("void clearChildren(QWidget* h) {\n  for (QWidget* c : h->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete c;\n}",
             ["deleteFound"]),
            ("void V::rebuild() {\n  const auto clear = [](QWidget* h) {\n    for (QWidget* c : h->findChildren<QWidget*>()) {\n"
             "      c->hide();\n      c->deleteLater();\n    }\n  };\n  clear(a_);\n}", ["deleteFound"]),
            ("void V::f() { qDeleteAll(box_->findChildren<QLabel*>()); }", ["deleteFound"]),
            ("void V::f() { for (auto* o : children()) o->deleteLater(); }", ["deleteFound"]),
            # every widget of a list deleted, then new ones added in the same function
            ("void V::setFiles(const QList<F>& files) {\n  for (auto* t : tiles_) t->deleteLater();\n  tiles_.clear();\n"
             "  for (const auto& f : files) tiles_.append(new Tile(f, this));\n}", ["deleteThenAdd"]),
            ("void V::rebuildTiles() {\n  qDeleteAll(tiles_);\n  tiles_.clear();\n  for (auto& f : files_) grid_->addWidget(new Tile(f));\n}",
             ["deleteThenAdd"]),
            ("void V::rebuild() {\n  for (auto* w : {list_, empty_}) {\n    if (w == nullptr) continue;\n    w->deleteLater();\n  }\n"
             "  list_ = new QScrollArea(this);\n}", ["deleteThenAdd"]),
            # a list cleared and filled again
            ("void V::setItems(const QStringList& items) {\n  files_->clear();\n  for (auto& i : items) files_->addItem(i);\n}",
             ["clearRefill"]),
            # not a rebuild: keyed leftovers, a teardown, a structure change keeping its place, options, models
            ("void V::update() {\n  for (auto& k : keys) { auto t = tiles_.take(k); next.insert(k, t); }\n"
             "  for (const auto& gone : std::as_const(tiles_)) {\n    if (gone) gone->deleteLater();\n  }\n"
             "  tiles_ = next;\n  col_->addWidget(new QLabel);\n}", []),
            ("void V::update() {\n  for (auto* page : pages_) {\n    if (keep.contains(page)) continue;\n    page->deleteLater();\n  }\n"
             "  pages_.append(new Page);\n}", []),
            ("V::~V() { qDeleteAll(tiles_); }", []),
            ("void V::rebuildEditor() {\n  const core::widgets::KeptPlace keep(holder_, editor_);\n"
             "  for (auto* p : holder_->findChildren<QWidget*>()) p->deleteLater();\n  buildEditor();\n}", []),
            ("QComboBox* box_;\nvoid V::setOptions(const QStringList& o) {\n  box_->clear();\n  box_->addItems(o);\n}", []),
            ("void V::refresh() {\n  auto* model = new QStandardItemModel(this);\n  model->clear();\n  model->appendRow(new QStandardItem);\n}", []),
            ("void V::setText(const QString& t) {\n  edit_->clear();\n  other_->addItem(t);\n}", []),
            ("// for (auto* c : findChildren<QWidget*>()) delete c;", []),
        ]
        for text, kinds in cases:
            with self.subTest(text=text):
                self.assertEqual([f.kind for f in checker.check_source(p, text)], kinds)
        # Tests may take a view apart as they like; a combo box declared in the header is still one.
        self.assertEqual(list(checker.check_source("features/a/presentation/x_test.cpp", cases[0][0])), [])
        self.assertEqual(list(checker.check_source(p, "void V::f() {\n  mode_->clear();\n  mode_->addItem(a);\n}",
                                                   "QComboBox* mode_ = nullptr;")), [])

    def test_clearing_through_a_helper_by_case(self):
        p = "features/a/presentation/x.cpp"
        clear = ("void B::clear() {\n  if (content_ != nullptr) {\n    root_->removeWidget(content_);\n"
                 "    content_->deleteLater();\n    content_ = nullptr;\n  }\n}\n")
        swap = ("void V::showBody(QWidget* body) {\n  if (body_) body_->deleteLater();\n  body_ = body;\n"
                "  column_->addWidget(body);\n}\n")
        cases = [
            # the helper empties the container, then a new frame goes into it
            (clear + "void B::showCard(const P& p) {\n  clear();\n  auto* card = new QFrame(this);\n  root_->addWidget(card);\n}",
             [(9, "clearThenBuild")]),
            (clear + "void B::showError() {\n  this->clear();\n  root_->addWidget(new QLabel(this));\n}", [(9, "clearThenBuild")]),
            ("void V::drop() { delete view_; }\nvoid V::updateView() {\n  drop();\n  view_ = new QWidget(this);\n"
             "  root_->addWidget(view_);\n}", [(3, "clearThenBuild")]),
            # a frame made here, handed to a helper that puts it in place of the old one
            (swap + "void V::updateView() {\n  auto* body = new QWidget;\n  showBody(body);\n}", [(8, "clearThenBuild")]),
            (swap + "void V::updateView() {\n  showBody(new QLabel(text_));\n}", [(7, "clearThenBuild")]),
            # not a rebuild: a helper keyed on what it shows, or deleting on its own condition
            ("void V::showBlock(const K& k) {\n  if (key_ == k) return;\n  key_ = k;\n  if (blocked_) blocked_->deleteLater();\n"
             "  blocked_ = new B(this);\n  l_->addWidget(blocked_);\n}\nvoid V::updateView() {\n  showBlock(k);\n"
             "  l_->addWidget(new QLabel(this));\n}", []),
            ("void V::applySummary(bool visible) {\n  if (summary_ && !visible) {\n    delete summary_;\n    summary_ = nullptr;\n  }\n}\n"
             "void V::updateView() {\n  applySummary(v);\n  if (!controls_) {\n    controls_ = new C(this);\n"
             "    column_->addWidget(controls_);\n  }\n}", []),
            # a constructor builds the first time; a caller keyed on its mode changes structure
            (swap + "V::V(QWidget* parent) : QWidget(parent), body_(nullptr) {\n  showBody(new QWidget);\n}", []),
            (swap + "void V::setMode(Mode m) {\n  if (built_ && m == mode_) return;\n  mode_ = m;\n  showBody(new Spinner(this));\n}",
             []),
            # another object's method of the same name, a deletion deferred to a click
            ("void Pill::show(int v) { if (icon_) icon_->deleteLater(); }\nvoid V::update() {\n  pill_->show(1);\n"
             "  l_->addWidget(new QLabel(this));\n}", []),
            ("void V::arm() {\n  connect(b_, &B::clicked, this, [this] { view_->deleteLater(); });\n}\n"
             "void V::update() {\n  arm();\n  l_->addWidget(new QLabel(this));\n}", []),
            ("V::~V() { delete view_; }\nvoid V::update() {\n  l_->addWidget(new QLabel(this));\n}", []),
        ]
        for text, found in cases:
            with self.subTest(text=text):
                self.assertEqual([(f.line, f.kind) for f in checker.check_source(p, text)], found)

    def test_replacing_a_member_widget_by_case(self):
        p = "features/a/presentation/x.cpp"
        cases = [
            # deleted, then a new one built in its place: directly, through a local, through a builder
            ("void V::updateView() {\n  if (content_) content_->deleteLater();\n  content_ = new QWidget(this);\n}", [2]),
            ("void V::updateView() {\n  QWidget* next = buildContent(watch(p));\n  if (content_ != nullptr) {\n"
             "    layout()->replaceWidget(content_, next);\n    content_->deleteLater();\n  }\n  content_ = next;\n}", [5]),
            ("void V::refresh() {\n  delete m_body;\n  m_body = makeBody(items_);\n}", [2]),
            ("void V::refresh() {\n  this->body_->deleteLater();\n  this->body_ = ui::card(this);\n}", [2]),
            ("void V::show(const M& m) {\n  QWidget* next = column->wrap();\n  if (parts_->body != nullptr) parts_->body->deleteLater();\n"
             "  parts_->body = next;\n}", [3]),
            ("void V::showArea() {\n  showState(v, [this](const M& m) {\n    if (body_) body_->deleteLater();\n"
             "    body_ = build(m);\n  });\n}", [3]),
            ("void V::refresh() {\n  if (empty_) {\n    empty_->deleteLater();\n    empty_ = nullptr;\n  }\n"
             "  if (none) empty_ = EmptyState::search(query, this);\n}", [3]),
            # marked as a real change of structure, on the deleting or the assigning line
            ("void V::setMode() {\n  body_->deleteLater();  // update-in-place-ok: the mode decides the controls\n"
             "  body_ = new QWidget(this);\n}", []),
            ("void V::setMode() {\n  body_->deleteLater();\n  body_ = new QWidget(this);  // update-in-place-ok: a new mode\n}", []),
            ("void V::setMode() {\n  body_->deleteLater();  // update-in-place-ok:\n  body_ = new QWidget(this);\n}", [2]),
            # not a replacement: dropped, dropped in a branch that leaves, handed a kept or given one,
            # a deletion deferred to a lambda, a keyed guard, a constructor, a local, another member
            ("void V::hide() {\n  delete cover_;\n  cover_ = nullptr;\n}", []),
            ("void V::show(bool on) {\n  if (!on) {\n    delete cover_;\n    return;\n  }\n  if (cover_) return;\n"
             "  cover_ = new QFrame(this);\n}", []),
            ("void V::swap(QWidget* body) {\n  if (body_) body_->deleteLater();\n  body_ = body;\n}", []),
            ("void V::arm() {\n  connect(b_, &B::clicked, this, [this] { view_->deleteLater(); });\n  view_ = new QWidget(this);\n}", []),
            ("void V::show(const K& k) {\n  if (key_ == k) return;\n  if (b_) b_->deleteLater();\n  b_ = new B(this);\n}", []),
            ("V::V() {\n  delete body_;\n  body_ = new QWidget(this);\n}", []),
            ("void V::f() {\n  auto* w = new QWidget;\n  w->deleteLater();\n  w = new QWidget;\n}", []),
            ("void V::f() {\n  a_->deleteLater();\n  b_ = new QWidget(this);\n}", []),
            ("void V::f() {\n  a_->deleteLater();\n  count_ == next();\n}", []),
        ]
        for text, lines in cases:
            with self.subTest(text=text):
                found = [(f.line, f.kind) for f in checker.check_source(p, text)]
                self.assertEqual(found, [(line, "replaceMember") for line in lines])
        # The shared helpers and tests may replace what they hold.
        for rel in ("core/widgets/x.cpp", "features/a/presentation/x_test.cpp"):
            self.assertEqual(list(checker.check_source(rel, cases[0][0])), [])

    def test_listed_files_are_tolerated_and_a_stale_line_fails(self):
        status, out = run(ROOT, "--pending", FIXTURE / "pending.txt")
        self.assertEqual(status, 1)
        self.assertIn("features/files/presentation/files_view.cpp:8:", out)
        self.assertNotIn("pending_view.cpp:", out)
        self.assertIn("features/gone/old_view.cpp: listed as still to move", out)

    def test_passes_once_the_list_holds_exactly_the_files_still_to_move(self):
        with tempfile.TemporaryDirectory() as tmp:
            pending = pathlib.Path(tmp) / "pending.txt"
            pending.write_text("features/files/presentation/files_view.cpp\n"
                               "features/files/presentation/pending_view.cpp  # later\n", encoding="utf-8")
            self.assertEqual(run(ROOT, "--pending", pending), (0, ""))


if __name__ == "__main__":
    unittest.main()
