#pragma once

// What the QR code page and the batch QR code page share: the colour presets, the level choices
// and the level a logo forces, the logo tile's picture, and the section subtitle that changes with
// the logo.

#include "features/image_tools/presentation/widgets/settings_panel.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>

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
// right; a broken-image icon when the file cannot be shown.
[[nodiscard]] QPixmap qrLogoTilePicture(const QString& path, qreal ratio, const QColor& iconColor);

}  // namespace features::image_tools
