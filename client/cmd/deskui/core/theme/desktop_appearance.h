#pragma once

// What the desktop says about its look: light or dark, high contrast, reduced motion. Read from
// the desktop settings portal (org.freedesktop.portal.Settings on the session bus) and, for
// whatever the portal does not say, from the GTK settings files. Each value is unset when
// neither says anything; the caller keeps its own default then.

#include "core/theme/color_scheme.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace core::theme {

struct DesktopAppearance {
  std::optional<Brightness> brightness;
  std::optional<bool> highContrast;
  std::optional<bool> reducedMotion;

  bool operator==(const DesktopAppearance&) const = default;
};

// Each value of `first`, else the one of `fallback`.
[[nodiscard]] DesktopAppearance mergedAppearance(const DesktopAppearance& first, const DesktopAppearance& fallback);

// Portal settings as ReadAll answers them: namespace → key → value.
using PortalSettings = QMap<QString, QVariantMap>;

// The namespaces the portal is asked for: the standard appearance one, then the desktops'
// own switches that portal back ends pass through (GNOME's animation and contrast keys,
// KDE's animation speed).
[[nodiscard]] const QStringList& portalAppearanceNamespaces();

// "org.freedesktop.appearance": "color-scheme" (1 dark, 2 light), "contrast" (1 high),
// "reduced-motion" (1 reduce); 0 means no preference and leaves the value to the next source.
// Then "org.gnome.desktop.interface" "enable-animations", "org.gnome.desktop.a11y.interface"
// "high-contrast" and "org.kde.kdeglobals.KDE" "AnimationDurationFactor" (0: no animations).
[[nodiscard]] DesktopAppearance appearanceFromPortal(const PortalSettings& settings);

// The GTK settings file (GTK 4's, then GTK 3's) under XDG_CONFIG_HOME (default ~/.config):
// "gtk-application-prefer-dark-theme" or a "-dark" theme name for dark, a "HighContrast"
// theme name for high contrast, "gtk-enable-animations" for motion.
[[nodiscard]] DesktopAppearance appearanceFromGtkSettings(const QProcessEnvironment& environment);

// CORVANE_REDUCED_MOTION "1" or "0" (also true/false, yes/no): the user's override of the
// desktop's motion switch; unset for anything else.
[[nodiscard]] std::optional<bool> forcedReducedMotion(const QProcessEnvironment& environment);

// The session bus to ask: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket under
// XDG_RUNTIME_DIR; empty when there is none. Never starts a bus of its own.
[[nodiscard]] QString sessionBusAddress(const QProcessEnvironment& environment);

}  // namespace core::theme
