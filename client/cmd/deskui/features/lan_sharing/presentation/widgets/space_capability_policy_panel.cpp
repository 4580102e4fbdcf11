/*
 * Builds a card with one switch for each sharing flag of the active space. updateView watches the
 * language, the policy, the space id and the space list, and rebuilds the card's content from them
 * as switches, an error row or a busy bar. A toggle copies the policy it was built with, changes
 * one flag and passes the whole policy to savePolicy. After the service answers or fails,
 * savePolicy invalidates the stored policy's provider, so what the card shows next comes from
 * storage and not from the click.
 */
#include "features/lan_sharing/presentation/widgets/space_capability_policy_panel.h"
#include "core/widgets/plain_text.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/active_space_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "features/identity/domain/profile_space_controller.h"
#include "features/lan_sharing/domain/p2p_providers.h"
#include "features/lan_sharing/presentation/lan_pickers.h"
#include "features/lan_sharing/presentation/widgets/lan_visuals.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// One row of the switch table. The pointer to member lets a single loop read the flag for display
// and write it on a toggle, so a new switch needs a table entry and no extra branch.
struct CapabilitySwitchSpec {
  const char* key;
  const char* fallback;
  const char* icon;
  const char* objectName;
  bool SpaceCapabilityPolicy::*flag;
};

// The order here is the order in the grid, filled row by row. The object names identify the
// switches from outside, so they should stay stable when labels or order change.
const CapabilitySwitchSpec kCapabilitySwitches[] = {
    {"lan.capability.channel", "LAN 通道", "lan", "lan_space_policy_lan_switch", &SpaceCapabilityPolicy::lanEnabled},
    {"lan.capability.p2p", "沃岚共享网络", "hub", "lan_space_policy_p2p_switch", &SpaceCapabilityPolicy::p2pEnabled},
    {"lan.capability.file_sharing", "文件共享", "folder_shared", "lan_space_policy_file_share_switch",
     &SpaceCapabilityPolicy::fileShareEnabled},
    {"lan.capability.compute", "模型算力", "memory", "lan_space_policy_compute_switch",
     &SpaceCapabilityPolicy::computeShareEnabled},
    {"lan.capability.kb_search", "知识检索", "manage_search", "lan_space_policy_kb_search_switch",
     &SpaceCapabilityPolicy::kbSearchEnabled},
    {"lan.capability.analysis_asset_sync", "分析资产同步", "sync", "lan_space_policy_analysis_sync_switch",
     &SpaceCapabilityPolicy::analysisAssetSyncEnabled},
};

// The first space with a matching id wins. A space without a label shows its id, and an id that is
// not in the list is returned unchanged, so the header still has text while the list lacks the
// space.
QString resolveWorkspaceName(const QList<core::services::WorkspaceItem>& spaces, const QString& spaceId) {
  for (const auto& s : spaces) {
    if (s.spaceId == spaceId) return s.label.isEmpty() ? s.spaceId : s.label;
  }
  return spaceId;
}

}  // namespace

// Width of one switch box for a given content width. For 1000 there are 6 columns and (1000 - 40)
// / 6 = 160; for 600 there are 2 and (600 - 8) / 2 = 296, capped at 240; for 200 there is 1 and
// the box takes all 200. Zero, negative, infinite and NaN widths count as 640, which gives 240.
double capabilitySwitchWidth(double available) {
  const double w = std::isfinite(available) && available > 0 ? available : 640;
  const int columns = w >= 960 ? 6 : w >= 560 ? 2 : 1;
  // There is one gap fewer than there are columns; the 8 has to match the grid spacing set in
  // updateView.
  return std::clamp((w - 8.0 * (columns - 1)) / columns, 0.0, 240.0);
}

