#pragma once

// The dialog that runs one installation on the node agent and keeps its log: a status line, the
// progress over the steps and the log of every event. It starts the installation as soon as it
// is created and closes only through its close button, which is enabled once the installation
// has ended.
//
// The installation ends with the completion event (its success decides), with a transport
// error (failed), or with a stream that ends without either: that is not a success but an
// interruption, shown as such with a retry. The stream is not cancelled when the dialog goes
// away: the node agent carries on, and later events are dropped.

#include "core/async/stream.h"
#include "core/widgets/responsive_dialog.h"
#include "features/environment/domain/environment_gateways.h"
#include "features/environment/domain/environment_models.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAbstractScrollArea;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace features::environment {

struct SoftwareInstallProgressOptions final {
  QStringList componentIds;
  QList<SoftwareRegistryEndpoint> registryOverrides;
  // Called once when the installation has ended (also when interrupted or failed).
  std::function<void()> onFinished;
  // Offered after an interruption: the dialog closes, then this runs.
  std::function<void()> onRetry;
  // None: the table of the context's scope.
  EnvironmentTexts texts;
};

class SoftwareInstallProgressDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  SoftwareInstallProgressDialog(QWidget* context, std::shared_ptr<SoftwareEnvironmentGateway> gateway,
                                SoftwareInstallProgressOptions options);

  // The log keeps its newest lines only; a note under it says so once older ones were dropped.
  static constexpr qsizetype kLogLineCap = 2000;
  // An entry longer than this keeps its end, where a command's outcome is.
  static constexpr qsizetype kLogEntryChars = 8000;

  [[nodiscard]] const QStringList& logLines() const { return logLines_; }
  [[nodiscard]] QLabel* logCapNote() const { return logCapNote_; }
  [[nodiscard]] qint64 currentStep() const { return currentStep_; }
  [[nodiscard]] qint64 totalSteps() const { return totalSteps_; }
  [[nodiscard]] bool finished() const { return finished_; }
  [[nodiscard]] bool succeeded() const { return succeeded_; }
  [[nodiscard]] bool interrupted() const { return interrupted_; }
  [[nodiscard]] QString statusText() const;
  // "downloading", "check_circle", "error_outline" or "warning".
  [[nodiscard]] QString statusIcon() const;
  // None while the progress is unknown (no step count).
  [[nodiscard]] std::optional<double> progress() const;
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  [[nodiscard]] QPushButton* retryButton() const { return retry_; }

 private:
  struct Parts;
  SoftwareInstallProgressDialog(QWidget* context, std::shared_ptr<SoftwareEnvironmentGateway> gateway,
                                SoftwareInstallProgressOptions options, std::shared_ptr<Parts> parts);
  static ResponsiveDialog::Options dialogOptions(Parts& parts, const EnvironmentTexts& texts);

  void start(const std::shared_ptr<SoftwareEnvironmentGateway>& gateway);
  void handleEvent(const SoftwareInstallEvent& event);
  void handleError(const std::exception_ptr& error);
  void handleEnd();
  void finish(bool succeeded);
  void render();
  void appendLog(QString entry);
  [[nodiscard]] QString text(const char* key, const char* fallback) const;

  SoftwareInstallProgressOptions options_;
  QStringList logLines_;
  qint64 currentStep_ = 0;
  qint64 totalSteps_ = 0;
  bool finished_ = false;
  bool succeeded_ = false;
  bool interrupted_ = false;
  QString statusText_;
  QLabel* statusIcon_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QAbstractScrollArea* logScroll_ = nullptr;
  qsizetype shownLogLines_ = 0;
  QLabel* logCapNote_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* retry_ = nullptr;
};

}  // namespace features::environment
