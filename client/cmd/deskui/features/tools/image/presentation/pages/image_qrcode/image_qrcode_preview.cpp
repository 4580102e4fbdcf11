/*
 * Shows the code in two layers: render() encodes the content into code_ and picks the state, and
 * paintEvent() draws the card, that image and the logo over it, or an icon with a text. New
 * requests, a finished module load and a changed code side lead to render(); a decoded logo only
 * needs a repaint. Both the module and the logo arrive through coroutines that hold the view by
 * QPointer, since it may be gone when they resume.
 */
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_preview.h"

#include "core/async/worker.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "features/tools/image/services/image_codes.h"
#include "features/tools/image/services/image_service_support.h"

#include <QCoro/QCoroTask>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace features::image_tools {

// Takes the largest square the insets leave, at most 320, with a margin of 20 around the code. For
// 500 × 300 the insets are 16 and 4, leaving 468 × 292, so the card is 292 and the code 252. An
// area smaller than its insets gives 0 for both.
QrPreviewSizes QrPreviewSizes::forArea(int width, int height) {
  const int inset = width < 600 ? 16 : 32;
  const int vertical = height >= 400 ? inset : 4;
  const int availableWidth = std::max(0, width - 2 * inset);
  const int availableHeight = std::max(0, height - 2 * vertical);
  const int card = std::min({availableWidth, availableHeight, 320});
  return {card, std::clamp(card - 40, 0, 280)};
}

QrCodePreviewView::QrCodePreviewView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("image_qrcode_preview"));
  setMinimumSize(200, 200);
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
  awaitCodesModule();
}

void QrCodePreviewView::awaitCodesModule() {
  // render() calls this each time it finds the module absent, so the flag keeps a second load from
  // starting.
  if (loadingCodes_ || imageCodesModuleLoaded()) {
    return;
  }
  loadingCodes_ = true;
  [](QPointer<QrCodePreviewView> self) -> QCoro::Task<> {
    const bool loaded = co_await loadImageCodesModule();
    if (!self) {
      co_return;
    }
    self->loadingCodes_ = false;
    // Both flags must be set before render(): after a failure it then shows the error instead of
    // asking for the module again.
    self->codesUnavailable_ = !loaded;
    self->render();
  }(this);
}

void QrCodePreviewView::setRequest(const QrCodeRenderRequest& request, const QString& emptyText,
                                   const QString& errorText) {
  request_ = request;
  emptyText_ = emptyText;
  errorText_ = errorText;
  const QString logoPath = request.logoPath.value_or(QString());
  if (logoPath != logoPath_) {
    logoPath_ = logoPath;
    // Cleared at once, so the old logo is not drawn while the new one is decoded.
    logo_ = QImage();
    loadLogo();
  }
  render();
}

void QrCodePreviewView::loadLogo() {
  // Raised before the empty check, so removing the logo also drops a load still running.
  const int run = ++logoRun_;
  if (logoPath_.isEmpty()) {
    return;
  }
  // Off the UI thread and within the pixel cap: the code shows at once, the logo when decoded.
  [](QPointer<QrCodePreviewView> self, QString path, int run) -> QCoro::Task<> {
    QImage logo;
    try {
      logo = co_await core::async::runOnWorker([path] { return loadCheckedThumbnail(path, 256); });
    } catch (...) {
    }
    if (!self || run != self->logoRun_) {
      co_return;
    }
    self->logo_ = logo;
    // A repaint is enough: the code depends on whether a logo path is set, not on its pixels.
    self->update();
  }(this, logoPath_, run);
}

