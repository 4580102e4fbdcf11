#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/log/log.h"
#include "core/reader/markdown_read.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/outside_markdown.h"
#include "core/widgets/outside_markdown_tree.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_segments.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace features::agent::conversation {
namespace {

constexpr int kSegmentGap = 6;
// Lines of a text shown plain per document.
constexpr int kPlainLines = 64;
// Layout per call past the first few thousand characters; the rest follows in later turns. A short
// answer is always laid out whole at once (its height is known when the row is measured).
constexpr core::async::Duration kLayoutBudget{8};
constexpr int kLayoutWholeChars = 4000;

// A segment's source, copied for the worker.
struct PieceSource {
  size_t index;
  std::uint64_t run;
  QString text;
  MarkdownPiece::Kind kind;
  bool continues;
  bool plain;
  bool notice;
};

// What a page of a segment costs to lay out at most (outsideMarkdownPages): a few milliseconds.
constexpr qsizetype kPageCost = core::widgets::kBlockCharsAtOnce;

struct ReadPage {
  std::unique_ptr<QTextDocument> document;
  int gapBefore = 0;
  qsizetype cost = 0;
};

std::unique_ptr<core::widgets::InertTextDocument> readPiece(const PieceSource& piece, const std::optional<ChatMarkdownStyleSheet>& style,
                                                            const std::atomic<bool>* abandoned = nullptr) {
  // An image it names shows as its alt text or a placeholder; raw HTML shows as the text it is.
  auto document = std::make_unique<core::widgets::InertTextDocument>();
  document->setUndoRedoEnabled(false);
  if (piece.plain) {
    document->setPlainText(piece.text);
  } else {
    core::widgets::setOutsideMarkdown(*document, piece.text, abandoned);
  }
  if (style) applyChatMarkdownStyle(*document, *style);
  if (piece.notice) {
    QTextCursor all(document.get());
    all.select(QTextCursor::Document);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    all.mergeCharFormat(italic);
  }
  // The header row was read only to make the rows a table (in each group of its columns); the
  // first piece shows it.
  if (!piece.plain && piece.continues && piece.kind == MarkdownPiece::Kind::tableRows) {
    for (QTextFrame* frame : document->rootFrame()->childFrames()) {
      auto* table = qobject_cast<QTextTable*>(frame);
      if (table != nullptr && table->rows() > 1 && table->format().boolProperty(core::widgets::kOutsideTableHeadsGroupProperty)) {
        table->removeRows(0, 1);
      }
    }
  }
  return document;
}

// The read in pages, each a bounded cost to lay out. Qt drops a block's shaped glyphs after laying it
// out and shapes them again on every paint; kept, a repaint while an answer streams draws without
// shaping.
std::vector<ReadPage> pagesOf(std::unique_ptr<core::widgets::InertTextDocument> document, bool plain) {
  std::vector<ReadPage> out;
  if (plain) {
    const qsizetype cost = document->characterCount();
    out.push_back({std::move(document), 0, cost});
  } else {
    for (auto& page : core::widgets::outsideMarkdownPages(std::move(document), kPageCost)) {
      out.push_back({std::move(page.document), page.gapBefore, page.cost});
    }
  }
  for (ReadPage& page : out) {
    for (QTextBlock block = page.document->begin(); block.isValid(); block = block.next()) block.layout()->setCacheEnabled(true);
  }
  return out;
}

// Carries the documents of one read back from its thread: QFuture wants a result it can copy.
struct ReadPieces {
  std::vector<std::pair<PieceSource, std::vector<ReadPage>>> pieces;
  // A piece came out longer than the chat lays out at once, or the reader gave no tree for one.
  std::optional<core::widgets::OutsideMarkdownRefusal> refusal;
};

// What a screen reader reads of a message: its text as shown, asked for only when it asks (a
// streaming answer costs nothing more without one).
class MarkdownViewAccessible final : public QAccessibleWidget {
 public:
  explicit MarkdownViewAccessible(MarkdownView* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name || kind == QAccessible::Value) {
      const QString named = QAccessibleWidget::text(kind);
      return named.isEmpty() ? static_cast<const MarkdownView*>(widget())->shownText() : named;
    }
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* markdownViewAccessible(const QString&, QObject* object) {
  if (auto* view = dynamic_cast<MarkdownView*>(object)) {
    return new MarkdownViewAccessible(view);
  }
  return nullptr;
}

// The plain text with each numbered item's marker ("1.", "b.") before it, as the page draws it: the
// document's own plain text leaves the markers out (bullets are shapes, not text).
QString markdownTextWithListMarkers(const QTextDocument& document) {
  QStringList lines;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QString line = block.text();
    line.replace(QChar::Nbsp, QLatin1Char(' ')).replace(QChar::LineSeparator, QLatin1Char('\n'));
    if (const QString number = core::widgets::outsideListNumber(block); !number.isEmpty()) {
      line = number + QLatin1Char(' ') + line;
    } else if (QTextList* list = block.textList()) {
      const QString marker = list->itemText(block).trimmed();
      if (!marker.isEmpty()) line = marker + QLatin1Char(' ') + line;
    }
    lines.append(line);
  }
  return lines.join(QLatin1Char('\n'));
}

QTextTable* firstTableOf(const QTextDocument& document) {
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
  }
  return nullptr;
}

