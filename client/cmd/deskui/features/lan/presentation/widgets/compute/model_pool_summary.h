#pragma once

// The space's model pool as a row of badges (cost domain, model, running/total replicas) and, for
// the tapped model, the devices of its replicas and the scheduler's explanation.

#include "core/widgets/keyed_rows.h"
#include "core/widgets/wrap_layout.h"
#include "features/lan/domain/compute_models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <cstdint>
#include <optional>

class QVBoxLayout;

namespace features::lan_sharing {

class LanBadge;
class PoolExplanationLine;

// "付费远端 · model (1/2)" or "免费 LAN · …".
[[nodiscard]] QString modelPoolBadgeText(const QWidget* context, const ComputeModelPoolInfo& entry);
[[nodiscard]] QString modelPoolTooltip(const QWidget* context, const ComputeModelPoolInfo& entry);
// Each replica's node and devices, joined by " · "; empty without replicas.
[[nodiscard]] QString replicaDevicesText(const QWidget* context, const ComputeModelPoolInfo& entry);
// "可调度 3，过滤 2 · 节点离线 1 / 模型未运行 1": at most two filtering reasons of count 1 or more.
[[nodiscard]] QString scheduleSummaryText(const QWidget* context, const ComputeScheduleExplanation& explanation);
[[nodiscard]] QString scheduleReasonLabel(const QWidget* context, const ComputeScheduleReasonCount& reason);

class ModelPoolSummary final : public QWidget {
  Q_OBJECT
 public:
  explicit ModelPoolSummary(QWidget* parent = nullptr);
  // A new pool drops the selection when it no longer holds the selected model.
  void setPool(const QList<ComputeModelPoolInfo>& pool);
  // The tap on a badge: selects the entry and asks for its explanation.
  void select(const ComputeModelPoolInfo& entry);
  [[nodiscard]] const std::optional<ComputeModelPoolInfo>& selection() const { return selected_; }

 private:
  enum class RequestState { none, pending, failed, done };
  QCoro::Task<void> explain(ComputeModelPoolInfo entry, std::uint64_t request);
  void showPool();

  QVBoxLayout* column_;
  core::widgets::WrapLayout* flow_;
  core::widgets::KeyedRowList<LanBadge> badges_{flow_};
  LanBadge* more_;
  PoolExplanationLine* devices_;
  PoolExplanationLine* explanationLine_;
  QList<ComputeModelPoolInfo> pool_;
  std::optional<ComputeModelPoolInfo> selected_;
  RequestState request_ = RequestState::none;
  std::optional<ComputeScheduleExplanation> explanation_;
  std::uint64_t requestNumber_ = 0;
};

}  // namespace features::lan_sharing
