/*
 * Shows GPU acceptance records as cards in a scrolling dialog and lets the user revoke an accepted
 * one. The data comes through two callbacks given by the caller: one loads the records, the other
 * revokes a record. Both run as coroutines that change the view's state and then call render(),
 * which rebuilds the column from that state. A successful revoke loads the list again instead of
 * editing it in place. Since the view can be destroyed while a coroutine waits, each one checks a
 * QPointer before touching it again.
 */
#include "features/plugin_manager/presentation/gpu_acceptance_audit_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/services/state_error.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/responsive_dialog.h"
#include "features/plugin_manager/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The switch has no default, so a value outside the enum also ends at the unknown label.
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

GpuAcceptanceAuditView::GpuAcceptanceAuditView(GpuAcceptanceLoader loadRecords, GpuAcceptanceRevoker revokeRecord,
                                               QWidget* parent)
    : QWidget(parent), loadRecords_(std::move(loadRecords)), revokeRecord_(std::move(revokeRecord)) {
  setObjectName(QStringLiteral("plugin_gpu_audit_content"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const auto scrolled = pmScrolledColumn(this, QMargins(0, 0, 6, 0), 8);
  // Must be set before the reload() that ends this constructor: a QCoro task starts running at
  // once, and its first render() already fills this column.
  body_ = scrolled.column;
  scrolled.scroll->setWidget(scrolled.holder);
  outer->addWidget(scrolled.scroll);
  setMinimumHeight(core::widgets::responsiveDialogMaxHeight(parent != nullptr ? parent : this));
  (void)reload();
}

// The order of the checks matters. A failed revoke leaves records_ filled, so with three records
// loaded and failed_ set the result is failure, not list.
GpuAcceptanceAuditView::Shown GpuAcceptanceAuditView::shown() const {
  if (failed_) {
    return Shown::failure;
  }
  if (!records_) {
    return Shown::loading;
  }
  return records_->isEmpty() ? Shown::empty : Shown::list;
}

QCoro::Task<> GpuAcceptanceAuditView::reload() {
  QPointer<GpuAcceptanceAuditView> self(this);
  // Dropping the old records and the failure flag together makes shown() return loading, so the
  // render() below draws the spinner.
  records_.reset();
  failed_ = false;
  render();
  // The local copy keeps the callable and its captures alive in the coroutine frame, even if the
  // view and its member are destroyed during the wait.
  auto loader = loadRecords_;
  try {
    auto records = co_await loader();
    if (!self) {
      co_return;
    }
    self->records_ = std::move(records);
  } catch (...) {
    // A load that throws ends as the failure state and does not reach the caller. If the view is
    // gone, the error is dropped.
    if (!self) {
      co_return;
    }
    self->failed_ = true;
  }
  self->render();
}

// The record is taken by value because the coroutine outlives the click, and render() and reload()
// replace the cards and the list it came from.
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
    // A dialog that closes without an answer gives an empty optional, which counts as a refusal.
    confirm = (co_await core::widgets::AppDialog::result(dialog)).value_or(false);
  }
  // The view is tested first, as it may have been destroyed while the question was open.
  if (!self || !*confirm) {
    co_return;
  }
  // Set before render(), so the redrawn cards show a spinner on this record and disable the revoke
  // button on every accepted one.
  self->revokingId_ = record.acceptanceId;
  self->render();
  auto revoker = self->revokeRecord_;
  try {
    const bool revoked = co_await revoker(record);
    if (!self) {
      co_return;
    }
    // A plain false takes the same path as an exception: it is thrown into the catch below, and
    // the view shows the failure state.
    if (!revoked) {
      throw core::services::StateError(QStringLiteral("GPU acceptance revoke was not confirmed"));
    }
    // reload() handles its own load errors, so a failed load here does not enter the catch.
    // revokingId_ is still set meanwhile, so the new list is first drawn with its buttons
    // disabled.
    co_await self->reload();
  } catch (...) {
    if (self) {
      self->failed_ = true;
    }
  }
  // Reached after success and failure alike. Clearing the id and drawing once more is what enables
  // the buttons again.
  if (self) {
    self->revokingId_.reset();
    self->render();
  }
}

