/*
 * Shows one task as a list row and runs its actions. The constructor builds every widget and
 * button up front and leaves the row hidden; updateView then watches the task by id and either
 * hides the row or passes the snapshot to showTask. That snapshot stays in shown_, where the
 * button handlers find the space id and the dialog texts when pressed. Cancel, retry and delete go
 * through run, which holds busy_ until the operation ends and shows a ring in place of the
 * buttons. actionsKey_ remembers the status the buttons were last arranged for, so progress events
 * leave them alone.
 */
#include "features/task_monitor/presentation/unified_task_tile.h"

#include "core/async/frame.h"
#include "core/feedback/caught_failure.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/task_monitor/domain/task_providers.h"
#include "features/task_monitor/presentation/task_graph_dialog.h"
#include "features/task_monitor/presentation/task_monitor_visuals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::task_monitor {

using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Only a change: showing a widget never hidden still lays out the whole list around it.
void setShown(QWidget* widget, bool shown) {
  // isHidden reads the widget's own flag, so the test also works while the row around it is
  // hidden; isVisible would be false there and every update would call setVisible again.
  if (widget->isHidden() == shown) widget->setVisible(shown);
}

// Whether any of the widget lies inside every widget around it, up to its window.
bool inSight(const QWidget* widget) {
  QRect rect = widget->rect();
  for (const QWidget* w = widget; !w->isWindow() && w->parentWidget() != nullptr; w = w->parentWidget()) {
    // Moves the rectangle into the parent's coordinates and cuts it to the parent's area. A 20 by
    // 20 icon at y 500 in a parent 300 high leaves nothing, so the answer is false. Only geometry
    // counts here, not hidden flags.
    rect = rect.translated(w->pos()) & w->parentWidget()->rect();
    if (rect.isEmpty()) return false;
  }
  return true;
}

}  // namespace

TaskStatusIcon::TaskStatusIcon(int size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(size, size);
  turn_ = new QVariantAnimation(this);
  turn_->setStartValue(0.0);
  turn_->setEndValue(360.0);
  turn_->setDuration(1000);
  // Loops until stop() is called. With 360 degrees in 1000 ms, the icon stands at 90 degrees after
  // 250 ms.
  turn_->setLoopCount(-1);
  // Only an icon in sight repaints: a long list turns hundreds of icons out of view every frame.
  connect(turn_, &QVariantAnimation::valueChanged, this, [this] {
    if (inSight(this)) update();
  });
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
}

// The first call counts as a change even if it brings pending, the default of status_, because
// hasStatus_ is still false. Repeated processing updates let a running turn go on from its current
// angle.
void TaskStatusIcon::setStatus(MonitorTaskStatus status, bool animate) {
  const bool changed = !hasStatus_ || status_ != status;
  status_ = status;
  hasStatus_ = true;
  if (status == MonitorTaskStatus::processing && animate) {
    if (turn_->state() != QAbstractAnimation::Running) {
      turn_->start();
    }
  } else {
    turn_->stop();
  }
  if (changed) {
    update();
  }
}

bool TaskStatusIcon::isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

void TaskStatusIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, size_, size_);
  if (isTurning()) {
    // Rotation works around the painter's origin, so the origin is moved to the centre of the box
    // and back; without the pair the icon would swing around its top left corner.
    painter.translate(box.center());
    painter.rotate(turn_->currentValue().toDouble());
    painter.translate(-box.center());
  }
  core::theme::MaterialIcons::paint(painter, box, statusIconName(status_), statusColor(this, status_));
}

// Gives the time of day in the user's zone without a date: a retry at 10:00:05 UTC reads 18:00:05
// at UTC+8. A task with no scheduled time gets the waiting text instead.
QString retryScheduleText(const QWidget* context, const TaskSnapshotInfo& task) {
  if (!task.nextRetryAt) {
    return tmText(context, QStringLiteral("task_monitor.retrying.waiting"));
  }
  const QString time = task.nextRetryAt->toLocalTime().toString(QStringLiteral("HH:mm:ss"));
  return tmText(context, QStringLiteral("task_monitor.retrying.next_at"), {{QStringLiteral("time"), time}});
}

// Takes a percentage, not a fraction: 42.37 gives "42.4%", and 0.5 gives "0.5%".
QString progressPercentText(double progress) { return QString::number(progress, 'f', 1) + QLatin1Char('%'); }

