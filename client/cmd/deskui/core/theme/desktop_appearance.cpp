/*
 * Turns portal settings, GTK settings files and environment variables into optional appearance
 * values. An empty optional means that a source said nothing, which differs from a stated false,
 * and this difference lets sources be layered. The portal and GTK readers each fill a
 * DesktopAppearance, and mergedAppearance joins two of them value by value. No default is chosen
 * here and no appearance is kept between calls.
 */
#include "core/theme/desktop_appearance.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace core::theme {

namespace {

constexpr auto kAppearance = "org.freedesktop.appearance";
constexpr auto kGnomeInterface = "org.gnome.desktop.interface";
constexpr auto kGnomeA11y = "org.gnome.desktop.a11y.interface";
constexpr auto kKde = "org.kde.kdeglobals.KDE";

// Empty text gives an unset result, so a key missing from a settings file or the environment is
// not mistaken for "off".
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

// An absent namespace, an absent key and an invalid QVariant all give the same unset result.
std::optional<QVariant> valueOf(const PortalSettings& settings, const char* space, const char* key) {
  const auto found = settings.constFind(QLatin1String(space));
  if (found == settings.constEnd()) {
    return std::nullopt;
  }
  const auto value = found->constFind(QLatin1String(key));
  if (value == found->constEnd() || !value->isValid()) {
    return std::nullopt;
  }
  return *value;
}

// The portal's enumerations arrive as uint32; a back end that sends another integer type
// still means the same number.
std::optional<uint> enumValue(const PortalSettings& settings, const char* space, const char* key) {
  const auto value = valueOf(settings, space, key);
  bool ok = false;
  // ok stays false when there is no value and also when the conversion fails, so the one test
  // below covers both.
  const uint number = value ? value->toUInt(&ok) : 0;
  return ok ? std::optional<uint>(number) : std::nullopt;
}

std::optional<bool> boolValue(const PortalSettings& settings, const char* space, const char* key) {
  const auto value = valueOf(settings, space, key);
  // The type must be exactly bool. QVariant would also convert texts and numbers, so a value of
  // the wrong kind would otherwise count as a switch.
  if (!value || value->typeId() != QMetaType::Bool) {
    return std::nullopt;
  }
  return value->toBool();
}

}  // namespace

DesktopAppearance mergedAppearance(const DesktopAppearance& first, const DesktopAppearance& fallback) {
  // The conditions test whether a value is present, not whether it is true: a stated false in
  // first wins over a true in fallback.
  return {first.brightness ? first.brightness : fallback.brightness,
          first.highContrast ? first.highContrast : fallback.highContrast,
          first.reducedMotion ? first.reducedMotion : fallback.reducedMotion};
}

const QStringList& portalAppearanceNamespaces() {
  static const QStringList spaces = {QLatin1String(kAppearance), QLatin1String(kGnomeInterface),
                                     QLatin1String(kGnomeA11y), QLatin1String(kKde)};
  return spaces;
}

DesktopAppearance appearanceFromPortal(const PortalSettings& settings) {
  DesktopAppearance out;
  // An empty optional compares unequal to both numbers, so the dereference below is reached only
  // with 1 or 2. Any other number, such as 0 or 7, leaves the brightness unset.
  if (const auto scheme = enumValue(settings, kAppearance, "color-scheme"); scheme == 1u || scheme == 2u) {
    out.brightness = *scheme == 1u ? Brightness::dark : Brightness::light;
  }
  if (enumValue(settings, kAppearance, "contrast") == 1u) {
    out.highContrast = true;
  } else {
    // Reached for a contrast of 0 as well as for a missing one; the GNOME key may then state true,
    // state false or leave it unset.
    out.highContrast = boolValue(settings, kGnomeA11y, "high-contrast");
  }
  // The first source with a statement decides. GNOME animations switched on already state false,
  // so the KDE factor is not looked at then.
  if (enumValue(settings, kAppearance, "reduced-motion") == 1u) {
    out.reducedMotion = true;
  } else if (const auto animations = boolValue(settings, kGnomeInterface, "enable-animations")) {
    out.reducedMotion = !*animations;
  } else if (const auto factor = valueOf(settings, kKde, "AnimationDurationFactor")) {
    bool ok = false;
    const double speed = factor->toDouble(&ok);
    if (ok) {
      out.reducedMotion = speed <= 0;
    }
  }
  return out;
}

DesktopAppearance appearanceFromGtkSettings(const QProcessEnvironment& environment) {
  QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
  if (config.isEmpty()) {
    // HOME is taken from the given environment; the home directory of the process is used only
    // when that environment has no HOME.
    config = environment.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
  }
  DesktopAppearance out;
  // GTK 4's file speaks first, value by value.
  for (const char* folder : {"gtk-4.0", "gtk-3.0"}) {
    const QString path = config + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/settings.ini");
    if (!QFileInfo::exists(path)) {
      continue;
    }
    const QSettings settings(path, QSettings::IniFormat);
    DesktopAppearance file;
    const QString themeName = settings.value(QStringLiteral("Settings/gtk-theme-name")).toString();
    const auto preferDark = switchValue(settings.value(QStringLiteral("Settings/gtk-application-prefer-dark-theme")).toString());
    // A dark theme name is tested before the explicit false, so "Adwaita-dark" with a preference
    // of 0 still gives dark.
    if (preferDark == true || themeName.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ||
        themeName.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive)) {
      file.brightness = Brightness::dark;
    } else if (preferDark == false) {
      file.brightness = Brightness::light;
    }
    // A name without "HighContrast" states false, which keeps a high contrast theme in the GTK 3
    // file from applying when the GTK 4 file names a plain one.
    if (!themeName.isEmpty()) {
      file.highContrast = themeName.contains(QLatin1String("HighContrast"), Qt::CaseInsensitive);
    }
    if (const auto enabled = switchValue(settings.value(QStringLiteral("Settings/gtk-enable-animations")).toString())) {
      file.reducedMotion = !*enabled;
    }
    // What is already in out goes first, so the order of the folders in the loop is their
    // priority.
    out = mergedAppearance(out, file);
  }
  return out;
}

std::optional<bool> forcedReducedMotion(const QProcessEnvironment& environment) {
  return switchValue(environment.value(QStringLiteral("CORVANE_REDUCED_MOTION")));
}

QString sessionBusAddress(const QProcessEnvironment& environment) {
  const QString address = environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  if (!address.isEmpty()) {
    return address;
  }
  const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
  // Without this check an empty directory would make the path "/bus" at the file system root.
  if (!runtime.isEmpty()) {
    const QString socket = runtime + QStringLiteral("/bus");
    if (QFileInfo(socket).exists()) {
      return QStringLiteral("unix:path=") + socket;
    }
  }
  return {};
}

}  // namespace core::theme
