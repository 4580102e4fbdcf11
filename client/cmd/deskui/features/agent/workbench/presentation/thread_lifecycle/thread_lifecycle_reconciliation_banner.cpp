/*
 * Lists the pending reconciliation records that match an optional project and lets the user retry
 * each one. A change in the ledger or the translations leads to updateView, which filters the
 * records and syncs one row per record identity; a row's button calls back into the banner's retry
 * coroutine. That coroutine marks the identity in inFlight_, asks the thread branch controller to
 * finish the work, reports the outcome and unmarks it. Rows hold no busy state of their own: they
 * are told it on each update, so every change to inFlight_ has to be followed by scheduleUpdate.
 */
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_reconciliation_banner.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/agent/domain/session/thread_branch_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using core::theme::toQColor;

// Defined here because the header only declares KeyedRowList, and the unique_ptr needs the full
// type to delete it.
ThreadLifecycleReconciliationBanner::~ThreadLifecycleReconciliationBanner() = default;

ThreadLifecycleReconciliationBanner::ThreadLifecycleReconciliationBanner(QString scope, std::optional<QString> projectId,
                                                                         QWidget* parent)
    : ConsumerWidget(parent), scope_(std::move(scope)), projectId_(std::move(projectId)) {
  setObjectName(QStringLiteral("llm_thread_lifecycle_banner_") + scope_);
  // Read as one notice, announced when it appears.
  core::widgets::setAccessibleRole(this, QAccessible::AlertMessage);
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  rows_->setSpacing(Spacing::sm);
  rowList_ = std::make_unique<core::widgets::KeyedRowList<ThreadLifecycleReconciliationRow>>(rows_);
  collapse(true);
}

// Kept in the layout while empty (at no height) so that it keeps following the ledger.
void ThreadLifecycleReconciliationBanner::collapse(bool empty) {
  // paintEvent and isEmpty read this flag, so it changes together with the height.
  empty_ = empty;
  if (empty) {
    rows_->setContentsMargins(Insets::none);
    setFixedHeight(0);
  } else {
    rows_->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
    // setFixedHeight(0) pinned both the minimum and the maximum, so both have to be released
    // before the rows can take space again.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  update();
}

// One record: the notice and its retry, made once per record and shown again on every change.
class ThreadLifecycleReconciliationRow final : public QWidget {
 public:
  // The retry callback is kept in the button's connection and gets whatever record present stored
  // last, so a reused row never retries an outdated one.
  ThreadLifecycleReconciliationRow(QWidget* parent, std::function<void(const ThreadLifecyclePendingReconciliation&)> retry)
      : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::xxs);
    auto* line = new QHBoxLayout;
    icon_ = new QLabel(this);
    icon_->setFixedSize(18, 18);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    line->addWidget(icon_, 0, Qt::AlignTop);
    line->addWidget(label_, 1);
    column->addLayout(line);
    button_ = new QPushButton(this);
    button_->setProperty("variant", QStringLiteral("text"));
    button_->setMinimumHeight(48);
    ring_ = new core::widgets::ProgressRing(16, false, button_);
    // The ring is a child of the button outside any layout, so it is placed by hand: (48 - 16) / 2
    // = 16 pixels from the top centres it in the minimum height of 48.
    ring_->move(12, (48 - 16) / 2);
    ring_->hide();
    connect(button_, &QPushButton::clicked, this, [this, retry = std::move(retry)] { retry(record_); });
    column->addWidget(button_, 0, Qt::AlignRight);
  }

  void present(const ThreadLifecyclePendingReconciliation& record, const QString& scope, const QString& message,
            const QString& retryText, bool busy) {
    record_ = record;
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    const QColor ink = toQColor(scheme.onTertiaryContainer);
    // ink_ starts as an invalid colour, so the first call sets the icon and palette; later calls
    // redo them only when the theme's colour has changed.
    if (ink != ink_) {
      ink_ = ink;
      icon_->setPixmap(core::theme::MaterialIcons::icon(QStringLiteral("sync_problem"), ink, 18).pixmap(18, 18));
      QPalette palette = label_->palette();
      palette.setColor(QPalette::WindowText, ink);
      label_->setPalette(palette);
    }
    if (label_->text() != message) label_->setText(message);
    // The name joins scope and thread id, so the same thread shown in two banners gives two names,
    // such as llm_thread_lifecycle_retry_dialog_t1 for the dialog.
    button_->setObjectName(core::debug::MCPDebugKeys::llmThreadLifecycleRetry(scope, record.thread.threadId));
    button_->setEnabled(!busy);
    // The ring stands where the icon was; the text keeps its place beside it.
    const QString shown = busy ? QStringLiteral("    ") + retryText : retryText;
    // Qt reads an ampersand in button text as a shortcut mark, hence the escaping of translated
    // words.
    if (button_->text() != shown) button_->setText(core::widgets::escapeMnemonics(shown));
    button_->setIcon(busy ? QIcon() : core::theme::MaterialIcons::icon(QStringLiteral("sync"), toQColor(scheme.primary), 18));
    ring_->setVisible(busy);
  }

 private:
  ThreadLifecyclePendingReconciliation record_;
  QLabel* icon_ = nullptr;
  QLabel* label_ = nullptr;
  QPushButton* button_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  QColor ink_;
};

