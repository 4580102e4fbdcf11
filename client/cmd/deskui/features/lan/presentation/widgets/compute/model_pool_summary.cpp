/*
 * Shows up to four models of a pool as tappable badges and, for the chosen one, the devices of its
 * replicas and an answer on whether it can be scheduled. New pools and taps change the widget's
 * state, and showPool then redraws badges and lines from that state alone. A tap also starts a
 * coroutine that asks the compute gateway, stores the outcome and redraws. The request number ties
 * each answer to the selection that asked for it, so an answer that comes too late is dropped.
 */
#include "features/lan/presentation/widgets/compute/model_pool_summary.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/layout/app_layout_constraints.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor poolMuted(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }

}  // namespace

// A line under the badges: an icon and one line of text, read as static text.
class PoolExplanationLine final : public QWidget {
 public:
  // The icon and the label look up color_ each time their callback runs, so show() only has to
  // replace that one field. Until the first show() it is empty and both fall back to the muted
  // colour.
  PoolExplanationLine(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::sm);
    icon_ = lanIcon(this, QStringLiteral("info"), 14, [this](const QWidget* w) { return color_ ? color_(w) : poolMuted(w); });
    row->addWidget(icon_);
    label_ = new core::widgets::ElidedText(QString(), this);
    label_->setMaxLines(1);
    label_->setTextRole(core::theme::TextRole::bodySmall);
    label_->setColorOf([this](const QWidget* w) { return color_ ? color_(w) : poolMuted(w); });
    row->addWidget(label_, 1);
    // The role before the name: the name can make the accessible interface, which keeps its role.
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
  }
  // Hides QWidget::show() and only fills the line; making it visible stays with the caller through
  // setVisible().
  void show(const QString& icon, const QString& text, LanColorOf color) {
    color_ = std::move(color);
    icon_->setIcon(icon);
    if (label_->text() != text) label_->setText(text);
    // The text may be unchanged while the colour is not, so a repaint is asked for either way.
    label_->update();
    setAccessibleName(text);
  }

 private:
  core::widgets::ThemedIcon* icon_;
  core::widgets::ElidedText* label_;
  LanColorOf color_;
};

// With the fallback texts, a free model "m1" with 1 of 2 replicas running reads "免费 LAN · m1
// (1/2)".
QString modelPoolBadgeText(const QWidget* c, const ComputeModelPoolInfo& e) {
  const QString cost = e.isPaidRemote() ? lanTr(c, "lan.compute_cost_domain.paid_remote", "付费远端")
                                        : lanTr(c, "lan.compute_cost_domain.free_lan", "免费 LAN");
  return cost + QStringLiteral(" · ") + e.modelId + QStringLiteral(" (") + QString::number(e.runningReplicas) + u'/' +
         QString::number(e.totalReplicas) + u')';
}

QString modelPoolTooltip(const QWidget* c, const ComputeModelPoolInfo& e) {
  QString tip = lanTr(c, "lan.compute_model_tooltip", "{model}\n{running}/{total} 个副本运行中\n点击查看调度解释",
                      {{"model", e.modelId},
                       {"running", QString::number(e.runningReplicas)},
                       {"total", QString::number(e.totalReplicas)}});
  for (const auto& r : e.replicas) {
    tip += u'\n' + r.nodeId + QStringLiteral(": ") +
           (r.deviceIds.isEmpty() ? QStringLiteral("unknown") : r.deviceIds.join(QStringLiteral(", ")));  // visible-text-ok: fixed marker
  }
  return tip;
}

// Gives an empty string when the entry has no replicas; showPool relies on that to hide the device
// line.
QString replicaDevicesText(const QWidget* c, const ComputeModelPoolInfo& e) {
  QStringList parts;
  for (const auto& r : e.replicas) {
    parts.append(r.nodeId + QStringLiteral(": ") +
                 (r.deviceIds.isEmpty() ? lanTr(c, "lan.compute_device_unknown", "设备未知") : r.deviceIds.join(QStringLiteral(", "))));
  }
  return parts.join(QStringLiteral(" · "));
}

