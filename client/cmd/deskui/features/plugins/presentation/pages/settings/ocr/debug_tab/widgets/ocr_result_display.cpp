/*
 * Draws the result of one OCR run as a stack of expandable cards, and builds the detail pages
 * those cards open. OcrResultDisplay keeps its own copy of the result and makes one card per kind
 * of content; each card gets an opener and a copier callback. The opener builds a page only when
 * its button is clicked and pushes it on the surrounding settings frame, while the copier holds
 * text that was prepared when the card was made. Detail pages share one lazy list, which asks a
 * builder function for cards as the scroll position nears the end. The small helpers return
 * widgets without a parent, so whoever receives one has to place it in a layout, which then
 * settles ownership.
 */
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_result_display.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_result_texts.h"
#include "features/plugins/presentation/pages/settings/ocr/utils/image_utils.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using OcrColor = std::function<QColor(const QWidget*)>;

// Looks the colour up from the widget at the moment of the call, so it can be handed over as an
// OcrColor and evaluated again under another theme.
QColor ocrHint(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }

// The base of nearly all text here. An empty color leaves the label with its inherited text
// colour. The label has no parent yet, so the caller must add it to a holder.
QLabel* ocrLabel(const QString& text, int pixel, bool bold, OcrColor color = {}, bool selectable = false) {
  auto* label = new QLabel(text);
  // QLabel guesses the format by default, so recognised text such as "<b>x</b>" would be rendered
  // as markup instead of being shown as it was read.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setPixelSize(pixel);
  f.setBold(bold);
  label->setFont(f);
  if (color) {
    colorLabel(label, std::move(color));
  }
  if (selectable) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  return label;
}

// Recognised text of any length, laid out only where it shows.
QWidget* ocrTextView(const QString& text, const QString& name, int pixel) {
  // The object name is the same for every such view; the accessible name comes from the caller and
  // is already translated.
  auto* view = new core::widgets::OutsideTextView;
  view->setObjectName(QStringLiteral("ocr_full_text_view"));
  view->setAccessibleName(name);
  view->setFrameShape(QFrame::NoFrame);
  QFont f = view->font();
  f.setPixelSize(pixel);
  view->setFont(f);
  view->setPreferredLines(24);
  view->setText(text);
  return view;
}

// Takes the system's fixed-width font but sets the size in pixels, so it lines up with the pixel
// sizes used by ocrLabel.
QFont ocrMonospace(int pixel) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(pixel);
  return f;
}

// A box tinted with the surface's high container colour.
QWidget* ocrTintBox(QWidget* content, int radius = 8) {
  // The colours come from a function of the widget rather than from fixed values. The second
  // colour stays invalid here, whereas ocrCard passes an outline colour in that place.
  auto* box = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return BoxColors{toQColor(s.surfaceContainerHighest), QColor()};
      },
      radius, nullptr);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  // The content arrives without a parent; from here on the box owns it and deletes it with itself.
  content->setParent(box);
  column->addWidget(content);
  return box;
}

// Stacks the items and takes ownership of them. Each pointer is dereferenced, so the list must not
// hold null; an empty list gives an empty holder.
QWidget* ocrColumn(const std::vector<QWidget*>& items, int spacing = 8) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  column->setSpacing(spacing);
  for (auto* item : items) {
    item->setParent(holder);
    column->addWidget(item);
  }
  return holder;
}

// With stretchLast the last item takes all spare width: for a badge and a column the stretch
// factors are 0 and 1. Without it a trailing stretch packs the items to the left, and anything a
// caller appends to the layout later lands behind that stretch, at the right edge.
QWidget* ocrRow(const std::vector<QWidget*>& items, bool stretchLast = false) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  // Comparing i + 1 with the size avoids computing size() - 1, which would wrap around for an
  // empty list.
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i]->setParent(holder);
    row->addWidget(items[i], stretchLast && i + 1 == items.size() ? 1 : 0);
  }
  if (!stretchLast) {
    row->addStretch(1);
  }
  return holder;
}

// The value is captured by copy, so the chip can work out its colour again without the result it
// came from.
QWidget* confidenceChip(double confidence) {
  return new PluginTintChip(ImageUtils::formatPercent(confidence), {},
                            [confidence](const QWidget* w) { return ImageUtils::getConfidenceColor(w, confidence); });
}

// Shows the number exactly as given, with no shift from a zero-based to a one-based index.
QWidget* indexBadge(int index) {
  auto* badge = new RoundedBox(
      [](const QWidget* w) {
        return BoxColors{toQColor(ThemeContextX::scheme(w).primaryContainer), QColor()};
      },
      6, nullptr);
  badge->setFixedSize(28, 28);
  auto* row = new QHBoxLayout(badge);
  row->setContentsMargins(Insets::none);
  auto* label = ocrLabel(QString::number(index), 12, true,
                         [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimaryContainer); });
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(false);
  label->setParent(badge);
  row->addWidget(label);
  // The badge itself carries the role and the name, so assistive tools can read the number from
  // the box and need not look for the label inside.
  core::widgets::setAccessibleRole(badge, QAccessible::StaticText);
  badge->setAccessibleName(QString::number(index));
  return badge;
}