// Runs again when either watched provider changes or scheduleUpdate asks for it. Without a project
// id every record is kept.
void ThreadLifecycleReconciliationBanner::updateView() {
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  const auto pending = watch(threadLifecyclePendingReconciliationsProvider);
  QList<ThreadLifecyclePendingReconciliation> kept;
  for (const auto& record : pending.entries) {
    if (!projectId_ || record.thread.projectId == *projectId_) kept.append(record);
  }
  const QString message = core::i18n::tr(table, QStringLiteral("llm.thread_lifecycle.local_reconcile_pending"),
                                         QStringLiteral("远端任务已更新，本机列表仍需同步。"));
  const QString retryText =
      core::i18n::tr(table, QStringLiteral("llm.thread_lifecycle.retry_local_reconcile"), QStringLiteral("重试本地同步"));
  QPointer<ThreadLifecycleReconciliationBanner> self(this);
  // Synced before the check for emptiness, so that the last row also goes when its record leaves
  // the ledger.
  rowList_->sync(
      kept, [](const ThreadLifecyclePendingReconciliation& record) { return record.identity(); },
      [this, self](const ThreadLifecyclePendingReconciliation&) {
        // The row's callback holds a QPointer to the banner and passes the record on by value,
        // since retry outlives the click.
        return new ThreadLifecycleReconciliationRow(this, [self](const ThreadLifecyclePendingReconciliation& record) {
          if (self) self->retry(record);
        });
      },
      [&](ThreadLifecycleReconciliationRow& row, const ThreadLifecyclePendingReconciliation& record) {
        row.present(record, scope_, message, retryText, inFlight_.contains(record.identity()));
      });
  if (kept.isEmpty()) {
    collapse(true);
    return;
  }
  setAccessibleName(message);
  collapse(false);
}

// Takes the record by value: the coroutine frame needs its own copy, because the row it came from
// may show another record or be gone by the time the await ends.
QCoro::Task<> ThreadLifecycleReconciliationBanner::retry(ThreadLifecyclePendingReconciliation record) {
  const QString identity = record.identity();
  // A second click before the disabled button is drawn ends here, so one identity has one retry
  // running per banner.
  if (inFlight_.contains(identity)) co_return;
  inFlight_.insert(identity);
  scheduleUpdate();
  // The banner can be destroyed during the await. After it, members are touched only once self has
  // been checked.
  QPointer<ThreadLifecycleReconciliationBanner> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  try {
    const auto result =
        co_await container->read(threadBranchControllerProvider.notifier()).retryLifecycleReconciliation(record);
    // An empty result is passed over in silence; a result that is not reconciled repeats the
    // pending notice as a warning.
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
  // Reached after success and after an exception alike, so the button becomes usable again if the
  // record is still pending.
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
  // The card is inset by 4 pixels at the sides and 2 above and below: a banner of 300 by 60 paints
  // a card of 292 by 56.
  path.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 10, 10);
  painter.fillPath(path, toQColor(core::theme::ThemeContextX::scheme(this).tertiaryContainer));
}

}  // namespace features::agent
