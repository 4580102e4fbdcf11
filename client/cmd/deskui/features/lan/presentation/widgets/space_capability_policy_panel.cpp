/*
 * Shows the active space's sharing switches and writes a toggled one back to that space's policy
 * record. The switches come from one table, kCapabilitySwitches, whose order the constructor, the
 * text callback and updateView all share through the index into items_. updateView watches the
 * active policy and shows the switches, an error or a busy bar; a toggle goes through write, which
 * edits the record in the store and reports the result. The switch then takes its state from the
 * store, not from the click.
 */
#include "features/lan/presentation/widgets/space_capability_policy_panel.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/active_space_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// One switch as data. The member pointer ties it to its field in SpaceCapabilityPolicy, so reading
// and writing need no code per switch; the fallback is the text handed to lanTr along with the
// key.
struct CapabilitySwitchSpec {
  const char* key;
  const char* fallback;
  const char* icon;
  const char* objectName;
  bool SpaceCapabilityPolicy::*flag;
};

// Row i here belongs to items_[i]: the constructor appends one item per row in this order, and
// later code indexes both with the same number. A new row gets its switch, text and state without
// further code, but the widest layout has six columns, so a seventh would start a second line.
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

// The public space is the client's own: its name follows the language, as in the user menu,
// whatever the node agent calls it.
QString resolveWorkspaceName(const QList<core::services::WorkspaceItem>& spaces, const QString& spaceId,
                             const QString& publicLabel) {
  if (spaceId == QLatin1String("public")) return publicLabel;
  // An unnamed space shows its id, and so does a space that is not in the list, for example while
  // the list is still empty. The result is therefore blank only if the id is.
  for (const auto& s : spaces) {
    if (s.spaceId == spaceId) return s.label.isEmpty() ? s.spaceId : s.label;
  }
  return spaceId;
}

}  // namespace

// Width of one switch box, at most 240, with 8 taken off for each gap between columns. For 1000
// there are six columns: (1000 - 40) / 6 = 160. For 600 there are two: (600 - 8) / 2 = 296, cut to
// 240. For 200 there is one box of 200. Zero, negative and non-finite widths count as 640. The
// limits 960 and 560 are repeated in updateView and must stay equal to those there.
double capabilitySwitchWidth(double available) {
  const double w = std::isfinite(available) && available > 0 ? available : 640;
  const int columns = w >= 960 ? 6 : w >= 560 ? 2 : 1;
  return std::clamp((w - 8.0 * (columns - 1)) / columns, 0.0, 240.0);
}

