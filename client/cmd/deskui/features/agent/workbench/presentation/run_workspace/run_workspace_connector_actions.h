#pragma once

// The connector actions of the run: what each does and on what, its state and binding to the run,
// start and cancel while that is possible, and its audit trail. One action has at most one start or
// cancel of this section in flight.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/agent/domain/models/run_approval.h"
#include "features/agent/workbench/data/run_workspace/run_workspace_wire.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace features::agent::run_workspace {

class CollapsibleEntry;

class RunWorkspaceConnectorActions final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit RunWorkspaceConnectorActions(QList<WireMessageCopy> records, QWidget* parent = nullptr);
  ~RunWorkspaceConnectorActions() override;

  void setRecords(QList<WireMessageCopy> records);
  [[nodiscard]] bool isExpanded() const;
  [[nodiscard]] const QSet<QString>& inFlight() const { return inFlight_; }

  QCoro::Task<> start(ConnectorActionView action);
  QCoro::Task<> cancel(ConnectorActionView action);

 protected:
  void updateView() override;

 private:
  QCoro::Task<> mutate(ConnectorActionView action, bool starting);
  class ActionCard;  // one action, kept by its id

  QList<WireMessageCopy> records_;
  QSet<QString> inFlight_;
  QSet<QString> openedTrails_;
  CollapsibleEntry* entry_ = nullptr;
  std::optional<core::widgets::KeyedRowList<ActionCard>> cards_;
};

}  // namespace features::agent::run_workspace
