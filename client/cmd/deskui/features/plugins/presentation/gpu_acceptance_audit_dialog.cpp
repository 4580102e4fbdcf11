/*
 * Lists the GPU runtime acceptances recorded on this machine and lets an accepted one be revoked.
 * The view holds two callbacks, one that loads the records and one that revokes; reload() and
 * revoke() wait for them and change the records, the failure flag and the id being revoked.
 * render() turns those three into one of four panels: loading, failure, empty or list. Each card's
 * button leads back to the view's revoke(), which ends in a reload when it succeeds. The user can
 * close the dialog during any wait, so both coroutines hold a QPointer to the view and check it
 * before going on.
 */
#include "features/plugins/presentation/gpu_acceptance_audit_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/services/state_error.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// There is no default case, so a compiler that checks switches can point out a new status. The
// unknown status, and a value outside the enum, get the text after the switch.
QString gpuAcceptanceStatusLabel(const QWidget* c, PluginGPUAcceptanceStatus status) {
  switch (status) {
    case PluginGPUAcceptanceStatus::accepted:
      return pmText(c, QStringLiteral("plugin_manager.gpu_audit.status_accepted"), QStringLiteral("已接受"));
    case PluginGPUAcceptanceStatus::revoked:
      return pmText(c, QStringLiteral("plugin_manager.gpu_audit.status_revoked"), QStringLiteral("已撤回"));
    case PluginGPUAcceptanceStatus::invalidated:
      return pmText(c, QStringLiteral("plugin_manager.gpu_audit.status_invalidated"), QStringLiteral("已失效"));
    case PluginGPUAcceptanceStatus::unknown:
      break;
  }
  return pmText(c, QStringLiteral("plugin_manager.gpu_audit.status_unknown"), QStringLiteral("未知状态"));
}

// Builds all four panels and then starts the first load. reload() calls render() before it waits,
// so the panels and cards_ have to exist by then.
GpuAcceptanceAuditView::GpuAcceptanceAuditView(GpuAcceptanceLoader loadRecords, GpuAcceptanceRevoker revokeRecord,
                                               QWidget* parent)
    : QWidget(parent), loadRecords_(std::move(loadRecords)), revokeRecord_(std::move(revokeRecord)) {
  setObjectName(QStringLiteral("plugin_gpu_audit_content"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto scrolled = pmScrolledColumn(this, QMargins(0, 0, 6, 0), 8);
  body_ = scrolled.column;
  loading_ = centredState(new PluginSpinner(28, this, 3));
  auto* failed = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.gpu_audit.load_failed"),
                                QStringLiteral("无法读取本机 GPU 接受审计记录。")),
                         TextRole::bodyMedium, this, "secondary", true);
  failed->setAlignment(Qt::AlignCenter);
  failed->setObjectName(QStringLiteral("plugin_gpu_audit_failed"));
  auto* retry = core::widgets::pageButton(pmText(this, QStringLiteral("common.retry"), QStringLiteral("重试")), "text", this);
  retry->setObjectName(QStringLiteral("plugin_gpu_audit_retry"));
  // The task is dropped on purpose: a QCoro coroutine runs on without it, and reload() handles its
  // own failures.
  connect(retry, &QPushButton::clicked, this, [this] { (void)reload(); });
  failure_ = centredState(failed, retry);
  auto* empty = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.gpu_audit.empty"),
                               QStringLiteral("暂无 GPU Runtime 接受记录。")),
                        TextRole::bodyMedium, this, "secondary", true);
  empty->setAlignment(Qt::AlignCenter);
  empty_ = centredState(empty);
  list_ = new QWidget(this);
  auto* list = new QVBoxLayout(list_);
  list->setContentsMargins(Insets::none);
  list->setSpacing(Spacing::md);
  // The cards get a layout of their own, apart from the stretch below it. The stretch keeps a
  // short list at the top, and the row list never has to work around it.
  auto* rows = new QVBoxLayout;
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(Spacing::md);
  list->addLayout(rows);
  list->addStretch(1);
  cards_ = std::make_unique<core::widgets::KeyedRowList<RecordCard>>(rows);
  // All four share the column and start hidden; render() then shows one, which takes the whole
  // height.
  for (QWidget* state : {loading_, failure_, empty_, list_}) {
    state->hide();
    body_->addWidget(state, 1);
  }
  scrolled.scroll->setWidget(scrolled.holder);
  outer->addWidget(scrolled.scroll);
  // Whichever panel is in front, the view keeps at least this height, so the dialog does not
  // shrink to the size of a spinner while loading. Without a parent the view measures by itself.
  setMinimumHeight(core::widgets::responsiveDialogMaxHeight(parent != nullptr ? parent : this));
  (void)reload();
}

