/*
 * Shows a notice row for each thread whose remote change still has to be synced locally, with a
 * button to retry. updateView() watches the pending list and rebuilds all rows from it; a click
 * runs retry(), which hands the record to the branch controller and reports the outcome as
 * feedback. The two meet in inFlight_, keyed by record identity: retry() fills it and schedules an
 * update, and the rebuilt row reads it to show itself busy. collapse() and paintEvent() share
 * empty_, so an empty banner takes no height and paints nothing.
 */
#include "features/llm/presentation/thread_lifecycle/thread_lifecycle_reconciliation_banner.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/progress_ring.h"
#include "features/llm/domain/session/thread_branch_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace features::llm {

using core::theme::toQColor;

ThreadLifecycleReconciliationBanner::ThreadLifecycleReconciliationBanner(QString scope, std::optional<QString> projectId,
                                                                         QWidget* parent)
    : ConsumerWidget(parent), scope_(std::move(scope)), projectId_(std::move(projectId)) {
  setObjectName(QStringLiteral("llm_thread_lifecycle_banner_") + scope_);
  // Read as one notice, announced when it appears.
  core::widgets::setAccessibleRole(this, QAccessible::AlertMessage);
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(12, 8, 12, 8);
  rows_->setSpacing(6);
  collapse(true);
}

// Kept in the layout while empty (at no height) so that it keeps following the ledger.
void ThreadLifecycleReconciliationBanner::collapse(bool empty) {
  empty_ = empty;
  if (empty) {
    rows_->setContentsMargins(0, 0, 0, 0);
    // setFixedHeight pins both the minimum and the maximum, so the other branch has to release
    // both or the banner would stay at height 0.
    setFixedHeight(0);
  } else {
    rows_->setContentsMargins(12, 8, 12, 8);
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  update();
}

// Rows hold no state of their own, so rebuilding them all on every change loses nothing; what must
// outlive a rebuild belongs in inFlight_.
void ThreadLifecycleReconciliationBanner::updateView() {
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  const auto pending = watch(threadLifecyclePendingReconciliationsProvider);
  QList<ThreadLifecyclePendingReconciliation> kept;
  for (const auto& record : pending.entries) {
    // Without a project id every record is kept; with one, only the records of that project.
    if (!projectId_ || record.thread.projectId == *projectId_) kept.append(record);
  }
  // takeAt gives up the layout item but not its widget, so both are released here. The widget goes
  // through deleteLater because a rebuild may come while one of its buttons is still delivering a
  // click.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (kept.isEmpty()) {
    collapse(true);
    return;
  }
  const QString message = core::i18n::tr(table, QStringLiteral("llm.thread_lifecycle.local_reconcile_pending"),
                                         QStringLiteral("远端任务已更新，本机列表仍需同步。"));
  setAccessibleName(message);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  for (const auto& record : kept) {
    auto* row = new QWidget(this);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    auto* icon = new QLabel(row);
    icon->setPixmap(core::theme::MaterialIcons::icon(QStringLiteral("sync_problem"), toQColor(scheme.onTertiaryContainer), 18)
                        .pixmap(18, 18));
    icon->setFixedSize(18, 18);
    auto* label = new QLabel(message, row);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(scheme.onTertiaryContainer));
    label->setPalette(palette);
    line->addWidget(icon, 0, Qt::AlignTop);
    line->addWidget(label, 1);
    column->addLayout(line);
    // Looked up by identity, since the button that was clicked may already have been replaced by a
    // rebuild.
    const bool busy = inFlight_.contains(record.identity());
    auto* button = new QPushButton(
        core::i18n::tr(table, QStringLiteral("llm.thread_lifecycle.retry_local_reconcile"), QStringLiteral("重试本地同步")), row);
    button->setObjectName(core::debug::MCPDebugKeys::llmThreadLifecycleRetry(scope_, record.thread.threadId));
    button->setProperty("variant", QStringLiteral("text"));
    button->setMinimumHeight(48);
    button->setEnabled(!busy);
    button->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("sync"), toQColor(scheme.primary), 18));
    if (busy) {
      // The ring is placed by hand over the button: (48 - 16) / 2 = 16 px from the top centres it
      // in the 48 px minimum height. It covers x 12 to 28, and the leading spaces keep the text
      // clear of it.
      auto* ring = new core::widgets::ProgressRing(16, false, button);
      ring->move(12, (48 - 16) / 2);
      button->setIcon(QIcon());
      button->setText(QStringLiteral("    ") + button->text());
    }
    // The record is captured by value because the list it comes from ends with this call.
    connect(button, &QPushButton::clicked, this, [this, record] { retry(record); });
    column->addWidget(button, 0, Qt::AlignRight);
    rows_->addWidget(row);
  }
  collapse(false);
}

// Takes its own copy of the record, which has to last across the suspension below.
QCoro::Task<> ThreadLifecycleReconciliationBanner::retry(ThreadLifecyclePendingReconciliation record) {
  const QString identity = record.identity();
  // A second click can arrive before the rebuild disables the button; this drops it.
  if (inFlight_.contains(identity)) co_return;
  inFlight_.insert(identity);
  scheduleUpdate();
  // The banner may be destroyed while the call is awaited, so members are touched afterwards only
  // if this pointer still holds.
  QPointer<ThreadLifecycleReconciliationBanner> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  try {
    const auto result =
        co_await container->read(threadBranchControllerProvider.notifier()).retryLifecycleReconciliation(record);
    // An empty result gives no message; the row just becomes clickable again.
    if (self && result) {
      if (result->reconciliation == ThreadLifecycleReconciliation::reconciled) {
        feedback.success(core::i18n::tr(container, QStringLiteral("llm.thread_lifecycle.local_reconcile_completed")));
      } else {
        feedback.warning(core::i18n::tr(container, QStringLiteral("llm.thread_lifecycle.local_reconcile_pending"),
                                        QStringLiteral("远端任务已更新，本机列表仍需同步。")));
      }
    }
  } catch (...) {
    if (self) feedback.error(core::i18n::tr(container, QStringLiteral("llm.thread_lifecycle.local_reconcile_failed")));
  }
  if (self) {
    inFlight_.remove(identity);
    scheduleUpdate();
  }
}

void ThreadLifecycleReconciliationBanner::paintEvent(QPaintEvent*) {
  if (empty_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Inset by 4 px at the sides and 2 px above and below: a 300 x 60 banner gets a 292 x 56 panel.
  path.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 10, 10);
  painter.fillPath(path, toQColor(core::theme::ThemeContextX::scheme(this).tertiaryContainer));
}

}  // namespace features::llm