// Where each column's text starts, and the table's right edge.
QList<qreal> columnEdgesOf(const QTextDocument& document) {
  QList<qreal> edges;
  QTextTable* table = firstTableOf(document);
  if (table == nullptr || table->rows() == 0) return edges;
  auto* layout = document.documentLayout();
  for (int c = 0; c < table->columns(); ++c) {
    edges.append(layout->blockBoundingRect(table->cellAt(0, c).firstCursorPosition().block()).x());
  }
  edges.append(layout->frameBoundingRect(table).right());
  return edges;
}

QList<qreal> spansOf(const QList<qreal>& edges) {
  QList<qreal> spans;
  for (qsizetype i = 1; i < edges.size(); ++i) spans.append(edges[i] - edges[i - 1]);
  return spans;
}

// Every table of the document with as many columns (the parts of one cut table).
void setFixedColumns(QTextDocument& document, const QList<qreal>& widths) {
  QList<QTextLength> constraints;
  for (const qreal w : widths) constraints.append(QTextLength(QTextLength::FixedLength, std::max<qreal>(1, w)));
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (table == nullptr || table->columns() != widths.size()) continue;
    QTextTableFormat format = table->format();
    format.setColumnWidthConstraints(constraints);
    table->setFormat(format);
  }
}

}  // namespace

MarkdownView::MarkdownView(QWidget* parent) : QWidget(parent) {
  // A bubble's first read finds its reader started: a short answer paints at once.
  core::reader::warmMarkdownReaders();
  static const bool accessible = [] {
    QAccessible::installFactory(markdownViewAccessible);
    return true;
  }();
  (void)accessible;
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Its name is the message, not a text of the interface.
  core::widgets::markAccessibleContent(this);
}

MarkdownView::~MarkdownView() = default;

void MarkdownView::setStyleSheetOf(const ChatMarkdownStyleSheet& style) {
  // A bubble restyles on every publication of its message: the same look re-reads nothing.
  if (styled_ && style == style_) return;
  style_ = style;
  styled_ = true;
  // Each keeps its document until the new look is read.
  for (auto& segment : segments_) {
    segment.current = false;
    segment.readRun = 0;
    segment.columnWidths.clear();
    segment.gridWidth = -1;
  }
  readChanged();
}

bool MarkdownView::sameSource(const Segment& segment, const Segment& wanted, bool closedByBlankLines) const {
  const auto sameBody = [&] {
    if (!closedByBlankLines) return segment.body == wanted.body;
    if (!wanted.body.startsWith(segment.body)) return false;
    const QStringView added = QStringView(wanted.body).mid(segment.body.size());
    return std::all_of(added.begin(), added.end(), [](QChar c) { return c == u'\n' || c == u'\r' || c == u' ' || c == u'\t'; });
  };
  return sameBody() && segment.lead == wanted.lead && segment.close == wanted.close &&
         segment.kind == wanted.kind && segment.continues == wanted.continues && segment.plain == wanted.plain &&
         segment.notice == wanted.notice && segment.tableHead == wanted.tableHead;
}

