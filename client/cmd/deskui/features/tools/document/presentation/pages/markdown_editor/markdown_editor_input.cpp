#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_input.h"

#include "core/async/event_loop.h"
#include "core/widgets/outside_markdown.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace features::document_tools {

namespace {

// The block format's mark of a block whose break before it is soft.
constexpr int kContinuesLine = QTextFormat::UserProperty + 0x4d45;
// Blocks counted a turn: a text of millions of lines is counted in slices of a few milliseconds.
constexpr int kBlocksCountedAtOnce = 20'000;

QTextBlockFormat softBreak() {
  QTextBlockFormat format;
  format.setProperty(kContinuesLine, true);
  return format;
}

// How much of text (at most room characters) a block takes before a soft break: up to a space in the
// second half of the room where there is one, so that a word stays whole; never between the halves
// of a character.
qsizetype pieceBeforeSoftBreak(QStringView text, qsizetype room) {
  if (text.size() <= room) return text.size();
  if (const qsizetype space = text.left(room).lastIndexOf(QLatin1Char(' ')); space >= room / 2) return space + 1;
  return text.at(room).isLowSurrogate() ? room - 1 : room;
}

// Where the next line break of text from `from` is (Qt's: a line feed, a carriage return, a CR LF
// pair as one, a paragraph separator), and how many characters it takes; the end when there is none.
std::pair<qsizetype, qsizetype> nextLineBreak(QStringView text, qsizetype from) {
  for (qsizetype i = from; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) return {i, 1};
    if (c == QLatin1Char('\r')) return {i, i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? 2 : 1};
  }
  return {text.size(), 0};
}

}  // namespace

MarkdownEditorInput::MarkdownEditorInput(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) { contentChanged(); });
}

bool MarkdownEditorInput::continuesLine(const QTextBlock& block) { return block.blockFormat().boolProperty(kContinuesLine); }

QString MarkdownEditorInput::text() const {
  // As held (a no-break space or a line separator of the file stays what it was), each character at
  // its position in the document and a block's break before it as a paragraph separator.
  QString raw = document()->toRawText();
  if (hasSoftBreaks_) {
    QString out;
    out.reserve(raw.size());
    qsizetype from = 0;
    for (QTextBlock block = document()->begin().next(); block.isValid(); block = block.next()) {
      if (!continuesLine(block)) continue;
      const qsizetype softBreak = block.position() - 1;
      out.append(QStringView(raw).mid(from, softBreak - from));
      from = softBreak + 1;
    }
    out.append(QStringView(raw).mid(from));
    raw = std::move(out);
  }
  raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return raw;
}

void MarkdownEditorInput::setText(QStringView text) {
  // One edit, so that the text is replaced in one change (the view hears one block count).
  QTextCursor all(document());
  all.beginEditBlock();
  all.select(QTextCursor::Document);
  all.removeSelectedText();
  all.setBlockFormat(QTextBlockFormat());
  hasSoftBreaks_ = false;
  softBreaks_ = 0;
  countedBlocks_ = 0;
  countedSoft_ = 0;
  appending_ = true;
  const int made = insertCut(all, text);
  all.endEditBlock();
  appending_ = false;
  if (!counting_) softBreaks_ = made;
  document()->clearUndoRedoStacks();
  document()->setModified(false);
  moveCursor(QTextCursor::Start);
}

QString MarkdownEditorInput::textBetween(int from, int to) const {
  QString out;
  out.reserve(std::max(0, to - from));
  for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
    const int start = std::max(from, block.position());
    const int end = std::min(to, block.position() + block.length() - 1);
    // The break before the block, when it lies within the range and is the text's own.
    if (block.position() > from && !continuesLine(block)) out += QLatin1Char('\n');
    if (end > start) out += QStringView(block.text()).mid(start - block.position(), end - start);
  }
  return out;
}

int MarkdownEditorInput::lineCount() const { return document()->blockCount() - softBreaks_; }

void MarkdownEditorInput::appendText(QStringView text) {
  QTextCursor atEnd(document());
  atEnd.movePosition(QTextCursor::End);
  appending_ = true;
  const int made = insertCut(atEnd, text);
  appending_ = false;
  // A count under way reaches the new blocks: they all lie past where it is.
  if (!counting_) softBreaks_ += made;
}

