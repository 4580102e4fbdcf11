/*
 * Picks the look of the start-up splash and paints it. splashLookFor settles dark, contrast and
 * motion, and the widget keeps the look it is given; splashMarkResource turns that look into the
 * name of a picture, which paintEvent loads when it first draws the mark and again when the pixel
 * ratio changes. Once showFailure has stored a text, paintEvent draws it over the same gradient
 * instead of the mark.
 */
#include "app/launcher/launcher_splash.h"

#include "core/theme/desktop_appearance.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace app::launcher {
namespace {

// As the application's start-up pages draw them (the brand panel and its mark).
constexpr QRgb kLightTop = 0xFFF7F7FFu;
constexpr QRgb kLightBottom = 0xFFECEEFFu;
constexpr QRgb kDarkTop = 0xFF171724u;
constexpr QRgb kDarkBottom = 0xFF22243Du;
constexpr int kMarkEdge = 192;

std::optional<bool> forcedDark(const QStringList& arguments, const QProcessEnvironment& environment) {
  QString mode = environment.value(QStringLiteral("CORVANE_THEME"));
  for (const QString& argument : arguments) {
    if (argument.startsWith(QLatin1String("--theme="))) {
      const QString value = argument.section(QLatin1Char('='), 1);
      if (value == QLatin1String("light") || value == QLatin1String("dark") || value == QLatin1String("system")) {
        // Just the three known values take over, so --theme=blue leaves the earlier choice
        // standing; of several valid arguments the last wins.
        mode = value;
      }
    }
  }
  if (mode == QLatin1String("light")) {
    return false;
  }
  if (mode == QLatin1String("dark")) {
    return true;
  }
  // Reached for system, unset or unknown: nothing is forced and the caller asks the desktop.
  return std::nullopt;
}

}  // namespace

SplashLook splashLookFor(const QStringList& arguments, const QProcessEnvironment& environment) {
  const core::theme::DesktopAppearance desktop = core::theme::appearanceFromGtkSettings(environment);
  SplashLook look;
  if (const auto dark = forcedDark(arguments, environment)) {
    look.dark = *dark;
  } else if (desktop.brightness) {
    look.dark = *desktop.brightness == core::theme::Brightness::dark;
  } else {
    look.dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
  }
  look.highContrast = desktop.highContrast.value_or(false);
  look.reducedMotion =
      core::theme::forcedReducedMotion(environment).value_or(desktop.reducedMotion.value_or(false));
  return look;
}

QString splashMarkResource(const SplashLook& look, int pixelRatio) {
  // High contrast goes first: with both flags set the name says contrast, so the pair needs no
  // picture of its own.
  const char* variant = look.highContrast ? "contrast" : look.reducedMotion ? "still" : "normal";
  return QStringLiteral(":/launcher/splash_mark_%1_%2@%3x.png")
      .arg(QLatin1String(look.dark ? "dark" : "light"), QLatin1String(variant))
      .arg(pixelRatio);
}

LauncherSplash::LauncherSplash(const SplashLook& look, QWidget* parent) : QWidget(parent), look_(look) {
  setObjectName(QStringLiteral("startup_splash"));
  setAccessibleName(QStringLiteral("Corvane"));
}

void LauncherSplash::showFailure(const QString& text) {
  failure_ = text;
  setAccessibleDescription(text);
  update();
}

void LauncherSplash::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, QColor::fromRgba(look_.dark ? kDarkTop : kLightTop));
  gradient.setColorAt(1, QColor::fromRgba(look_.dark ? kDarkBottom : kLightBottom));
  painter.fillRect(rect(), gradient);
  if (!failure_.isEmpty()) {
    painter.setPen(look_.dark ? QColor(0xE4, 0xE1, 0xEC) : QColor(0x1B, 0x1B, 0x21));
    painter.drawText(rect().adjusted(48, 48, -48, -48), Qt::AlignCenter | Qt::TextWordWrap, failure_);
    return;
  }
  // A fractional ratio such as 1.25 takes the picture for 2.
  const int ratio = devicePixelRatioF() > 1.0 ? 2 : 1;
  // markRatio_ starts at 0, so the first drawing loads the picture; one that failed to load is not
  // tried again until the ratio changes.
  if (markRatio_ != ratio) {
    mark_ = QImage(splashMarkResource(look_, ratio));
    mark_.setDevicePixelRatio(ratio);
    markRatio_ = ratio;
  }
  if (mark_.isNull()) {
    return;
  }
  const QPoint corner((width() - kMarkEdge) / 2, (height() - kMarkEdge) / 2);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(corner, QSize(kMarkEdge, kMarkEdge)), mark_);
}

}  // namespace app::launcher
