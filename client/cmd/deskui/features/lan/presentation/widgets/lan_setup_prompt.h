#pragma once

// The guidance card above a capability that runs on the global LAN channel: it names the first
// missing step (the password, the channel, the capability's own switch) with one button for it,
// and draws nothing once all three are done. It reads nothing itself: its host gives the values
// and turns the chosen action into a change.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace features::lan_sharing {

enum class LanSetupPromptAction { setPassword, enableLan, enableCapability };

// "set_password", "enable_lan", "enable_asset_sync".
[[nodiscard]] QString lanSetupPromptSlug(LanSetupPromptAction action);

struct LanSetupPromptState final {
  QString title;
  QString description;
  QString icon;
  LanSetupPromptAction action = LanSetupPromptAction::setPassword;

  // The first missing step, none when all are done. context: a widget inside the scope, for texts.
  [[nodiscard]] static std::optional<LanSetupPromptState> from(const QWidget* context, bool hasPassword, bool lanEnabled,
                                                              bool capabilityEnabled, const QString& capabilityLabel,
                                                              const QString& scopeLabel);
};

class LanSetupPrompt final : public QWidget {
  Q_OBJECT
 public:
  LanSetupPrompt(bool hasPassword, bool lanEnabled, bool capabilityEnabled, QString capabilityLabel, QString scopeLabel,
                 std::function<void(LanSetupPromptAction)> onAction, QWidget* parent = nullptr);

  // The step shown, none when there is nothing to do.
  [[nodiscard]] std::optional<LanSetupPromptAction> step() const { return step_; }

 private:
  std::optional<LanSetupPromptAction> step_;
};

}  // namespace features::lan_sharing