// A small caption above a bold value. An empty color keeps the normal text colour for the value;
// the caption is muted in either case.
QWidget* ocrStatItem(const QString& label, const QString& value, OcrColor color = {}) {
  auto* item = ocrColumn({ocrLabel(label, 11, false, ocrHint), ocrLabel(value, 15, true, std::move(color))}, 2);
  core::widgets::setAccessibleRole(item, QAccessible::StaticText);
  // Joins both labels into one phrase, for example "Engine: X", so that caption and value are
  // announced together.
  item->setAccessibleName(label + QStringLiteral(": ") + value);
  // The minimum width keeps short values from making their items so narrow that the wrapped row
  // looks ragged.
  item->setMinimumWidth(90);
  return item;
}

// Used for the preview in the card. The badge shows the line's own lineIndex, not its position in
// the list, and the column takes the remaining width so that long text wraps inside it.
QWidget* ocrLineItem(const ocr_debug::TextLine& line) {
  auto* text = ocrLabel(line.text, 13, false, {}, true);
  auto* column = ocrColumn({text, ocrRow({confidenceChip(line.confidence)})}, 4);
  return ocrRow({indexBadge(line.lineIndex), column}, true);
}

// The preview of one paragraph: a chip with its index, its type, and the beginning of its text.
// The detail page builds its own version with the whole text and the confidence.
QWidget* ocrParagraphItem(const OcrTexts& t, const ocr_debug::TextParagraph& paragraph) {
  auto* head =
      ocrRow({new PluginTintChip(ocrText(t, "plugin_manager.image.paragraph_index", "段落 {index}",
                                         {{QStringLiteral("index"), paragraph.paragraphIndex}}),
                                 {}, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }),
              ocrLabel(paragraph.paragraphType, 12, false, ocrHint)});
  // At most three lines, cut with an ellipsis: only their start is laid out.
  auto* text = ocrLabel(core::widgets::textStart(paragraph.text, 600, 3).text, 13, false);
  // The height limit is three line heights plus two spare pixels: with a line spacing of 17 that
  // is 17 * 3 + 2 = 53. Text that wraps onto more lines in a narrow window is cut there, and the
  // tooltip still carries the whole paragraph.
  const QFontMetrics metrics(text->font());
  text->setMaximumHeight(metrics.lineSpacing() * 3 + 2);
  text->setToolTip(core::widgets::plainToolTip(paragraph.text));
  return ocrTintBox(ocrColumn({head, text}, 6));
}

// Serves both the card and the detail page. The card passes false and shows only the heading and
// the LaTeX source; the page passes true and also gets the confidence and, if there is one, the
// plain text form.
QWidget* ocrFormulaItem(const OcrTexts& t, const ocr_debug::OcrFormula& formula, bool withConfidence) {
  std::vector<QWidget*> head{ocrLabel(ocrText(t, "plugin_manager.image.formula_index", "公式 {index}",
                                              {{QStringLiteral("index"), formula.formulaIndex}}),
                                      13, true)};
  // Only inline formulas are marked; a formula without the chip is not inline.
  if (formula.isInline) {
    head.push_back(new PluginTintChip(ocrText(t, "plugin_manager.image.inline", "行内"), {},
                                      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).tertiary); }));
  }
  auto* headRow = ocrRow(head);
  if (withConfidence) {
    // The cast holds because ocrRow installs a QHBoxLayout. The row already ends in a stretch, so
    // the percentage is pushed to the right edge.
    static_cast<QHBoxLayout*>(headRow->layout())
        ->addWidget(ocrLabel(ImageUtils::formatPercent(formula.confidence), 12, false, ocrHint));
  }
  auto* latex = ocrLabel(formula.latex, 13, false, {}, true);
  // Has to come after ocrLabel, which sets a font of its own and would otherwise win.
  latex->setFont(ocrMonospace(13));
  std::vector<QWidget*> parts{headRow, ocrTintBox(latex, 6)};
  // An empty plain text adds no line at all, so no caption stands there without a value.
  if (withConfidence && !formula.plainText.isEmpty()) {
    parts.push_back(ocrLabel(ocrText(t, "plugin_manager.image.plain_text_value", "纯文本：{text}",
                                     {{QStringLiteral("text"), formula.plainText}}),
                             12, false, ocrHint, true));
  }
  return ocrColumn(parts, 6);
}

// Takes charge of a page that has no parent yet. If the starting widget sits in a settings frame,
// the frame receives the page; if not, nobody would own it, so it is deleted once control returns
// to the event loop.
void openOcrPage(QWidget* from, QWidget* page) {
  if (auto* frame = PluginSettingsFrame::of(from)) {
    frame->pushPage(page);
  } else {
    page->deleteLater();
  }
}

// The text comes from a function that runs at the click, not when the button is built. The button
// is created without a parent and goes to the app bar through OcrDetailPage.
QToolButton* ocrCopyButton(QWidget* context, const OcrTexts& t, std::function<QString()> text) {
  auto* button = core::widgets::pageIconButton(QStringLiteral("content_copy"), ocrText(t, "common.copy", "复制"), nullptr, {}, 18);
  button->setObjectName(QStringLiteral("ocr_detail_copy"));
  // The button is also the context object of the connection, so the lambda and the text it holds
  // go away together with the button.
  QObject::connect(button, &QToolButton::clicked, button,
                   [button, text = std::move(text)] { ImageUtils::copyToClipboard(button, text()); });
  (void)context;
  return button;
}

