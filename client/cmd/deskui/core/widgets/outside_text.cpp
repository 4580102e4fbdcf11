#include "core/widgets/outside_text.h"

#include "core/i18n/i18n_providers.h"
#include "core/widgets/design_text.h"
#include "core/widgets/plain_text.h"

#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace core::widgets {

namespace {

// The start of a character at or before `at`: never between a surrogate pair or a base and its
// marks. Only a few characters around `at` are read.
qsizetype characterStartAtOrBefore(const QString& text, qsizetype at) {
  if (at <= 0 || at >= text.size()) return std::clamp<qsizetype>(at, 0, text.size());
  constexpr qsizetype kAround = 32;
  const qsizetype from = std::max<qsizetype>(0, at - kAround);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.mid(from, std::min(text.size(), at + kAround) - from));
  finder.setPosition(at - from);
  if (finder.isAtBoundary()) return at;
  const qsizetype previous = finder.toPreviousBoundary();
  // A cluster longer than the window: cut where no pair is split.
  if (previous <= 0) return text.at(at).isLowSurrogate() ? at - 1 : at;
  return from + previous;
}

// Every character that ends a line where some widget breaks it: a label breaks at "\n" and U+2028, a
// selectable one at "\r" and U+2029 too, and Unicode ends a line at the others.
bool endsLine(QChar c) {
  switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

bool isLineBreak(QChar c) {
  return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// Where a line longer than a block is cut: after the last space or sentence end of the block's
// last stretch, else at a character's start. Always after `from`.
qsizetype blockCut(const QString& text, qsizetype from, qsizetype limit) {
  constexpr qsizetype kLookBack = 256;
  for (qsizetype i = limit; i > std::max(from + 1, limit - kLookBack); --i) {
    const QChar before = text.at(i - 1);
    if (before.isSpace() || before == QChar(0x3002) || before == QChar(0xFF0C) || before == QChar(0xFF01) ||
        before == QChar(0xFF1F) || before == QChar(0xFF1B)) {
      return i;
    }
  }
  const qsizetype at = characterStartAtOrBefore(text, limit);
  return at > from ? at : limit;
}

// Characters the document would read as a frame's start or end, shown as the replacement
// character so that each character shown stands for one given.
void appendShown(QString& out, QStringView piece) {
  const qsizetype start = out.size();
  out.append(piece);
  for (qsizetype i = start; i < out.size(); ++i) {
    const char16_t u = out.at(i).unicode();
    if (u == 0xFDD0 || u == 0xFDD1) out[i] = QChar::ReplacementCharacter;
  }
}

// A line of about this many characters fills a line of the view, for the height it asks for.
constexpr int kEstimatedCharsPerLine = 60;

}  // namespace

TextStart textStart(const QString& text, int maxChars, int maxLines) {
  qsizetype end = std::min<qsizetype>(text.size(), std::max(0, maxChars));
  if (maxLines > 0) {
    int lines = 0;
    for (qsizetype i = 0; i < end; ++i) {
      if (!endsLine(text.at(i))) continue;
      if (++lines == maxLines) {
        end = i;
        break;
      }
      if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
    }
  }
  if (end >= text.size()) return {text, false};
  end = characterStartAtOrBefore(text, end);
  QString start = text.left(end);
  while (!start.isEmpty() && start.back().isSpace()) start.chop(1);
  start.append(QChar(0x2026));
  return {start, true};
}

OutsideTextView::OutsideTextView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  blockStarts_.push_back(0);
  feed_.setSingleShot(true);
  feed_.setInterval(0);
  connect(&feed_, &QTimer::timeout, this, &OutsideTextView::feedPiece);
}

void OutsideTextView::setText(const QString& text) {
  if (text == text_ && (isComplete() || feed_.isActive())) return;
  feed_.stop();
  text_ = text;
  fed_ = 0;
  blockStarts_.assign(1, 0);
  clear();
  estimateLines();
  feedPiece();
  moveCursor(QTextCursor::Start);
}

void OutsideTextView::estimateLines() {
  // Reads no more of the text than the height asked for could show.
  const int cap = preferredLines_ > 0 ? preferredLines_ : 1;
  int lines = 0;
  qsizetype at = 0;
  const bool wraps = lineWrapMode() != QPlainTextEdit::NoWrap;
  while (lines < cap && at < text_.size()) {
    if (!wraps) {
      // Each line is one line however long.
      const qsizetype end = text_.indexOf(QLatin1Char('\n'), at);
      ++lines;
      at = end < 0 ? text_.size() : end + 1;
      continue;
    }
    const qsizetype limit = std::min<qsizetype>(text_.size(), at + qsizetype(cap) * kEstimatedCharsPerLine);
    qsizetype end = at;
    while (end < limit && !isLineBreak(text_.at(end))) ++end;
    lines += std::max<int>(1, int((end - at + kEstimatedCharsPerLine - 1) / kEstimatedCharsPerLine));
    at = end + 1;
  }
  estimatedLines_ = std::clamp(lines, 1, cap);
  updateGeometry();
}

