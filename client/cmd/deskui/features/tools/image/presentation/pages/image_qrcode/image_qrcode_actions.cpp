/*
 * Holds the fixed colour and level choices and draws the logo tile from a picture decoded in the
 * background. The optional that QrLogoThumbnail::get() returns has the three states
 * qrLogoTilePicture() draws: none while loading, a null image after a failure, otherwise the
 * picture. A caller that got none asks again after ready().
 */
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_actions.h"

#include "core/async/worker.h"
#include "core/theme/material_icons.h"
#include "features/tools/image/services/image_service_support.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace features::image_tools {

QList<SelectOption<QString>> qrLevelOptions() {
  return {{QStringLiteral("L (7%)"), QStringLiteral("L"), QString()},
          {QStringLiteral("M (15%)"), QStringLiteral("M"), QString()},
          {QStringLiteral("Q (25%)"), QStringLiteral("Q"), QString()},
          {QStringLiteral("H (30%)"), QStringLiteral("H"), QString()}};
}

// The subtitle label a section made from its text (sections keep no setter of their own).
QLabel* qrSectionSubtitle(QWidget* section, const QString& text) {
  // Matches the text shown now, so look the label up before changing it; the first match wins.
  for (auto* label : section->findChildren<QLabel*>()) {
    if (label->text() == text) return label;
  }
  return nullptr;
}

QPixmap qrLogoTilePicture(const std::optional<QImage>& logo, qreal ratio, const QColor& iconColor) {
  constexpr int kSide = 88;
  QPixmap out(QSize(kSide, kSide) * ratio);
  out.setDevicePixelRatio(ratio);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 8, 80, 80);
  if (!logo) {
    // still loading: the badge alone
  } else if (logo->isNull()) {
    painter.drawPixmap(QPointF(16, 24),
                       core::theme::MaterialIcons::pixmap(QStringLiteral("broken_image"), 48, iconColor, ratio));
  } else {
    // Scaled to fit and centred in the box: a 1000 × 500 logo becomes 80 × 40 at (0, 28).
    const QSizeF fitted = QSizeF(logo->size()).scaled(80, 80, Qt::KeepAspectRatio);
    const QRectF at(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                    fitted.height());
    QPainterPath clip;
    clip.addRoundedRect(at, 8, 8);
    painter.setClipPath(clip);
    painter.drawImage(at, *logo);
    // The badge overhangs the box by 8 at the top and right, so the logo's clip would cut it.
    painter.setClipping(false);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 180));
  painter.drawEllipse(QRectF(kSide - 24, 0, 24, 24));
  painter.drawPixmap(QPointF(kSide - 20, 4),
                     core::theme::MaterialIcons::pixmap(QStringLiteral("close"), 16, Qt::white, ratio));
  return out;
}

QrLogoThumbnail::QrLogoThumbnail(int maxSide, QObject* parent) : QObject(parent), maxSide_(maxSide) {}

std::optional<QImage> QrLogoThumbnail::get(const QString& path) {
  // Also true while the load runs, so repeated refreshes get none again instead of starting a
  // second load.
  if (path == path_) {
    return image_;
  }
  path_ = path;
  image_.reset();
  const int run = ++run_;
  // Values come in as parameters, which the coroutine keeps; captures would die with the temporary
  // lambda at the first suspension.
  [](QPointer<QrLogoThumbnail> self, core::async::LifetimeToken alive, QString path, int maxSide,
     int run) -> QCoro::Task<> {
    QImage image;
    try {
      // A throw leaves the image null, and storing that ends the loading state.
      image = co_await core::async::runOnWorker([path, maxSide] { return loadCheckedThumbnail(path, maxSide); });
    } catch (...) {
    }
    if (!alive || !self || run != self->run_) {
      co_return;  // gone, or asked for another logo since
    }
    self->image_ = image;
    emit self->ready();
  }(this, lifetime_.token(), path, maxSide_, run);
  return std::nullopt;
}

QList<QColor> qrForegroundPresets() {
  return {Qt::black, Qt::white, QColor(0xF44336), QColor(0xFF9800), QColor(0xFFEB3B), QColor(0x4CAF50),
          QColor(0x2196F3), QColor(0x9C27B0)};
}

QList<QColor> qrBackgroundPresets() {
  return {Qt::white, QColor(0xF5F5F5), QColor(0xFFF9C4), QColor(0xE1F5FE), QColor(0xE8F5E9), QColor(0xFCE4EC)};
}

QString qrShownLevel(const QString& chosen, bool withLogo) {
  // The logo hides modules in the middle, so the highest correction level overrides the choice.
  if (withLogo) return QStringLiteral("H");
  if (chosen == QLatin1String("L") || chosen == QLatin1String("M") || chosen == QLatin1String("Q") ||
      chosen == QLatin1String("H")) {
    return chosen;
  }
  return QStringLiteral("M");
}

}  // namespace features::image_tools
