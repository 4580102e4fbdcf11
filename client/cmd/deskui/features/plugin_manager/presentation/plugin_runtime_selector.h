#pragma once

// The device a plugin runs on, its runtime, why it fell back to the CPU with a repair button,
// and the menu that sets its device preference. It calls nothing itself: choices go to its
// parent's callbacks.

#include "features/plugin_manager/domain/plugin_models.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace features::plugin_manager {

class RoundedBox;

[[nodiscard]] QString runtimeReasonLabel(const QWidget* context, PluginRuntimeSelectionReason reason);
[[nodiscard]] QString runtimeRepairLabel(const QWidget* context, PluginRuntimeSelectionReason reason);

class PluginRuntimeSelector final : public QWidget {
  Q_OBJECT

 public:
  PluginRuntimeSelector(QString pluginId, PluginRuntimeStatus status, bool enabled,
                        std::function<void(PluginDevicePreference)> onPreferenceChanged,
                        std::function<void()> onRepair, QWidget* parent = nullptr);

  [[nodiscard]] QString deviceText() const;
  [[nodiscard]] QLabel* runtimeLabel() const { return runtime_; }
  [[nodiscard]] QLabel* reasonLabel() const { return reason_; }
  [[nodiscard]] QPushButton* repairButton() const { return repair_; }
  [[nodiscard]] QPushButton* preferenceMenu() const { return menu_; }
  [[nodiscard]] QString deviceIcon() const { return deviceIcon_; }

 private:
  void setupInfo();
  void setupMenu();

  QString pluginId_;
  PluginRuntimeStatus status_;
  bool enabled_;
  std::function<void(PluginDevicePreference)> onPreferenceChanged_;
  std::function<void()> onRepair_;
  RoundedBox* box_ = nullptr;
  QLabel* device_ = nullptr;
  QLabel* runtime_ = nullptr;
  QLabel* reason_ = nullptr;
  QPushButton* repair_ = nullptr;
  QPushButton* menu_ = nullptr;
  QString deviceIcon_;
};

}  // namespace features::plugin_manager
