// Reading outside Markdown for a view: the limits first, then the read (on a thread of its own,
// within its budget), then long tables cut for the layout.

#include "core/widgets/outside_markdown.h"

#include "core/async/event_loop.h"
#include "core/log/log.h"
#include "core/widgets/outside_markdown_tree.h"

#include <QCoreApplication>

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>

namespace core::widgets {

namespace {

// Rows of a table laid out at once, and the characters of its cells. Qt lays out a table whole
// before it shows any of it (an 800-row table held the Qt thread for 200 ms or more); tables of this
// many rows lay out in a millisecond or two each, but forty rows of marked cells (9,600 characters)
// took 36 ms, so a piece holds no more rows than fit in a block's worth of characters (one at least:
// a row holds no more than kOutsideTableColumnsAtOnce cells).
constexpr int kTableRowsAtOnce = kOutsideTableRowsAtOnce;
constexpr int kTableCharsAtOnce = kBlockCharsAtOnce;

// The characters of a row's cells, each run of one format counted kRunChars more and each cell
// kCellChars.
int rowCost(const QTextTable& table, int r) {
  const int from = table.cellAt(r, 0).firstPosition();
  const int to = table.cellAt(r, table.columns() - 1).lastPosition();
  int runs = 0;
  for (QTextBlock block = table.document()->findBlock(from); block.isValid() && block.position() <= to;
       block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) ++runs;
  }
  return to - from + kRunChars * runs + kCellChars * table.columns();
}

void collectTables(QTextFrame* frame, QList<QTextTable*>& out) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) out.append(table);
    collectTables(child, out);
  }
}

QString cellText(const QTextTableCell& cell) {
  QTextCursor cursor = cell.firstCursorPosition();
  cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return cursor.selectedText();
}

// Shares of the width by the longest text of each column (bounded, so that one long cell does not
// squeeze the rest): the pieces of a cut table take the same columns.
QList<QTextLength> columnShares(QTextTable& table) {
  const int columns = table.columns();
  QList<qreal> longest(columns, 3);
  for (int r = 0; r < table.rows(); ++r) {
    for (int c = 0; c < columns; ++c) {
      longest[c] = std::max<qreal>(longest[c], std::min<qsizetype>(cellText(table.cellAt(r, c)).size(), 40));
    }
  }
  qreal total = 0;
  for (const qreal l : longest) total += l;
  QList<QTextLength> shares;
  for (const qreal l : longest) shares.append(QTextLength(QTextLength::PercentageLength, 100 * l / total));
  return shares;
}

// Where each piece of a table starts: after kTableRowsAtOnce rows, or once its cells cost
// kTableCharsAtOnce characters.
QList<int> pieceStarts(QTextTable& table) {
  QList<int> starts{0};
  int chars = 0;
  for (int r = 0; r < table.rows(); ++r) {
    const int row = rowCost(table, r);
    if (r > starts.back() && (r - starts.back() >= kTableRowsAtOnce || chars + row > kTableCharsAtOnce)) {
      starts.append(r);
      chars = 0;
    }
    chars += row;
  }
  return starts;
}

