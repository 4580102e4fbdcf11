#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_input.h"

#include "core/async/event_loop.h"
#include "core/state/consumer.h"
#include "core/widgets/outside_markdown.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"
#include "features/tools/document/presentation/widgets/document_file_dialogs.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "testing/large_markdown.h"
#include "testing/loop_stall.h"

#include <QCoro/QCoroTask>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace features::document_tools {
namespace {

constexpr qsizetype kMost = core::widgets::kBlockCharsAtOnce;

// The longest block the editor holds, in characters.
qsizetype longestBlock(const QTextDocument& document) {
  qsizetype most = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) most = std::max<qsizetype>(most, block.length() - 1);
  return most;
}

void turnUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 20'000) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

// A cursor at a position of the editor, for the keys that follow.
void placeAt(MarkdownEditorInput& input, int position) {
  QTextCursor cursor(input.document());
  cursor.setPosition(position);
  input.setTextCursor(cursor);
}

// The first block's end: just before the first soft break.
int firstSoftBreak(const MarkdownEditorInput& input) {
  for (QTextBlock block = input.document()->begin().next(); block.isValid(); block = block.next()) {
    if (MarkdownEditorInput::continuesLine(block)) return block.position() - 1;
  }
  return -1;
}

// Long lines go in as blocks of a bounded length, cut after a space near the cut where there is one
// and never inside a character; what the editor gives back is the text as it went in, whichever
// line breaks it holds.
TEST(MarkdownEditorInput, HoldsALongLineInBoundedBlocksAndGivesTheTextBack) {
  const QString emoji = QStringLiteral("\U0001F600");
  const struct {
    const char* name;
    QString text;
    QString back;  // none: the text itself
    int lines;
  } cases[] = {
      {"short lines", QStringLiteral("# Title\n\nwords\n"), {}, 4},
      {"one line of words", QStringLiteral("word ").repeated(5000), {}, 1},
      {"one line without a space", QStringLiteral("x").repeated(3 * kMost + 17), {}, 1},
      {"characters of two halves", emoji.repeated(kMost), {}, 1},
      {"long lines between short ones", QStringLiteral("a\n") + QStringLiteral("y").repeated(2 * kMost) + QStringLiteral("\nb\n\n") +
                                            QStringLiteral("z ").repeated(kMost) + QStringLiteral("\nend"),
       {}, 6},
      {"Qt's line breaks", QStringLiteral("a\r\nb\rc") + QChar(QChar::ParagraphSeparator) + QStringLiteral("d"),
       QStringLiteral("a\nb\nc\nd"), 4},
      {"a no-break space and a line separator stay", QStringLiteral("a\u00a0b\u2028c"), {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkdownEditorInput input;
    input.setText(c.text);
    EXPECT_EQ(input.text(), c.back.isNull() ? c.text : c.back);
    EXPECT_LE(longestBlock(*input.document()), kMost);
    turnUntil([&] { return input.lineCount() == c.lines; });
    EXPECT_EQ(input.lineCount(), c.lines);
    // Put in a piece at a time, cut anywhere (as a file goes in), the same.
    MarkdownEditorInput pieces;
    pieces.setText(QStringView(c.text).left(3));
    for (qsizetype at = 3; at < c.text.size(); at += 1001) pieces.appendText(QStringView(c.text).mid(at, 1001));
    EXPECT_EQ(pieces.text(), input.text());
    EXPECT_LE(longestBlock(*pieces.document()), kMost);
  }
  // Words stay whole where a space is near the cut.
  MarkdownEditorInput words;
  words.setText(QStringLiteral("word ").repeated(5000));
  for (QTextBlock block = words.document()->begin(); block.next().isValid(); block = block.next()) {
    EXPECT_TRUE(block.text().endsWith(QLatin1Char(' '))) << block.blockNumber();
  }
  // Never between the halves of a character.
  MarkdownEditorInput halves;
  halves.setText(QStringLiteral("x") + emoji.repeated(kMost));
  for (QTextBlock block = halves.document()->begin(); block.isValid(); block = block.next()) {
    EXPECT_FALSE(block.text().isEmpty() || block.text().front().isLowSurrogate() || block.text().back().isHighSurrogate())
        << block.blockNumber();
  }
}

// Editing across a soft break edits the text as the user sees it: a key deletes the character beyond
// the break, a typed line break is one of the text, a paste is cut as a file is, a copy carries no
// break the text does not hold, and undo brings the text back exactly.
TEST(MarkdownEditorInput, EditsAcrossASoftBreakAsAcrossNone) {
  QWidget window;
  auto* input = new MarkdownEditorInput(&window);
  auto* column = new QVBoxLayout(&window);
  column->addWidget(input);
  window.resize(600, 400);
  window.show();
  const QString line = QStringLiteral("0123456789").repeated(kMost / 4);
  const QString pasted = QStringLiteral("p").repeated(3 * kMost);
  // Each edit at `at`, the first soft break's place (the document's positions are the text's up to
  // there), and the text it must leave.
  const struct {
    const char* name;
    std::function<void(int at)> edit;
    std::function<QString(int at)> expected;
    int lines;
  } cases[] = {
      {"typed before the break", [&](int at) { placeAt(*input, at); QTest::keyClicks(input, QStringLiteral("AB")); },
       [&](int at) { return QString(line).insert(at, QStringLiteral("AB")); }, 1},
      {"typed after the break", [&](int at) { placeAt(*input, at + 1); QTest::keyClicks(input, QStringLiteral("AB")); },
       [&](int at) { return QString(line).insert(at, QStringLiteral("AB")); }, 1},
      {"backspace after the break", [&](int at) { placeAt(*input, at + 1); QTest::keyClick(input, Qt::Key_Backspace); },
       [&](int at) { return QString(line).remove(at - 1, 1); }, 1},
      {"delete before the break", [&](int at) { placeAt(*input, at); QTest::keyClick(input, Qt::Key_Delete); },
       [&](int at) { return QString(line).remove(at, 1); }, 1},
      {"a line break before the break", [&](int at) { placeAt(*input, at); QTest::keyClick(input, Qt::Key_Return); },
       [&](int at) { return QString(line).insert(at, QLatin1Char('\n')); }, 2},
      {"a line break after the break", [&](int at) { placeAt(*input, at + 1); QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier); },
       [&](int at) { return QString(line).insert(at, QLatin1Char('\n')); }, 2},
      {"a line break inside a block", [&](int) { placeAt(*input, 10); QTest::keyClick(input, Qt::Key_Enter); },
       [&](int) { return QString(line).insert(10, QLatin1Char('\n')); }, 2},
      {"a selection across the break typed over",
       [&](int at) {
         QTextCursor across(input->document());
         across.setPosition(at - 2);
         across.setPosition(at + 3, QTextCursor::KeepAnchor);
         input->setTextCursor(across);
         QTest::keyClicks(input, QStringLiteral("x"));
       },
       [&](int at) { return QString(line).replace(at - 2, 4, QStringLiteral("x")); }, 1},
      {"a long line pasted", [&](int) { QApplication::clipboard()->setText(pasted); placeAt(*input, 0); input->paste(); },
       [&](int) { return pasted + line; }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input->setText(line);
    const int at = firstSoftBreak(*input);
    ASSERT_GT(at, 0);
    c.edit(at);
    EXPECT_EQ(input->text(), c.expected(at));
    EXPECT_LE(longestBlock(*input->document()), 2 * kMost);
    turnUntil([&] { return input->lineCount() == c.lines; });
    EXPECT_EQ(input->lineCount(), c.lines);
    while (input->document()->isUndoAvailable()) input->undo();
    EXPECT_EQ(input->text(), line) << "undone to the text as it was";
    turnUntil([&] { return input->lineCount() == 1; });
    EXPECT_EQ(input->lineCount(), 1);
  }
  // Copied across a soft break: the text's own characters alone.
  input->setText(line);
  const int at = firstSoftBreak(*input);
  QTextCursor across(input->document());
  across.setPosition(at - 3);
  across.setPosition(at + 4, QTextCursor::KeepAnchor);
  input->setTextCursor(across);
  input->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), line.mid(at - 3, 6));
}

