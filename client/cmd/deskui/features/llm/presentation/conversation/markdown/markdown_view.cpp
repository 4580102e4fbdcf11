/*
 * Shows Markdown as a column of text documents, one per segment, and parses a segment again only
 * when its source or the style changes. setMarkdown and setStyleSheetOf replace documents and set
 * laidOutWidth_ to -1, which marks the cached height as stale. layoutTo then wraps the documents
 * to a width and adds up their heights, on demand from size queries, resizes and painting.
 * paintEvent steps through the same heights to place each document.
 */
#include "features/llm/presentation/conversation/markdown/markdown_view.h"

#include "core/widgets/accessible_role.h"
#include "features/llm/presentation/conversation/markdown/markdown_segments.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace features::llm::conversation {
namespace {

// Used by both layoutTo and paintEvent; if they differed, the painted text would not match the
// reported height.
constexpr int kSegmentGap = 6;

// What a screen reader reads of a message: its text as shown, asked for only when it asks (a
// streaming answer costs nothing more without one).
class MarkdownViewAccessible final : public QAccessibleWidget {
 public:
  explicit MarkdownViewAccessible(MarkdownView* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

  // A name set on the widget wins; the message text is only the fallback.
  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name || kind == QAccessible::Value) {
      const QString named = QAccessibleWidget::text(kind);
      return named.isEmpty() ? static_cast<const MarkdownView*>(widget())->shownText() : named;
    }
    return QAccessibleWidget::text(kind);
  }
};

// Returning null for other objects leaves them to Qt's other factories.
QAccessibleInterface* markdownViewAccessible(const QString&, QObject* object) {
  if (auto* view = dynamic_cast<MarkdownView*>(object)) {
    return new MarkdownViewAccessible(view);
  }
  return nullptr;
}

}  // namespace

MarkdownView::MarkdownView(QWidget* parent) : QWidget(parent) {
  // The static initialiser runs once per process, so many views install the factory only once.
  static const bool accessible = [] {
    QAccessible::installFactory(markdownViewAccessible);
    return true;
  }();
  (void)accessible;
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Wrapped text grows taller as it gets narrower, so layouts must ask heightForWidth.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Its name is the message, not a text of the interface.
  core::widgets::markAccessibleContent(this);
}

MarkdownView::~MarkdownView() = default;

// Before a style is set, documents stay unstyled; setStyleSheetOf parses them again later.
std::unique_ptr<QTextDocument> MarkdownView::parse(const QString& source) {
  auto document = std::make_unique<QTextDocument>();
  document->setUndoRedoEnabled(false);
  document->setMarkdown(source, QTextDocument::MarkdownDialectGitHub);
  if (styled_) applyChatMarkdownStyle(*document, style_);
  ++parsed_;
  return document;
}

void MarkdownView::setStyleSheetOf(const ChatMarkdownStyleSheet& style) {
  style_ = style;
  styled_ = true;
  // The style is applied to the document while parsing, so each one is made anew from its kept
  // source.
  for (auto& segment : segments_) segment.document = parse(segment.source);
  laidOutWidth_ = -1;
  updateGeometry();
  update();
}

void MarkdownView::setMarkdown(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // The parts are views into text_, so it must be assigned first and stay untouched until the loop
  // has copied them.
  const QList<QStringView> parts = splitMarkdownSegments(text_);
  segments_.resize(parts.size());
  bool changed = false;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    Segment& segment = segments_[static_cast<size_t>(i)];
    // Compared by position. When "a\n\nb" grows to "a\n\nbc", the first segment is kept and only
    // "bc" is parsed. A slot added by the resize has no document yet and is always parsed.
    if (segment.document && segment.source == parts[i]) continue;
    segment.source = parts[i].toString();
    segment.document = parse(segment.source);
    changed = true;
  }
  // Losing trailing segments changes the height although nothing was parsed, so the layout is
  // marked stale then too.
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
  for (const auto& segment : segments_) parts.append(segment.document->toPlainText());
  return parts.join(QLatin1Char('\n'));
}

// Const because size queries need it; it only refreshes the cached width and height.
void MarkdownView::layoutTo(int width) const {
  if (width == laidOutWidth_) return;
  int height = 0;
  for (size_t i = 0; i < segments_.size(); ++i) {
    QTextDocument* doc = segments_[i].document.get();
    // Only documents of another width lay out again; unchanged segments keep their layout.
    if (doc->textWidth() != width) doc->setTextWidth(width);
    if (i) height += kSegmentGap;
    // Rounded up per segment, just as in paintEvent: heights of 20.3 and 10.5 give 21 + 6 + 11 =
    // 38.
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
  // At least 1, since -1 would match the stale mark and return an old height.
  layoutTo(std::max(1, width));
  return height_;
}

QSize MarkdownView::sizeHint() const {
  // 400 stands in until the widget has a width.
  const int w = width() > 0 ? width() : 400;
  return {w, heightForWidth(w)};
}

QSize MarkdownView::minimumSizeHint() const { return {40, 0}; }

void MarkdownView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutTo(width());
}

void MarkdownView::paintEvent(QPaintEvent* event) {
  // Needed besides resizeEvent: new text marks the layout stale without a resize, and a size query
  // may have wrapped the documents to another width.
  layoutTo(width());
  QPainter painter(this);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  if (styled_) context.palette.setColor(QPalette::Text, style_.text);
  int y = 0;
  const QRect area = event->rect();
  for (size_t i = 0; i < segments_.size(); ++i) {
    QTextDocument* doc = segments_[i].document.get();
    if (i) y += kSegmentGap;
    const int h = static_cast<int>(std::ceil(doc->size().height()));
    // Only segments touching the exposed area are drawn, but y advances past the others too.
    if (y + h >= area.top() && y <= area.bottom()) {
      painter.save();
      painter.translate(0, y);
      // The clip is in the document's own coordinates: with y at 100, an area starting at 120
      // starts at 20.
      context.clip = QRectF(area.translated(0, -y));
      doc->documentLayout()->draw(&painter, context);
      painter.restore();
    }
    y += h;
  }
}

}  // namespace features::llm::conversation