// A long table becomes tables of a piece's rows each, one after the other with the same format and
// columns (those of the pieces it was built beside, when it was), and no gap between them; only the
// first holds the header row.
void cutLongTable(QTextDocument& document, QTextTable& table, const QList<int>& starts) {
  const int rows = table.rows();
  const int columns = table.columns();
  QTextTableFormat format = table.format();
  if (format.columnWidthConstraints().isEmpty()) format.setColumnWidthConstraints(columnShares(table));
  QList<QTextDocumentFragment> pieces;
  for (qsizetype p = 1; p < starts.size(); ++p) {
    const int last = (p + 1 < starts.size() ? starts[p + 1] : rows) - 1;
    QTextCursor cells = table.cellAt(starts[p], 0).firstCursorPosition();
    cells.setPosition(table.cellAt(last, columns - 1).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    pieces.append(QTextDocumentFragment(cells));
  }
  table.removeRows(starts[1], rows - starts[1]);
  QTextTableFormat first = format;
  first.setBottomMargin(0);
  table.setFormat(first);
  QTextCursor at(&document);
  at.setPosition(table.lastPosition() + 1);
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const int start = at.position();
    at.insertFragment(pieces[i]);
    QTextCursor inside(&document);
    inside.setPosition(start + 1);
    if (QTextTable* piece = inside.currentTable(); piece != nullptr && piece != &table) {
      QTextTableFormat next = format;
      next.clearProperty(kOutsideTableHeadsGroupProperty);
      next.setTopMargin(0);
      if (i + 1 < pieces.size()) next.setBottomMargin(0);
      piece->setFormat(next);
    }
  }
}

void cutLongTables(QTextDocument& document) {
  QList<QTextTable*> tables;
  collectTables(document.rootFrame(), tables);
  // From the last, so that the pieces of one never move a table still to be cut.
  for (auto i = tables.size(); i-- > 0;) {
    if (const QList<int> starts = pieceStarts(*tables[i]); starts.size() > 1) cutLongTable(document, *tables[i], starts);
  }
}

}  // namespace

// The cuts go in from the last, so that the positions found in the block's text stay right; the
// text is read once, so that a block of megabytes costs its length and no more.
QTextBlock cutLongBlock(QTextDocument& document, const QTextBlock& block) {
  if (block.length() <= kBlockCharsAtOnce / (1 + kRunChars) || block.textList() != nullptr ||
      QTextCursor(block).currentTable() != nullptr) {
    return block;
  }
  const QString text = block.text();
  // Where each run of one format starts, from the block's start.
  std::vector<qsizetype> runs;
  for (auto it = block.begin(); !it.atEnd(); ++it) runs.push_back(it.fragment().position() - block.position());
  size_t nextRun = 0;
  // The characters a piece from from may hold: kBlockCharsAtOnce, less kRunChars for each run in it.
  const auto reach = [&](qsizetype from) {
    while (nextRun < runs.size() && runs[nextRun] <= from) ++nextRun;
    qsizetype inPiece = 1;
    qsizetype most = kBlockCharsAtOnce - kRunChars;
    for (size_t r = nextRun; r < runs.size() && runs[r] < from + most; ++r) {
      most = kBlockCharsAtOnce - kRunChars * ++inPiece;
    }
    return std::max<qsizetype>(most, 2);
  };
  struct Cut {
    qsizetype at;
    bool space;
  };
  QList<Cut> cuts;
  for (qsizetype from = 0, most = reach(0); text.size() - from > most; most = reach(from)) {
    // Within the piece only: a search back to the block's start would cost its length per piece.
    qsizetype cut = from + QStringView(text).mid(from, most + 1).lastIndexOf(QLatin1Char(' '));
    const bool space = cut >= from + most / 2;
    if (!space) {
      cut = from + most;
      if (text.at(cut).isLowSurrogate()) --cut;  // never between the halves of a character
    }
    cuts.append({cut, space});
    from = cut + (space ? 1 : 0);
  }
  if (cuts.isEmpty()) return block;
  const int start = block.position();
  const QTextBlockFormat original = block.blockFormat();
  QTextBlockFormat earlier = original;
  earlier.setBottomMargin(0);
  QTextBlockFormat middle = original;
  middle.setTopMargin(0);
  middle.setBottomMargin(0);
  middle.setTextIndent(0);
  QTextBlockFormat last = original;
  last.setTopMargin(0);
  last.setTextIndent(0);
  QTextCursor at(&document);
  at.beginEditBlock();
  for (auto i = cuts.size(); i-- > 0;) {
    at.setPosition(start + static_cast<int>(cuts[i].at));
    if (cuts[i].space) at.deleteChar();
    at.insertBlock(i + 1 == cuts.size() ? last : middle, at.charFormat());
  }
  QTextCursor(document.findBlock(start)).setBlockFormat(earlier);
  at.endEditBlock();
  // The last piece: the text after the last cut.
  QTextBlock piece = document.findBlock(start);
  for (qsizetype i = 0; i < cuts.size(); ++i) piece = piece.next();
  return piece;
}