// Creates just the lasting shell: the styled frame and the column inside it. Everything within the
// column is made anew by updateView.
SpaceCapabilityPolicyPanel::SpaceCapabilityPolicyPanel(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("lan_space_capability_panel"));
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("lan_space_capability_card"));
  styleLanCard(
      frame, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget* w) { return lanAlpha(toQColor(ThemeContextX::scheme(w).outlineVariant), 0.5); }, 12);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  column_ = new QVBoxLayout(frame);
  // The left and right margins add up to 28, which updateView subtracts from the panel width;
  // change both together.
  column_->setContentsMargins(14, 10, 14, 12);
  column_->setSpacing(8);
}

void SpaceCapabilityPolicyPanel::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  if (capabilitySwitchWidth(event->size().width()) != capabilitySwitchWidth(lastWidth_)) {
    lastWidth_ = event->size().width();
    scheduleUpdate();
  }
}

void SpaceCapabilityPolicyPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(activeSpacePolicyProvider);
  const QString spaceId = watch(identity::activeSpaceIdProvider);
  const auto spaces = watch(core::services::workspaceListProvider);
  // All three branches below append to this column, so the previous content has to go first.
  clearLanLayout(column_);
  // A value that is being reloaded does not count as ready: it falls through to the busy bar, so
  // no switch can be toggled on a policy that is about to be replaced.
  if (value.hasValue() && !value.isReloading()) {
    const auto policy = value.requireValue();
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(lanIcon(this, QStringLiteral("tune"), 18,
                              [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }));
    auto* title = new QLabel(lanTr(this, "lan.space_capability.title", "当前 Space 的共享能力"), this);
    core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
    header->addWidget(title);
    auto* name = new core::widgets::ElidedText(resolveWorkspaceName(spaces, spaceId), this);
    name->setObjectName(QStringLiteral("lan_space_capability_space"));
    name->setMaxLines(1);
    name->setMaximumWidth(280);
    name->setTextRole(core::theme::TextRole::bodySmall);
    name->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
    header->addWidget(name, 1);
    column_->addLayout(header);
    auto* description = new core::widgets::ElidedText(
        lanTr(this, "lan.space_capability.description", "这些开关决定当前 Space 向其他节点开放哪些能力，由节点代理执行。"),
        this);
    description->setMaxLines(2);
    description->setTextRole(core::theme::TextRole::bodySmall);
    description->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
    column_->addWidget(description);
    // Before the first layout the width can be 0; infinity then stands for "unknown" and selects
    // the 640 default.
    const double available = width() > 0 ? width() - 28 : std::numeric_limits<double>::infinity();
    const int itemWidth = static_cast<int>(capabilitySwitchWidth(available));
    // Repeats the breakpoints of capabilitySwitchWidth, so the two must change together or the
    // boxes no longer fit their columns. With a panel 1000 wide, 972 is available: 6 columns of
    // (972 - 40) / 6, truncated to 155.
    const int columns = static_cast<int>((std::isfinite(available) ? available : 640) >= 960 ? 6
                                         : (std::isfinite(available) ? available : 640) >= 560 ? 2
                                                                                                : 1);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    QPointer<SpaceCapabilityPolicyPanel> self(this);
    int index = 0;
    for (const auto& spec : kCapabilitySwitches) {
      const bool on = policy.*spec.flag;
      auto* box = new QFrame(this);
      box->setObjectName(QStringLiteral("lan_space_capability_item"));
      box->setFixedWidth(itemWidth);
      const QString label = lanTr(this, spec.key, spec.fallback);
      box->setToolTip(core::widgets::plainToolTip(label));
      styleLanCard(
          box,
          [on](const QWidget* w) {
            const auto& s = ThemeContextX::scheme(w);
            return on ? lanAlpha(toQColor(s.primaryContainer), 0.35) : lanAlpha(toQColor(s.surfaceContainerHighest), 0.45);
          },
          [on](const QWidget* w) {
            const auto& s = ThemeContextX::scheme(w);
            return on ? lanAlpha(toQColor(s.primary), 0.45) : lanAlpha(toQColor(s.outlineVariant), 0.5);
          },
          10);
      auto* row = new QHBoxLayout(box);
      row->setContentsMargins(10, 4, 6, 4);
      row->setSpacing(6);
      row->addWidget(lanIcon(box, QString::fromLatin1(spec.icon), 16, [on](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return toQColor(on ? s.primary : s.onSurfaceVariant);
      }));
      auto* text = new core::widgets::ElidedText(label, box);
      text->setMaxLines(1);
      text->setTextRole(core::theme::TextRole::bodySmall);
      row->addWidget(text, 1);
      auto* toggle = new LanSwitch(box, true);
      toggle->setObjectName(QString::fromLatin1(spec.objectName));
      toggle->setAccessibleName(label);
      // The state is set before the signal is connected, so showing the stored value cannot start
      // a save.
      toggle->setShown(on);
      const auto flag = spec.flag;
      // Space id and policy are captured by value, as they were when this view was built. The
      // other flags travel along unchanged, because the service receives a complete policy.
      connect(toggle, &LanSwitch::toggled, this, [self, spaceId, policy, flag](bool next) {
        if (!self) return;
        auto changed = policy;
        changed.*flag = next;
        self->savePolicy(spaceId, changed);
      });
      row->addWidget(toggle);
      // With 2 columns, index 3 lands in row 1, column 1.
      grid->addWidget(box, index / columns, index % columns);
      ++index;
    }
    // The empty column after the last one takes the spare width, which keeps the fixed-width boxes
    // together on the left.
    grid->setColumnStretch(columns, 1);
    column_->addLayout(grid);
  } else if (value.hasError() && !value.isLoading()) {
    // Reached for a failure that is not being retried; an error with a load in progress shows the
    // busy bar instead.
    auto* row = new QHBoxLayout;
    row->addWidget(lanIcon(this, QStringLiteral("error_outline"), 18,
                           [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }),
                   0, Qt::AlignTop);
    auto* text = new core::widgets::ElidedText(
        lanTr(this, "lan.space_capability_load_failed", "Space 能力开关加载失败: {error}",
              {{"error", lanErrorText(this, value.error()->exception)}}),
        this);
    text->setObjectName(QStringLiteral("lan_space_capability_error"));
    text->setMaxLines(2);
    text->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
    row->addWidget(text, 1);
    column_->addLayout(row);
  } else {
    column_->addWidget(thinBusyBar(this));
  }
}