// Builds all widgets once, with the switch area and the error row hidden, so the busy bar is what
// shows until updateView has a result.
SpaceCapabilityPolicyPanel::SpaceCapabilityPolicyPanel(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("lan_space_capability_panel"));
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("lan_space_capability_card"));
  core::widgets::styleBox(
      frame, QStringLiteral("lan_card"),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget* w) { return lanAlpha(toQColor(ThemeContextX::scheme(w).outlineVariant), 0.5); }, 1, 12);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::lgPlus, Spacing::lg);
  column->setSpacing(Spacing::md);

  content_ = new QWidget(frame);
  auto* contentColumn = new QVBoxLayout(content_);
  contentColumn->setContentsMargins(Insets::none);
  contentColumn->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  header->addWidget(lanIcon(content_, QStringLiteral("tune"), 18,
                            [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }));
  auto* title = new QLabel(content_);
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  header->addWidget(title);
  spaceName_ = new core::widgets::ElidedText(QString(), content_);
  spaceName_->setObjectName(QStringLiteral("lan_space_capability_space"));
  spaceName_->setMaxLines(1);
  spaceName_->setMaximumWidth(280);
  spaceName_->setTextRole(core::theme::TextRole::bodySmall);
  spaceName_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  // The name follows the title, as a wrapping header places it; the rest of the row stays empty.
  header->addWidget(spaceName_);
  header->addStretch(1);
  contentColumn->addLayout(header);
  description_ = new core::widgets::ElidedText(QString(), content_);
  description_->setMaxLines(2);
  description_->setTextRole(core::theme::TextRole::bodySmall);
  description_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  contentColumn->addWidget(description_);
  grid_ = new QGridLayout;
  grid_->setSpacing(Spacing::md);
  contentColumn->addLayout(grid_);
  for (const auto& spec : kCapabilitySwitches) {
    auto* box = new QFrame(content_);
    box->setObjectName(QStringLiteral("lan_space_capability_item"));
    // Taken before the item is appended at the end of the loop, so it is the index this item will
    // get.
    const auto index = items_.size();
    // The colours read the switch's state when the theme or the state changes.
    const auto isOn = [this, index] { return index < items_.size() && items_[index].on; };
    core::widgets::styleBox(
        box, QStringLiteral("lan_card"),
        [isOn](const QWidget* w) {
          const auto& s = ThemeContextX::scheme(w);
          return isOn() ? lanAlpha(toQColor(s.primaryContainer), 0.35) : lanAlpha(toQColor(s.surfaceContainerHighest), 0.45);
        },
        [isOn](const QWidget* w) {
          const auto& s = ThemeContextX::scheme(w);
          return isOn() ? lanAlpha(toQColor(s.primary), 0.45) : lanAlpha(toQColor(s.outlineVariant), 0.5);
        },
        1, 10);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(Spacing::mdPlus, Spacing::xs, Spacing::sm, Spacing::xs);
    row->setSpacing(Spacing::sm);
    auto* icon = lanIcon(box, QString::fromLatin1(spec.icon), 16, [isOn](const QWidget* w) {
      const auto& s = ThemeContextX::scheme(w);
      return toQColor(isOn() ? s.primary : s.onSurfaceVariant);
    });
    row->addWidget(icon);
    auto* text = new core::widgets::ElidedText(QString(), box);
    text->setMaxLines(1);
    text->setTextRole(core::theme::TextRole::bodySmall);
    row->addWidget(text, 1);
    auto* toggle = new LanSwitch(box, true);
    toggle->setObjectName(QString::fromLatin1(spec.objectName));
    const auto flag = spec.flag;
    toggle->setWrite([this, flag, toggle](bool next) {
      // Copied once, so the write and the read-back below address the same space even if an update
      // changes spaceId_ in between.
      const QString spaceId = spaceId_;
      (void)write(spaceId, [flag, next](SpaceCapabilityPolicy& p) { p.*flag = next; });
      // The store shows what the user set at once: the switch keeps it.
      if (auto* container = core::state::findScope(this)) {
        // write has run up to its first suspension by now, so the store already holds the edit. If
        // it shows no policy, the switch is left as it is.
        if (const auto shown = container->read(spacePolicyProvider(spaceId)).shown()) toggle->setShown((*shown).*flag);
      }
    });
    row->addWidget(toggle);
    // Must stay the last step for a box, with one append per table row, or the captured indexes no
    // longer match.
    items_.append({box, icon, text, toggle});
  }
  column->addWidget(content_);

  error_ = new QWidget(frame);
  auto* errorRow = new QHBoxLayout(error_);
  errorRow->setContentsMargins(Insets::none);
  errorRow->addWidget(lanIcon(error_, QStringLiteral("error_outline"), 18,
                              [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }),
                      0, Qt::AlignTop);
  errorText_ = new core::widgets::ElidedText(QString(), error_);
  errorText_->setObjectName(QStringLiteral("lan_space_capability_error"));
  errorText_->setMaxLines(2);
  errorText_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  errorRow->addWidget(errorText_, 1);
  column->addWidget(error_);
  busy_ = thinBusyBar(frame);
  column->addWidget(busy_);
  content_->hide();
  error_->hide();

  core::i18n::followTexts(this, [this, title](const auto&) {
    title->setText(lanTr(this, "lan.space_capability.title", "当前 Space 的共享能力"));
    description_->setText(
        lanTr(this, "lan.space_capability.description", "这些开关决定当前 Space 向其他节点开放哪些能力，由节点代理执行。"));
    // Pairs each item with its table row by index. The label is also the tooltip, because the
    // visible text is limited to one line, and the accessible name, because the switch itself has
    // no text.
    for (qsizetype i = 0; i < items_.size(); ++i) {
      const QString label = lanTr(this, kCapabilitySwitches[i].key, kCapabilitySwitches[i].fallback);
      items_[i].box->setToolTip(core::widgets::plainToolTip(label));
      items_[i].text->setText(label);
      items_[i].toggle->setAccessibleName(label);
    }
  });
}

void SpaceCapabilityPolicyPanel::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  if (capabilitySwitchWidth(event->size().width()) != capabilitySwitchWidth(lastWidth_)) {
    lastWidth_ = event->size().width();
    scheduleUpdate();
  }
}