// A page with its app bar over a list that builds its cards as they scroll into view.
class OcrDetailPage final : public QWidget {
 public:
  using Builder = std::function<QWidget*(int)>;
  // Sets up the app bar, the scroll area and the empty list, then builds the first batch. action
  // may be null, which leaves the app bar without a button. build is called with each index from 0
  // to count - 1, at most once, and must return a new widget.
  OcrDetailPage(const QString& objectName, const QString& title, QToolButton* action, int count, Builder build)
      : build_(std::move(build)), count_(count) {
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    QList<QWidget*> actions;
    if (action != nullptr) {
      actions << action;
    }
    column->addWidget(pluginDetailAppBar(this, title, actions));
    scroll_ = pmScrollArea(this);
    auto* holder = new QWidget;
    list_ = new QVBoxLayout(holder);
    list_->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
    list_->setSpacing(Spacing::mdPlus);
    // Stays the last entry of the list: it keeps a few cards at the top instead of spreading them
    // over the height, and more() inserts in front of it.
    list_->addStretch(1);
    scroll_->setWidget(holder);
    column->addWidget(scroll_, 1);
    // Both signals are needed. Scrolling changes the value, while a finished layout or a resized
    // window changes the range; if the first batch leaves too little to scroll, the range change
    // alone brings the next one.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { more(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { more(); });
    // Comes last because more() uses scroll_ and list_. It makes sure the first cards exist before
    // the page is shown.
    more();
  }
  [[nodiscard]] int built() const { return built_; }

 private:
  // Adds up to 40 cards if any are left and the end of the list is near. With 100 items the calls
  // build 0 to 39, then 40 to 79, then 80 to 99, after which every further call returns at once.
  void more() {
    const auto* bar = scroll_->verticalScrollBar();
    // Near means less than 600 pixels of scroll range left. With a maximum of 5000, a value of
    // 4300 leaves 700 and builds nothing, while 4500 leaves 500 and builds the next batch.
    const bool nearEnd = bar->maximum() - bar->value() < 600;
    // The test for built_ > 0 lets the first batch through whatever the scroll bar says, since its
    // range means nothing before the first layout.
    if (built_ >= count_ || (built_ > 0 && !nearEnd)) {
      return;
    }
    const int until = std::min(count_, built_ + 40);
    for (; built_ < until; ++built_) {
      auto* item = build_(built_);
      // The last entry is the stretch, so count() - 1 puts the card right in front of it and keeps
      // the cards in index order.
      list_->insertWidget(list_->count() - 1, item);
    }
  }

  // Kept for the life of the page and called long after the constructor, so it must own copies of
  // the data it reads rather than references to the caller's.
  Builder build_;
  int count_;
  // Number of cards built so far and also the next index to build. It only grows; cards stay in
  // the list when they scroll out of view.
  int built_ = 0;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* list_ = nullptr;
};

// The outlined frame around each entry of a detail page. It takes ownership of the content.
QWidget* ocrCard(QWidget* content) {
  auto* card = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return BoxColors{toQColor(s.surfaceContainerLow), toQColor(s.outlineVariant)};
      },
      12, nullptr);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  content->setParent(card);
  column->addWidget(content);
  return card;
}

QWidget* ocrStatRow(const QString& label, const QString& value) {
  auto* valueLabel = ocrLabel(value, 13, true);
  valueLabel->setWordWrap(false);
  valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Ignoring the width hint lets the value shrink below its text width. Without this, a long
  // unwrapped value such as a list of languages would force the whole page wider; now it is cut,
  // and the tooltip shows it in full.
  valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  valueLabel->setToolTip(core::widgets::plainToolTip(value));
  auto* row = ocrRow({ocrLabel(label, 13, false, ocrHint), valueLabel}, true);
  core::widgets::setAccessibleRole(row, QAccessible::StaticText);
  row->setAccessibleName(label + QStringLiteral(": ") + value);
  return row;
}

// One card with a bold title and a row for each pair, in the order given. An empty value still
// gets its row.
QWidget* ocrStatSection(const QString& title, const std::vector<std::pair<QString, QString>>& rows) {
  std::vector<QWidget*> items{ocrLabel(title, 14, true)};
  for (const auto& [label, value] : rows) {
    items.push_back(ocrStatRow(label, value));
  }
  return ocrCard(ocrColumn(items, 6));
}

}  // namespace

// The fixed size of 22 matches the geometry in paintBadge: a 16 pixel glyph with 3 pixels on each
// side.
StatusBadge::StatusBadge(ImageItemStatus status, QWidget* parent) : QWidget(parent), status_(status) {
  setFixedSize(22, 22);
  core::widgets::setAccessibleRole(this, QAccessible::StaticText);
  applyAccessibleName();
}

// The name is looked up through the widget, which may have been placed under another parent since
// it was constructed, so it is set again at each show.
void StatusBadge::showEvent(QShowEvent* event) {
  applyAccessibleName();
  QWidget::showEvent(event);
}

// An unchanged status returns early, so repeated updates during a run cost neither a text lookup
// nor a repaint.
void StatusBadge::setStatus(ImageItemStatus status) {
  if (status == status_) {
    return;
  }
  status_ = status;
  applyAccessibleName();
  update();
}

void StatusBadge::applyAccessibleName() { setAccessibleName(textOf(this, status_)); }

