#pragma once

// The "Config" tab of the analysis plugin: the runtime configuration as eight section cards over
// a working copy, an info card with the unsaved-changes warning and the reset, and a bottom bar
// with discard and save while there are unsaved changes. The tab owns the edit cycle
// (ConfigTabState); leaving the tab drops unsaved edits.

#include <QPointer>
#include <vector>

#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_cards.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_tab_state.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace features::plugin_manager {
class PluginSpinner;
}  // namespace features::plugin_manager

namespace features::plugin_manager::analysis {

// The warning look while there are unsaved changes, else the info look with the reset button.
class ConfigInfoCard final : public QWidget {
  Q_OBJECT

 public:
  explicit ConfigInfoCard(QWidget* parent = nullptr);
  void show(bool unsaved, qint64 lastUpdate);
  [[nodiscard]] QToolButton* resetButton() const { return reset_; }
  [[nodiscard]] QLabel* updateLine() const { return updated_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }

 signals:
  void resetRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool unsaved_ = false;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* updated_ = nullptr;
  QToolButton* reset_ = nullptr;
};

// The reset dialog: both boxes unticked on every opening; "Reset" hands their ticks on.
void showResetDialog(QWidget* context, std::function<void(bool resetModels, bool resetRuntimeCache)> onReset);

class ConfigTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ConfigTab(QWidget* parent = nullptr, ConfigFolderPicker picker = nativeConfigFolderPicker());

  [[nodiscard]] ConfigTabState* state() const { return state_; }
  [[nodiscard]] ConfigInfoCard* infoCard() const { return info_; }
  [[nodiscard]] const std::vector<ConfigCardBase*>& cards() const { return cards_; }
  [[nodiscard]] QWidget* bottomBar() const { return bottomBar_; }
  [[nodiscard]] QPushButton* saveButton() const { return save_; }
  [[nodiscard]] QPushButton* discardButton() const { return discard_; }

 protected:
  void attachedToScope() override;
  void updateView() override {}

 private:
  void setupPages();
  void setupContent();
  void showState();
  void post(ConfigTabState::Outcome outcome, const QString& failure);

  ConfigFolderPicker picker_;
  ConfigTabState* state_ = nullptr;
  QStackedLayout* pages_ = nullptr;
  QWidget* loadingPage_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* emptyPage_ = nullptr;
  QWidget* contentPage_ = nullptr;
  ConfigInfoCard* info_ = nullptr;
  std::vector<ConfigCardBase*> cards_;
  QWidget* bottomBar_ = nullptr;
  QPushButton* discard_ = nullptr;
  QPushButton* save_ = nullptr;
  PluginSpinner* saveSpinner_ = nullptr;
  int shownGeneration_ = -1;
};

}  // namespace features::plugin_manager::analysis