UnifiedTaskTile::UnifiedTaskTile(QString taskId, QWidget* parent) : ConsumerWidget(parent), taskId_(std::move(taskId)) {
  setObjectName(QStringLiteral("task_tile_") + core::debug::MCPDebugKeys::slug(taskId_));
  core::widgets::setAccessibleRole(this, QAccessible::ListItem);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::md, Spacing::xs, Spacing::xs, Spacing::xs);
  row->setSpacing(Spacing::mdPlus);
  icon_ = new TaskStatusIcon(20, this);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xxs);
  title_ = new core::widgets::ElidedText(QString(), this);
  title_->setTextRole(core::theme::TextRole::bodyMedium);
  title_->setMaxLines(1);
  texts->addWidget(title_);
  progressRow_ = new QWidget(this);
  auto* progress = new QHBoxLayout(progressRow_);
  progress->setContentsMargins(Insets::none);
  progress->setSpacing(Spacing::md);
  bar_ = new QProgressBar(progressRow_);
  // A thousand steps let the bar move by tenths of a percent, as fine as the one decimal in the
  // label beside it.
  bar_->setRange(0, 1000);
  core::widgets::styleTrackBar(bar_, 4);
  progress->addWidget(bar_, 1);
  percent_ = new PercentLabel(progressPercentText(100), progressRow_);
  core::theme::setTextRole(percent_, core::theme::TextRole::labelSmall);
  percent_->setProperty("tone", QStringLiteral("secondary"));
  progress->addWidget(percent_);
  texts->addWidget(progressRow_);
  subtitle_ = new core::widgets::ElidedText(QString(), this);
  subtitle_->setTextRole(core::theme::TextRole::labelSmall);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  actions_ = new QWidget(this);
  actionsRow_ = new QHBoxLayout(actions_);
  actionsRow_->setContentsMargins(Insets::none);
  actionsRow_->setSpacing(Spacing::none);
  row->addWidget(actions_, 0, Qt::AlignVCenter);
  // Needs actions_ and actionsRow_, which the buttons are added to, so it comes after both are
  // made.
  buildActions();
  // The row stays out of the list until updateView finds its task, so an id the map does not hold
  // leaves no blank row.
  hide();
}

// The locale is watched only for its effect: a change of language runs this again, so the title
// line's neighbours are translated anew. It is watched before the early return, so a hidden row
// keeps that dependency too.
void UnifiedTaskTile::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto task = watch(unifiedTaskByIdProvider(taskId_));
  if (!task) {
    // The map no longer holds it: nothing drawn, no space taken.
    shown_.reset();
    hide();
    return;
  }
  showTask(*task);
  // show() on a shown row still activates its layout: a progress event would lay it out again.
  if (isHidden()) show();
}

// Stores the snapshot first, then fills the icon, texts and progress from it. Retrying and failed
// tasks use the subtitle; other statuses use the progress row, so the two are not shown together.
void UnifiedTaskTile::showTask(const TaskSnapshotInfo& task) {
  shown_ = task;
  // Feeds hasHeightForWidth and has to match the case below that allows two subtitle lines. It is
  // set before the texts change, so the layout pass they lead to sees the new answer.
  wraps_ = task.status == MonitorTaskStatus::failed || task.status == MonitorTaskStatus::retryExhausted;
  icon_->setStatus(task.status);
  // A task without a display name is shown under its id, for the title and for screen readers
  // alike.
  const QString name = task.displayName.isEmpty() ? taskId_ : task.displayName;
  title_->setText(name);
  setAccessibleName(name);
  switch (task.status) {
    case MonitorTaskStatus::retrying: {
      setShown(progressRow_, false);
      setShown(subtitle_, true);
      subtitle_->setMaxLines(1);
      subtitle_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); });
      subtitle_->setText(retryScheduleText(this, task) + QStringLiteral(" · ") +
                         tmText(this, QStringLiteral("task_monitor.retrying.count"),
                                {{QStringLiteral("count"), QString::number(task.retryCount)}}));
      break;
    }
    case MonitorTaskStatus::failed:
    case MonitorTaskStatus::retryExhausted:
      setShown(progressRow_, false);
      setShown(subtitle_, true);
      subtitle_->setMaxLines(2);
      subtitle_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
      subtitle_->setText(tmText(this, taskFailureKey(task.documentFailureReason, task.errorType)));
      break;
    default:
      setShown(subtitle_, false);
      setShown(progressRow_, true);
      // Turns a percentage into bar steps: 42.37 becomes 0.4237 and then step 423. The clamp
      // affects the bar only, so a progress of 130 fills it to 1000 while the label reads
      // "130.0%".
      bar_->setValue(static_cast<int>(std::clamp(task.progress / 100.0, 0.0, 1.0) * 1000));
      bar_->setAccessibleName(name);
      percent_->setPercent(progressPercentText(task.progress));
      break;
  }
  // The buttons are made once; a change of status only shows and hides them, so hover and focus stay.
  const int key = static_cast<int>(task.status);
  // While an operation runs the ring stays, whatever status arrives; run arranges the buttons
  // itself at the end, from the newest snapshot.
  if (!busy_ && key != actionsKey_) {
    showActions(task);
  }
}