void MarkdownView::setMarkdown(const QString& text) {
  if (text == text_) return;
  // A text that grows keeps its segments' documents on show until their reads are in; any other
  // text shows none of the last one's meanwhile.
  const bool grows = !text_.isEmpty() && text.startsWith(text_);
  text_ = text;
  auto refusal = core::widgets::outsideMarkdownRefusal(text_);
  // A text whose read outran its budget, made a piece too long to lay out, or that the reader gave no
  // tree for, stays plain as it grows.
  if (!refusal && !plainFrom_.isEmpty() && text_.startsWith(plainFrom_)) refusal = plainRefusal_;
  if (refusal != refusal_) segments_.clear();
  refusal_ = refusal;
  std::vector<Segment> wanted;
  if (refusal_) {
    Segment line;
    line.body = core::widgets::outsideMarkdownRefusalLine(this, *refusal_);
    line.plain = line.notice = true;
    wanted.push_back(std::move(line));
    qsizetype from = 0;
    while (from < text_.size()) {
      qsizetype to = from;
      for (int lines = 0; lines < kPlainLines && to < text_.size(); ++lines) {
        // No further than a piece's worth: a line of megabytes is searched once, not once a piece.
        const qsizetype reach = std::min(text_.size(), from + core::widgets::kBlockCharsAtOnce + 1) - to;
        const qsizetype nl = QStringView(text_).mid(to, reach).indexOf(QLatin1Char('\n'));
        to = nl < 0 ? to + reach : to + nl + 1;
        if (to - from > core::widgets::kBlockCharsAtOnce || (nl < 0 && to == text_.size())) break;
      }
      // A document is laid out whole: a long line goes on in the next piece, from a space.
      if (to - from > core::widgets::kBlockCharsAtOnce) {
        const qsizetype limit = from + core::widgets::kBlockCharsAtOnce;
        // Within the piece only: a search back to the text's start would cost its length per piece.
        const QStringView window = QStringView(text_).mid(from, limit - from);
        const qsizetype nl = window.lastIndexOf(QLatin1Char('\n'));
        const qsizetype space = window.lastIndexOf(QLatin1Char(' '));
        if (nl >= 0) {
          to = from + nl + 1;
        } else if (space > core::widgets::kBlockCharsAtOnce / 2) {
          to = from + space + 1;
        } else {
          to = text_.at(limit).isLowSurrogate() ? limit - 1 : limit;
        }
      }
      Segment piece;
      piece.body = text_.mid(from, to - from);
      if (piece.body.endsWith(QLatin1Char('\n'))) piece.body.chop(1);
      piece.plain = true;
      piece.continues = wanted.size() > 1;  // no gap between pieces of the text, one after the line
      wanted.push_back(std::move(piece));
      from = to;
    }
  } else {
    int tableHead = -1;
    for (const MarkdownPiece& part : splitMarkdownPieces(text_)) {
      const auto i = static_cast<int>(wanted.size());
      if (part.kind != MarkdownPiece::Kind::tableRows) {
        tableHead = -1;
      } else if (!part.continues) {
        tableHead = i;
      }
      Segment segment;
      segment.lead = part.lead;
      segment.body = part.body.toString();
      segment.close = part.close;
      segment.kind = part.kind;
      segment.continues = part.continues;
      segment.tableHead = part.continues && part.kind == MarkdownPiece::Kind::tableRows ? tableHead : -1;
      wanted.push_back(std::move(segment));
    }
  }
  segments_.resize(wanted.size());
  for (size_t i = 0; i < wanted.size(); ++i) {
    Segment& segment = segments_[i];
    // The same source keeps its document, or the read it is waiting for: replaced, a read still
    // running for it would be read again, and every document that read made dropped. So does one
    // the blank lines before the next segment close: outside a fence (no segment starts in one),
    // they change nothing it reads.
    if (!segment.pages.empty() || segment.readRun != 0) {
      if (sameSource(segment, wanted[i])) continue;
      if (i + 1 < wanted.size() && sameSource(segment, wanted[i], true)) {
        segment.body = std::move(wanted[i].body);
        continue;
      }
    }
    Segment& next = wanted[i];
    if (grows) next.pages = std::move(segment.pages);
    segment = std::move(next);
  }
  // A streaming answer is read as it grows.
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
  readChanged();
}

