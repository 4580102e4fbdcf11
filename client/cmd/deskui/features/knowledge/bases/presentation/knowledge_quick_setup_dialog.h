#pragma once

// The quick set-up dialog: prepares the three engines of knowledge bases in one step and shows
// how far it came or why it stopped. It cannot be closed while it prepares.

#include "features/knowledge/bases/domain/knowledge_quick_setup.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace features::knowledge_base {

class KnowledgeQuickSetupDialog final : public QWidget {
  Q_OBJECT

 public:
  explicit KnowledgeQuickSetupDialog(QWidget* parent = nullptr);

  [[nodiscard]] bool preparing() const { return preparing_; }
  [[nodiscard]] bool completed() const { return completed_; }
  [[nodiscard]] const std::optional<KnowledgeEngineSetupProgress>& progress() const { return progress_; }
  [[nodiscard]] const std::optional<KnowledgeEngineSetupException>& failure() const { return failure_; }
  [[nodiscard]] QPushButton* laterButton() const { return later_; }
  [[nodiscard]] QPushButton* startButton() const { return start_; }
  QCoro::Task<void> prepare();

 signals:
  void closeRequested();

 private:
  void refresh();
  // Sets the icon of each step whose state changed, or of all of them (a new theme).
  void paintStepIcons(bool all);

  enum class StepState { pending, current, ready };
  struct Step {
    KnowledgeEngineCapability capability{};
    QLabel* icon = nullptr;
    QLabel* text = nullptr;
    StepState state = StepState::pending;
    std::optional<StepState> shown;
  };

  bool preparing_ = false;
  bool completed_ = false;
  std::optional<KnowledgeEngineSetupProgress> progress_;
  std::optional<KnowledgeEngineSetupException> failure_;
  QList<Step> steps_;
  QProgressBar* bar_ = nullptr;
  QLabel* progressText_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* later_ = nullptr;
  QPushButton* start_ = nullptr;
};

// The labels of missing components, "、" apart: a known plugin id as its name with the id in
// brackets, any other id as it is.
[[nodiscard]] QString knowledgeComponentLabels(const QWidget* context, const QStringList& pluginIds);

// Modal; a click outside does not close it. Completes once it closed.
QCoro::Task<void> showKnowledgeQuickSetupDialog(QWidget* context);

}  // namespace features::knowledge_base