// Makes every button once, hidden, in the order they appear in the row. The handlers look up the
// space id when pressed, not here, since no snapshot has arrived yet.
void UnifiedTaskTile::buildActions() {
  const auto muted = [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); };
  const auto add = [&](const QString& key, const QString& icon, std::function<void()> onPress,
                       std::function<QColor(const QWidget*)> color) {
    auto* b = iconButton(actions_, key, icon, 18, std::move(color));
    connect(b, &QToolButton::clicked, this, std::move(onPress));
    // Hidden explicitly, so showing the row does not reveal it; showActions decides which buttons
    // appear.
    b->hide();
    actionsRow_->addWidget(b);
    return b;
  };
  const QString slug = core::debug::MCPDebugKeys::slug(taskId_);
  graph_ = add(core::debug::MCPDebugKeys::taskGraphButton(taskId_), QStringLiteral("account_tree"),
               [this] { openGraph(); }, muted);
  cancel_ = add(
      QStringLiteral("task_cancel_") + slug, QStringLiteral("cancel"),
      [this] {
        // The id and space are coroutine parameters, taken by value, so they live in the
        // coroutine's frame across suspensions. Captures would live in the lambda object instead.
        // The count that cancelling returns is dropped, to fit the void operation run expects.
        run(core::async::bindFrame([](auto id, auto space, core::state::ProviderContainer& c)
                                       -> QCoro::Task<void> { (void)co_await cancelUnifiedTask(c, id, space); },
                                   taskId_, spaceOfShown()));
      },
      muted);
  error_ = add(QStringLiteral("task_error_") + slug, QStringLiteral("info_outline"), [this] { showErrorDetails(); },
               muted);
  retry_ = add(QStringLiteral("task_retry_") + slug, QStringLiteral("refresh"),
               [this] {
                 run([id = taskId_, space = spaceOfShown()](core::state::ProviderContainer& c) {
                   return retryUnifiedTask(c, id, space);
                 });
               },
               [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); });
  delete_ = add(QStringLiteral("task_delete_") + slug, QStringLiteral("delete_outline"), [this] { confirmDelete(); },
                [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  busyBox_ = new QWidget(actions_);
  busyBox_->setFixedSize(32, 32);
  auto* centre = new QHBoxLayout(busyBox_);
  centre->setContentsMargins(Insets::all(Spacing::md));
  centre->addWidget(new core::widgets::ProgressRing(16, false, busyBox_));
  busyBox_->hide();
  actionsRow_->addWidget(busyBox_);
}

// Arranges the buttons for a status, or the ring alone while busy. A failed task gets the graph,
// error and retry buttons; cancel depends on isActive and delete on isTerminal. While busy the key
// is -1 instead of the status, so the busy arrangement is not taken for that status's own.
void UnifiedTaskTile::showActions(const TaskSnapshotInfo& task) {
  actionsKey_ = busy_ ? -1 : static_cast<int>(task.status);
  const bool failed = task.status == MonitorTaskStatus::failed || task.status == MonitorTaskStatus::retryExhausted;
  busyBox_->setVisible(busy_);
  graph_->setVisible(!busy_);
  cancel_->setVisible(!busy_ && task.isActive());
  error_->setVisible(!busy_ && failed);
  retry_->setVisible(!busy_ && failed);
  delete_->setVisible(!busy_ && task.isTerminal());
  // Hidden buttons need no new tips; the call that ends the busy state sets them.
  if (busy_) {
    return;
  }
  core::widgets::setTipAndName(graph_, tmText(this, QStringLiteral("task_monitor.graph.title")));
  core::widgets::setTipAndName(cancel_, tmText(this, QStringLiteral("task_monitor.cancel")));
  core::widgets::setTipAndName(error_, tmText(this, QStringLiteral("task_monitor.view_error")));
  core::widgets::setTipAndName(retry_, tmText(this, QStringLiteral("task_monitor.retry")));
  core::widgets::setTipAndName(delete_, tmText(this, QStringLiteral("task_monitor.delete")));
}

// Runs one operation at a time: a press while busy, or without a provider scope, does nothing.
// QCoro starts the coroutine at once and lets it go on after the returned task is dropped, so
// busy_ and the ring are set before it is called.
void UnifiedTaskTile::run(std::function<QCoro::Task<void>(core::state::ProviderContainer&)> operation) {
  auto* container = scope();
  if (busy_ || container == nullptr) {
    return;
  }
  busy_ = true;
  if (shown_) {
    showActions(*shown_);
  }
  QPointer<UnifiedTaskTile> self(this);
  // The lambda object is gone once this statement ends, so it captures nothing. The guard pointer,
  // container pointer and operation are parameters, kept in the coroutine's frame; that also keeps
  // the operation's own captures alive while it is awaited.
  [](QPointer<UnifiedTaskTile> self, core::state::ProviderContainer* container,
     std::function<QCoro::Task<void>(core::state::ProviderContainer&)> operation) -> QCoro::Task<void> {
    std::exception_ptr failure;
    try {
      co_await operation(*container);
    } catch (...) {
      // Kept rather than reported here, so success and failure both pass the check below that the
      // row still exists.
      failure = std::current_exception();
    }
    if (!self) {
      co_return;  // the row left the screen: no message, no flag
    }
    if (failure) {
      const QString message = core::services::publicErrorMessage(failure);
      core::feedback::postFailure(
          container->read(core::feedback::appFeedbackProvider.notifier()),
          core::feedback::publicFailureTold(
              failure, tmText(self, QStringLiteral("task_monitor.operation_failed"), {{QStringLiteral("error"), message}})));
    }
    // Cleared before showActions, which reads it and would otherwise leave the ring up. shown_ may
    // hold a newer status than at the start, or be empty if the task left the map; the buttons are
    // then arranged by the next showTask.
    self->busy_ = false;
    if (self->shown_) {
      self->showActions(*self->shown_);
    }
  }(self, container, std::move(operation));
}

QString UnifiedTaskTile::spaceOfShown() const { return shown_ ? shown_->spaceId : QString(); }

// Works on a copy of the snapshot because the answer comes later, when shown_ may have changed or
// been reset. Closing the dialog without an answer gives an empty optional, which counts as no.
void UnifiedTaskTile::confirmDelete() {
  if (!shown_) {
    return;
  }
  const auto task = *shown_;
  const QString name = task.displayName.isEmpty() ? taskId_ : task.displayName;
  QPointer<UnifiedTaskTile> self(this);
  core::widgets::AppDialog::confirmDanger(
      this, tmText(this, QStringLiteral("task_monitor.confirm_delete")),
      tmText(this, QStringLiteral("task_monitor.confirm_delete_message"), {{QStringLiteral("name"), name}}), {},
      [self, id = taskId_, space = task.spaceId](std::optional<bool> answer) {
        if (self && answer.value_or(false)) {
          self->run([id, space](core::state::ProviderContainer& c) { return deleteUnifiedTask(c, id, space); });
        }
      });
}

// Uses the same failure key as the subtitle, so the dialog gives in full a text the row may cut at
// two lines.
void UnifiedTaskTile::showErrorDetails() {
  if (!shown_) {
    return;
  }
  const auto& task = *shown_;
  core::widgets::AppDialog::info(this, tmText(this, QStringLiteral("task_monitor.error_details")),
                                 tmText(this, taskFailureKey(task.documentFailureReason, task.errorType)),
                                 core::i18n::tr(this, QStringLiteral("common.ok"), QStringLiteral("确定")));
}

// The graph starts from the root id that the provider gives for this task, read once at the press;
// it is not necessarily the task of this row.
void UnifiedTaskTile::openGraph() {
  auto* container = scope();
  if (container == nullptr || !shown_) {
    return;
  }
  const QString root = container->read(taskRootIdProvider(taskId_));
  showTaskGraphDialog(this, root, shown_->spaceId);
}

}  // namespace features::task_monitor
