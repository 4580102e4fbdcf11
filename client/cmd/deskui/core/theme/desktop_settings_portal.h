#pragma once

// Follows the desktop's look live: the settings portal's appearance values (read once, then
// kept in step through its SettingChanged signal) over the GTK settings files, and hands the
// result to the theme manager (mode system's light or dark, high contrast) and the
// reduced-motion flag. Where there is no session bus or no portal, the GTK files (or
// nothing) decide, and App works as before.

#include "core/theme/desktop_appearance.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

class QDBusMessage;

namespace core::theme {

class DesktopSettingsPortal final : public QObject {
  Q_OBJECT

 public:
  inline static constexpr auto kService = "org.freedesktop.portal.Desktop";
  inline static constexpr auto kPath = "/org/freedesktop/portal/desktop";
  inline static constexpr auto kInterface = "org.freedesktop.portal.Settings";

  // Reads the GTK files at once and asks the portal without waiting for it: the portal's
  // answer (usually within the first frames) replaces what the files said.
  explicit DesktopSettingsPortal(QProcessEnvironment environment, QObject* parent = nullptr);
  ~DesktopSettingsPortal() override;

  // What the desktop says now: the portal's values over the files'.
  [[nodiscard]] DesktopAppearance appearance() const { return appearance_; }
  // Whether the portal has answered (false without a bus or portal).
  [[nodiscard]] bool portalAnswered() const { return answered_; }

 signals:
  // Emitted only when the resolved appearance changes.
  void appearanceChanged(const core::theme::DesktopAppearance& appearance);

 private slots:
  void onSettingChanged(const QDBusMessage& message);

 private:
  void connectToPortal();
  void resolve();

  QProcessEnvironment environment_;
  QString connectionName_;
  PortalSettings settings_;
  DesktopAppearance files_;
  DesktopAppearance appearance_;
  bool answered_ = false;
};

// Applies the desktop's appearance to the theme manager and the reduced-motion flag, now and
// on every change. CORVANE_REDUCED_MOTION ("1"/"0") overrides the desktop's motion switch.
// The follower belongs to `owner` (the application object at start-up).
DesktopSettingsPortal* followDesktopAppearance(const QProcessEnvironment& environment, QObject* owner);

}  // namespace core::theme

Q_DECLARE_METATYPE(core::theme::DesktopAppearance)