QTextOption::WrapMode plainWrapModeFor(QStringView text) {
  qsizetype run = 0;
  for (const QChar c : text) {
    run = c.isSpace() ? 0 : run + 1;
    if (run > kWordlessRun) return QTextOption::WrapAnywhere;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

qsizetype plainPieceEnd(QStringView text, qsizetype from, qsizetype most, qsizetype mostLines) {
  qsizetype end = std::min(text.size(), from + most);
  qsizetype lines = 0;
  for (qsizetype i = from; i < end; ++i) {
    if (text[i] == QLatin1Char('\n') && ++lines == mostLines) return i + 1;
  }
  if (end == text.size()) return end;
  const QStringView piece = text.mid(from, end - from);
  if (const qsizetype nl = piece.lastIndexOf(QLatin1Char('\n')); nl >= most / 2) return from + nl + 1;
  if (const qsizetype space = piece.lastIndexOf(QLatin1Char(' ')); space >= most / 2) return from + space + 1;
  // Never between the halves of a character, nor of a line break.
  if (text.at(end).isLowSurrogate() || (text.at(end) == QLatin1Char('\n') && text.at(end - 1) == QLatin1Char('\r'))) --end;
  return end;
}

void cutLongBlocks(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) block = cutLongBlock(document, block);
}

namespace {

// The refusal's line, set apart, then the text as it reads.
void setRefusedText(QTextDocument& document, QString text, const QString& line) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  cursor.insertText(line);
  cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  cursor.insertText(text, QTextCharFormat());
  cursor.endEditBlock();
}

void markRefusalLine(QTextDocument& document) {
  QTextCursor cursor(document.firstBlock());
  cursor.select(QTextCursor::BlockUnderCursor);
  QTextCharFormat italic;
  italic.setFontItalic(true);
  cursor.mergeCharFormat(italic);
  QTextBlockFormat apart = document.firstBlock().blockFormat();
  apart.setBottomMargin(8);
  cursor.setBlockFormat(apart);
}

}  // namespace

OutsideMarkdownOptions outsideMarkdownOptionsFor(const QWidget* context) {
  OutsideMarkdownOptions options;
  options.tooLargeLine = outsideMarkdownRefusalLine(context, OutsideMarkdownRefusal::tooLarge);
  options.tooDeepLine = outsideMarkdownRefusalLine(context, OutsideMarkdownRefusal::tooDeep);
  options.unreadableLine = outsideMarkdownRefusalLine(context, OutsideMarkdownRefusal::unreadable);
  options.busyLine = outsideMarkdownRefusalLine(context, OutsideMarkdownRefusal::busy);
  return options;
}

namespace {

struct RunningReads final {
  std::mutex mutex;
  std::condition_variable ended;
  std::set<std::shared_ptr<std::atomic<bool>>> flags;
};

RunningReads& runningReads() {
  static auto* reads = new RunningReads;  // never destroyed: threads that end after exit still reach it
  return *reads;
}

// A read inside the reader's parse checks its flag as soon as it is out: the wait is for those
// that build a document.
void abandonRunningReads() {
  RunningReads& reads = runningReads();
  std::unique_lock lock(reads.mutex);
  for (const auto& flag : reads.flags) flag->store(true);
  reads.ended.wait_for(lock, std::chrono::milliseconds(500), [&reads] { return reads.flags.empty(); });
}

}  // namespace

