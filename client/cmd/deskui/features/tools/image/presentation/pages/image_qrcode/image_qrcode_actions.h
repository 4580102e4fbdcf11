#pragma once

// What the QR code page and the batch QR code page share: the colour presets, the level choices
// and the level a logo forces, the logo tile's picture, and the section subtitle that changes with
// the logo.

#include "core/async/lifetime.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <optional>

class QLabel;

namespace features::image_tools {

[[nodiscard]] QList<QColor> qrForegroundPresets();
[[nodiscard]] QList<QColor> qrBackgroundPresets();
// The level shown while a logo is set (H), else the chosen one (M for an unknown value).
[[nodiscard]] QString qrShownLevel(const QString& chosen, bool withLogo);
// "L (7%)" … "H (30%)".
[[nodiscard]] QList<SelectOption<QString>> qrLevelOptions();
// The subtitle label a section made from its text (sections keep no setter of their own).
[[nodiscard]] QLabel* qrSectionSubtitle(QWidget* section, const QString& text);
// The logo fitted into 80 × 80 with rounded corners and a round dark close badge at the top
// right; a broken-image icon for a null logo (the file cannot be shown), the badge alone while the
// logo loads (none).
[[nodiscard]] QPixmap qrLogoTilePicture(const std::optional<QImage>& logo, qreal ratio, const QColor& iconColor);

// The small picture of a logo file, decoded on a worker within the pixel cap: never on the UI
// thread, whose pages ask for it on every refresh. A newer path drops an older answer.
class QrLogoThumbnail final : public QObject {
  Q_OBJECT

 public:
  explicit QrLogoThumbnail(int maxSide, QObject* parent = nullptr);
  // The picture of the path: none while it loads (asking for a new path starts the load), a null
  // image when the file is missing, damaged or too large.
  [[nodiscard]] std::optional<QImage> get(const QString& path);

 signals:
  void ready();

 private:
  int maxSide_;
  QString path_;
  std::optional<QImage> image_;
  int run_ = 0;
  core::async::Lifetime lifetime_;
};

}  // namespace features::image_tools