QWidget* GpuAcceptanceAuditView::recordCard(const PluginGPUAcceptanceAuditRecord& record) {
  auto* card = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return BoxColors{toQColor(s.surfaceContainerLow), toQColor(s.outlineVariant)};
      },
      12, this);
  card->setObjectName(QStringLiteral("plugin_gpu_audit_record"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->addWidget(pmLabel(record.pluginId + QLatin1Char(' ') + record.pluginVersion, TextRole::titleSmall, card), 1);
  // Revoked and invalidated both fall through to warning; only accepted and unknown have a tone of
  // their own.
  const auto tone = record.status == PluginGPUAcceptanceStatus::accepted  ? StatusTone::success
                    : record.status == PluginGPUAcceptanceStatus::unknown ? StatusTone::neutral
                                                                           : StatusTone::warning;
  head->addWidget(new PluginChip(gpuAcceptanceStatusLabel(this, record.status), statusChipPalette(tone), card));
  column->addLayout(head);
  column->addWidget(pmLabel(record.releaseChannel + QLatin1Char('/') + record.releaseId + QStringLiteral(" · ") +
                                record.agreementVersion,
                            TextRole::bodySmall, card, "secondary"));
  auto* digests = pmLabel(QStringLiteral("Agreement: ") + record.agreementId + QStringLiteral("\nAgreement SHA-256: ") +
                              record.agreementSha256 + QStringLiteral("\nNotices subject: ") +
                              record.noticesSubjectSha256 + QStringLiteral("\nPackage index: ") +
                              record.packageIndexSha256 + QStringLiteral("\nRoot package: ") + record.rootPackageSha256 +
                              QStringLiteral("\nPlan SHA-256: ") + record.planSha256,
                          TextRole::labelSmall, card, "muted", true);
  // Lets the user select the ids and digests with the mouse to copy them.
  digests->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(digests);
  if (record.acceptedAt) {
    column->addWidget(pmLabel(pmText(this, QStringLiteral("plugin_manager.gpu_audit.accepted_at"),
                                     QStringLiteral("接受时间：{time}"),
                                     {{QStringLiteral("time"), record.acceptedAt->toLocalTime().toString()}}),
                              TextRole::bodySmall, card, "secondary"));
  }
  if (!record.stateReason.isEmpty()) {
    column->addWidget(pmLabel(record.stateReason, TextRole::bodySmall, card, "secondary", true));
  }
  // Only an accepted record gets a revoke row; cards in other states end above.
  if (record.status == PluginGPUAcceptanceStatus::accepted) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // An empty optional equals no id, so no card is busy while nothing is being revoked.
    const bool busy = revokingId_ == record.acceptanceId;
    if (busy) {
      row->addWidget(new PluginSpinner(16, card, 2));
    }
    auto* button = pmButton(pmText(this, QStringLiteral("plugin_manager.gpu_audit.revoke"), QStringLiteral("撤回接受")),
                            "text", card, busy ? QString() : QStringLiteral("block"));
    button->setObjectName(core::debug::MCPDebugKeys::pluginGPUAcceptanceRevoke(record.acceptanceId));
    // Tests for any running revoke, not just this record's. With A in progress, B's button is
    // disabled too but has no spinner.
    button->setEnabled(!revokingId_);
    // The lambda copies the record because the reference points into records_, which reload()
    // resets.
    connect(button, &QPushButton::clicked, this, [this, record] { (void)revoke(record); });
    row->addWidget(button);
    column->addLayout(row);
  }
  return card;
}

// Empties the column and builds it anew each time, so whoever changes records_, failed_ or
// revokingId_ must call this for the change to show.
void GpuAcceptanceAuditView::render() {
  clearLayout(body_);
  switch (shown()) {
    case Shown::loading:
      // Equal stretches above and below centre the content vertically; the failure and empty
      // states do the same.
      body_->addStretch(1);
      body_->addWidget(new PluginSpinner(28, this, 3), 0, Qt::AlignHCenter);
      body_->addStretch(1);
      return;
    case Shown::failure: {
      body_->addStretch(1);
      auto* text = pmLabel(pmText(this, QStringLiteral("plugin_manager.gpu_audit.load_failed"),
                                  QStringLiteral("无法读取本机 GPU 接受审计记录。")),
                           TextRole::bodyMedium, this, "secondary", true);
      text->setAlignment(Qt::AlignCenter);
      text->setObjectName(QStringLiteral("plugin_gpu_audit_failed"));
      body_->addWidget(text);
      auto* retry = pmButton(pmText(this, QStringLiteral("common.retry"), QStringLiteral("重试")), "text", this);
      retry->setObjectName(QStringLiteral("plugin_gpu_audit_retry"));
      // reload() clears failed_ first, so the spinner replaces this message as soon as the button
      // is pressed.
      connect(retry, &QPushButton::clicked, this, [this] { (void)reload(); });
      body_->addWidget(retry, 0, Qt::AlignHCenter);
      body_->addStretch(1);
      return;
    }
    case Shown::empty: {
      body_->addStretch(1);
      auto* text = pmLabel(pmText(this, QStringLiteral("plugin_manager.gpu_audit.empty"),
                                  QStringLiteral("暂无 GPU Runtime 接受记录。")),
                           TextRole::bodyMedium, this, "secondary", true);
      text->setAlignment(Qt::AlignCenter);
      body_->addWidget(text);
      body_->addStretch(1);
      return;
    }
    case Shown::list:
      // shown() returns list only when records_ holds a non-empty list, which makes the
      // dereference valid.
      for (const auto& record : *records_) {
        body_->addWidget(recordCard(record));
      }
      // Takes up the spare height so that a short list stays at the top.
      body_->addStretch(1);
      return;
  }
}

// Returns the dialog without waiting for it to close. Loading starts when the view is constructed,
// before the dialog exists.
core::widgets::ResponsiveDialog* showPluginGPUAcceptanceAuditDialog(QWidget* context, GpuAcceptanceLoader loadRecords,
                                                                    GpuAcceptanceRevoker revokeRecord) {
  auto* view = new GpuAcceptanceAuditView(std::move(loadRecords), std::move(revokeRecord), context);
  // An explicit hide() keeps the view from appearing inside context before the dialog takes it. It
  // also stays hidden when its new parent is shown, hence the show() below.
  view->hide();
  auto* close = pmDialogButton(pmText(context, QStringLiteral("common.close"), QStringLiteral("关闭")), "text",
                               QStringLiteral("plugin_gpu_audit_close"));
  auto* dialog = openPluginDialog(
      context, pmText(context, QStringLiteral("plugin_manager.gpu_audit.title"), QStringLiteral("GPU Runtime 接受记录")),
      view, {close}, false, QStringLiteral("plugin_gpu_audit_dialog"));
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  view->show();
  return dialog;
}

}  // namespace features::plugin_manager
