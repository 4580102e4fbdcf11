#pragma once

// One sub-agent of the run: what it works on, its latest progress or result and its status; while
// it is active, interrupting it and sending it more guidance. A retry after a failure repeats the
// request id, so the runtime sees one request; a success makes the next call a new one.

#include "core/state/consumer.h"
#include "features/agent/domain/models/run_info.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace features::agent::run_workspace {

class RunWorkspaceTile;

// The guidance text trimmed, or none when the dialog was dismissed or the text is blank.
QCoro::Task<std::optional<QString>> showRunSubAgentGuidanceDialog(QWidget* context);

// Tests put their own dialog in place of the modal one.
using SubAgentGuidancePrompt = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;

class RunWorkspaceSubAgentTile final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  RunWorkspaceSubAgentTile(RunSubAgent agent, qint64 expectedRunVersion, QWidget* parent = nullptr);

  void setSubAgent(RunSubAgent agent, qint64 expectedRunVersion);
  void setGuidancePrompt(SubAgentGuidancePrompt prompt) { prompt_ = std::move(prompt); }
  [[nodiscard]] RunWorkspaceTile* tile() const { return tile_; }
  [[nodiscard]] QPushButton* guideButton() const { return guide_; }
  [[nodiscard]] QPushButton* interruptButton() const { return stop_; }
  [[nodiscard]] const QString& interruptRequestId() const { return interruptRequestId_; }
  [[nodiscard]] const QString& guideRequestId() const { return guideRequestId_; }

  QCoro::Task<> interrupt();
  QCoro::Task<> guide();

 protected:
  void updateView() override;

 private:
  RunSubAgent agent_;
  qint64 expectedRunVersion_ = 0;
  RunWorkspaceTile* tile_ = nullptr;
  // Made once and shown while they apply, so that a new status keeps the focus on them.
  QPushButton* guide_ = nullptr;
  QPushButton* stop_ = nullptr;
  QString interruptRequestId_;
  QString guideRequestId_;
  bool interrupting_ = false;
  bool guiding_ = false;
  SubAgentGuidancePrompt prompt_;
};

}  // namespace features::agent::run_workspace
