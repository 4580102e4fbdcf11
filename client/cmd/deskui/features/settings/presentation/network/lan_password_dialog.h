#pragma once

// The one dialog that sets or changes the global LAN password, the node agent's security notice
// of the channel, and the way the network settings open the LAN pages (by router location).

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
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

// The notice as the node agent words it; a warning title and a set-password button when the text
// carries the warning sign or no password is set.
class NetworkSecurityNotice final : public QWidget {
  Q_OBJECT
 public:
  NetworkSecurityNotice(const QString& notice, bool hasPassword, std::function<void()> onSetPassword,
                        QWidget* parent = nullptr);
};

// Pushes a location on the router above context; nothing without one.
void pushNetworkLocation(const QWidget* context, const QString& location);

}  // namespace features::settings
