/*
 * Lets a user look through the checkpoints of a project's current thread, and compact, retry,
 * preview or restore. show() opens the dialog and starts load(), which finds the thread, fetches
 * its checkpoints and leaves it to render() to sync one card per checkpoint. Compacting and
 * retrying follow one pattern: take busyKey_, call the services, check that the dialog is still
 * there, report, reload, release. A restore runs from inside the preview, which holds busyKey_
 * meanwhile. Request ids outlive a failed call, so a second press repeats the same request instead
 * of making a new one.
 */
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/paging/pager.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/settings_page_parts.h"
#include "core/widgets/wrap_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace dialog_parts = core::widgets::dialog_parts;
namespace parts = core::widgets::settings_parts;
using core::debug::MCPDebugKeys;
namespace {

QString text(const QWidget* context, const QString& key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, key, std::nullopt, args);
}
QString text(const QWidget* context, const char* key, const core::i18n::I18nArgs& args = {}) {
  return text(context, QString::fromLatin1(key), args);
}

// A fresh random id for one user intention. Callers store it and reuse it until the call succeeds,
// so call this only where no id is kept yet.
QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

int dialogWidth(const QWidget* context) {
  return static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context));
}

QLabel* line(QWidget* parent, core::theme::TextRole role, const QString& value, const char* tone = nullptr) {
  auto* label = parts::textLabel(parent, role, tone);
  label->setText(value);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// Values without a case of their own get the unspecified text, so a status added to the enum shows
// that until it is given a label here.
QString threadCheckpointStatusLabel(const QWidget* context, ThreadCheckpointStatus status) {
  switch (status) {
    case ThreadCheckpointStatus::running: return text(context, "llm.checkpoint.status.running");
    case ThreadCheckpointStatus::completed: return text(context, "llm.checkpoint.status.completed");
    case ThreadCheckpointStatus::failed: return text(context, "llm.checkpoint.status.failed");
    case ThreadCheckpointStatus::stale: return text(context, "llm.checkpoint.status.stale");
    case ThreadCheckpointStatus::cancelled: return text(context, "llm.checkpoint.status.cancelled");
    default: break;
  }
  return text(context, "llm.checkpoint.status.unspecified");
}

QString threadCheckpointTriggerLabel(const QWidget* context, ThreadCheckpointTrigger trigger) {
  switch (trigger) {
    case ThreadCheckpointTrigger::automatic: return text(context, "llm.checkpoint.trigger.auto");
    case ThreadCheckpointTrigger::manual: return text(context, "llm.checkpoint.trigger.manual");
    case ThreadCheckpointTrigger::recovery: return text(context, "llm.checkpoint.trigger.recovery");
    default: break;
  }
  return text(context, "llm.checkpoint.trigger.unspecified");
}

QString threadCheckpointBlockerLabel(const QWidget* context, int blocker) {
  // The position in this table is the blocker's number, so new entries go at the end and the upper
  // bound below grows with them.
  static const char* const kKeys[] = {"llm.checkpoint.blocker.unspecified",     "llm.checkpoint.blocker.thread_inactive",
                                      "llm.checkpoint.blocker.active_run",      "llm.checkpoint.blocker.not_completed",
                                      "llm.checkpoint.blocker.history_changed", "llm.checkpoint.blocker.out_of_range",
                                      "llm.checkpoint.blocker.hash_mismatch",   "llm.checkpoint.blocker.already_active"};
  // Blocker 2 gives the active_run text; 0, -1 and 9 all fall back to entry 0, so the index can't
  // leave the table.
  return text(context, kKeys[blocker >= 1 && blocker <= 7 ? blocker : 0]);
}

// Carries the widgets made before the dialog exists over to the constructor that stores them. The
// pointers don't own anything.
struct ThreadCheckpointDialog::Parts {
  Options options;
  QPushButton* compact = nullptr;
  QToolButton* refresh = nullptr;
  QVBoxLayout* body = nullptr;
  QPushButton* close = nullptr;
};

// The base class wants its content and actions on construction, so they are built by the lambda
// first and passed on. No member can be used in there, which is why texts are looked up through
// parent. The lambda captures only parent, so moving project in the same argument list does no
// harm.
ThreadCheckpointDialog::ThreadCheckpointDialog(QWidget* parent, ChatProject project)
    : ThreadCheckpointDialog(parent, std::move(project), [parent] {
        auto p = std::make_unique<Parts>();
        auto* content = new QWidget;
        const QWidget* window = parent ? parent->window() : nullptr;
        // 72 % of the window, within what the dialog frame can show without scrolling.
        const int height = window ? std::min(static_cast<int>(window->height() * 0.72),
                                             core::widgets::responsiveDialogMaxHeight(parent))
                                  : 420;
        // With a window 1000 high the wish is 720, less if the frame allows less. A window 300
        // high gives 216, which is raised to 240. Without a parent there is no window to measure
        // and 420 is used.
        content->setFixedHeight(std::max(240, height));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(Insets::none);
        column->setSpacing(Spacing::mdPlus);
        column->addWidget(line(content, core::theme::TextRole::bodySmall, text(parent, "llm.checkpoint.untrusted_notice"),
                               "secondary"));
        auto* row = new QHBoxLayout;
        p->compact = parts::button(content, "filled", QStringLiteral("compress"));
        p->compact->setObjectName(QStringLiteral("llm_checkpoint_compact"));
        p->compact->setText(text(parent, "llm.checkpoint.compact"));
        row->addWidget(p->compact);
        row->addStretch(1);
        p->refresh = parts::iconButton(content, QStringLiteral("refresh"), QStringLiteral("llm_checkpoint_refresh"));
        p->refresh->setToolTip(text(parent, "common.refresh"));
        p->refresh->setAccessibleName(p->refresh->toolTip());
        row->addWidget(p->refresh);
        column->addLayout(row);
        p->body = new QVBoxLayout;
        // Added to the column while still empty: buildBody() later asks this layout for its parent
        // widget, which it has only once it sits inside content's layout.
        column->addLayout(p->body, 1);
        p->close = dialog_parts::actionButton("text", QStringLiteral("llm_checkpoint_close"),
                                              text(parent, "common.close"));
        auto* title = dialog_parts::title(text(parent, "llm.checkpoint.title"), false);
        p->options = Options{.icon = QStringLiteral("history"),
                             .title = title,
                             .content = content,
                             .actions = {p->close},
                             .semanticLabel = title->text(),
                             .barrierDismissible = true};
        return p;
      }()) {}

// built lives until this constructor returns, so the close button can still be reached in the body
// although it isn't kept as a member.
ThreadCheckpointDialog::ThreadCheckpointDialog(QWidget* parent, ChatProject project, std::unique_ptr<Parts> built)
    : ResponsiveDialog(parent, built->options),
      project_(std::move(project)),
      compact_(built->compact),
      refresh_(built->refresh),
      body_(built->body) {
  setObjectName(QStringLiteral("llm_checkpoint_history"));
  setAccessibleName(text(parent, "llm.checkpoint.title"));
  // The tasks are dropped, so nobody awaits them: each of these coroutines catches the failures of
  // its service calls and reports them itself.
  connect(compact_, &QPushButton::clicked, this, [this] { (void)compact(); });
  connect(refresh_, &QToolButton::clicked, this, [this] { (void)load(); });
  connect(built->close, &QPushButton::clicked, this, [this] { accept(); });
  // Has to come before render(), which uses the ring, the empty text, the scroll area and the card
  // list without checking them.
  buildBody();
  render();
}

// Covers a dialog that is destroyed without going through done().
ThreadCheckpointDialog::~ThreadCheckpointDialog() { open_ = false; }

void ThreadCheckpointDialog::done(int result) {
  // Results that arrive after this change nothing.
  open_ = false;
  ResponsiveDialog::done(result);
}

void ThreadCheckpointDialog::feedback(bool success, const char* key) {
  auto* container = core::state::findScope(this);
  // With no scope there is nowhere to show a message, so it is dropped silently.
  if (!container) return;
  auto& notifier = container->read(core::feedback::appFeedbackProvider.notifier());
  if (success) {
    notifier.success(text(this, key));
  } else {
    notifier.error(text(this, key));
  }
}

// One checkpoint: made once per checkpoint and shown again in place. Lines and buttons that only
// some checkpoints have are made when first needed and hidden when no longer.
class ThreadCheckpointCard final : public QFrame {
 public:
  ThreadCheckpointCard(QWidget* parent, std::function<void(const ThreadCheckpointRecord&)> retry,
                       std::function<void(const ThreadCheckpointRecord&)> preview)
      : QFrame(parent), retry_(std::move(retry)), preview_(std::move(preview)) {
    core::theme::setVariant(this, "surface", "card");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(Insets::all(Spacing::lg));
    column_->setSpacing(Spacing::xs);
    auto* header = new QWidget(this);
    // Wraps, so the status, trigger and active chips move to a second row on a narrow card.
    header_ = new core::widgets::WrapLayout(header, 6, 4);
    status_ = line(header, core::theme::TextRole::titleSmall, QString());
    header_->addWidget(status_);
    trigger_ = parts::chip(header);
    header_->addWidget(trigger_);
    put(kHeader, header);
    put(kSource, line(this, core::theme::TextRole::bodySmall, QString(), "secondary"));
    put(kTokens, line(this, core::theme::TextRole::bodySmall, QString(), "secondary"));
  }

  void present(const ThreadCheckpointRecord& c, bool active, bool busy, int width) {
    // Kept because the action buttons are connected once but have to act on the record shown last.
    // Without the copy, a press after a reload would send the old record.
    c_ = c;
    setObjectName(MCPDebugKeys::llmCheckpointItem(c.checkpointId));
    status_->setText(threadCheckpointStatusLabel(this, c.status));
    core::widgets::setPlainText(trigger_, threadCheckpointTriggerLabel(this, c.trigger));
    // Made the first time this checkpoint is the active one; after that it is only shown or
    // hidden, so moving the active mark between cards makes no second chip.
    if (active && activeChip_ == nullptr) {
      activeChip_ = parts::chip(header_->parentWidget());
      activeChip_->setObjectName(QStringLiteral("llm_checkpoint_active"));
      header_->addWidget(activeChip_);
    }
    if (activeChip_ != nullptr) {
      activeChip_->setText(text(this, "llm.checkpoint.active"));
      activeChip_->setVisible(active);
    }
    label(kSource)->setText(text(this, "llm.checkpoint.source_range",
                                 {{QStringLiteral("start"), QString::number(c.sourceStartOffset)},
                                  {QStringLiteral("end"), QString::number(c.sourceEndOffset)},
                                  {QStringLiteral("revision"), QString::number(c.sourceHistoryRevision)}}));
    // The slot check keeps a later present() from adding a second line. A card whose checkpoint
    // has no parent never gets this one.
    if (!c.parentCheckpointId.isEmpty() && !slots_[kParent]) {
      put(kParent, line(this, core::theme::TextRole::bodySmall, QString(), "secondary"));
    }
    // label() gives null for a slot not made yet, so cards without this line skip the update.
    if (auto* parent = label(kParent)) {
      parent->setText(text(this, "llm.checkpoint.parent", {{QStringLiteral("id"), c.parentCheckpointId}}));
      parent->setVisible(!c.parentCheckpointId.isEmpty());
    }
    label(kTokens)->setText(text(this, "llm.checkpoint.tokens",
                                 {{QStringLiteral("input"), QString::number(c.inputTokens)},
                                  {QStringLiteral("output"), QString::number(c.outputTokens)}}));
    if (!c.taskContext.isEmpty() && !slots_[kSummary]) {
      auto* summary = parts::textLabel(this, core::theme::TextRole::bodyMedium);
      summary->setWordWrap(true);
      // Three line heights and two spare pixels, a hard limit in case wrapping at words takes more
      // room than the cut text was measured for.
      summary->setMaximumHeight(QFontMetrics(summary->font()).lineSpacing() * 3 + 2);
      put(kSummary, summary);
    }
    if (auto* summary = label(kSummary)) {
      const QFontMetrics metrics(summary->font());
      // At most three lines: the text is cut to what three lines of the card's width hold.
      summary->setText(metrics.elidedText(c.taskContext.simplified(), Qt::ElideRight, (width - 40) * 3));
      core::widgets::setPlainToolTip(summary, c.taskContext);
      summary->setVisible(!c.taskContext.isEmpty());
    }
    if (c.failureCode && !slots_[kFailure]) {
      auto* failure = line(this, core::theme::TextRole::bodySmall, QString(), "error");
      failure->setObjectName(QStringLiteral("llm_checkpoint_failure"));
      put(kFailure, failure);
    }
    if (auto* failure = label(kFailure)) {
      // The old text is left in place when there is no code, since the line is hidden just below.
      if (c.failureCode) {
        failure->setText(text(this, "llm.checkpoint.failure_code", {{QStringLiteral("code"), QString::number(*c.failureCode)}}));
      }
      failure->setVisible(c.failureCode.has_value());
    }
    const bool retries = c.status == ThreadCheckpointStatus::failed || c.status == ThreadCheckpointStatus::stale ||
                         c.status == ThreadCheckpointStatus::cancelled;
    // A card offers at most one of the two actions. A running checkpoint has neither, nor does the
    // completed one that is already active.
    const bool previews = !retries && c.status == ThreadCheckpointStatus::completed && !active;
    showAction(kRetry, retries, busy, QStringLiteral("refresh"), MCPDebugKeys::llmCheckpointRetry(c.checkpointId),
               text(this, "llm.checkpoint.retry"), retry_);
    showAction(kPreview, previews, busy, QStringLiteral("preview"), MCPDebugKeys::llmCheckpointPreview(c.checkpointId),
               text(this, "llm.checkpoint.preview"), preview_);
  }

 private:
  // The order is the order on the card from top to bottom, and put() relies on it. The action
  // slots stay last, as everything from kRetry on is aligned right, and kSlots is the array size.
  enum Slot { kHeader, kSource, kParent, kTokens, kSummary, kFailure, kRetry, kPreview, kSlots };

  // Places a part in its slot's place among the parts made so far.
  void put(Slot slot, QWidget* widget) {
    int index = 0;
    // Counts the parts already made that belong above this one. With header, source and tokens
    // present, a parent line gets index 2 and pushes the tokens down. Hidden parts count as well,
    // because they keep their place in the layout.
    for (int i = 0; i < slot; ++i) index += slots_[i] ? 1 : 0;
    slots_[slot] = widget;
    column_->insertWidget(index, widget, 0, slot >= kRetry ? Qt::AlignRight : Qt::Alignment());
  }
  [[nodiscard]] QLabel* label(Slot slot) const { return qobject_cast<QLabel*>(slots_[slot]); }

  // Handles both action slots: makes the button on first need, then refreshes its name, text and
  // state on every call, since a card can gain or lose its offer after a reload.
  void showAction(Slot slot, bool offered, bool busy, const QString& icon, const QString& key, const QString& label,
                  const std::function<void(const ThreadCheckpointRecord&)>& press) {
    if (offered && !slots_[slot]) {
      auto* action = parts::button(this, "text", icon);
      // Passes c_ at the time of the press, not the record the button was made for. The dialog's
      // coroutines take it by value, so a later present() can't change it under them.
      connect(action, &QPushButton::clicked, this, [this, press] { press(c_); });
      put(slot, action);
    }
    auto* action = qobject_cast<QPushButton*>(slots_[slot]);
    // Not offered and never made: there is nothing to hide.
    if (action == nullptr) return;
    action->setObjectName(key);
    action->setText(label);
    action->setEnabled(!busy);
    action->setVisible(offered);
  }

  std::function<void(const ThreadCheckpointRecord&)> retry_;
  std::function<void(const ThreadCheckpointRecord&)> preview_;
  ThreadCheckpointRecord c_;
  QVBoxLayout* column_ = nullptr;
  core::widgets::WrapLayout* header_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* trigger_ = nullptr;
  QLabel* activeChip_ = nullptr;
  // Null until put() fills a slot. The widgets belong to the card through Qt's parent relation, so
  // nothing is deleted here.
  QWidget* slots_[kSlots] = {};
};

void ThreadCheckpointDialog::buildBody() {
  auto* host = body_->parentWidget();
  // The ring, the empty text and the scroll area all share the body's space, and render() leaves
  // exactly one of them visible.
  ring_ = new core::widgets::ProgressRing(28, false, host);
  body_->addWidget(ring_, 1, Qt::AlignCenter);
  empty_ = line(host, core::theme::TextRole::bodyMedium, QString(), "secondary");
  empty_->setObjectName(QStringLiteral("llm_checkpoint_empty"));
  empty_->setAlignment(Qt::AlignCenter);
  body_->addWidget(empty_, 1);
  scroll_ = dialog_parts::scrolledRows(host, 8, [this](QWidget*, QVBoxLayout* rows) {
    cards_ = std::make_unique<core::widgets::KeyedRowList<ThreadCheckpointCard>>(rows);
  });
  body_->addWidget(scroll_, 1);
}

void ThreadCheckpointDialog::render() {
  // Compacting needs the thread's id and version, so it waits for a first successful load. Refresh
  // depends only on busyKey_ and may be pressed during a load.
  compact_->setEnabled(thread_.has_value() && busyKey_.isEmpty());
  refresh_->setEnabled(busyKey_.isEmpty());
  // A reload after a change leaves the list on screen until the answer comes, so that the focus
  // and the place stay; the first load shows the ring.
  const bool reloadingShown = loading_ && scroll_->isVisibleTo(this);
  ring_->setVisible(loading_ && !reloadingShown);
  empty_->setText(text(this, "llm.checkpoint.empty"));
  empty_->setVisible(!loading_ && checkpoints_.isEmpty());
  scroll_->setVisible(reloadingShown || (!loading_ && !checkpoints_.isEmpty()));
  // On a first load there is nothing to sync. During a reload the code goes on, so the cards still
  // pick up a change of busyKey_.
  if (loading_ && !reloadingShown) return;
  QPointer<ThreadCheckpointDialog> self(this);
  const int width = dialogWidth(this);
  // Matches cards to records by checkpoint id, so a card and its focus survive a reload as long as
  // its checkpoint is still listed. Ids must therefore be unique in the list.
  cards_->sync(
      checkpoints_, [](const ThreadCheckpointRecord& c) { return c.checkpointId; },
      [this, self](const ThreadCheckpointRecord&) {
        return new ThreadCheckpointCard(
            scroll_->widget(),
            [self](const ThreadCheckpointRecord& c) {
              if (self) (void)self->retry(c);
            },
            [self](const ThreadCheckpointRecord& c) {
              if (self) (void)self->preview(c);
            });
      },
      [&](ThreadCheckpointCard& card, const ThreadCheckpointRecord& c) {
        // Only the card whose id is in busyKey_ has its buttons disabled. The others look enabled,
        // but retry() and preview() return at once while any key is set.
        card.present(c, thread_ && thread_->activeCheckpointId == c.checkpointId, busyKey_ == c.checkpointId, width);
      });
}

QCoro::Task<> ThreadCheckpointDialog::load() {
  // The dialog can be deleted during any wait, so this pointer is tested before members are
  // touched again.
  QPointer<ThreadCheckpointDialog> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  // Taken before the first wait: a refresh's answer replaces an older one, never the reverse.
  const int generation = ++loadGeneration_;
  if (stillOpen()) {
    loading_ = true;
    render();
  }
  const auto services = container->read(threadCheckpointServicesProvider);
  // Services and project are copied into locals because the code between the waits must not read
  // members of a dialog that may be gone.
  const ChatProject project = project_;
  std::optional<CheckpointThread> thread;
  QList<ThreadCheckpointRecord> list;
  // Held until the checks below have passed, so a failure that arrives after closing, or from an
  // overtaken load, shows no message.
  std::exception_ptr failed;
  try {
    const auto threads = co_await services.listUserThreads(project.id);
    for (const auto& t : threads) {
      if (t.threadId == project.threadId) {
        thread = t;
        break;
      }
    }
    // Only the project's active root user threads are listed: a child, agent, archived or
    // deleted thread is not, and its checkpoints are not offered.
    if (!thread) throw core::services::StateError(QStringLiteral("current Thread is unavailable"));
    list = co_await services.listCheckpoints(thread->threadId);
  } catch (...) {
    failed = std::current_exception();
  }
  // Has to stay ahead of every member access after the waits, and self has to be tested first.
  if (!self || !self->stillOpen() || generation != self->loadGeneration_) co_return;
  loading_ = false;
  // thread_ and checkpoints_ are left alone, so a failed refresh shows the earlier list again.
  if (failed) {
    render();
    // Rethrown only to sort by type: paging failures bring their own text, anything else falls
    // through to the general message.
    try {
      std::rethrow_exception(failed);
    } catch (const core::paging::PagingFailure&) {
      // The pager's own text says why the list stopped.
      core::feedback::showFailure(this, core::feedback::caughtFailure(this, failed));
      co_return;
    } catch (...) {
    }
    feedback(false, "llm.checkpoint.load_failed");
    co_return;
  }
  // Set together, so the version sent with the next action comes from the same load as the cards
  // on screen.
  thread_ = thread;
  checkpoints_ = list;
  render();
}

QCoro::Task<> ThreadCheckpointDialog::compact() {
  // Refuses a second action while one is running. busyKey_ is set before the first wait, so two
  // quick presses can't both get through.
  if (!thread_ || !busyKey_.isEmpty()) co_return;
  QPointer<ThreadCheckpointDialog> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  // Kept when the call fails and cleared when it succeeds: pressing again after an error sends the
  // same id, while the next compaction gets a new one.
  if (!compactRequestId_) compactRequestId_ = newRequestId();
  // A fixed word instead of a checkpoint id: it blocks all actions without marking a card as busy.
  busyKey_ = QStringLiteral("manual");
  render();
  const auto services = container->read(threadCheckpointServicesProvider);
  bool ok = true;
  try {
    co_await services.compact(thread_->threadId, thread_->version, *compactRequestId_);
  } catch (...) {
    ok = false;
  }
  if (!self || !self->stillOpen()) co_return;
  if (ok) {
    compactRequestId_.reset();
    feedback(true, "llm.checkpoint.compact_success");
    // busyKey_ stays set during the reload, so no other action starts with the thread version from
    // before the compaction.
    co_await load();
    // Checked again, as the reload waited too and the dialog may have been closed meanwhile.
    if (!self || !self->stillOpen()) co_return;
  } else {
    feedback(false, "llm.checkpoint.compact_failed");
  }
  busyKey_.clear();
  render();
}

QCoro::Task<> ThreadCheckpointDialog::retry(ThreadCheckpointRecord checkpoint) {
  if (!thread_ || !busyKey_.isEmpty()) co_return;
  QPointer<ThreadCheckpointDialog> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  // One id per checkpoint, so a failed retry of one card and a first retry of another don't share
  // a request.
  if (!retryRequestIds_.contains(checkpoint.checkpointId)) retryRequestIds_.insert(checkpoint.checkpointId, newRequestId());
  const QString requestId = retryRequestIds_.value(checkpoint.checkpointId);
  busyKey_ = checkpoint.checkpointId;
  render();
  const auto services = container->read(threadCheckpointServicesProvider);
  bool ok = true;
  try {
    auto call = services.retry(ThreadCheckpointRetryCall{.requestId = requestId,
                                                      .threadId = thread_->threadId,
                                                      .failedCheckpointId = checkpoint.checkpointId,
                                                      .expectedThreadVersion = thread_->version});
    co_await std::move(call);
  } catch (...) {
    ok = false;
  }
  if (!self || !self->stillOpen()) co_return;
  if (ok) {
    // Dropped only on success; a later retry of the same checkpoint is then a new request.
    retryRequestIds_.remove(checkpoint.checkpointId);
    feedback(true, "llm.checkpoint.retry_success");
    co_await load();
    if (!self || !self->stillOpen()) co_return;
  } else {
    feedback(false, "llm.checkpoint.retry_failed");
  }
  busyKey_.clear();
  render();
}

QCoro::Task<> ThreadCheckpointDialog::preview(ThreadCheckpointRecord checkpoint) {
  // thread_ is not needed here, as the record carries its own thread id.
  if (!busyKey_.isEmpty()) co_return;
  QPointer<ThreadCheckpointDialog> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  busyKey_ = checkpoint.checkpointId;
  render();
  const auto services = container->read(threadCheckpointServicesProvider);
  std::optional<ThreadCheckpointRestorePreviewRecord> shown;
  try {
    shown = co_await services.preview(checkpoint.checkpointId, checkpoint.threadId);
  } catch (...) {
    // An empty value stands for failure from here on, so the message is given after the check that
    // the dialog is still open.
    shown.reset();
  }
  if (!self || !self->stillOpen()) co_return;
  if (!shown) {
    feedback(false, "llm.checkpoint.preview_failed");
  } else {
    // Refers into shown, which lives in the coroutine's frame and so lasts across the wait for the
    // preview dialog.
    const ThreadCheckpointRestorePreviewRecord& p = *shown;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::sm);
    const auto body = [&](const QString& value, const char* tone = nullptr) {
      column->addWidget(line(content, core::theme::TextRole::bodySmall, value, tone));
    };
    body(text(this, "llm.checkpoint.preview_messages",
              {{QStringLiteral("source"), QString::number(p.checkpoint.sourceEndOffset)},
               {QStringLiteral("after"), QString::number(p.messagesAfterCheckpoint)},
               {QStringLiteral("total"), QString::number(p.totalMessageCount)}}));
    body(text(this, "llm.checkpoint.preview_window",
              {{QStringLiteral("window"), QString::number(p.modelContextWindow)},
               {QStringLiteral("prepared"), QString::number(p.preparedHistoryLimit)},
               {QStringLiteral("recent"), QString::number(p.recentHistoryTarget)}}));
    body(text(this, "llm.checkpoint.preview_model",
              {{QStringLiteral("provider"), p.currentProviderId}, {QStringLiteral("model"), p.currentModelName}}));
    if (p.modelChangedSinceCheckpoint) body(text(this, "llm.checkpoint.model_changed"), "error");
    body(text(this, "llm.checkpoint.permission_retained", {{QStringLiteral("profile"), p.permissionLabel}}));
    column->addWidget(dialog_parts::outlineRule(content));
    // The whole text, not the three lines of the card; the dialog is scrollable for that reason.
    column->addWidget(line(content, core::theme::TextRole::bodyMedium, p.checkpoint.taskContext));
    const bool eligible = p.eligibility == ThreadCheckpointEligibility::eligible;
    // Blockers are listed only when restoring is ruled out, and the Restore button below is made
    // only when it is not, so the user sees a reason or a button.
    if (!eligible) {
      for (const int blocker : p.blockers) {
        auto* l = line(content, core::theme::TextRole::bodySmall,
                       QStringLiteral("• ") + threadCheckpointBlockerLabel(this, blocker), "error");
        l->setObjectName(QStringLiteral("llm_checkpoint_blocker"));
        column->addWidget(l);
      }
    }
    auto* cancel = dialog_parts::actionButton("text", QStringLiteral("llm_checkpoint_preview_cancel"),
                                              text(this, "common.cancel"));
    QList<QWidget*> actions{cancel};
    QPushButton* restoreButton = nullptr;
    if (eligible) {
      restoreButton = dialog_parts::actionButton("filled", MCPDebugKeys::llmCheckpointRestore(p.checkpoint.checkpointId),
                                                 text(this, "llm.checkpoint.restore"));
      core::widgets::setDialogActionRole(restoreButton, core::widgets::DialogActionRole::destructive);
      actions.append(restoreButton);
    }
    auto* title = dialog_parts::title(text(this, "llm.checkpoint.preview_title"), false);
    // A child of this dialog, so it is deleted along with it. The guarded pointer then turns null,
    // which the check after the wait relies on.
    QPointer<core::widgets::ResponsiveDialog> dialog = new core::widgets::ResponsiveDialog(
        this, {.icon = QStringLiteral("restore"),
               .title = title,
               .content = content,
               .actions = actions,
               .semanticLabel = title->text(),
               .scrollable = true,
               .barrierDismissible = true});
    dialog->setObjectName(QStringLiteral("llm_checkpoint_preview_dialog"));
    dialog->setAccessibleName(title->text());
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (restoreButton) {
      // The click handler outlives this scope's references, so it gets its own copy with the
      // thread version and history revision the user was shown.
      const ThreadCheckpointRestorePreviewRecord kept = p;
      QPointer<QDialog> previewDialog = dialog.data();
      connect(restoreButton, &QPushButton::clicked, this,
              [this, kept, previewDialog] { (void)restore(kept, previewDialog); });
    }
    dialog->open();
    (void)co_await core::widgets::dialogFinished(dialog);
    // Tested because the parent may have deleted it already.
    if (dialog) dialog->deleteLater();
    if (!self || !self->stillOpen()) co_return;
  }
  // Reached only after the preview has closed, so compacting, retrying and other previews are
  // refused for as long as it is open.
  busyKey_.clear();
  render();
}