void MarkdownView::readChanged() {
  // Every read, a streaming tail's too, goes to the reader process: one at a time, the segments
  // that change meanwhile read by the next.
  const bool unread = std::any_of(segments_.begin(), segments_.end(),
                                  [](const Segment& segment) { return !segment.current && segment.readRun == 0; });
  if (unread && !reading_) startRead();
  shown();
}

void MarkdownView::startRead() {
  std::vector<PieceSource> sources;
  const std::uint64_t run = ++lastRun_;
  for (size_t i = 0; i < segments_.size(); ++i) {
    Segment& segment = segments_[i];
    if (segment.current) continue;
    segment.readRun = run;
    sources.push_back({i, run, segment.lead + segment.body + segment.close, segment.kind, segment.continues, segment.plain,
                       segment.notice});
  }
  if (sources.empty()) return;
  reading_ = true;
  [](QPointer<MarkdownView> self, QString text, std::vector<PieceSource> sources,
     std::optional<ChatMarkdownStyleSheet> style) -> QCoro::Task<> {
    std::optional<std::shared_ptr<ReadPieces>> read;
    bool failed = false;
    try {
      read = co_await core::widgets::readOutsideMarkdownWithinBudget<std::shared_ptr<ReadPieces>>(
          [sources = std::move(sources), style, home = QThread::currentThread()](const std::atomic<bool>& abandoned) {
            auto out = std::make_shared<ReadPieces>();
            for (const PieceSource& source : sources) {
              std::vector<ReadPage> pages;
              try {
                auto document = readPiece(source, style, &abandoned);
                if (!source.plain && document->characterCount() > core::widgets::kOutsideMarkdownMaxPieceChars) {
                  out->refusal = core::widgets::OutsideMarkdownRefusal::tooLarge;
                }
                core::widgets::throwIfOutsideMarkdownAbandoned(&abandoned);
                pages = pagesOf(std::move(document), source.plain);
              } catch (const core::widgets::OutsideMarkdownRefused& refused) {
                out->refusal = refused.refusal();
                out->pieces.clear();
                return out;
              }
              // Read here; laid out and painted on the Qt thread.
              for (ReadPage& page : pages) page.document->moveToThread(home);
              out->pieces.emplace_back(source, std::move(pages));
            }
            return out;
          });
    } catch (...) {
      failed = true;
      static const core::log::TaggedLogger log(QStringLiteral("MarkdownView"));
      log.w(QStringLiteral("read failed"), core::log::LogError::of(std::current_exception()));
    }
    if (!self) co_return;
    self->reading_ = false;
    if (!failed && (!read || (*read)->refusal)) {
      // Past its budget, refused by the reader, or a piece too long to lay out at once: the text
      // shows plain, in pieces.
      self->showPlainFrom(text, read ? *(*read)->refusal : core::widgets::OutsideMarkdownRefusal::tooLarge);
      co_return;
    }
    if (read) {
      self->parsed_ += static_cast<int>((*read)->pieces.size());
      for (auto& [source, pages] : (*read)->pieces) {
        if (source.index >= self->segments_.size()) continue;
        Segment& segment = self->segments_[source.index];
        // The run taken before the read: a segment changed since (or restyled) waits for its own.
        if (segment.current || segment.readRun != source.run) continue;
        segment.pages.clear();
        for (ReadPage& page : pages) segment.pages.push_back({std::move(page.document), page.gapBefore, page.cost});
        segment.current = true;
        segment.readRun = 0;
        segment.columnWidths.clear();
        segment.gridWidth = -1;
      }
    } else {
      // Not tried again for the same text: its segments show nothing (the failure is logged).
      for (auto& segment : self->segments_) {
        if (segment.current || segment.readRun == 0) continue;
        segment.pages.clear();
        segment.current = true;
        segment.readRun = 0;
      }
    }
    self->readChanged();
  }(this, text_, std::move(sources), styled_ ? std::optional(style_) : std::nullopt);
}

