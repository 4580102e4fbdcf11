#include "core/theme/reduced_motion.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <optional>

namespace core::theme {

ReducedMotion& ReducedMotion::instance() {
  // Never destroyed: widgets read it while the application tears down.
  static auto* flag = new ReducedMotion();
  return *flag;
}

void ReducedMotion::set(bool reduced) {
  if (reduced == on_) {
    return;
  }
  on_ = reduced;
  emit changed(on_);
}

namespace {

std::optional<bool> switchValue(QString text) {
  text = text.trimmed().toLower();
  if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes")) {
    return true;
  }
  if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no")) {
    return false;
  }
  return std::nullopt;
}

}  // namespace

bool platformAsksForReducedMotion(const QProcessEnvironment& environment) {
  if (const auto forced = switchValue(environment.value(QStringLiteral("CORVANE_REDUCED_MOTION")))) {
    return *forced;
  }
  QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
  if (config.isEmpty()) {
    config = environment.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
  }
  for (const char* folder : {"gtk-4.0", "gtk-3.0"}) {
    const QString path = config + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/settings.ini");
    if (!QFile::exists(path)) {
      continue;
    }
    const QSettings settings(path, QSettings::IniFormat);
    if (const auto enabled = switchValue(settings.value(QStringLiteral("Settings/gtk-enable-animations")).toString())) {
      return !*enabled;
    }
  }
  return false;
}

}  // namespace core::theme
