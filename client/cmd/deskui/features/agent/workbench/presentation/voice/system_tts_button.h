#pragma once

// Read-aloud of the chat window: the toolbar's menu button over the node agent's system speech,
// and the modal dialog that follows one speech model download to its end.

#include "core/state/consumer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/voice/domain/system_tts.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ProgressRing;
}

namespace features::agent {

enum class SystemTTSAction { enable, disable, pause, resume, stop, download };

struct SystemTTSMenuEntry {
  SystemTTSAction action;
  bool enabled = true;
  friend bool operator==(const SystemTTSMenuEntry&, const SystemTTSMenuEntry&) = default;
};

// What the button shows for a state (none while it loads or after it failed).
struct SystemTTSButtonView {
  QString icon;
  QString tooltipKey;
  bool enabled = false;
  bool spinner = false;
  QList<SystemTTSMenuEntry> entries;
  std::optional<voice::SystemTTSModel> downloadable;
};
[[nodiscard]] SystemTTSButtonView systemTTSButtonView(const voice::SystemTTSState* state, bool downloading);

// The first model that is not installed yet.
[[nodiscard]] std::optional<voice::SystemTTSModel> downloadableSystemTTSModel(const voice::SystemTTSState* state);
// The row a stage marks in the stage list; a failure always marks the first row, no stage none (-1).
[[nodiscard]] int systemTTSStageIndex(const std::optional<voice::SystemTTSModelDownloadProgress>& progress);
// The share downloaded, clamped; none without a known total.
[[nodiscard]] std::optional<double> systemTTSDownloadFraction(
    const std::optional<voice::SystemTTSModelDownloadProgress>& progress);
// Bytes as MiB with one decimal.
[[nodiscard]] QString formatMiB(quint64 bytes);

class SystemTTSButton final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SystemTTSButton(QWidget* parent = nullptr);

  [[nodiscard]] QToolButton* button() const { return button_; }
  [[nodiscard]] const SystemTTSButtonView& view() const { return view_; }
  QCoro::Task<> perform(SystemTTSAction action);

 protected:
  void updateView() override;

 private:
  void sayFailed(SystemTTSAction action, const std::exception_ptr& error);

  QToolButton* button_ = nullptr;
  QMenu* menu_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  SystemTTSButtonView view_;
};

class SystemTTSDownloadBody;

class SystemTTSModelDownloadDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  SystemTTSModelDownloadDialog(QWidget* parent, voice::SystemTTSModel model);

  // Opens modally, starts the download and completes when the dialog is closed.
  static QCoro::Task<> show(QWidget* context, voice::SystemTTSModel model);

  // The download reported its end, or the call ended without any report: only then it closes.
  [[nodiscard]] bool finished() const;
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  void reject() override;

 private:
  SystemTTSModelDownloadDialog(QWidget* parent, voice::SystemTTSModel model, SystemTTSDownloadBody* body,
                               QPushButton* close);
  void closeFinished();

  SystemTTSDownloadBody* body_;
  QPushButton* close_;
};

}  // namespace features::agent