namespace detail {

std::shared_ptr<std::atomic<bool>> outsideReadStarted(std::shared_ptr<std::atomic<bool>> given) {
  static const bool atExit = [] {
    if (QCoreApplication::instance() != nullptr) qAddPostRoutine(abandonRunningReads);
    return true;
  }();
  (void)atExit;
  auto flag = given ? std::move(given) : std::make_shared<std::atomic<bool>>(false);
  RunningReads& reads = runningReads();
  const std::lock_guard lock(reads.mutex);
  reads.flags.insert(flag);
  return flag;
}

void outsideReadEnded(const std::shared_ptr<std::atomic<bool>>& abandoned) {
  RunningReads& reads = runningReads();
  const std::lock_guard lock(reads.mutex);
  reads.flags.erase(abandoned);
  reads.ended.notify_all();
}

}  // namespace detail

namespace {

const QString& lineFor(const OutsideMarkdownOptions& options, OutsideMarkdownRefusal refusal) {
  switch (refusal) {
    case OutsideMarkdownRefusal::tooDeep:
      return options.tooDeepLine;
    case OutsideMarkdownRefusal::unreadable:
      return options.unreadableLine;
    case OutsideMarkdownRefusal::busy:
      return options.busyLine;
    case OutsideMarkdownRefusal::tooLarge:
      break;
  }
  return options.tooLargeLine;
}

std::unique_ptr<InertTextDocument> emptyDocument(const OutsideMarkdownOptions& options) {
  auto document = std::make_unique<InertTextDocument>();
  document->setUndoRedoEnabled(false);
  if (options.font) document->setDefaultFont(*options.font);
  return document;
}

}  // namespace

OutsideMarkdownRead readOutsideMarkdown(const QString& text, const OutsideMarkdownOptions& options,
                                        std::optional<OutsideMarkdownRefusal> refusal, const std::atomic<bool>* abandoned) {
  OutsideMarkdownRead out;
  out.document = emptyDocument(options);
  out.refusal = refusal ? refusal : outsideMarkdownRefusal(text);
  out.textRead = text.size();
  if (!out.refusal) {
    try {
      setOutsideMarkdown(*out.document, text, abandoned);
    } catch (const OutsideMarkdownRefused& refused) {
      if (refused.refusal() == OutsideMarkdownRefusal::unreadable) {
        // The log is the Qt thread's (none once the application is gone).
        if (QCoreApplication::instance() != nullptr) core::async::post([cause = QString::fromUtf8(refused.what())] {
          static const core::log::TaggedLogger log(QStringLiteral("OutsideMarkdown"));
          log.w(QStringLiteral("the reader gave no tree: ") + cause);
        });
      }
      out.refusal = refused.refusal();
      out.document = emptyDocument(options);
    }
  }
  InertTextDocument& document = *out.document;
  if (out.refusal) {
    if (options.plainAtOnceChars > 0) {
      out.textRead = plainPieceEnd(text, 0, options.plainAtOnceChars, options.plainAtOnceLines);
    }
    setRefusedText(document, text.left(out.textRead), lineFor(options, *out.refusal));
    QTextOption wrap = document.defaultTextOption();
    wrap.setWrapMode(plainWrapModeFor(text));
    document.setDefaultTextOption(wrap);
    if (options.style) options.style(document);
    markRefusalLine(document);
    cutLongBlocks(document);
    return out;
  }
  throwIfOutsideMarkdownAbandoned(abandoned);
  if (options.style) options.style(document);
  throwIfOutsideMarkdownAbandoned(abandoned);
  // After the style, so that a header row styled as one stays the first piece's alone.
  out.pieces = cutOutsideMarkdown(document);
  throwIfOutsideMarkdownAbandoned(abandoned);
  return out;
}

std::vector<OutsideMarkdownPiece> cutOutsideMarkdown(QTextDocument& read) {
  cutLongTables(read);
  cutLongBlocks(read);
  return outsideMarkdownPiecesOf(read);
}

