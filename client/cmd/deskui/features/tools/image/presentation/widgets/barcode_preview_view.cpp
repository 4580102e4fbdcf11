/*
 * Works in two stages: setSymbol checks the content with the encoder and stores the verdict, and
 * paintEvent later draws from that stored state. Bars are laid out over barArea, not over the
 * widget's actual size, so the two match only while the widget follows sizeHint.
 */
#include "features/tools/image/presentation/widgets/barcode_preview_view.h"

#include "core/widgets/accessible_role.h"
#include "features/tools/image/services/image_barcode_service.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>

namespace features::image_tools {

namespace {

constexpr int kBarcodePreviewTextGap = 5;

QFont barcodePreviewFont() {
  QFont font;
  font.setPixelSize(14);
  return font;
}

}  // namespace

BarcodePreviewView::BarcodePreviewView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("barcodePreviewView"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
  // Runs the default symbol through the normal path, so the readable text, accessible name and
  // error state already agree before a caller sets one.
  setSymbol(symbol_);
}

void BarcodePreviewView::setSymbol(const Symbol& symbol) {
  symbol_ = symbol;
  const BarcodeSymbology& encoder = ImageBarcodeService::instance().barcodeForType(symbol.type);
  QString error;
  try {
    encoder.verify(symbol.data);
  } catch (const BarcodeException& e) {
    error = e.text();
  }
  readable_ = error.isEmpty() ? encoder.humanReadable(symbol.data) : QString();
  setAccessibleName(error.isEmpty() ? symbol.data : error);
  updateGeometry();
  update();
  // errorText_ is replaced before the signal goes out, so a slot that reads errorText() sees the
  // new text. Turning valid emits nothing but clears the stored error, so the same error is
  // reported again after a valid symbol.
  const bool changed = error != errorText_;
  errorText_ = error;
  if (changed && !error.isEmpty()) emit invalidContent(error);
}

int BarcodePreviewView::textBandHeight() const {
  return symbol_.showText ? kBarcodePreviewTextGap + QFontMetrics(barcodePreviewFont()).height() : 0;
}

QSize BarcodePreviewView::sizeHint() const {
  return {symbol_.barArea.width(), symbol_.barArea.height() + textBandHeight()};
}

void BarcodePreviewView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), symbol_.background);
  // Rejected content leaves just the background, and layout() below is not asked to encode it.
  if (!errorText_.isEmpty()) return;
  const BarcodeSymbology& encoder = ImageBarcodeService::instance().barcodeForType(symbol_.type);
  const auto width = static_cast<double>(symbol_.barArea.width());
  const auto height = static_cast<double>(symbol_.barArea.height());
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const BarcodeElement& bar : encoder.layout(symbol_.data, width, height)) {
    if (bar.dark) painter.fillRect(QRectF(bar.left, bar.top, bar.width, bar.height), symbol_.foreground);
  }
  if (symbol_.showText) {
    painter.setFont(barcodePreviewFont());
    painter.setPen(symbol_.foreground);
    const QRect band(0, symbol_.barArea.height() + kBarcodePreviewTextGap, symbol_.barArea.width(),
                     QFontMetrics(barcodePreviewFont()).height());
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop, readable_);
  }
}

}  // namespace features::image_tools