void OutsideTextView::feedPiece() {
  if (isComplete()) return;
  const qsizetype size = text_.size();
  QString chunk;
  chunk.reserve(std::min<qsizetype>(size - fed_, kPieceChars + kBlockChars) + 1);
  qsizetype at = fed_;
  // Whole blocks only, so that each turn starts at a block's start.
  while (at < size && at - fed_ < kPieceChars) {
    const qsizetype limit = std::min(size, at + kBlockChars);
    qsizetype end = at;
    while (end < limit && !isLineBreak(text_.at(end))) ++end;
    qsizetype next = 0;
    if (end < size && isLineBreak(text_.at(end))) {
      const bool crlf = text_.at(end) == QLatin1Char('\r') && end + 1 < size && text_.at(end + 1) == QLatin1Char('\n');
      next = end + (crlf ? 2 : 1);
    } else if (end == size) {
      next = size;
    } else {
      end = blockCut(text_, at, limit);
      next = end;
    }
    appendShown(chunk, QStringView(text_).mid(at, end - at));
    if (end < size) {
      chunk.append(QLatin1Char('\n'));
      blockStarts_.push_back(next);
    }
    at = next;
  }
  fed_ = at;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(chunk);
  if (isComplete()) {
    emit completed();
  } else {
    feed_.start();
  }
}

qsizetype OutsideTextView::sourceOffset(int position) const {
  const QTextBlock block = document()->findBlock(std::max(0, position));
  if (!block.isValid()) return fed_;
  const auto number = static_cast<std::size_t>(block.blockNumber());
  if (number >= blockStarts_.size()) return fed_;
  return std::min(fed_, blockStarts_[number] + (position - block.position()));
}

QString OutsideTextView::textBetween(int from, int to) const {
  const qsizetype start = sourceOffset(std::min(from, to));
  const qsizetype end = sourceOffset(std::max(from, to));
  return text_.mid(start, end - start);
}

QString OutsideTextView::selectedText() const {
  const QTextCursor cursor = textCursor();
  return cursor.hasSelection() ? textBetween(cursor.selectionStart(), cursor.selectionEnd()) : QString();
}

QMimeData* OutsideTextView::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  data->setText(selectedText());
  return data;
}

void OutsideTextView::setPreferredLines(int lines) {
  preferredLines_ = std::max(0, lines);
  estimateLines();
}

QSize OutsideTextView::sizeHint() const {
  QSize hint = QPlainTextEdit::sizeHint();
  if (preferredLines_ <= 0) return hint;
  const QMargins margins = contentsMargins();
  const int documentMargin = static_cast<int>(std::ceil(document()->documentMargin()));
  hint.setHeight(fontMetrics().lineSpacing() * estimatedLines_ + 2 * documentMargin + margins.top() + margins.bottom());
  return hint;
}

OutsideTextLabel::OutsideTextLabel(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  label_ = plainLabel(QString(), this);
  label_->setWordWrap(true);
  column->addWidget(label_);
  showAll_ = new QPushButton(this);
  showAll_->setObjectName(QStringLiteral("outside_text_show_all"));
  showAll_->setProperty("variant", QStringLiteral("text"));
  showAll_->setAutoDefault(false);
  showAll_->setCursor(Qt::PointingHandCursor);
  showAll_->hide();
  column->addWidget(showAll_, 0, Qt::AlignLeft);
  connect(showAll_, &QPushButton::clicked, this, &OutsideTextLabel::openAll);
  core::i18n::followTexts(this, [this](const std::optional<core::i18n::I18nService>& table) {
    showAll_->setText(core::i18n::tr(table, QStringLiteral("common.show_all"), QStringLiteral("显示全部")));
  });
}

void OutsideTextLabel::setText(const QString& text) {
  if (text == text_ && !text_.isNull()) return;
  text_ = text;
  showStart();
}

void OutsideTextLabel::setLimits(int maxChars, int maxLines) {
  maxChars_ = maxChars;
  maxLines_ = maxLines;
  showStart();
}

void OutsideTextLabel::setTitle(const QString& title) { title_ = title; }

void OutsideTextLabel::showStart() {
  const TextStart start = textStart(text_, maxChars_, maxLines_);
  cut_ = start.cut;
  if (label_->text() != start.text) setPlainText(label_, start.text);
  showAll_->setVisible(cut_);
}

void OutsideTextLabel::openAll() {
  const QString title = title_.isEmpty() ? designText(this, "common.full_text", QStringLiteral("全部内容")) : title_;
  openFullText(this, title, text_);
}

}  // namespace core::widgets
