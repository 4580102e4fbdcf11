#pragma once

// The speech recognition page's own tabs: Config (the languages the plugin recognises), Instance
// (an overview of its models and languages and the hardware monitor) and Debug (a WAV file
// recognised by the node agent's managed media recognition).

#include <QList>
#include <memory>
#include <optional>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/domain/speech_plugins/asr_models.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/local_plugin_instance_tab.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/voice/domain/managed_recognition_controller.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace features::plugin_manager {

class HardwareMonitorCard;
class PluginCard;

// The square badge of a language code: its first two characters upper-cased.
[[nodiscard]] QString asrLanguageBadge(const QString& code);

class ASRConfigTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ASRConfigTab(QWidget* parent = nullptr);
  QCoro::Task<void> loadConfig();
  [[nodiscard]] const QList<ASRLanguageInfo>& languages() const { return languages_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void render();
  QList<ASRLanguageInfo> languages_;
  bool loading_ = false;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* card_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* empty_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PluginListRow>> rows_;
  core::async::Lifetime lifetime_;
};

// Refreshed when it opens and on its refresh button only; each refresh shows the spinner until
// it ends.
class ASRInstanceTab final : public LocalPluginInstanceTab {
  Q_OBJECT

 public:
  explicit ASRInstanceTab(QWidget* parent = nullptr);
  [[nodiscard]] const QList<ASRModelInfo>& models() const { return models_; }

 protected:
  [[nodiscard]] bool connected(core::state::ProviderContainer& container) const override;
  [[nodiscard]] QString disconnectedText() const override;
  QCoro::Task<LocalPluginAnswers> load(core::state::ProviderContainer& container,
                                       core::async::LifetimeToken alive) override;
  // The spinner stands in for the error while a refresh is under way.
  [[nodiscard]] bool holdsAnswers() const override { return loading() || !models_.isEmpty(); }
  [[nodiscard]] QString refreshTip() const override;
  void renderCards() override;

 private:
  QList<ASRModelInfo> models_;
  QList<ASRLanguageInfo> languages_;
  QWidget* spinner_ = nullptr;
  PluginCard* overview_ = nullptr;
  QLabel* modelCount_ = nullptr;
  QLabel* languageCount_ = nullptr;
  QLabel* statusHint_ = nullptr;
};

class ManagedRecognitionResults;

class ASRDebugTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ASRDebugTab(QWidget* parent = nullptr);
  void pick();
  // Picks the file without the picker.
  void usePickedFile(const QString& path);
  QCoro::Task<void> start();
  [[nodiscard]] QPushButton* startButton() const { return start_; }
  [[nodiscard]] QPushButton* selectButton() const { return select_; }

 protected:
  void updateView() override;

 private:
  std::optional<QString> path_;
  std::optional<core::i18n::I18nService> table_;
  QLabel* info_ = nullptr;
  QPushButton* select_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QLabel* selected_ = nullptr;
  QPushButton* retry_ = nullptr;
  QLabel* phase_ = nullptr;
  ManagedRecognitionResults* results_ = nullptr;
};

// The results of a managed recognition: nothing without terminal results, else a heading and one
// card per result in index order; an artifact button calls onArtifact with the index and kind.
// Each result keeps its card across updates.
class ManagedRecognitionResults final : public QWidget {
  Q_OBJECT

 public:
  using OnArtifact = std::function<void(quint32, voice::ManagedRecognitionArtifactKind)>;
  ManagedRecognitionResults(OnArtifact onArtifact, QWidget* parent);
  void showResults(const voice::ManagedRecognitionState& state, const std::optional<core::i18n::I18nService>& table);

 private:
  OnArtifact onArtifact_;
  QLabel* heading_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> rows_;
};

// The text of a recognition phase.
[[nodiscard]] QString asrPhaseLabel(const std::optional<core::i18n::I18nService>& table, voice::ManagedRecognitionPhase phase);

}  // namespace features::plugin_manager
