#pragma once

// The LAN channel password: typed twice, at least 8 characters; the one set-up guidance card of
// LAN capabilities; and the security notice of the channel.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace features::lan_sharing {

// Empty when the password may be set, else the refusal's text.
[[nodiscard]] QString lanPasswordProblem(const QWidget* context, const QString& password, const QString& confirmation);

struct LanPasswordDialog final {
  // The trimmed password, or none when cancelled.
  static QCoro::Task<std::optional<QString>> show(QWidget* context, bool hasExistingPassword = false);
};

enum class LanSetupPromptAction { setPassword, enableLan, enableCapability };

// One step at a time: the password, then the channel, then the capability; nothing when all are done.
class LanSetupPrompt final : public QWidget {
  Q_OBJECT
 public:
  LanSetupPrompt(bool hasPassword, bool lanEnabled, bool capabilityEnabled, QString featureName, QString scope,
                 std::function<void(LanSetupPromptAction)> onAction, QWidget* parent = nullptr);
  // The step shown, none when there is nothing to do.
  [[nodiscard]] std::optional<LanSetupPromptAction> step() const { return step_; }

 private:
  std::optional<LanSetupPromptAction> step_;
};


// The notice as the node agent words it, in a warning, secure or informational tone; in the warning
// tone a button to set the password (disabled without an action).
class LanSecurityNoticeCard final : public QWidget {
  Q_OBJECT
 public:
  LanSecurityNoticeCard(QString notice, bool hasPassword, std::function<void()> onSetPassword, QWidget* parent = nullptr);
};

}  // namespace features::lan_sharing
