#pragma once

// The verified layered install plan of a plugin for this machine, with the device strategy and,
// when the plan binds NVIDIA GPU runtime layers, the supplementary terms with the digests they
// bind: installing needs the consent unless an earlier acceptance of the same digests holds.

#include "features/plugins/domain/plugin_models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace core::widgets {
class KeyedRows;
class ResponsiveDialog;
}

namespace features::plugin_manager {

using PluginPlanLoader = std::function<QCoro::Task<PluginInstallPlan>(PluginDevicePreference)>;
using PluginInstallConfirm = std::function<void(PluginDevicePreference, std::optional<PluginGPUInstallConfirmation>)>;

// One line of the plan: marker, type, size, id, device and the shared-archive note.
[[nodiscard]] QString installLayerSummary(const QWidget* context, const PluginInstallPlanLayer& layer);
[[nodiscard]] QString installSelectionReasonLabel(const QWidget* context, PluginRuntimeSelectionReason reason);

class PluginInstallDialogView final : public QWidget {
  Q_OBJECT

 public:
  PluginInstallDialogView(MarketPlugin plugin, PluginPlanLoader loadPlan, PluginInstallConfirm onConfirm,
                          PluginDevicePreference initialPreference, QWidget* parent = nullptr);
  ~PluginInstallDialogView() override;

  // The dialog's install button, made here so that its enabling follows the state.
  [[nodiscard]] QPushButton* installButton() const { return install_; }
  [[nodiscard]] QComboBox* preferenceBox() const { return preference_; }
  // The consent box while the plan asks for a consent, else none.
  [[nodiscard]] QCheckBox* consentBox() const { return consentShown_ ? consent_ : nullptr; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] bool hasFailed() const { return failed_; }
  [[nodiscard]] const std::optional<PluginInstallPlan>& plan() const { return plan_; }
  [[nodiscard]] QStringList shownLines() const;
  void setPreference(PluginDevicePreference preference);
  void confirm();
  void reload();

 signals:
  void closeRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> load();
  void render();
  void renderPlan(const PluginInstallPlan& plan);
  void setupPlan();
  void setupTerms(QVBoxLayout* column);
  void updateInstallButton();
  QLabel* addLine(QVBoxLayout* column, int role, const char* tone = nullptr);

  MarketPlugin plugin_;
  PluginPlanLoader loadPlan_;
  PluginInstallConfirm onConfirm_;
  PluginDevicePreference preferenceValue_;
  std::optional<PluginInstallPlan> plan_;
  bool failed_ = false;
  bool loading_ = true;
  bool consentGiven_ = false;
  quint64 generation_ = 0;

  QComboBox* preference_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  // Made once, shown by the state: the spinner, the failure row or the plan.
  QWidget* loadingView_ = nullptr;
  QWidget* failureView_ = nullptr;
  QWidget* planView_ = nullptr;
  QLabel* incremental_ = nullptr;
  QLabel* fullSize_ = nullptr;
  QLabel* runtime_ = nullptr;
  QLabel* device_ = nullptr;
  QLabel* reason_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> layers_;
  QLabel* modelSize_ = nullptr;
  QLabel* modelsSeparate_ = nullptr;
  QWidget* terms_ = nullptr;
  QLabel* termsIdentity_ = nullptr;
  QLabel* termsDigests_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> termsLayers_;
  QWidget* consentRow_ = nullptr;
  QLabel* termsReused_ = nullptr;
  QCheckBox* consent_ = nullptr;
  bool consentShown_ = false;
  QPushButton* install_ = nullptr;
};

// Opens the dialog; cancel closes it, install closes it and then calls onConfirm (not awaited).
core::widgets::ResponsiveDialog* showPluginInstallDialog(
    QWidget* context, PluginPlanLoader loadPlan, PluginInstallConfirm onConfirm, const MarketPlugin& plugin,
    PluginDevicePreference initialPreference = PluginDevicePreference::automatic);

}  // namespace features::plugin_manager