// Fixes the width of each box and, if the number of columns changed, places them anew. columns
// must be at least 1, since it divides the index below.
void SpaceCapabilityPolicyPanel::placeItems(int columns, int itemWidth) {
  for (const auto& item : items_) item.box->setFixedWidth(itemWidth);
  if (columns == columns_) return;
  // The same boxes take their places in the new number of columns.
  if (columns_ > 0) grid_->setColumnStretch(columns_, 0);
  // The boxes are taken out of the grid but not deleted. All leave before any is added, so no cell
  // holds two boxes while they move.
  for (const auto& item : items_) grid_->removeWidget(item.box);
  for (qsizetype i = 0; i < items_.size(); ++i) {
    // Fills row by row: item 4 goes to row 2, column 0 with two columns, and to row 0, column 4
    // with six.
    grid_->addWidget(items_[i].box, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  }
  // The stretch lies on the empty column after the last box, which takes the spare width and keeps
  // the boxes together at the left. The old one was reset above; otherwise, going from two columns
  // to six, column 2 would keep stretching between the boxes.
  grid_->setColumnStretch(columns, 1);
  columns_ = columns;
}

// Runs again whenever the language, the active space, its policy or the list of spaces changes.
void SpaceCapabilityPolicyPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const QString spaceId = watch(identity::activeSpaceIdProvider);
  const auto record = watch(activeSpacePolicyProvider);
  const auto spaces = watch(core::services::workspaceListProvider);
  // The user's set while it is written, else what the node agent holds.
  const auto& shown = record.shown();
  const bool loaded = shown.has_value();
  // A read error matters only while there is no policy to show and no read is running. With a
  // policy at hand the switches stay visible despite the error, and a retry shows the busy bar.
  const bool failed = !loaded && record.readError && !record.reading;
  content_->setVisible(loaded);
  error_->setVisible(failed);
  busy_->setVisible(!loaded && !failed);
  if (loaded) {
    // Set only together with a loaded policy, so a toggle writes to the space whose switches are
    // on screen, not to one still being read.
    spaceId_ = spaceId;
    spaceName_->setText(resolveWorkspaceName(
        spaces, spaceId,
        lanTr(this, "user_menu.public_space", "公共空间")));
    // Before the panel has a width, infinity stands for "unknown"; it becomes 640 and gives two
    // columns. With a width of 1028, 1000 is left, which gives six boxes of 160.
    const double available = width() > 0 ? width() - 28 : std::numeric_limits<double>::infinity();
    const double measured = std::isfinite(available) ? available : 640;
    placeItems(measured >= 960 ? 6 : measured >= 560 ? 2 : 1, static_cast<int>(capabilitySwitchWidth(available)));
    for (qsizetype i = 0; i < items_.size(); ++i) {
      auto& item = items_[i];
      const bool on = (*shown).*kCapabilitySwitches[i].flag;
      item.toggle->setShown(on);
      // The state is stored before the notification because the colour functions read it through
      // isOn. Boxes whose state did not change are not repainted.
      if (item.on != on) {
        item.on = on;
        core::theme::notifyThemeChanged(item.box);
      }
    }
  } else if (failed) {
    // The error can be dereferenced here, since failed is true only if there is one.
    errorText_->setText(lanTr(this, "lan.space_capability_load_failed", "Space 能力开关加载失败: {error}",
                              {{"error", lanErrorText(this, record.readError->exception)}}));
  }
}

// Replaces the whole policy: this edit ignores what the record holds, unlike a switch's edit,
// which sets one flag and leaves the others.
QCoro::Task<void> SpaceCapabilityPolicyPanel::savePolicy(QString spaceId, SpaceCapabilityPolicy policy) {
  co_await write(std::move(spaceId), [policy](SpaceCapabilityPolicy& p) { p = policy; });
}

// Takes an edit, not a finished policy, so two quick toggles of different switches add up instead
// of the second undoing the first. Both arguments are taken by value because the coroutine
// suspends.
QCoro::Task<void> SpaceCapabilityPolicyPanel::write(QString spaceId, std::function<void(SpaceCapabilityPolicy&)> edit) {
  QPointer<SpaceCapabilityPolicyPanel> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  // Fetched before the wait, while the scope is known to exist, and used only after the panel has
  // been found alive.
  auto* feedback = &container->read(core::feedback::appFeedbackProvider.notifier());
  auto task = container->read(spacePolicyProvider(spaceId).notifier()).change(std::move(edit));
  const auto change = co_await std::move(task);
  // Gone meanwhile, or a later change speaks for this one.
  if (!self || !change.newest) co_return;
  // No refusal means the node agent holds what was set. The task does not throw for the cases
  // below: they arrive as a refusal with its error.
  if (!change.refusal) {
    feedback->success(lanTr(self, "lan.space_capability_updated", "已更新当前 Space 的能力开关"));
    co_return;
  }
  switch (*change.refusal) {
    case core::state::RecordRefusal::keptOther:
      feedback->warning(lanTr(self, "lan.space_capability_kept_other",
                              "节点代理保存的能力开关与所选的不同，页面显示节点代理保存的设置"));
      break;
    // The current policy could not be read, so the message speaks of loading, not of updating.
    case core::state::RecordRefusal::notRead: {
      const LanFeedbackFailure told = lanFeedbackFailure(self, change.error);
      feedback->error(told.form, lanTr(self, "lan.space_capability_load_failed", "Space 能力开关加载失败: {error}",
                                       {{"error", told.text}}));
      break;
    }
    case core::state::RecordRefusal::failed: {
      const LanFeedbackFailure told = lanFeedbackFailure(self, change.error);
      feedback->error(told.form, lanTr(self, "lan.space_capability_update_failed", "更新 Space 能力开关失败: {error}",
                                       {{"error", told.text}}));
      break;
    }
    // The record no longer exists, so there is nothing to tell the user.
    case core::state::RecordRefusal::gone:
      break;
  }
}

}  // namespace features::lan_sharing
