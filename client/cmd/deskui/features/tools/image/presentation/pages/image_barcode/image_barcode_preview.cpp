/*
 * Shows a live barcode on a card, or an icon with a message in its place, and a pixel-size caption
 * below. The constructor creates the widgets once; setState() then picks one of three modes from
 * the snapshot it is given and sizes the stack to match. The symbol goes into the drawing view
 * before the mode is picked, because the view's error text takes part in that choice. The mode
 * stays readable through shown(), and the background colour is kept so a theme change can repaint
 * the card without a new state.
 */
#include "features/tools/image/presentation/pages/image_barcode/image_barcode_preview.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeDataVisualX;
using core::theme::toQColor;

}  // namespace

ImageBarcodePreview::ImageBarcodePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("image_barcode_preview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::lg);
  // This stretch and the one added last share the spare height, which keeps the card and caption
  // centred vertically.
  column->addStretch(1);
  card_ = new QFrame(this);
  card_->setObjectName(QStringLiteral("image_barcode_preview_card"));
  auto* shadow = new QGraphicsDropShadowEffect(card_);
  shadow->setBlurRadius(24);
  shadow->setOffset(0, 4);
  shadow->setColor(QColor(0, 0, 0, 40));
  card_->setGraphicsEffect(shadow);
  auto* cardColumn = new QVBoxLayout(card_);
  cardColumn->setContentsMargins(Insets::all(Spacing::xlPlus));
  stack_ = new QStackedWidget(card_);
  view_ = new BarcodePreviewView(stack_);
  // Signal to signal: a rejection is passed on as it is, so a listener needs no access to the
  // inner view.
  connect(view_, &BarcodePreviewView::invalidContent, this, &ImageBarcodePreview::invalidContent);
  box_ = new QWidget(stack_);
  auto* boxColumn = new QVBoxLayout(box_);
  boxColumn->setContentsMargins(Insets::all(Spacing::md));
  boxColumn->setSpacing(Spacing::md);
  boxColumn->addStretch(1);
  boxIcon_ = new QLabel(box_);
  boxIcon_->setAlignment(Qt::AlignCenter);
  message_ = pageText(box_, core::theme::TextRole::bodyMedium);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  boxColumn->addWidget(boxIcon_, 0, Qt::AlignHCenter);
  boxColumn->addWidget(message_);
  boxColumn->addStretch(1);
  stack_->addWidget(view_);
  stack_->addWidget(box_);
  cardColumn->addWidget(stack_, 0, Qt::AlignCenter);
  column->addWidget(card_, 0, Qt::AlignHCenter);
  caption_ = pageText(this, core::theme::TextRole::bodySmall, "muted");
  caption_->setObjectName(QStringLiteral("image_barcode_size_caption"));
  caption_->setAlignment(Qt::AlignCenter);
  column->addWidget(caption_);
  column->addStretch(1);
  core::theme::onThemeChange(this, [this] { applyCardLook(); });
}

// A stored error wins over empty content, and empty content wins over an error the view reports
// itself.
void ImageBarcodePreview::setState(const State& state) {
  const auto& symbol = state.symbol;
  background_ = symbol.background;
  view_->setSymbol(symbol);
  if (state.error) {
    shown_ = Shown::error;
  } else if (symbol.data.isEmpty()) {
    shown_ = Shown::empty;
  } else if (!view_->errorText().isEmpty()) {
    // Rejected just now: the error state shows at once; the page stores the error after this turn.
    shown_ = Shown::error;
  } else {
    shown_ = Shown::symbol;
  }
  if (shown_ == Shown::symbol) {
    stack_->setCurrentWidget(view_);
    stack_->setFixedSize(view_->sizeHint());
  } else {
    stack_->setCurrentWidget(box_);
    const bool error = shown_ == Shown::error;
    const QString text = error ? (state.error ? state.errorMessage : view_->errorText()) : state.emptyText;
    // The box keeps the bar area's size, taller only when the encoder's message needs more lines.
    const int iconSide = error ? 40 : 48;
    // The 4000 px height only gives the wrapped text room to be measured. For a 300 x 100 bar area
    // the text wraps at 284 px; an error text 34 px high needs 34 + 40 + 32 = 106, so the stack
    // grows to 106, while a 17 px line needs 89 and leaves it at 100.
    const QRect textBox = QFontMetrics(message_->font())
                              .boundingRect(QRect(0, 0, std::max(40, symbol.barArea.width() - 16), 4000),
                                            Qt::TextWordWrap | Qt::AlignHCenter, text);
    stack_->setFixedSize(symbol.barArea.width(), std::max(symbol.barArea.height(), textBox.height() + iconSide + 32));
    core::widgets::setPlainText(message_, text);
    setPageIcon(boxIcon_, error ? QStringLiteral("error_outline") : QStringLiteral("view_week"), error ? 40 : 48,
                [error](const core::theme::ThemeData& t) {
                  return error ? toQColor(ThemeDataVisualX::statusVisual(t).error)
                               : toQColor(ThemeDataVisualX::semanticColors(t).border);
                });
    boxIcon_->setFixedSize(error ? 40 : 48, error ? 40 : 48);
    // The box stands on the user's background colour, not the theme's surface: its muted text
    // follows that colour so it stays readable in either theme.
    const auto& theme = core::theme::ThemeContextX::theme(this);
    // White has lightness 1.0 and gets the dark grey; black has 0.0 and gets the light grey.
    // Errors keep the theme's error colour on both.
    const bool lightCard = background_.lightnessF() > 0.5;
    const QColor color = error ? toQColor(ThemeDataVisualX::statusVisual(theme).error)
                               : (lightCard ? QColor(0x75, 0x75, 0x75) : QColor(0xBD, 0xBD, 0xBD));
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    message_->setAccessibleName(text);
  }
  caption_->setVisible(shown_ == Shown::symbol);
  core::widgets::setPlainText(caption_, QStringLiteral("%1 × %2 px")  // visible-text-ok: size and unit
                                            .arg(symbol.barArea.width())
                                            .arg(symbol.barArea.height()));
  applyCardLook();
}

// The object-name selector confines the rule to the card, so frames and labels inside it don't
// pick up the background. HexArgb keeps the colour's alpha; white becomes #ffffffff.
void ImageBarcodePreview::applyCardLook() {
  card_->setStyleSheet(QStringLiteral("QFrame#image_barcode_preview_card { background: %1; border-radius: 16px; }")
                           .arg(background_.name(QColor::HexArgb)));
}

}  // namespace features::image_tools