void MarkdownView::showPlainFrom(const QString& text, core::widgets::OutsideMarkdownRefusal refusal) {
  plainFrom_ = text;
  plainRefusal_ = refusal;
  if (!text_.startsWith(plainFrom_)) {
    // Replaced meanwhile: the segments the read was for are read again, for the new text.
    for (auto& segment : segments_) {
      if (!segment.current) segment.readRun = 0;
    }
    readChanged();
    return;
  }
  const QString current = text_;
  text_.clear();
  setMarkdown(current);
}

void MarkdownView::shown() {
  laidOutWidth_ = -1;
  laidOutWhole_ = false;
  updateGeometry();
  update();
}

bool MarkdownView::isReading() const {
  if (reading_ || (laidOutWidth_ >= 0 && !laidOutWhole_)) return true;
  for (const auto& segment : segments_) {
    if (!segment.current) return true;
  }
  return false;
}

QString MarkdownView::shownText() const {
  QStringList parts;
  for (const auto& segment : segments_) {
    for (const Page& page : segment.pages) parts.append(markdownTextWithListMarkers(*page.document));
  }
  return parts.join(QLatin1Char('\n'));
}

bool MarkdownView::tableGridKnown(const Segment& piece, int width) const {
  const Segment& head = segments_[static_cast<size_t>(piece.tableHead)];
  return head.gridWidth == width && !head.gridColumns.isEmpty() && !head.gridExtra.isEmpty();
}

void MarkdownView::alignTablePiece(Segment& piece, int width) const {
  Segment& head = segments_[static_cast<size_t>(piece.tableHead)];
  if (head.gridWidth != width) {
    head.gridColumns = spansOf(columnEdgesOf(*head.pages.front().document));
    head.gridExtra.clear();
    head.gridWidth = width;
  }
  if (head.gridColumns.isEmpty()) return;
  // A fixed width comes out wider by the cell's spacing, borders and padding: measured once on
  // the first piece laid out against this head, then taken off.
  const bool measuring = head.gridExtra.isEmpty();
  QList<qreal> widths = head.gridColumns;
  if (!measuring) {
    for (qsizetype c = 0; c < widths.size() && c < head.gridExtra.size(); ++c) widths[c] -= head.gridExtra[c];
  }
  const auto setColumns = [&piece](const QList<qreal>& columns) {
    for (Page& page : piece.pages) setFixedColumns(*page.document, columns);
    piece.columnWidths = columns;
  };
  if (widths != piece.columnWidths) setColumns(widths);
  if (!measuring) return;
  QTextDocument& first = *piece.pages.front().document;
  if (first.textWidth() != width) first.setTextWidth(width);
  const QList<qreal> shown = spansOf(columnEdgesOf(first));
  if (shown.size() != widths.size()) return;
  for (qsizetype c = 0; c < widths.size(); ++c) head.gridExtra.append(shown[c] - widths[c]);
  for (qsizetype c = 0; c < widths.size(); ++c) widths[c] -= head.gridExtra[c];
  setColumns(widths);
}