namespace {

// The margin a document's edge drops: a block's own, or that of the table it lies in.
qreal edgeMargin(const QTextBlock& block, bool top) {
  if (!block.isValid()) return 0;
  if (const QTextTable* table = QTextCursor(block).currentTable()) {
    const QTextTableFormat format = table->format();
    return top ? format.topMargin() : format.bottomMargin();
  }
  return top ? block.blockFormat().topMargin() : block.blockFormat().bottomMargin();
}

}  // namespace

std::vector<OutsideMarkdownPage> outsideMarkdownPages(std::unique_ptr<InertTextDocument> document, qsizetype most) {
  QTextDocument& read = *document;
  const std::vector<OutsideMarkdownPiece> pieces = cutOutsideMarkdown(read);
  std::vector<OutsideMarkdownPage> out;
  qsizetype whole = 0;
  for (const OutsideMarkdownPiece& piece : pieces) whole += piece.cost;
  if (pieces.size() <= 1 || whole <= most) {
    out.push_back({std::move(document), 0, whole});
    return out;
  }
  for (size_t first = 0; first < pieces.size();) {
    size_t last = first;
    qsizetype cost = pieces[first].cost;
    while (last + 1 < pieces.size() && cost + pieces[last + 1].cost <= most) cost += pieces[++last].cost;
    // A page after the first starts after the separator before it; one that starts with a table at
    // that separator, whose block a document keeps empty before a table.
    int from = first == 0 ? 0 : pieces[first].from + 1;
    QTextCursor start(&read);
    start.setPosition(from);
    if (first > 0 && start.currentTable() != nullptr) --from;
    const int to = pieces[last].to;
    OutsideMarkdownPage page;
    page.document = std::make_unique<InertTextDocument>();
    page.document->setUndoRedoEnabled(false);
    page.document->setDefaultFont(read.defaultFont());
    page.document->setDefaultTextOption(read.defaultTextOption());
    page.document->setIndentWidth(read.indentWidth());
    page.document->rootFrame()->setFrameFormat(read.rootFrame()->frameFormat());
    QTextCursor range(&read);
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    QTextCursor(page.document.get()).insertFragment(QTextDocumentFragment(range));
    if (first > 0) {
      const qreal gap = std::max(edgeMargin(read.findBlock(pieces[first].from), false),
                                 edgeMargin(read.findBlock(pieces[first].from + 1), true));
      page.gapBefore = static_cast<int>(std::ceil(gap));
    }
    page.cost = cost;
    out.push_back(std::move(page));
    first = last + 1;
  }
  return out;
}

QCoro::Task<OutsideMarkdownRead> readOutsideMarkdownOnWorker(QString text, OutsideMarkdownOptions options,
                                                             std::shared_ptr<std::atomic<bool>> giveUp, core::async::Duration budget) {
  QThread* home = QThread::currentThread();
  const auto readAs = [text, options, home](std::optional<OutsideMarkdownRefusal> refusal) {
    // Shared: QFuture wants a result it can copy.
    return [text, options, home, refusal](const std::atomic<bool>& abandoned) {
      auto out = std::make_shared<OutsideMarkdownRead>(readOutsideMarkdown(text, options, refusal, &abandoned));
      // Created and filled here; from now on the awaiting thread's, which lays it out and paints it.
      out->document->moveToThread(home);
      return out;
    };
  };
  auto read = co_await readOutsideMarkdownWithinBudget<std::shared_ptr<OutsideMarkdownRead>>(readAs(std::nullopt), giveUp, budget);
  // Past its budget: the text as it reads, which costs its length.
  if (!read) {
    read = co_await detail::runOutsideRead<std::shared_ptr<OutsideMarkdownRead>>(
        detail::outsideReadStarted(), readAs(OutsideMarkdownRefusal::tooLarge));
  }
  co_return std::move(**read);
}

}  // namespace core::widgets