// Codes without a label of their own show the reported name, or the bare number if that is empty:
// code 11 without a name reads "11".
QString scheduleReasonLabel(const QWidget* c, const ComputeScheduleReasonCount& r) {
  switch (r.reason) {
    case 2:
      return lanTr(c, "lan.compute_reason.space_id_empty", "缺少空间");
    case 3:
      return lanTr(c, "lan.compute_reason.space_mismatch", "空间不匹配");
    case 4:
      return lanTr(c, "lan.compute_reason.cost_domain_mismatch", "费用域不匹配");
    case 5:
      return lanTr(c, "lan.compute_reason.local_machine", "本机过滤");
    case 6:
      return lanTr(c, "lan.compute_reason.node_down", "节点离线");
    case 7:
      return lanTr(c, "lan.compute_reason.model_not_running", "模型未运行");
    case 8:
      return lanTr(c, "lan.compute_reason.remote_infer_disabled", "未开放推理");
    case 9:
      return lanTr(c, "lan.compute_reason.no_available_slot", "无空闲槽");
    case 10:
      return lanTr(c, "lan.compute_reason.api_key_sharing_disabled", "密钥未授权");
    case 13:
      return lanTr(c, "lan.compute_reason.scheduler_not_ready", "调度未就绪");
    default:
      return r.reasonName.isEmpty() ? QString::number(r.reason) : r.reasonName;
  }
}

// Names at most two reasons, in the order they arrive, not by size. Counts of 0 for code 9, 3 for
// code 6, 2 for code 7 and 1 for code 2 give "节点离线 3 / 模型未运行 2" with the fallback texts. The
// filtered total comes from rejectedCount(), not from the reasons named here.
QString scheduleSummaryText(const QWidget* c, const ComputeScheduleExplanation& e) {
  QStringList reasons;
  for (const auto& r : e.reasonCounts) {
    if (r.reason == kScheduleReasonAccepted || r.count < 1) continue;
    reasons.append(scheduleReasonLabel(c, r) + u' ' + QString::number(r.count));
    if (reasons.size() == 2) break;
  }
  const QString joined = reasons.join(QStringLiteral(" / "));
  return lanTr(c, "lan.compute_schedule_summary", "可调度 {accepted}，过滤 {rejected}{reasons}",
               {{"accepted", QString::number(e.acceptedCount())},
                {"rejected", QString::number(e.rejectedCount())},
                {"reasons", joined.isEmpty() ? QString() : QStringLiteral(" · ") + joined}});
}

ModelPoolSummary::ModelPoolSummary(QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), flow_(new core::widgets::WrapLayout(nullptr, 6, 6)) {
  setObjectName(QStringLiteral("lan_model_pool_summary"));
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::sm);
  auto* badges = new QWidget(this);
  // flow_ was made without a parent; this hands it to the badge container, which
  // flow_->parentWidget() later returns as the parent for new badges.
  badges->setLayout(flow_);
  flow_->setContentsMargins(Insets::none);
  more_ = new LanBadge(QString(), poolMuted, 56, badges);
  flow_->addWidget(more_);
  more_->hide();
  column_->addWidget(badges);
  devices_ = new PoolExplanationLine(this, QStringLiteral("lan_replica_devices"));
  explanationLine_ = new PoolExplanationLine(this, QStringLiteral("lan_schedule_explanation"));
  column_->addWidget(devices_);
  column_->addWidget(explanationLine_);
  devices_->hide();
  explanationLine_->hide();
}

// A selection survives a refresh as long as the new pool still has the same model, and its answer
// or pending request stays with it.
void ModelPoolSummary::setPool(const QList<ComputeModelPoolInfo>& pool) {
  pool_ = pool;
  if (selected_) {
    const bool stillThere = std::any_of(pool_.begin(), pool_.end(), [this](const auto& e) { return e.sameModel(*selected_); });
    if (!stillThere) {
      selected_.reset();
      request_ = RequestState::none;
      explanation_.reset();
      // Makes a request still under way outdated; its answer would otherwise set request_ and
      // explanation_ with nothing selected.
      ++requestNumber_;
    }
  }
  showPool();
}

// The state is set to pending before explain() starts, because the coroutine runs at once up to
// its first suspension and can already record a failure there. Tapping the chosen badge again
// sends a new request.
void ModelPoolSummary::select(const ComputeModelPoolInfo& entry) {
  selected_ = entry;
  request_ = RequestState::pending;
  explanation_.reset();
  const auto number = ++requestNumber_;
  showPool();
  explain(entry, number);
}