// A file of one line goes into the editor a piece a turn as blocks of a bounded length, so that no
// turn holds the window (laid out as one block, 60 MB held it 14 s and added 2.5 GB); it is one
// line, and typing at its end then saving writes exactly its text and what was typed.
TEST(MarkdownEditorLongLine, AFileOfOneLineOpensWithoutHoldingTheWindowAndSavesAsItIs) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("minified.md"));
  const QString line = deskui_testing::markdownSingleLine(4'000'000);
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(line.toUtf8());
  }
  auto dialogs = std::make_shared<testing::ScriptedFileDialogs>();
  dialogs->openAnswers = {{file}};
  core::state::ProviderContainer container{
      {documentFileDialogsProvider.overrideWithValue(std::shared_ptr<DocumentFileDialogs>(dialogs))}};
  QWidget window;
  core::state::attachScope(window, container);
  auto* column = new QVBoxLayout(&window);
  auto* page = new MarkdownEditorPage(&window);
  column->addWidget(page);
  window.resize(1180, 780);
  window.show();
  turnUntil([page] { return !page->isPreviewBuilding(); });
  const auto stall =
      deskui_testing::longestStallUntil([page] { page->openFile(); }, [&] { return page->currentPath() == file && !page->isLoading(); }, 120'000);
  ASSERT_TRUE(stall.reached);
  EXPECT_LT(stall.longestMs, deskui_testing::kWindowHeldMs);
  EXPECT_EQ(page->text(), line);
  EXPECT_LE(longestBlock(*page->editor()->document()), kMost);
  turnUntil([page] { return page->editor()->lineCount() == 1; });
  EXPECT_EQ(page->editor()->lineCount(), 1);
  EXPECT_FALSE(page->isModified());

  page->editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(page->editor(), QStringLiteral(" typed"));
  EXPECT_TRUE(page->isModified());
  bool saved = false;
  auto task = [](MarkdownEditorPage* p, bool& out) -> QCoro::Task<> { out = co_await p->saveFile(); }(page, saved);
  turnUntil([&] { return saved; });
  ASSERT_TRUE(saved);
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll() == (line + QStringLiteral(" typed")).toUtf8()) << "the file holds the line and what was typed, no break";
}

}  // namespace
}  // namespace features::document_tools