void MarkdownView::layoutTo(int width) const {
  if (width == laidOutWidth_ && laidOutWhole_) return;
  // A few milliseconds' worth a turn, from the top: the rest in later turns, the height growing. The
  // budget is the turn's, however often the layout around asks (sizes, heights, a paint).
  if (!turnBudgetTaken_) {
    turnBudgetTaken_ = true;
    layoutUntil_ = core::async::elapsed() + kLayoutBudget;
    core::async::afterFrame(this, [self = QPointer<MarkdownView>(const_cast<MarkdownView*>(this))] {
      if (self) self->turnBudgetTaken_ = false;
    });
  }
  const auto until = layoutUntil_;
  int height = 0;
  qsizetype laidOut = 0;
  bool whole = true;
  bool first = true;
  for (Segment& segment : segments_) {
    if (segment.pages.empty()) continue;
    const bool headShown = segment.tableHead >= 0 && !segments_[static_cast<size_t>(segment.tableHead)].pages.empty();
    // A table piece whose grid is known takes its columns before its width, so that it is laid
    // out once and not again for the columns; the piece that measures the grid needs its layout.
    const bool gridKnown = headShown && tableGridKnown(segment, width);
    for (size_t p = 0; p < segment.pages.size() && whole; ++p) {
      Page& page = segment.pages[p];
      QTextDocument* doc = page.document.get();
      if (doc->textWidth() != width) {
        if (laidOut > kLayoutWholeChars && core::async::elapsed() >= until) {
          whole = false;
          break;
        }
        laidOut += page.cost;
      }
      if (p == 0 && gridKnown) alignTablePiece(segment, width);
      // Only documents of another width lay out again; unchanged segments keep their layout.
      if (doc->textWidth() != width) doc->setTextWidth(width);
      if (p == 0 && headShown && !gridKnown) alignTablePiece(segment, width);
      if (p > 0) {
        height += page.gapBefore;
      } else if (!first && !segment.continues) {
        height += kSegmentGap;
      }
      first = false;
      height += static_cast<int>(std::ceil(doc->size().height()));
    }
    if (!whole) break;
  }
  laidOutWidth_ = width;
  laidOutWhole_ = whole;
  height_ = height;
  if (!whole) layoutLater();
}

void MarkdownView::layoutLater() const {
  if (layoutQueued_) return;
  layoutQueued_ = true;
  core::async::afterFrame(this, [self = QPointer<MarkdownView>(const_cast<MarkdownView*>(this))] {
    if (!self) return;
    self->layoutQueued_ = false;
    if (self->laidOutWhole_ || self->laidOutWidth_ < 0) return;
    const int before = self->height_;
    self->layoutTo(self->laidOutWidth_);
    // Taller now: the row around it measures it again.
    if (self->height_ != before) self->updateGeometry();
    self->update();
  });
}

int MarkdownView::idealWidth() const {
  qreal widest = 0;
  // Of the documents laid out: asking one that is not would lay it out whole.
  for (const auto& segment : segments_) {
    for (const Page& page : segment.pages) {
      if (page.document->textWidth() == laidOutWidth_) widest = std::max(widest, page.document->idealWidth());
    }
  }
  return static_cast<int>(std::ceil(widest));
}

int MarkdownView::heightForWidth(int width) const {
  layoutTo(std::max(1, width));
  return height_;
}

QSize MarkdownView::sizeHint() const {
  const int w = width() > 0 ? width() : 400;
  return {w, heightForWidth(w)};
}

QSize MarkdownView::minimumSizeHint() const { return {40, 0}; }

void MarkdownView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutTo(width());
}

void MarkdownView::paintEvent(QPaintEvent* event) {
  layoutTo(width());
  QPainter painter(this);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  if (styled_) context.palette.setColor(QPalette::Text, style_.text);
  int y = 0;
  bool first = true;
  const QRect area = event->rect();
  for (const Segment& segment : segments_) {
    for (size_t p = 0; p < segment.pages.size(); ++p) {
      QTextDocument* doc = segment.pages[p].document.get();
      if (doc->textWidth() != laidOutWidth_) return;  // laid out in a later turn
      if (p > 0) {
        y += segment.pages[p].gapBefore;
      } else if (!first && !segment.continues) {
        y += kSegmentGap;
      }
      first = false;
      const int h = static_cast<int>(std::ceil(doc->size().height()));
      if (y + h >= area.top() && y <= area.bottom()) {
        painter.save();
        painter.translate(0, y);
        context.clip = QRectF(area.translated(0, -y));
        doc->documentLayout()->draw(&painter, context);
        core::widgets::drawOutsideListNumbers(painter, *doc, context.clip, context.palette);
        painter.restore();
      }
      y += h;
    }
  }
}

}  // namespace features::agent::conversation