// The parameters are taken by value because the coroutine outlives the call that started it. The
// space id is not sent to the service; it selects which stored policy is read again afterwards.
QCoro::Task<void> SpaceCapabilityPolicyPanel::savePolicy(QString spaceId, SpaceCapabilityPolicy policy) {
  QPointer<SpaceCapabilityPolicyPanel> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  // Service and feedback are fetched before the first suspension. After it, the container and the
  // feedback pointer are used only once self shows that the panel still exists.
  auto service = container->read(spacePolicyServiceProvider);
  auto* feedback = &container->read(core::feedback::appFeedbackProvider.notifier());
  try {
    (void)co_await service->setPolicy(policy);
    // Gone meanwhile: the answer is dropped, with the panel's scope it may belong to.
    if (!self) co_return;
    // Drops the cached policy of the space the switch was built for, even if another space has
    // become active since.
    container->invalidate(spacePolicyProvider(spaceId));
    feedback->success(lanTr(self, "lan.space_capability_updated", "已更新当前 Space 的能力开关"));
  } catch (...) {
    if (!self) co_return;
    const auto failure = std::current_exception();
    feedback->error(lanTr(self, "lan.space_capability_update_failed", "更新 Space 能力开关失败: {error}",
                          {{"error", lanErrorText(self, failure)}}));
    // After a failure the reread brings back the stored value in place of the attempted one.
    container->invalidate(spacePolicyProvider(spaceId));
  }
}

}  // namespace features::lan_sharing
