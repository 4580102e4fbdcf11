#pragma once

// Small one-colour logos of the three operating-system families the OS page recognises; the
// icon font has none of them. Names: "os_linux", "os_apple", "os_windows".

#include <QColor>
#include <QPixmap>
#include <QString>

namespace features::environment {

[[nodiscard]] bool isOsLogo(const QString& name);
[[nodiscard]] QPixmap osLogoPixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// The logo of an operating-system family ("linux", "darwin", "windows" in any case), else the
// desktop-computer icon of the icon font.
[[nodiscard]] QString osIconName(const QString& os);

}  // namespace features::environment