QCoro::Task<> ThreadCheckpointDialog::restore(ThreadCheckpointRestorePreviewRecord preview,
                                              QPointer<QDialog> previewDialog) {
  // No busyKey_ check: preview() holds the key while its dialog is open, and a check here would
  // refuse every restore.
  QPointer<ThreadCheckpointDialog> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  const QString checkpointId = preview.checkpoint.checkpointId;
  if (!restoreRequestIds_.contains(checkpointId)) restoreRequestIds_.insert(checkpointId, newRequestId());
  const auto services = container->read(threadCheckpointServicesProvider);
  bool ok = true;
  try {
    auto call = services.restore(ThreadCheckpointRestoreCall{.requestId = restoreRequestIds_.value(checkpointId),
                                                          .threadId = preview.checkpoint.threadId,
                                                          .checkpointId = checkpointId,
                                                          .expectedThreadVersion = preview.threadVersion,
                                                          .expectedHistoryRevision = preview.historyRevision});
    co_await std::move(call);
  } catch (...) {
    ok = false;
  }
  if (!self || !self->stillOpen()) co_return;
  if (!ok) {
    feedback(false, "llm.checkpoint.restore_failed");
    // The preview stays open and the request id is kept, so the user can press Restore again and
    // repeat the same request.
    co_return;
  }
  restoreRequestIds_.remove(checkpointId);
  // The user may have closed the preview while the call was running, so it can be gone. Accepting
  // it lets preview() go on and release busyKey_.
  if (previewDialog) previewDialog->accept();
  feedback(true, "llm.checkpoint.restore_success");
  co_await load();
}

QCoro::Task<> ThreadCheckpointDialog::show(QWidget* context, ChatProject project) {
  QPointer<ThreadCheckpointDialog> dialog = new ThreadCheckpointDialog(context, std::move(project));
  // Opened before the load starts, so the ring can be seen while the lists are fetched. The load
  // is not awaited: the user can close the dialog before it ends.
  dialog->open();
  (void)dialog->load();
  (void)co_await core::widgets::dialogFinished(dialog);
  // Deleted later rather than at once, because this code can be running inside the dialog's own
  // finished signal.
  if (dialog) dialog->deleteLater();
}

}  // namespace features::agent