// Defined here and not inline because cards_ is built on RecordCard, whose definition is in this
// file.
GpuAcceptanceAuditView::~GpuAcceptanceAuditView() = default;

// Stacks one or two widgets in the middle of a new box, between two equal stretches, and makes the
// box their parent. A null item is skipped.
QWidget* GpuAcceptanceAuditView::centredState(QWidget* first, QWidget* second) {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  column->addStretch(1);
  for (QWidget* item : {first, second}) {
    if (item != nullptr) {
      item->setParent(box);
      const bool label = qobject_cast<QLabel*>(item) != nullptr;
      // A label gets the full width so that its text can wrap, and centres the text itself; other
      // widgets keep their own size and are centred by the layout.
      column->addWidget(item, 0, label ? Qt::Alignment() : Qt::AlignHCenter);
    }
  }
  column->addStretch(1);
  return box;
}

// Failure is asked first, because a failed revocation leaves the loaded records in place. Records
// that are not set mean the load is still running, while a set but empty list means there are
// none.
GpuAcceptanceAuditView::Shown GpuAcceptanceAuditView::shown() const {
  if (failed_) {
    return Shown::failure;
  }
  if (!records_) {
    return Shown::loading;
  }
  return records_->isEmpty() ? Shown::empty : Shown::list;
}

// Returns to the loading panel at once, then waits. A load that throws sets the failure flag; the
// cause is not shown.
QCoro::Task<> GpuAcceptanceAuditView::reload() {
  QPointer<GpuAcceptanceAuditView> self(this);
  records_.reset();
  failed_ = false;
  render();
  // A copy in the coroutine's frame: if the view is destroyed during the wait, its own callback
  // goes with it while this one stays usable.
  auto loader = loadRecords_;
  try {
    auto records = co_await loader();
    if (!self) {
      co_return;
    }
    self->records_ = std::move(records);
  } catch (...) {
    if (!self) {
      co_return;
    }
    self->failed_ = true;
  }
  self->render();
}

// The record comes by value, because the card it came from may show another record, or be gone,
// before the waits are over. A caller that passes confirm skips the question: true revokes at
// once, false does nothing.
QCoro::Task<> GpuAcceptanceAuditView::revoke(PluginGPUAcceptanceAuditRecord record, std::optional<bool> confirm) {
  QPointer<GpuAcceptanceAuditView> self(this);
  if (!confirm) {
    auto* dialog = core::widgets::AppDialog::confirmDanger(
        this,
        pmText(this, QStringLiteral("plugin_manager.gpu_audit.revoke_title"), QStringLiteral("撤回 GPU Runtime 接受")),
        pmText(this, QStringLiteral("plugin_manager.gpu_audit.revoke_message"),
               QStringLiteral("撤回后将禁止新的 GPU 下载和启动；已安装文件可保留，但插件会回退到 CPU。")),
        {.confirmLabel = pmText(this, QStringLiteral("plugin_manager.gpu_audit.revoke"), QStringLiteral("撤回接受")),
         .confirmKey = QStringLiteral("plugin_gpu_acceptance_revoke_confirm")});
    // A dialog closed without an answer counts as no.
    confirm = (co_await core::widgets::AppDialog::result(dialog)).value_or(false);
  }
  // The view is tested first, since it may have gone while the question was open.
  if (!self || !*confirm) {
    co_return;
  }
  // Drawn before the call starts: the card with this id shows its spinner, and the buttons of all
  // cards are disabled.
  self->revokingId_ = record.acceptanceId;
  self->render();
  auto revoker = self->revokeRecord_;
  try {
    const bool revoked = co_await revoker(record);
    if (!self) {
      co_return;
    }
    // An answer of false is turned into an exception, so it ends on the failure panel just like a
    // call that threw.
    if (!revoked) {
      throw core::services::StateError(QStringLiteral("GPU acceptance revoke was not confirmed"));
    }
    // Reads the list again instead of editing the record here, so its new status and reason come
    // from the loader. The id stays set meanwhile.
    co_await self->reload();
  } catch (...) {
    if (self) {
      self->failed_ = true;
    }
  }
  if (self) {
    // Dropped after success and failure alike; while it is set, no card's button can be pressed.
    self->revokingId_.reset();
    self->render();
  }
}

