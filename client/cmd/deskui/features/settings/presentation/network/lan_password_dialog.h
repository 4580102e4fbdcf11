#pragma once

// The one dialog that sets or changes the global LAN password (the network settings, the LAN peers
// page and the analysis asset sync guide all open it), and the way the network settings open the
// LAN pages (by router location).

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace features::settings {

// Empty when the password may be set, else the first refusal: empty, shorter than 8 UTF-16 code
// units, or a confirmation that differs (both compared trimmed).
[[nodiscard]] QString lanPasswordRefusal(const QWidget* context, const QString& password, const QString& confirmation);

struct LanPasswordDialog final {
  // The trimmed password, or none when cancelled or dismissed. The fields are cleared when the
  // dialog closes, whatever the outcome.
  static QCoro::Task<std::optional<QString>> show(QWidget* context, bool hasExistingPassword = false);
};

// Pushes a location on the router above context; nothing without one.
void pushNetworkLocation(const QWidget* context, const QString& location);

}  // namespace features::settings
