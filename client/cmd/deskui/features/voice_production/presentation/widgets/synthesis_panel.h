#pragma once

// The synthesis tab: how far the project is, the folder that receives its audio, the output
// language and the TTS model, and the three long jobs (LLM annotation, synthesis, export). A job's
// button is busy while its call runs, so no job starts twice. While the node agent splits,
// annotates or synthesises, the project and its chapters are read again every few seconds, so the
// counters and the bar move as the work goes on.

#include "core/async/clock.h"
#include "core/state/consumer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class AppTextField;
class BusyButton;
class ElidedText;
template <class Row>
class KeyedRowList;
}
namespace features::agent {
struct ProviderDetail;
}

namespace features::voice_production {

// The counters and the progress of a project, updated in place.
class SynthesisStatusCard final : public QWidget {
 public:
  explicit SynthesisStatusCard(QWidget* parent);
  void showProject(const VoiceProductionProject& project);

 private:
  QProgressBar* bar_ = nullptr;
  core::widgets::ElidedText* percent_ = nullptr;
};

class SynthesisPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SynthesisPanel(QString projectId, QWidget* parent = nullptr);

  static constexpr std::chrono::seconds kProgressInterval{2};

  QCoro::Task<void> startSynthesis();
  QCoro::Task<void> processAll();
  QCoro::Task<void> exportProject();
  QCoro::Task<void> saveOutputDir();
  void setEditing(bool editing);
  [[nodiscard]] QLineEdit* outputDirEdit() const;
  [[nodiscard]] core::widgets::BusyButton* synthesisButton() const { return synthesize_; }
  [[nodiscard]] core::widgets::BusyButton* annotateButton() const { return annotate_; }
  [[nodiscard]] core::widgets::BusyButton* exportButton() const { return export_; }

 protected:
  void updateView() override;

 private:
  void buildActions(QWidget* parent);
  void updateOutputCard(const std::optional<VoiceProductionProject>& project);
  void followProgress(ProjectStatus status);

  QString projectId_;
  QWidget* loaded_ = nullptr;
  QWidget* placeholder_ = nullptr;
  QWidget* shimmer_ = nullptr;  // made on the first load
  core::widgets::ElidedText* placeholderText_ = nullptr;
  SynthesisStatusCard* status_ = nullptr;
  QWidget* outputCard_ = nullptr;
  core::widgets::AppTextField* outputField_ = nullptr;
  QWidget* outputText_ = nullptr;
  QWidget* editRow_ = nullptr;
  QToolButton* editButton_ = nullptr;
  QToolButton* openButton_ = nullptr;
  core::widgets::BusyButton* synthesize_ = nullptr;
  core::widgets::BusyButton* annotate_ = nullptr;
  core::widgets::BusyButton* export_ = nullptr;
  std::optional<VoiceProductionProject> project_;
  bool editing_ = false;
  bool saving_ = false;
  core::async::Timer progress_;
};


// The output language: Auto or one of the synthesis languages, saved as the project's default
// synthesis language (so that the synthesis uses it).
class LanguageSelectorCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit LanguageSelectorCard(QString projectId, QWidget* parent = nullptr);
  ~LanguageSelectorCard() override;
  QCoro::Task<void> choose(QString languageCode);

 protected:
  void updateView() override;

 private:
  QString projectId_;
  bool saving_ = false;
  core::widgets::ElidedText* title_ = nullptr;
  QWidget* ring_ = nullptr;
  QLabel* model_ = nullptr;
  QLabel* unavailable_ = nullptr;
  core::widgets::ElidedText* hint_ = nullptr;
  core::widgets::ElidedText* savedHint_ = nullptr;
  QProgressBar* busy_ = nullptr;
  QWidget* chips_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QPushButton>> chipRows_;
};

// The models the node agent offers; the chosen one is what "开始合成" sends.
class TtsModelOption;

class TtsModelSelectorCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TtsModelSelectorCard(QWidget* parent = nullptr);
  ~TtsModelSelectorCard() override;

 protected:
  void updateView() override;

 private:
  core::widgets::ElidedText* title_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QProgressBar* busy_ = nullptr;
  core::widgets::ElidedText* empty_ = nullptr;
  QButtonGroup* group_ = nullptr;
  QWidget* optionsBox_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<TtsModelOption>> options_;
};

class AnnotateConfigDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  AnnotateConfigDialog(QWidget* parent, const QList<agent::ProviderDetail>& providers);
  [[nodiscard]] AnnotateConfig config() const;
  QList<QRadioButton*> providers;
  QCheckBox* pipeline = nullptr;
  core::widgets::AppTextField* maxChapters = nullptr;
  core::widgets::AppTextField* batchSize = nullptr;
  QPushButton* start = nullptr;

 private:
  AnnotateConfigDialog(QWidget* parent, const QList<agent::ProviderDetail>& providers, QWidget* content);
  std::optional<QString> providerId_;
};

// The settings of an annotation, or none: no usable provider (a warning says so), a failed
// provider list (an error says so), or the dialog cancelled.
QCoro::Task<std::optional<AnnotateConfig>> showAnnotateConfigDialog(QWidget* context);

}  // namespace features::voice_production