// One record, shown again in place whenever the list or the revocation in flight changes.
class GpuAcceptanceAuditView::RecordCard final : public QWidget {
 public:
  // Only builds the empty parts; showRecord() fills them. The view is the card's parent and so
  // outlives it, which keeps the plain pointer valid.
  explicit RecordCard(GpuAcceptanceAuditView* view) : QWidget(view), view_(view) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    // The colours are given as a function of the widget and not as values, so they are taken from
    // the theme that applies where the card sits.
    auto* card = new RoundedBox(
        [](const QWidget* w) {
          const auto& s = ThemeContextX::scheme(w);
          return BoxColors{toQColor(s.surfaceContainerLow), toQColor(s.outlineVariant)};
        },
        12, this);
    card->setObjectName(QStringLiteral("plugin_gpu_audit_record"));
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
    column->setSpacing(Spacing::sm);
    auto* head = new QHBoxLayout;
    title_ = core::widgets::pageLabel(QString(), TextRole::titleSmall, card);
    head->addWidget(title_, 1);
    status_ = new PluginChip(QString(), statusChipPalette(StatusTone::neutral), card);
    head->addWidget(status_);
    column->addLayout(head);
    release_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, card, "secondary");
    column->addWidget(release_);
    digests_ = core::widgets::pageLabel(QString(), TextRole::labelSmall, card, "muted", true);
    // Lets the user select the ids and digests with the mouse and copy them.
    digests_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(digests_);
    acceptedAt_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, card, "secondary");
    column->addWidget(acceptedAt_);
    reason_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, card, "secondary", true);
    column->addWidget(reason_);
    actions_ = new QWidget(card);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(Insets::none);
    row->addStretch(1);
    busy_ = new PluginSpinner(16, actions_, 2);
    row->addWidget(busy_);
    revoke_ = core::widgets::pageButton(pmText(this, QStringLiteral("plugin_manager.gpu_audit.revoke"), QStringLiteral("撤回接受")), "text",
                       actions_);
    // The icon is drawn in the scheme's primary colour, so a change of theme has to draw it anew.
    core::theme::onThemeChange(revoke_, [this] { showIcon(); });
    // Reads record_ at the moment of the click, so a card that has been refreshed revokes the
    // record it now shows.
    connect(revoke_, &QPushButton::clicked, this, [this] { (void)view_->revoke(record_); });
    row->addWidget(revoke_);
    column->addWidget(actions_);
  }

  // Called again on the same card, so every part that depends on the record is set each time,
  // including whether it is visible; otherwise something of the previous state would remain.
  void showRecord(const PluginGPUAcceptanceAuditRecord& record, const std::optional<QString>& revokingId) {
    record_ = record;
    core::widgets::setPlainText(title_, record.pluginId + QLatin1Char(' ') + record.pluginVersion);
    // Accepted gives success and unknown gives neutral; revoked and invalidated both give warning.
    const auto tone = record.status == PluginGPUAcceptanceStatus::accepted  ? StatusTone::success
                      : record.status == PluginGPUAcceptanceStatus::unknown ? StatusTone::neutral
                                                                             : StatusTone::warning;
    status_->setText(gpuAcceptanceStatusLabel(this, record.status));
    // tone_ starts as neutral, the palette the chip was built with, so the colours are set only
    // when they differ.
    if (tone != tone_) {
      tone_ = tone;
      status_->setColors(statusChipPalette(tone));
    }
    core::widgets::setPlainText(release_, record.releaseChannel + QLatin1Char('/') + record.releaseId +
                                              QStringLiteral(" · ") + record.agreementVersion);
    core::widgets::setPlainText(
        digests_, QStringLiteral("Agreement: ") + record.agreementId + QStringLiteral("\nAgreement SHA-256: ") +
                      record.agreementSha256 + QStringLiteral("\nNotices subject: ") + record.noticesSubjectSha256 +
                      QStringLiteral("\nPackage index: ") + record.packageIndexSha256 + QStringLiteral("\nRoot package: ") +
                      record.rootPackageSha256 + QStringLiteral("\nPlan SHA-256: ") + record.planSha256);
    // Without a time the old text stays in the label, but the label is hidden below. The time is
    // shown in the zone of the machine.
    if (record.acceptedAt) {
      core::widgets::setPlainText(acceptedAt_, pmText(this, QStringLiteral("plugin_manager.gpu_audit.accepted_at"),
                                                      QStringLiteral("接受时间：{time}"),
                                                      {{QStringLiteral("time"), record.acceptedAt->toLocalTime().toString()}}));
    }
    acceptedAt_->setVisible(record.acceptedAt.has_value());
    core::widgets::setPlainText(reason_, record.stateReason);
    reason_->setVisible(!record.stateReason.isEmpty());
    // Only an accepted record can be revoked; for the others the button and the spinner disappear
    // together.
    actions_->setVisible(record.status == PluginGPUAcceptanceStatus::accepted);
    // An empty optional equals no id. While "a" is being revoked, card "a" is busy and disabled,
    // card "b" is disabled without a spinner, and once the id is cleared both are enabled.
    const bool busy = revokingId == record.acceptanceId;
    busy_->setVisible(busy);
    // The name carries the acceptance id, which is known only once a record is shown.
    revoke_->setObjectName(core::debug::MCPDebugKeys::pluginGPUAcceptanceRevoke(record.acceptanceId));
    revoke_->setEnabled(!revokingId);
    if (busyShown_ != busy) {
      busyShown_ = busy;
      showIcon();
    }
  }

 private:
  // While the card is busy the button has no icon, as the spinner stands next to it.
  void showIcon() {
    revoke_->setIcon(busyShown_ ? QIcon()
                                : core::theme::MaterialIcons::icon(QStringLiteral("block"),
                                                                   toQColor(ThemeContextX::scheme(revoke_).primary), 16));
  }

  GpuAcceptanceAuditView* view_;
  PluginGPUAcceptanceAuditRecord record_;
  QLabel* title_ = nullptr;
  PluginChip* status_ = nullptr;
  StatusTone tone_ = StatusTone::neutral;
  QLabel* release_ = nullptr;
  QLabel* digests_ = nullptr;
  QLabel* acceptedAt_ = nullptr;
  QLabel* reason_ = nullptr;
  QWidget* actions_ = nullptr;
  PluginSpinner* busy_ = nullptr;
  QPushButton* revoke_ = nullptr;
  bool busyShown_ = false;
};