int MarkdownEditorInput::insertCut(QTextCursor& cursor, QStringView text) {
  constexpr qsizetype kMost = core::widgets::kBlockCharsAtOnce;
  int made = 0;
  cursor.beginEditBlock();
  qsizetype inBlock = cursor.positionInBlock();
  for (qsizetype at = 0; at < text.size();) {
    const auto [lineBreak, breakLength] = nextLineBreak(text, at);
    QStringView line = text.mid(at, lineBreak - at);
    while (inBlock + line.size() > kMost) {
      const qsizetype piece = inBlock >= kMost ? 0 : pieceBeforeSoftBreak(line, kMost - inBlock);
      cursor.insertText(line.left(piece).toString());
      // Before the block exists, so that the change it makes is read as one with soft breaks.
      hasSoftBreaks_ = true;
      cursor.insertBlock(softBreak());
      ++made;
      line = line.mid(piece);
      inBlock = 0;
    }
    cursor.insertText(line.toString());
    inBlock += line.size();
    at = lineBreak + breakLength;
    if (breakLength > 0) {
      cursor.insertBlock(QTextBlockFormat());
      inBlock = 0;
    }
  }
  cursor.endEditBlock();
  return made;
}

void MarkdownEditorInput::keyPressEvent(QKeyEvent* event) {
  if (isReadOnly()) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  // A line break the user types is always a line break of the text, whatever block it splits.
  if (event->matches(QKeySequence::InsertParagraphSeparator) || event->matches(QKeySequence::InsertLineSeparator)) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertBlock(QTextBlockFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return;
  }
  const bool plainKey = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
  if (plainKey && event->key() == Qt::Key_Backspace && deleteAcrossSoftBreak(false)) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Delete) && deleteAcrossSoftBreak(true)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

bool MarkdownEditorInput::deleteAcrossSoftBreak(bool forward) {
  QTextCursor cursor = textCursor();
  if (!hasSoftBreaks_ || cursor.hasSelection()) return false;
  const auto atSoftBreak = [&cursor, forward] {
    return forward ? cursor.atBlockEnd() && cursor.block().next().isValid() && continuesLine(cursor.block().next())
                   : cursor.atBlockStart() && continuesLine(cursor.block());
  };
  if (!atSoftBreak()) return false;
  cursor.beginEditBlock();
  // The blocks join (the first keeps its format): no character of the text goes with a soft break,
  // and the one beyond them goes as the key asked.
  while (atSoftBreak()) {
    if (forward) {
      cursor.deleteChar();
    } else {
      cursor.deletePreviousChar();
    }
  }
  if (forward) {
    cursor.deleteChar();
  } else {
    cursor.deletePreviousChar();
  }
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
  return true;
}

void MarkdownEditorInput::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || source == nullptr || !source->hasText()) return;
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  (void)insertCut(cursor, source->text());
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

QMimeData* MarkdownEditorInput::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  auto* data = new QMimeData;
  data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
  return data;
}

void MarkdownEditorInput::contentChanged() {
  if (!hasSoftBreaks_ || appending_) return;
  // Counted again from the start, after this turn: a change meanwhile starts it over.
  countedBlocks_ = 0;
  countedSoft_ = 0;
  if (counting_) return;
  counting_ = true;
  core::async::afterFrame(this, [self = QPointer<MarkdownEditorInput>(this)] {
    if (self) self->countSlice();
  });
}

void MarkdownEditorInput::countSlice() {
  QTextBlock block = document()->findBlockByNumber(countedBlocks_);
  for (int n = 0; block.isValid() && n < kBlocksCountedAtOnce; block = block.next(), ++n, ++countedBlocks_) {
    if (continuesLine(block)) ++countedSoft_;
  }
  if (block.isValid()) {
    core::async::afterFrame(this, [self = QPointer<MarkdownEditorInput>(this)] {
      if (self) self->countSlice();
    });
    return;
  }
  counting_ = false;
  softBreaks_ = countedSoft_;
  emit linesCounted();
}

}  // namespace features::document_tools