// The entry is taken by value, since the coroutine outlives the call and a reference could dangle
// after the wait.
QCoro::Task<void> ModelPoolSummary::explain(ComputeModelPoolInfo entry, std::uint64_t request) {
  // The widget can be destroyed during the wait, so after it members are reached only through this
  // pointer, once it is checked.
  QPointer<ModelPoolSummary> self(this);
  auto* scope = core::state::findScope(this);
  std::optional<ComputeScheduleExplanation> result;
  try {
    // Sends a missing scope down the same path as a failed call: an empty result, shown as
    // unavailable.
    if (scope == nullptr) throw std::runtime_error("no scope");
    auto gateway = scope->read(lanComputeServiceProvider);
    result = co_await gateway->explainComputeSchedule(entry.costDomainValue, entry.modelId, entry.workerType);
  } catch (...) {
    result.reset();
  }
  // The answer of an earlier selection is not shown.
  if (!self || request != self->requestNumber_) co_return;
  self->explanation_ = result;
  self->request_ = result ? RequestState::done : RequestState::failed;
  self->showPool();
}

void ModelPoolSummary::showPool() {
  // The width can still be 0 before the first layout; 600 then stands in.
  const double available = width() > 0 ? width() : 600;
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(available);
  const int limit = static_cast<int>(core::layout::AppLayoutConstraints::proportionalWidth(available, compact ? 0.58 : 0.42, 120, 220));
  const QList<ComputeModelPoolInfo> shown = pool_.mid(0, 4);
  badges_.sync(
      shown,
      [](const ComputeModelPoolInfo& e) {
        // The separators keep the numbers apart: without them, worker type 1 with cost domain 11
        // and type 11 with domain 1 would share a key for the same model.
        return QString::number(e.workerType) + u'\x1e' + QString::number(e.costDomainValue) + u'\x1e' + e.modelId;
      },
      [this](const ComputeModelPoolInfo& made) {
        auto* badge = new LanBadge(QString(), poolMuted, 220, flow_->parentWidget(), QString(), true);
        // Set once: a tap selects the badge's entry as the pool holds it then.
        badge->setOnTap([this, made] {
          for (const auto& e : pool_) {
            if (e.sameModel(made)) {
              // A copy, so the entry handed to select() does not depend on pool_ while the redraw
              // runs.
              const ComputeModelPoolInfo chosen = e;
              select(chosen);
              return;
            }
          }
        });
        return badge;
      },
      [this, limit](LanBadge& badge, const ComputeModelPoolInfo& entry) {
        const bool chosen = selected_ && selected_->sameModel(entry);
        const bool paid = entry.isPaidRemote();
        badge.setMaximumWidth(limit);
        badge.setText(modelPoolBadgeText(this, entry));
        // The flags are captured by value because the callback can run after entry is gone. Being
        // chosen wins over being paid, and a tertiary colour of 0 counts as not set.
        badge.setColor([chosen, paid](const QWidget* w) {
          const auto& s = ThemeContextX::scheme(w);
          if (chosen) return toQColor(s.primary);
          if (paid) return toQColor(ThemeContextX::statusVisual(w).warning);
          return toQColor(s.tertiary != 0 ? s.tertiary : s.secondary);
        });
        badge.setToolTip(core::widgets::plainToolTip(modelPoolTooltip(this, entry)));
      });
  // A pool of 7 shows four badges and "+3"; with 4 or fewer the counter is hidden.
  more_->setVisible(pool_.size() > 4);
  if (pool_.size() > 4) more_->setText(QStringLiteral("+") + QString::number(pool_.size() - 4));

  const bool explaining = selected_ && request_ != RequestState::none;
  const QString devices = explaining ? replicaDevicesText(this, *selected_) : QString();
  // The devices come from the selected entry, not from the answer, so they show while the request
  // is pending and also after it fails.
  devices_->setVisible(!devices.isEmpty());
  if (!devices.isEmpty()) devices_->show(QStringLiteral("memory"), devices, poolMuted);
  explanationLine_->setVisible(explaining);
  if (!explaining) return;
  if (request_ == RequestState::pending) {
    explanationLine_->show(QStringLiteral("pending"),
                           lanTr(this, "lan.compute_schedule_checking", "正在检查 {model} 的调度状态",
                                 {{"model", selected_->modelId}}),
                           poolMuted);
  } else if (request_ == RequestState::failed || !explanation_) {
    explanationLine_->show(QStringLiteral("info"), lanTr(this, "lan.compute_schedule_unavailable", "调度解释暂不可用"),
                           poolMuted);
  } else {
    // An answer that accepts no node is still a successful request, but is shown as a warning.
    const bool none = explanation_->acceptedCount() < 1;
    explanationLine_->show(none ? QStringLiteral("warning") : QStringLiteral("check_circle"),
                           scheduleSummaryText(this, *explanation_), [none](const QWidget* w) {
                             return none ? toQColor(ThemeContextX::statusVisual(w).warning)
                                         : toQColor(ThemeContextX::scheme(w).primary);
                           });
  }
}

}  // namespace features::lan_sharing
