#pragma once

// The device a plugin runs on, its runtime, why it fell back to the CPU with a repair button,
// and the menu that sets its device preference. It calls nothing itself: choices go to its
// parent's callbacks.

#include "features/plugins/domain/plugin_models.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

namespace features::plugin_manager {

class PluginIcon;
class RoundedBox;

[[nodiscard]] QString runtimeReasonLabel(const QWidget* context, PluginRuntimeSelectionReason reason);
[[nodiscard]] QString runtimeRepairLabel(const QWidget* context, PluginRuntimeSelectionReason reason);

class PluginRuntimeSelector final : public QWidget {
  Q_OBJECT

 public:
  PluginRuntimeSelector(QString pluginId, PluginRuntimeStatus status, bool enabled,
                        std::function<void(PluginDevicePreference)> onPreferenceChanged,
                        std::function<void()> onRepair, QWidget* parent = nullptr);

  // A new status or enabled state is shown on the same controls, so that the focus, an open menu
  // and the screen reader's place stay.
  void setStatus(const PluginRuntimeStatus& status);
  void setActionsEnabled(bool enabled);
  [[nodiscard]] const PluginRuntimeStatus& status() const { return status_; }

  [[nodiscard]] QString deviceText() const;
  // Null while the status names no runtime.
  [[nodiscard]] QLabel* runtimeLabel() const;
  // Null while the runtime has not fallen back.
  [[nodiscard]] QLabel* reasonLabel() const;
  [[nodiscard]] QPushButton* repairButton() const;
  [[nodiscard]] QPushButton* preferenceMenu() const { return menu_; }
  [[nodiscard]] QString deviceIcon() const { return deviceIcon_; }

 private:
  void setupInfo();
  void setupMenu();
  void showStatus();

  QString pluginId_;
  PluginRuntimeStatus status_;
  bool enabled_;
  std::function<void(PluginDevicePreference)> onPreferenceChanged_;
  std::function<void()> onRepair_;
  RoundedBox* box_ = nullptr;
  PluginIcon* icon_ = nullptr;
  QLabel* device_ = nullptr;
  QLabel* runtime_ = nullptr;
  QLabel* reason_ = nullptr;
  QPushButton* repair_ = nullptr;
  QPushButton* menu_ = nullptr;
  QList<QAction*> preferences_;
  QString deviceIcon_;
};

}  // namespace features::plugin_manager