// Maps the status to a translated word; the second literal is the fallback text. The switch has no
// default, so a compiler can warn when a new status is not handled, and a value outside the enum
// gives an empty string.
QString StatusBadge::textOf(const QWidget* context, ImageItemStatus status) {
  switch (status) {
    case ImageItemStatus::pending:
      return pmText(context, QStringLiteral("plugin_manager.image.pending"), QStringLiteral("等待中"));
    case ImageItemStatus::processing:
      return pmText(context, QStringLiteral("plugin_manager.image.processing"), QStringLiteral("处理中"));
    case ImageItemStatus::completed:
      return pmText(context, QStringLiteral("plugin_manager.image.status_completed"), QStringLiteral("已完成"));
    case ImageItemStatus::error:
      return pmText(context, QStringLiteral("plugin_manager.image.failed"), QStringLiteral("失败"));
  }
  return {};
}

// Returns the name of a Material icon, not a character to draw. A value outside the enum falls
// back to the icon for pending.
QString StatusBadge::glyphOf(ImageItemStatus status) {
  switch (status) {
    case ImageItemStatus::pending:
      return QStringLiteral("schedule");
    case ImageItemStatus::processing:
      return QStringLiteral("hourglass_empty");
    case ImageItemStatus::completed:
      return QStringLiteral("check_circle");
    case ImageItemStatus::error:
      return QStringLiteral("error");
  }
  return QStringLiteral("schedule");
}

// Works only with its arguments, so a badge can also be drawn into another widget's painter.
// context serves just to find the theme.
void StatusBadge::paintBadge(QPainter& painter, const QRectF& rect, ImageItemStatus status, const QWidget* context) {
  const auto& v = ThemeContextX::statusVisual(context);
  QColor color;
  switch (status) {
    case ImageItemStatus::pending:
      color = toQColor(v.neutral);
      break;
    case ImageItemStatus::processing:
      color = toQColor(v.info);
      break;
    case ImageItemStatus::completed:
      color = toQColor(v.success);
      break;
    case ImageItemStatus::error:
      color = toQColor(v.error);
      break;
  }
  // Pen, brush and render hint are changed below; save and restore hand the caller's painter back
  // as it was.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The plate takes the surface colour, so the glyph stands out from whatever was painted beneath
  // it, such as a picture.
  painter.setBrush(toQColor(ThemeContextX::scheme(context).surface));
  painter.drawRoundedRect(rect, 6, 6);
  core::theme::MaterialIcons::paint(painter, QRectF(rect.left() + 3, rect.top() + 3, 16, 16), glyphOf(status), color);
  painter.restore();
}

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBadge(painter, QRectF(rect()), status_, this);
}

// Builds the header and puts the given content below it. The card owns the content from then on,
// so content must not be null. Both callbacks may be empty. Tooltips for the buttons are left
// blank here, since the card gets no texts for them; OcrResultDisplay fills them in.
ExpandableResultCard::ExpandableResultCard(const QString& title, const QString& icon, QWidget* content,
                                           const QString& summary, std::function<void()> onOpenInNewWindow,
                                           std::function<void()> onCopy, bool initiallyExpanded, QWidget* parent)
    : QWidget(parent), expanded_(initiallyExpanded), content_(content) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::lg);
  column->setSpacing(Spacing::md);
  header_ = new QWidget(this);
  header_->setCursor(Qt::PointingHandCursor);
  // The header is a plain QWidget without signals for clicks, so the card watches its events in
  // eventFilter.
  header_->installEventFilter(this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  row->addWidget(core::widgets::pageIcon(
      icon, 18, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, header_));
  auto* titleLabel = ocrLabel(title, 14, true);
  titleLabel->setWordWrap(false);
  titleLabel->setParent(header_);
  row->addWidget(titleLabel);
  auto* summaryLabel = ocrLabel(summary, 12, false, ocrHint);
  summaryLabel->setWordWrap(false);
  summaryLabel->setParent(header_);
  // The summary takes the spare width, which pushes the buttons and the arrow to the right edge.
  row->addWidget(summaryLabel, 1);
  copy_ = core::widgets::pageIconButton(QStringLiteral("content_copy"), QString(), header_, {}, 16);
  copy_->setObjectName(QStringLiteral("ocr_result_copy"));
  open_ = core::widgets::pageIconButton(QStringLiteral("open_in_new"), QString(), header_, {}, 16);
  open_->setObjectName(QStringLiteral("ocr_result_open"));
  row->addWidget(copy_);
  row->addWidget(open_);
  indicator_ = new QLabel(header_);
  row->addWidget(indicator_);
  column->addWidget(header_);
  content_->setParent(this);
  column->addWidget(content_);
  // Must follow the reparenting above: making a widget without a parent visible would open it as a
  // window of its own.
  content_->setVisible(expanded_);
  connect(copy_, &QToolButton::clicked, this, [onCopy = std::move(onCopy)] {
    // Calling an empty std::function throws, so a card without a callback simply ignores the
    // click.
    if (onCopy) {
      onCopy();
    }
  });
  connect(open_, &QToolButton::clicked, this, [onOpenInNewWindow = std::move(onOpenInNewWindow)] {
    if (onOpenInNewWindow) {
      onOpenInNewWindow();
    }
  });
  // The arrow is set with a concrete colour and does not follow the theme by itself, so it is set
  // again here, with the direction read from expanded_. update() repaints the frame, whose colours
  // are looked up in paintEvent.
  core::theme::onThemeChange(indicator_, [this] {
    core::theme::MaterialIcons::setOn(indicator_,
                                      expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 18,
                                      toQColor(ThemeContextX::scheme(indicator_).onSurfaceVariant));
    update();
  });
  core::widgets::setAccessiblePress(header_, [this] { toggle(); });
  header_->setAccessibleName(title);
  // Without a focus policy the header would never get the key presses that eventFilter turns into
  // a toggle.
  header_->setFocusPolicy(Qt::StrongFocus);
}