// Can be called at any time; it derives everything from the current fields and leaves one panel
// visible.
void GpuAcceptanceAuditView::render() {
  const auto state = shown();
  QWidget* current = state == Shown::loading   ? loading_
                     : state == Shown::failure ? failure_
                     : state == Shown::empty   ? empty_
                                               : list_;
  if (state == Shown::list) {
    // shown() answers list only when the records are set, so they can be dereferenced here. Cards
    // are matched by acceptance id, and each one is given the id being revoked, which is how a
    // spinner starts or stops without a reload.
    cards_->sync(
        *records_, [](const PluginGPUAcceptanceAuditRecord& record) { return record.acceptanceId; },
        [this](const PluginGPUAcceptanceAuditRecord&) { return new RecordCard(this); },
        [this](RecordCard& card, const PluginGPUAcceptanceAuditRecord& record) { card.showRecord(record, revokingId_); });
  }
  for (QWidget* view : {loading_, failure_, empty_, list_}) {
    view->setVisible(view == current);
  }
}

core::widgets::ResponsiveDialog* showPluginGPUAcceptanceAuditDialog(QWidget* context, GpuAcceptanceLoader loadRecords,
                                                                    GpuAcceptanceRevoker revokeRecord) {
  auto* view = new GpuAcceptanceAuditView(std::move(loadRecords), std::move(revokeRecord), context);
  // The view is first a child of the context widget; hiding it keeps it from appearing there
  // before the dialog takes it. Its constructor has already started the load.
  view->hide();
  auto* close = pmDialogButton(pmText(context, QStringLiteral("common.close"), QStringLiteral("关闭")), "text",
                               QStringLiteral("plugin_gpu_audit_close"));
  auto* dialog = openPluginDialog(
      context, pmText(context, QStringLiteral("plugin_manager.gpu_audit.title"), QStringLiteral("GPU Runtime 接受记录")),
      view, {close}, false, QStringLiteral("plugin_gpu_audit_dialog"));
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  // A widget hidden explicitly stays hidden when its new parent is shown, so it has to be shown
  // again here.
  view->show();
  return dialog;
}

}  // namespace features::plugin_manager
