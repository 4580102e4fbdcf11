#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"

#include "core/widgets/accessible_role.h"
#include "core/widgets/outside_markdown.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_segments.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace features::agent::conversation {
namespace {

constexpr int kSegmentGap = 6;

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
    if (QTextList* list = block.textList()) {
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

void setFixedColumns(QTextDocument& document, const QList<qreal>& widths) {
  QTextTable* table = firstTableOf(document);
  if (table == nullptr || table->columns() != widths.size()) return;
  QList<QTextLength> constraints;
  for (const qreal w : widths) constraints.append(QTextLength(QTextLength::FixedLength, std::max<qreal>(1, w)));
  QTextTableFormat format = table->format();
  format.setColumnWidthConstraints(constraints);
  table->setFormat(format);
}

}  // namespace

MarkdownView::MarkdownView(QWidget* parent) : QWidget(parent) {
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

std::unique_ptr<QTextDocument> MarkdownView::parse(const Segment& segment) {
  // An image it names shows as Qt's placeholder; raw HTML shows as the text it is.
  auto document = std::make_unique<core::widgets::InertTextDocument>();
  document->setUndoRedoEnabled(false);
  core::widgets::setOutsideMarkdown(*document, segment.lead + segment.body + segment.close);
  if (styled_) applyChatMarkdownStyle(*document, style_);
  // The header row was read only to make the rows a table; the first piece shows it.
  if (segment.continues && segment.kind == MarkdownPiece::Kind::tableRows) {
    if (QTextTable* table = firstTableOf(*document); table != nullptr && table->rows() > 1) table->removeRows(0, 1);
  }
  // Qt drops a block's shaped glyphs after laying it out and shapes them again on every paint;
  // kept, a repaint while an answer streams draws without shaping.
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    block.layout()->setCacheEnabled(true);
  }
  ++parsed_;
  return document;
}

void MarkdownView::setStyleSheetOf(const ChatMarkdownStyleSheet& style) {
  // A bubble restyles on every publication of its message: the same look re-reads nothing.
  if (styled_ && style == style_) return;
  style_ = style;
  styled_ = true;
  for (auto& segment : segments_) {
    segment.document = parse(segment);
    segment.columnWidths.clear();
    segment.gridWidth = -1;
  }
  laidOutWidth_ = -1;
  updateGeometry();
  update();
}

void MarkdownView::setMarkdown(const QString& text) {
  if (text == text_) return;
  text_ = text;
  const QList<MarkdownPiece> parts = splitMarkdownPieces(text_);
  segments_.resize(parts.size());
  bool changed = false;
  int tableHead = -1;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const MarkdownPiece& part = parts[i];
    Segment& segment = segments_[static_cast<size_t>(i)];
    if (part.kind != MarkdownPiece::Kind::tableRows) {
      tableHead = -1;
    } else if (!part.continues) {
      tableHead = static_cast<int>(i);
    }
    const int head = part.continues && part.kind == MarkdownPiece::Kind::tableRows ? tableHead : -1;
    if (segment.document && segment.body == part.body && segment.lead == part.lead && segment.close == part.close &&
        segment.kind == part.kind && segment.continues == part.continues && segment.tableHead == head) {
      continue;
    }
    segment.lead = part.lead;
    segment.body = part.body.toString();
    segment.close = part.close;
    segment.kind = part.kind;
    segment.continues = part.continues;
    segment.tableHead = head;
    segment.columnWidths.clear();
    segment.gridWidth = -1;
    segment.document = parse(segment);
    changed = true;
  }
  if (changed || laidOutWidth_ >= 0) laidOutWidth_ = -1;
  updateGeometry();
  update();
  // A streaming answer is read as it grows.
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QString MarkdownView::shownText() const {
  QStringList parts;
  for (const auto& segment : segments_) parts.append(markdownTextWithListMarkers(*segment.document));
  return parts.join(QLatin1Char('\n'));
}

bool MarkdownView::tableGridKnown(const Segment& piece, int width) const {
  const Segment& head = segments_[static_cast<size_t>(piece.tableHead)];
  return head.gridWidth == width && !head.gridColumns.isEmpty() && !head.gridExtra.isEmpty();
}

void MarkdownView::alignTablePiece(Segment& piece, int width) const {
  Segment& head = segments_[static_cast<size_t>(piece.tableHead)];
  if (head.gridWidth != width) {
    head.gridColumns = spansOf(columnEdgesOf(*head.document));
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
  if (widths != piece.columnWidths) {
    setFixedColumns(*piece.document, widths);
    piece.columnWidths = widths;
  }
  if (!measuring) return;
  const QList<qreal> shown = spansOf(columnEdgesOf(*piece.document));
  if (shown.size() != widths.size()) return;
  for (qsizetype c = 0; c < widths.size(); ++c) head.gridExtra.append(shown[c] - widths[c]);
  for (qsizetype c = 0; c < widths.size(); ++c) widths[c] -= head.gridExtra[c];
  setFixedColumns(*piece.document, widths);
  piece.columnWidths = widths;
}

void MarkdownView::layoutTo(int width) const {
  if (width == laidOutWidth_) return;
  int height = 0;
  for (size_t i = 0; i < segments_.size(); ++i) {
    Segment& segment = segments_[i];
    QTextDocument* doc = segment.document.get();
    // A table piece whose grid is known takes its columns before its width, so that it is laid
    // out once and not again for the columns; the piece that measures the grid needs its layout.
    const bool gridKnown = segment.tableHead >= 0 && tableGridKnown(segment, width);
    if (gridKnown) alignTablePiece(segment, width);
    // Only documents of another width lay out again; unchanged segments keep their layout.
    if (doc->textWidth() != width) doc->setTextWidth(width);
    if (segment.tableHead >= 0 && !gridKnown) alignTablePiece(segment, width);
    if (i && !segment.continues) height += kSegmentGap;
    height += static_cast<int>(std::ceil(doc->size().height()));
  }
  laidOutWidth_ = width;
  height_ = height;
}

int MarkdownView::idealWidth() const {
  qreal widest = 0;
  for (const auto& segment : segments_) widest = std::max(widest, segment.document->idealWidth());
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
  const QRect area = event->rect();
  for (size_t i = 0; i < segments_.size(); ++i) {
    QTextDocument* doc = segments_[i].document.get();
    if (i && !segments_[i].continues) y += kSegmentGap;
    const int h = static_cast<int>(std::ceil(doc->size().height()));
    if (y + h >= area.top() && y <= area.bottom()) {
      painter.save();
      painter.translate(0, y);
      context.clip = QRectF(area.translated(0, -y));
      doc->documentLayout()->draw(&painter, context);
      painter.restore();
    }
    y += h;
  }
}

}  // namespace features::agent::conversation