// The single place where the state changes; mouse, keyboard and accessible press all end here, so
// the arrow and the visibility of the content cannot drift apart.
void ExpandableResultCard::toggle() {
  expanded_ = !expanded_;
  content_->setVisible(expanded_);
  core::theme::MaterialIcons::setOn(indicator_,
                                    expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 18,
                                    toQColor(ThemeContextX::scheme(indicator_).onSurfaceVariant));
}

// Reacts to the header only. Handled events return true and go no further; everything else takes
// the normal path.
bool ExpandableResultCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_) {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The release must still lie inside the header, so pressing, dragging out and letting go
      // cancels the click. Clicks on the copy and open buttons are consumed by the buttons
      // themselves and do not toggle the card.
      if (mouse->button() == Qt::LeftButton && header_->rect().contains(mouse->position().toPoint())) {
        toggle();
        return true;
      }
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        toggle();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ExpandableResultCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  painter.setPen(QPen(toQColor(s.outlineVariant), 1));
  painter.setBrush(toQColor(s.surfaceContainerLow));
  // A pen one pixel wide is centred on its path. Moving the path in by half a pixel, from 0.5 to
  // 199.5 at a width of 200, keeps the whole line inside the widget and sharp on the straight
  // edges.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// Adds the cards from top to bottom in the order of the blocks below. Statistics, full text and
// lines appear for every result; paragraphs, tables and formulas only if there are some.
OcrResultDisplay::OcrResultDisplay(ocr_debug::OcrResult result, const OcrTexts& t, QWidget* parent)
    : QWidget(parent), result_(std::move(result)) {
  setObjectName(QStringLiteral("ocr_result_display"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  // Refers to the member, because the parameter of nearly the same name has been moved from and
  // must not be read any more.
  const auto& r = result_;
  // The callbacks check this guarded pointer, which turns null when the display is destroyed,
  // before they use it.
  QPointer<OcrResultDisplay> self(this);
  // Wraps a function that makes a page, not the page itself, so nothing is built for cards that
  // are never opened.
  const auto opener = [self](std::function<QWidget*()> page) {
    return [self, page = std::move(page)] {
      if (self) {
        openOcrPage(self, page());
      }
    };
  };
  // Unlike the opener, this one holds finished text, so every copy text is put together while the
  // display is constructed.
  const auto copier = [self](QString text) {
    return [self, text = std::move(text)] {
      if (self) {
        ImageUtils::copyToClipboard(self, text);
      }
    };
  };
  // Gives the card its object name, labels its two icon buttons and appends it. The accessible
  // names repeat the tooltips because the buttons show no text.
  const auto addCard = [&](ExpandableResultCard* card, const char* objectName) {
    card->setObjectName(QString::fromLatin1(objectName));
    card->copyButton()->setToolTip(ocrText(t, "common.copy", "复制"));
    card->copyButton()->setAccessibleName(card->copyButton()->toolTip());
    card->openButton()->setToolTip(ocrText(t, "plugin_manager.image.open_in_new_window", "在新页面中打开"));
    card->openButton()->setAccessibleName(card->openButton()->toolTip());
    column->addWidget(card);
  };

  // Statistics.
  {
    const auto& s = r.statistics;
    auto* holder = new QWidget;
    auto* wrap = new core::widgets::WrapLayout(holder, 16, 8);
    wrap->setContentsMargins(Insets::none);
    const auto add = [&](QWidget* item) {
      item->setParent(holder);
      wrap->addWidget(item);
    };
    add(ocrStatItem(ocrText(t, "plugin_manager.image.total_chars", "总字数"), QString::number(s.totalChars)));
    add(ocrStatItem(ocrText(t, "plugin_manager.image.total_lines", "总行数"), QString::number(s.totalLines)));
    add(ocrStatItem(ocrText(t, "plugin_manager.image.total_paragraphs", "总段落数"),
                    QString::number(s.totalParagraphs)));
    // Tables and formulas get an item only when there are some, while the counts above are shown
    // even at zero.
    if (s.totalTables > 0) {
      add(ocrStatItem(ocrText(t, "plugin_manager.image.tables", "表格"), QString::number(s.totalTables)));
    }
    if (s.totalFormulas > 0) {
      add(ocrStatItem(ocrText(t, "plugin_manager.image.formulas", "公式"), QString::number(s.totalFormulas)));
    }
    // A local copy for the colour function, which runs later and so cannot hold a reference into
    // this block.
    const double avg = s.avgConfidence;
    add(ocrStatItem(ocrText(t, "plugin_manager.image.avg_confidence", "平均置信度"), ImageUtils::formatPercent(avg),
                    [avg](const QWidget* w) { return ImageUtils::getConfidenceColor(w, avg); }));
    add(ocrStatItem(ocrText(t, "plugin_manager.image.engine", "引擎"), ocr_debug::engineDisplayName(r.engineUsed)));
    if (!s.detectedLanguages.isEmpty()) {
      add(ocrStatItem(ocrText(t, "plugin_manager.language", "语言"), s.detectedLanguages.join(QStringLiteral(", "))));
    }
    // Capturing r by value copies the whole result, although r is a reference, so a page can be
    // made without pointing back into this object.
    addCard(
        new ExpandableResultCard(ocrText(t, "plugin_manager.image.statistics", "统计信息"), QStringLiteral("analytics"),
                                 holder, ImageUtils::formatProcessingTime(r.processingTimeMs),
                                 opener([r, t] { return statsDetailPage(r, t); }), copier(ocrFormatStats(t, r))),
        "ocr_result_statistics");
  }
  // Full text.
  {
    // A page's text: the card shows its start, its detail page all of it.
    auto* text = ocrLabel(core::widgets::textStart(r.fullText).text, 13, false, {}, true);
    // Only the label is shortened: the count, the page and the copied text use the full string.
    // size() counts UTF-16 units, so a character outside the basic plane, such as many emoji,
    // counts as two.
    addCard(new ExpandableResultCard(
                ocrText(t, "plugin_manager.image.full_text", "全文"), QStringLiteral("article"), ocrTintBox(text),
                ocrText(t, "plugin_manager.image.char_count", "{count} 字",
                        {{QStringLiteral("count"), static_cast<int>(r.fullText.size())}}),
                opener([text = r.fullText, t] { return fullTextDetailPage(text, t); }), copier(r.fullText)),
            "ocr_result_full_text");
  }
  // Lines: the first five.
  {
    std::vector<QWidget*> items;
    // The bound on size() comes first, so a result with fewer than five lines is never read past
    // its end.
    for (std::size_t i = 0; i < r.lines.size() && i < 5; ++i) {
      items.push_back(ocrLineItem(r.lines[i]));
    }
    // With 12 lines, five are shown and the label says 7 more; with exactly five there is no
    // label. The check also keeps the unsigned subtraction from wrapping around.
    if (r.lines.size() > 5) {
      items.push_back(ocrLabel(ocrText(t, "plugin_manager.image.more_lines", "还有 {count} 行",
                                       {{QStringLiteral("count"), static_cast<int>(r.lines.size() - 5)}}),
                               12, false, ocrHint));
    }
    // This card is added even without lines; it then has an empty body and a count of 0. The
    // lambda copies the lines for the page.
    addCard(new ExpandableResultCard(ocrText(t, "plugin_manager.image.text_lines", "文本行"),
                                     QStringLiteral("format_list_numbered"), ocrColumn(items),
                                     ocrText(t, "plugin_manager.image.line_count", "{count} 行",
                                             {{QStringLiteral("count"), static_cast<int>(r.lines.size())}}),
                                     opener([lines = r.lines, t] { return linesDetailPage(lines, t); }),
                                     copier(ocrLinesText(r.lines))),
            "ocr_result_lines");
  }
  // Previews the first three paragraphs. With 8 of them the closing label counts 5 more, and with
  // 3 or fewer there is none.
  if (!r.paragraphs.empty()) {
    std::vector<QWidget*> items;
    for (std::size_t i = 0; i < r.paragraphs.size() && i < 3; ++i) {
      items.push_back(ocrParagraphItem(t, r.paragraphs[i]));
    }
    if (r.paragraphs.size() > 3) {
      items.push_back(ocrLabel(ocrText(t, "plugin_manager.image.more_items", "还有 {count} 项",
                                       {{QStringLiteral("count"), static_cast<int>(r.paragraphs.size() - 3)}}),
                               12, false, ocrHint));
    }
    addCard(
        new ExpandableResultCard(ocrText(t, "plugin_manager.image.paragraphs", "段落"), QStringLiteral("view_headline"),
                                 ocrColumn(items),
                                 ocrText(t, "plugin_manager.count_items", "{count} 项",
                                         {{QStringLiteral("count"), static_cast<int>(r.paragraphs.size())}}),
                                 opener([paragraphs = r.paragraphs, t] { return paragraphsDetailPage(paragraphs, t); }),
                                 copier(ocrParagraphsText(r.paragraphs))),
        "ocr_result_paragraphs");
  }
  // Lists every table without a limit, since each takes just one short summary of its dimensions
  // and no cell content.
  if (!r.tables.empty()) {
    std::vector<QWidget*> items;
    for (const auto& table : r.tables) {
      items.push_back(
          ocrTintBox(ocrLabel(ocrText(t, "plugin_manager.image.table_summary", "表格 {index}：{rows} 行 × {cols} 列",
                                      {{QStringLiteral("index"), table.tableIndex},
                                       {QStringLiteral("rows"), table.rowCount},
                                       {QStringLiteral("cols"), table.colCount}}),
                              13, false)));
    }
    addCard(new ExpandableResultCard(ocrText(t, "plugin_manager.image.tables", "表格"), QStringLiteral("table_chart"),
                                     ocrColumn(items),
                                     ocrText(t, "plugin_manager.count_items", "{count} 项",
                                             {{QStringLiteral("count"), static_cast<int>(r.tables.size())}}),
                                     opener([tables = r.tables, t] { return tablesDetailPage(tables, t); }),
                                     copier(ocrTablesText(t, r.tables))),
            "ocr_result_tables");
  }
  // Shows the first three formulas in the short form. The summary in the header gives the full
  // count, and the detail page lists them all.
  if (!r.formulas.empty()) {
    std::vector<QWidget*> items;
    for (std::size_t i = 0; i < r.formulas.size() && i < 3; ++i) {
      items.push_back(ocrFormulaItem(t, r.formulas[i], false));
    }
    addCard(new ExpandableResultCard(ocrText(t, "plugin_manager.image.formulas", "公式"), QStringLiteral("functions"),
                                     ocrColumn(items),
                                     ocrText(t, "plugin_manager.count_items", "{count} 项",
                                             {{QStringLiteral("count"), static_cast<int>(r.formulas.size())}}),
                                     opener([formulas = r.formulas, t] { return formulasDetailPage(formulas, t); }),
                                     copier(ocrFormulasText(r.formulas))),
            "ocr_result_formulas");
  }
}

// The search stops at direct children, so a card nested inside another card's content would not be
// counted.
QList<ExpandableResultCard*> OcrResultDisplay::cards() const {
  return findChildren<ExpandableResultCard*>(QString(), Qt::FindDirectChildrenOnly);
}

// The copy text is formatted once, here, and covers the result as a whole rather than only the
// statistics. The section builder owns a copy of the result and the texts, because the page calls
// it later.
QWidget* statsDetailPage(const ocr_debug::OcrResult& result, const OcrTexts& t) {
  const QString all = ocrFormatAll(t, result);
  const auto section = [result, t](int index) -> QWidget* {
    const auto& s = result.statistics;
    switch (index) {
      case 0:
        return ocrStatSection(ocrText(t, "plugin_manager.image.task_info", "任务信息"),
                              {{ocrText(t, "plugin_manager.asr.processing_time", "处理耗时"),
                                ImageUtils::formatProcessingTime(result.processingTimeMs)},
                               {ocrText(t, "plugin_manager.image.engine_used", "使用引擎"),
                                ocr_debug::engineDisplayName(result.engineUsed)}});
      case 1:
        return ocrStatSection(
            ocrText(t, "plugin_manager.image.content_stats", "内容统计"),
            {{ocrText(t, "plugin_manager.image.total_chars", "总字数"), QString::number(s.totalChars)},
             {ocrText(t, "plugin_manager.image.total_lines", "总行数"), QString::number(s.totalLines)},
             {ocrText(t, "plugin_manager.image.total_paragraphs", "总段落数"), QString::number(s.totalParagraphs)},
             {ocrText(t, "plugin_manager.image.total_tables", "表格数"), QString::number(s.totalTables)},
             {ocrText(t, "plugin_manager.image.total_formulas", "公式数"), QString::number(s.totalFormulas)}});
      case 2:
        return ocrStatSection(ocrText(t, "plugin_manager.image.confidence", "置信度"),
                              {{ocrText(t, "plugin_manager.image.avg_confidence", "平均置信度"),
                                ImageUtils::formatPercent(s.avgConfidence)},
                               {ocrText(t, "plugin_manager.image.min_confidence", "最低置信度"),
                                ImageUtils::formatPercent(s.minConfidence)},
                               {ocrText(t, "plugin_manager.image.max_confidence", "最高置信度"),
                                ImageUtils::formatPercent(s.maxConfidence)}});
      // Reached for index 3, the last section. If no language was detected, the row stays with an
      // empty value.
      default:
        return ocrStatSection(ocrText(t, "plugin_manager.language", "语言"),
                              {{ocrText(t, "plugin_manager.image.detected_languages", "检测到的语言"),
                                s.detectedLanguages.join(QStringLiteral(", "))}});
    }
  };
  // The count of 4 belongs to the switch above: indexes 0 to 2 have their own case and 3 falls to
  // the default. A new section needs both a case and a higher count, or it would never be built or
  // the languages would appear twice.
  return new OcrDetailPage(QStringLiteral("ocr_stats_detail_page"),
                           ocrText(t, "plugin_manager.image.statistics_detail", "统计详情"),
                           ocrCopyButton(nullptr, t, [all] { return all; }), 4, section);
}

// A single card, so the builder ignores its index. The lazy list does not help with one long text;
// the view inside takes care of that itself.
QWidget* fullTextDetailPage(const QString& text, const OcrTexts& t) {
  return new OcrDetailPage(QStringLiteral("ocr_full_text_detail_page"),
                           ocrText(t, "plugin_manager.image.full_text", "全文"),
                           ocrCopyButton(nullptr, t, [text] { return text; }), 1,
                           [text, t](int) {
                             return ocrCard(ocrTextView(text, ocrText(t, "plugin_manager.image.full_text", "全文"), 14));
                           });
}

// The lines are copied into the builder, because cards are built during scrolling, long after the
// caller's vector may be gone.
QWidget* linesDetailPage(const std::vector<ocr_debug::TextLine>& lines, const OcrTexts& t) {
  const QString copy = ocrLinesText(lines);
  return new OcrDetailPage(QStringLiteral("ocr_lines_detail_page"),
                           ocrText(t, "plugin_manager.image.text_lines_count", "文本行（{count}）",
                                   {{QStringLiteral("count"), static_cast<int>(lines.size())}}),
                           ocrCopyButton(nullptr, t, [copy] { return copy; }), static_cast<int>(lines.size()),
                           [lines](int i) {
                             const auto& line = lines[static_cast<std::size_t>(i)];
                             std::vector<QWidget*> below{confidenceChip(line.confidence)};
                             // The language stands beside the confidence only if one was detected
                             // for this line.
                             if (!line.detectedLanguage.isEmpty()) {
                               below.push_back(ocrLabel(line.detectedLanguage, 12, false, ocrHint));
                             }
                             auto* column = ocrColumn({ocrLabel(line.text, 14, false, {}, true), ocrRow(below)}, 6);
                             return ocrCard(ocrRow({indexBadge(line.lineIndex), column}, true));
                           });
}

// Like the preview in the card, but with the full selectable text, the type as a chip and the
// confidence of each paragraph.
QWidget* paragraphsDetailPage(const std::vector<ocr_debug::TextParagraph>& paragraphs, const OcrTexts& t) {
  const QString copy = ocrParagraphsText(paragraphs);
  return new OcrDetailPage(
      QStringLiteral("ocr_paragraphs_detail_page"),
      ocrText(t, "plugin_manager.image.paragraphs_count", "段落（{count}）",
              {{QStringLiteral("count"), static_cast<int>(paragraphs.size())}}),
      ocrCopyButton(nullptr, t, [copy] { return copy; }), static_cast<int>(paragraphs.size()), [paragraphs, t](int i) {
        const auto& p = paragraphs[static_cast<std::size_t>(i)];
        const auto primary = [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); };
        auto* head = ocrRow({new PluginTintChip(ocrText(t, "plugin_manager.image.paragraph_index", "段落 {index}",
                                                        {{QStringLiteral("index"), p.paragraphIndex}}),
                                                {}, primary),
                             new PluginTintChip(p.paragraphType, {}, ocrHint)});
        // Appended after the stretch that ocrRow leaves at the end, so the percentage sits at the
        // right edge, away from the chips.
        static_cast<QHBoxLayout*>(head->layout())
            ->addWidget(ocrLabel(ImageUtils::formatPercent(p.confidence), 12, false, ocrHint));
        return ocrCard(ocrColumn({head, ocrLabel(p.text, 14, false, {}, true)}, 6));
      });
}

// Passes no action, so this page has no copy button in its app bar; the table texts can be copied
// from the card on the result display.
QWidget* tablesDetailPage(const std::vector<ocr_debug::OcrTable>& tables, const OcrTexts& t) {
  return new OcrDetailPage(
      QStringLiteral("ocr_tables_detail_page"),
      ocrText(t, "plugin_manager.image.tables_count", "表格（{count}）",
              {{QStringLiteral("count"), static_cast<int>(tables.size())}}),
      nullptr, static_cast<int>(tables.size()), [tables, t](int i) {
        const auto& table = tables[static_cast<std::size_t>(i)];
        auto* head = ocrRow({ocrLabel(ocrText(t, "plugin_manager.image.table_index", "表格 {index}",
                                              {{QStringLiteral("index"), table.tableIndex}}),
                                      14, true)});
        // The dimensions go behind the row's stretch and so appear at the right, opposite the
        // title.
        static_cast<QHBoxLayout*>(head->layout())
            ->addWidget(
                ocrLabel(ocrText(t, "plugin_manager.image.table_dimensions", "{rows} 行 × {cols} 列",
                                 {{QStringLiteral("rows"), table.rowCount}, {QStringLiteral("cols"), table.colCount}}),
                         12, false, ocrHint));
        std::vector<QWidget*> parts{head};
        if (!table.caption.isEmpty()) {
          parts.push_back(ocrLabel(ocrText(t, "plugin_manager.image.caption_value", "标题：{caption}",
                                           {{QStringLiteral("caption"), table.caption}}),
                                   13, false));
        }
        // Shows how many rows the table data holds, not the cells. This number is the size of
        // rows, while the heading uses the separate field rowCount.
        parts.push_back(
            ocrTintBox(ocrLabel(ocrText(t, "plugin_manager.image.table_content_rows", "表格内容：{count} 行",
                                        {{QStringLiteral("count"), static_cast<int>(table.rows.size())}}),
                                12, false, ocrHint)));
        return ocrCard(ocrColumn(parts, 6));
      });
}

// Uses the same item as the card, with the last argument true, so the confidence and the plain
// text appear here. The formulas are copied into the builder for the later batches.
QWidget* formulasDetailPage(const std::vector<ocr_debug::OcrFormula>& formulas, const OcrTexts& t) {
  const QString copy = ocrFormulasText(formulas);
  return new OcrDetailPage(
      QStringLiteral("ocr_formulas_detail_page"),
      ocrText(t, "plugin_manager.image.formulas_count", "公式（{count}）",
              {{QStringLiteral("count"), static_cast<int>(formulas.size())}}),
      ocrCopyButton(nullptr, t, [copy] { return copy; }), static_cast<int>(formulas.size()),
      [formulas, t](int i) { return ocrCard(ocrFormulaItem(t, formulas[static_cast<std::size_t>(i)], true)); });
}

}  // namespace features::plugin_manager