void QrCodePreviewView::render() {
  const int side = sizes().code;
  // Reset first, so the empty and error states leave no old code behind.
  code_ = QImage();
  if (request_.content.isEmpty()) {
    shown_ = Shown::empty;
  } else if (!imageCodesModuleLoaded()) {
    shown_ = codesUnavailable_ ? Shown::error : Shown::empty;
    if (!codesUnavailable_) {
      awaitCodesModule();
    }
  } else {
    try {
      // The code alone: the logo is drawn over it here, without the saved file's white square.
      QrCodeRenderRequest plain = request_;
      plain.logoPath.reset();
      // Asks the original request about the logo, because the copy has just lost its path.
      plain.errorCorrectionLevel = ImageQrcodeRenderService::effectiveLevel(request_.errorCorrectionLevel,
                                                                            request_.logoPath.has_value());
      // The side is 0 in a very small area, but the encoder still gets at least 21.
      plain.size = std::max(side, 21);
      code_ = ImageQrcodeRenderService::instance().renderImageNow(plain);
      shown_ = Shown::code;
    } catch (...) {
      shown_ = Shown::error;
    }
  }
  // Recorded in every state, so resizeEvent() renders again only when the side changes; growing
  // beyond the 280 limit costs no new encoding.
  renderedSide_ = side;
  setAccessibleName(shown_ == Shown::code ? request_.content : shown_ == Shown::empty ? emptyText_ : errorText_);
  update();
}

void QrCodePreviewView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (sizes().code != renderedSide_) {
    render();
  }
}

void QrCodePreviewView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto s = sizes();
  if (s.card <= 0) return;
  const QRectF card((width() - s.card) / 2.0, (height() - s.card) / 2.0, s.card, s.card);
  // A soft shadow under the card.
  for (int i = 1; i <= 6; ++i) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 8));
    painter.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), 16 + i, 16 + i);
  }
  painter.setBrush(request_.backgroundColor);
  painter.drawRoundedRect(card, 16, 16);
  const QRectF inner = card.adjusted(20, 20, -20, -20);
  const auto& theme = core::theme::ThemeContextX::theme(this);
  if (shown_ == Shown::code && !code_.isNull()) {
    // Smoothing would blur the edges between modules when the image is scaled; it is turned on
    // again for the logo.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF target((width() - s.code) / 2.0, (height() - s.code) / 2.0, s.code, s.code);
    painter.drawImage(target, code_);
    if (request_.logoPath && !logo_.isNull()) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      // With a code of 280 and a ratio of 0.2 the box is 56, and a 256 × 128 logo is drawn 56 ×
      // 28.
      const double box = s.code * request_.logoSizeRatio;
      const QSizeF fitted = QSizeF(logo_.size()).scaled(box, box, Qt::KeepAspectRatio);
      const QRectF at(target.center().x() - fitted.width() / 2, target.center().y() - fitted.height() / 2,
                      fitted.width(), fitted.height());
      painter.drawImage(at, logo_);
    }
    return;
  }
  // The other case covers both a missing content and a module still loading.
  const bool error = shown_ == Shown::error;
  const QColor tone = error ? core::theme::toQColor(core::theme::ThemeDataVisualX::statusVisual(theme).error)
                            : (request_.backgroundColor.lightnessF() > 0.5 ? QColor(0x75, 0x75, 0x75)
                                                                           : QColor(0xBD, 0xBD, 0xBD));
  const int iconSize = error ? 48 : 72;
  const QPixmap icon = core::theme::MaterialIcons::pixmap(error ? QStringLiteral("error_outline")
                                                                : QStringLiteral("qr_code_2"),
                                                          iconSize, tone, devicePixelRatioF());
  // Raised by 16 to make room for the text: on a 320 card the 72 icon starts at 108 and the text
  // at 188.
  const QPointF iconAt(inner.center().x() - iconSize / 2.0, inner.center().y() - iconSize / 2.0 - 16);
  painter.drawPixmap(iconAt, icon);
  painter.setPen(tone);
  QFont font = this->font();
  font.setPixelSize(14);
  painter.setFont(font);
  const QRectF textBox(inner.left(), iconAt.y() + iconSize + 8, inner.width(), 44);
  painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, error ? errorText_ : emptyText_);
}

}  // namespace features::image_tools
