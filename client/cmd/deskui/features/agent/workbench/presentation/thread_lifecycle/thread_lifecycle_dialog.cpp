/*
 * Runs the dialog that lists a project's threads by lifecycle and changes them, and the one that
 * asks how far a purge reaches. A filter chip or a finished change calls load(), which fetches
 * threads_; updateView() then draws them through showList() and syncTiles(). A press on a tile
 * comes back to mutate() or purge(). Both hold busyThreadId_ while they work, so one change runs
 * at a time, and reload afterwards. generation_ drops answers that a newer load has overtaken. The
 * content must be attached to a scope before it can load.
 */
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/agent/domain/session/thread_branch_controller.h"
#include "features/agent/workbench/presentation/project_list/sidebar_dialog_frame.h"
#include "features/agent/workbench/presentation/project_list/sidebar_rules.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_reconciliation_banner.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using core::debug::MCPDebugKeys;
using core::theme::toQColor;

namespace {

// Added to the chosen scope to form the purge dialog's result code. The offset keeps these codes
// apart from the 0 and 1 that Qt uses for rejected and accepted; a bare enum value could be
// mistaken for them.
constexpr int kPurgeCodeBase = 400;

QString text(const QWidget* context, const QString& key, const std::optional<QString>& fallback = std::nullopt,
             const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, key, fallback, args);
}

// A thread with no stated lifecycle is treated as active, so it gets the icon and the buttons of
// an active thread.
ThreadLifecycle stateOf(const ChatThread& thread) {
  return thread.lifecycle == ThreadLifecycle::unspecified ? ThreadLifecycle::active : thread.lifecycle;
}

// Built outside the coroutine: braced temporaries in a coroutine's full expressions are where
// compilers still go wrong.
core::widgets::ResponsiveDialog* openDeleteConfirmation(QWidget* context, const QString& threadId) {
  core::widgets::AppDialog::ConfirmOptions options;
  options.cancelLabel = text(context, QStringLiteral("common.cancel"));
  options.confirmKey = MCPDebugKeys::llmThreadLifecycleAction(threadId, QStringLiteral("delete_confirm"));
  return core::widgets::AppDialog::confirm(context, text(context, QStringLiteral("llm.thread_lifecycle.delete_confirm_title")),
                                           text(context, QStringLiteral("llm.thread_lifecycle.delete_confirm_message")),
                                           text(context, QStringLiteral("llm.thread_lifecycle.delete")), options);
}

}  // namespace

// The word becomes part of the chips' object names and of their translation keys, such as
// llm.thread_lifecycle.filter.archived, so changing it breaks both lookups. Any value without a
// case of its own reads as active.
QString threadLifecycleFilterWord(ThreadLifecycleFilter filter) {
  switch (filter) {
    case ThreadLifecycleFilter::archived: return QStringLiteral("archived");
    case ThreadLifecycleFilter::deleted: return QStringLiteral("deleted");
    case ThreadLifecycleFilter::active: break;
  }
  return QStringLiteral("active");
}

// A pinned archived thread gets unpin, unarchive and delete; a deleted one gets restore and purge,
// and no pin button. The words serve as the keys of the tile's button row, so they must be unique
// within one list.
QList<ThreadLifecycleTileButton> threadLifecycleTileButtons(const ChatThread& thread) {
  const ThreadLifecycle state = stateOf(thread);
  QList<ThreadLifecycleTileButton> out;
  if (state != ThreadLifecycle::deleted) {
    out.append(thread.isPinned ? ThreadLifecycleTileButton{ThreadLifecycleAction::unpin, QStringLiteral("unpin"), QStringLiteral("push_pin")}
                               : ThreadLifecycleTileButton{ThreadLifecycleAction::pin, QStringLiteral("pin"), QStringLiteral("push_pin")});
  }
  switch (state) {
    case ThreadLifecycle::archived:
      out.append({ThreadLifecycleAction::unarchive, QStringLiteral("unarchive"), QStringLiteral("unarchive")});
      out.append({ThreadLifecycleAction::deleteThread, QStringLiteral("delete"), QStringLiteral("delete_outline")});
      break;
    case ThreadLifecycle::deleted:
      out.append({ThreadLifecycleAction::restore, QStringLiteral("restore"), QStringLiteral("restore_from_trash")});
      // No action stands for purge: it is not a change that mutate() can run, and syncTiles()
      // sends it to purge() instead.
      out.append({std::nullopt, QStringLiteral("purge"), QStringLiteral("delete_forever")});
      break;
    default:
      out.append({ThreadLifecycleAction::archive, QStringLiteral("archive"), QStringLiteral("archive")});
  }
  return out;
}

// ---- the lifecycle dialog

core::widgets::ResponsiveDialog* ThreadLifecycleDialog::open(QWidget* context, const ChatProject& project) {
  auto built = makeSidebarDialog(context, {.name = QStringLiteral("llm_thread_lifecycle"),
                                           .icon = QStringLiteral("task_alt"),
                                           .title = text(context, QStringLiteral("llm.thread_lifecycle.title")),
                                           .cancelLabel = text(context, QStringLiteral("common.close"))});
  built.cancel->setObjectName(QStringLiteral("llm_thread_lifecycle_close"));
  // Made without a parent; adding it to the column places it in the dialog, which then owns it.
  built.column->addWidget(new ThreadLifecycleDialogContent(project));
  built.dialog->open();
  return built.dialog;
}

QCoro::Task<> ThreadLifecycleDialog::show(QWidget* context, ChatProject project) {
  // open() returns at once with the dialog showing; this variant waits until it has finished.
  co_await core::widgets::dialogFinished(open(context, project));
}

ThreadLifecycleDialogContent::~ThreadLifecycleDialogContent() = default;

ThreadLifecycleDialogContent::ThreadLifecycleDialogContent(ChatProject project, QWidget* parent)
    : ConsumerWidget(parent), project_(std::move(project)) {
  setObjectName(QStringLiteral("llm_thread_lifecycle_content"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* filters = new QWidget(this);
  filters->setObjectName(QStringLiteral("llm_thread_lifecycle_filter"));
  auto* chipRow = new QHBoxLayout(filters);
  chipRow->setContentsMargins(Insets::none);
  chipRow->setSpacing(Spacing::sm);
  chips_ = new QButtonGroup(this);
  chips_->setExclusive(true);
  for (const ThreadLifecycleFilter filter :
       {ThreadLifecycleFilter::active, ThreadLifecycleFilter::archived, ThreadLifecycleFilter::deleted}) {
    auto* chip = new QPushButton(filters);
    chip->setCheckable(true);
    chip->setProperty("variant", QStringLiteral("chip"));
    chip->setObjectName(QStringLiteral("llm_thread_lifecycle_filter_") + MCPDebugKeys::slug(threadLifecycleFilterWord(filter)));
    chip->setChecked(filter == filter_);
    // The button id is the filter's enum value, which updateView() casts back to find each chip's
    // filter.
    chips_->addButton(chip, static_cast<int>(filter));
    chipRow->addWidget(chip);
    // Choosing the chip already chosen loads again as well.
    connect(chip, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
  }
  chipRow->addStretch(1);
  column->addWidget(filters);
  column->addWidget(new ThreadLifecycleReconciliationBanner(QStringLiteral("dialog"), project_.id, this));
  // The order in which pages are added matters: 0 is the ring, 1 the empty text and 2 the list.
  // showList() picks them by these numbers.
  stack_ = new QStackedWidget(this);
  // One height for the three pages, so that switching between them does not resize the dialog.
  stack_->setFixedHeight(320);
  auto* progressHost = new QWidget(stack_);
  auto* progressLayout = new QVBoxLayout(progressHost);
  auto* ring = new core::widgets::ProgressRing(28, false, progressHost);
  ring->setObjectName(QStringLiteral("llm_thread_lifecycle_loading"));
  progressLayout->addWidget(ring, 0, Qt::AlignCenter);
  stack_->addWidget(progressHost);
  empty_ = new QLabel(stack_);
  empty_->setObjectName(QStringLiteral("llm_thread_lifecycle_empty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  stack_->addWidget(empty_);
  auto* scroll = new QScrollArea(stack_);
  scroll_ = scroll;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Builds the next batch shortly before the end is reached: with a maximum of 1000, from 880
    // on.
    if (value >= scroll_->verticalScrollBar()->maximum() - 120) buildMoreTiles();
  });
  // Has no parent until setWidget() below gives it to the scroll area.
  listHost_ = new QWidget;
  list_ = new QVBoxLayout(listHost_);
  list_->setContentsMargins(Insets::none);
  list_->setSpacing(Spacing::xxs);
  tiles_ = std::make_unique<core::widgets::KeyedRowList<ThreadLifecycleTile>>(list_);
  // The stretch takes up the spare height, so that a short list stays at the top.
  list_->addStretch(1);
  scroll->setWidget(listHost_);
  stack_->addWidget(scroll);
  column->addWidget(stack_);
}

// The first load starts here and not in the constructor, because load() reads the gateway from the
// scope.
void ThreadLifecycleDialogContent::attachedToScope() {
  // After the first frame, which shows the indicator.
  QPointer<ThreadLifecycleDialogContent> self(this);
  QMetaObject::invokeMethod(this, [self] {
    if (self) self->load();
  }, Qt::QueuedConnection);
}

void ThreadLifecycleDialogContent::updateView() {
  // Watching the table makes a change of language run this again, which is why the texts are set
  // here and not in the constructor.
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  for (QAbstractButton* chip : chips_->buttons()) {
    const auto filter = static_cast<ThreadLifecycleFilter>(chips_->id(chip));
    chip->setText(core::i18n::tr(table, QStringLiteral("llm.thread_lifecycle.filter.") + threadLifecycleFilterWord(filter)));
    chip->setAccessibleName(chip->text());
    // filter_ decides which chip is checked. setChecked() does not emit clicked, so this cannot
    // start another load.
    chip->setChecked(filter == filter_);
  }
  empty_->setText(core::i18n::tr(table, QStringLiteral("llm.thread_lifecycle.empty")));
  showList();
}

// shownFilter_ is left as it is: showList() compares the two to tell a new view from a reload of
// the one on screen.
void ThreadLifecycleDialogContent::setFilter(ThreadLifecycleFilter filter) {
  filter_ = filter;
  scheduleUpdate();
  load();
}

QCoro::Task<> ThreadLifecycleDialogContent::load() {
  // Each call takes a new number, and only the latest may write its answer. If archived is asked
  // for as 3 and deleted as 4, the answer to 3 finds generation_ at 4 and leaves without touching
  // anything.
  const int generation = ++generation_;
  QPointer<ThreadLifecycleDialogContent> self(this);
  loading_ = true;
  // Only threads_ is emptied. shown_ keeps the rows on screen, which showList() leaves standing
  // during a reload of the same view.
  threads_.clear();
  scheduleUpdate();
  auto* container = scope();
  if (container == nullptr) co_return;
  const auto gateway = container->read(threadLifecycleGatewayProvider);
  try {
    auto threads = co_await gateway->listProjectThreads(project_.id, filter_);
    // self is tested first because generation_ is a member and cannot be read once the widget is
    // gone.
    if (!self || generation != generation_) co_return;
    threads_ = std::move(threads);
    loading_ = false;
    scheduleUpdate();
  } catch (...) {
    // An overtaken load fails silently too; the newer one owns the loading state and any message.
    if (!self || generation != generation_) co_return;
    threads_.clear();
    loading_ = false;
    scheduleUpdate();
    container->read(core::feedback::appFeedbackProvider.notifier())
        .error(core::i18n::tr(container, QStringLiteral("llm.thread_lifecycle.load_failed")));
  }
}

// Carries out one change of a thread's lifecycle or pin and reloads the list. The thread is taken
// by value because the tile's own copy can be replaced or destroyed while this is suspended.
QCoro::Task<> ThreadLifecycleDialogContent::mutate(ChatThread thread, ThreadLifecycleAction action) {
  // A change of any thread blocks the others, not just further changes of the same one.
  if (!busyThreadId_.isEmpty()) co_return;
  QPointer<ThreadLifecycleDialogContent> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  if (action == ThreadLifecycleAction::deleteThread) {
    auto* ask = openDeleteConfirmation(this, thread.threadId);
    const auto confirmed = co_await core::widgets::AppDialog::result(ask);
    // The wait for the answer let other events run, so the widget may be gone or another change
    // may have begun. The busy mark is set only after this point, so a declined deletion has
    // nothing to undo.
    if (confirmed != true || !self || !busyThreadId_.isEmpty()) co_return;
  }
  busyThreadId_ = thread.threadId;
  scheduleUpdate();
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  const QString replacementTitle = core::i18n::tr(container, QStringLiteral("llm.sidebar.new_task_default"), QStringLiteral("新任务"));
  try {
    const auto result =
        co_await container->read(threadBranchControllerProvider.notifier()).mutateLifecycle(thread, action, replacementTitle);
    // No result ends quietly: no message and no reload, only the busy mark is released.
    if (!result) {
      if (self) {
        busyThreadId_.clear();
        scheduleUpdate();
      }
      co_return;
    }
    if (self) {
      // A pending reconciliation is shown as a warning in place of the success message; the list
      // is reloaded in both cases.
      if (result->reconciliation == ThreadLifecycleReconciliation::pending) {
        feedback.warning(core::i18n::tr(container, QStringLiteral("llm.thread_lifecycle.local_reconcile_pending")));
      } else {
        feedback.success(core::i18n::tr(container, QStringLiteral("llm.thread_lifecycle.updated")));
      }
      // The busy mark stays during the reload, so the tile's buttons do not come back before the
      // new list is in. load() reports a failed listing itself, so that is not shown as a failed
      // change.
      co_await load();
    }
  } catch (...) {
    if (self) feedback.error(core::i18n::tr(container, QStringLiteral("llm.thread_lifecycle.update_failed")));
  }
  // Reached after success and after an error alike; without it, a failed change would block every
  // later one. The widget may have gone during the waits, hence the test.
  if (self) {
    busyThreadId_.clear();
    scheduleUpdate();
  }
}

// Asks for the scope, purges through the gateway and reloads. It shares busyThreadId_ with
// mutate(), so the two exclude each other.
QCoro::Task<> ThreadLifecycleDialogContent::purge(ChatThread thread) {
  if (!busyThreadId_.isEmpty()) co_return;
  QPointer<ThreadLifecycleDialogContent> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  const auto scopeChoice = co_await ThreadPurgeDialog::show(this, thread);
  // No scope means the user cancelled. The rest is tested again because the dialog was open for an
  // unknown time.
  if (!scopeChoice || !self || !busyThreadId_.isEmpty()) co_return;
  busyThreadId_ = thread.threadId;
  scheduleUpdate();
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  const auto gateway = container->read(threadLifecycleGatewayProvider);
  try {
    // The version is the one the thread had when it was listed, not a fresh one. A new random id
    // is made for each confirmed purge.
    const auto status = co_await gateway->purgeThread(thread.version, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                      *scopeChoice, thread.threadId);
    if (!self) co_return;
    if (status == ThreadPurgeStatus::completed) {
      feedback.success(core::i18n::tr(container, QStringLiteral("llm.thread_purge.completed")));
    } else if (status == ThreadPurgeStatus::blocked) {
      // Only a completed purge counts as success. Any status other than completed or blocked is
      // reported as partial.
      feedback.error(core::i18n::tr(container, QStringLiteral("llm.thread_purge.blocked")));
    } else {
      feedback.error(core::i18n::tr(container, QStringLiteral("llm.thread_purge.partial")));
    }
    // Runs whatever the status was, since a purge that did not complete may still have changed the
    // list.
    co_await load();
  } catch (...) {
    if (self) feedback.error(core::i18n::tr(container, QStringLiteral("llm.thread_purge.failed")));
  }
  if (self) {
    busyThreadId_.clear();
    scheduleUpdate();
  }
}

// One thread: its state icon, title, subtitle and the buttons its state offers, or a ring while
// a change of it runs. Made once per thread and shown again on every change.
class ThreadLifecycleTile final : public QWidget {
 public:
  using Press = std::function<void(const ChatThread&, std::optional<ThreadLifecycleAction>)>;

  // Makes the parts that each state shares; present() fills them in and decides on the buttons.
  // Until its first call the tile shows no thread.
  ThreadLifecycleTile(QWidget* parent, Press press) : QWidget(parent), press_(std::move(press)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, Spacing::sm, Spacing::xs, Spacing::sm);
    row->setSpacing(Spacing::mdPlus);
    icon_ = new QLabel(this);
    row->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::none);
    title_ = new QLabel(this);
    subtitle_ = core::widgets::plainLabel(QString(), this);
    subtitle_->setObjectName(QStringLiteral("llm_thread_lifecycle_subtitle"));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    ring_ = new core::widgets::ProgressRing(18, false, this);
    ring_->setObjectName(QStringLiteral("llm_thread_lifecycle_busy"));
    ring_->hide();
    row->addWidget(ring_);
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setContentsMargins(Insets::none);
    buttonRow_->setSpacing(Spacing::none);
    row->addLayout(buttonRow_);
    buttons_ = std::make_unique<core::widgets::KeyedRowList<QToolButton>>(buttonRow_);
  }

  void present(const ChatThread& thread, const QString& openThreadId, bool busy) {
    // Stored first, because the buttons' click handlers read thread_ at the time of the press.
    thread_ = thread;
    setObjectName(QStringLiteral("llm_thread_lifecycle_tile_") + MCPDebugKeys::slug(thread.threadId));
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    const QColor iconColour = toQColor(scheme.onSurfaceVariant);
    const ThreadLifecycle state = stateOf(thread);
    // The lifecycle outranks the pin: a pinned archived thread shows the archive icon.
    const QString leading = state == ThreadLifecycle::deleted    ? QStringLiteral("delete_outline")
                            : state == ThreadLifecycle::archived ? QStringLiteral("archive")
                            : thread.isPinned                    ? QStringLiteral("push_pin")
                                                                 : QStringLiteral("chat_bubble_outline");
    // The icon is drawn again only when its name or the theme's colour changed. leading_ starts
    // empty, so the first call draws it.
    if (leading != leading_ || iconColour != iconColour_) {
      leading_ = leading;
      iconColour_ = iconColour;
      icon_->setPixmap(core::theme::MaterialIcons::icon(leading, iconColour, 20).pixmap(20, 20));
      QPalette palette = subtitle_->palette();
      palette.setColor(QPalette::WindowText, iconColour);
      subtitle_->setPalette(palette);
    }
    const QString titleText = threadRowTitle(this, thread);
    // The title is cut to 260 pixels and the tooltip keeps it whole. Both are set as plain text,
    // so markup in a title is not interpreted.
    core::widgets::setPlainText(title_, title_->fontMetrics().elidedText(titleText, Qt::ElideRight, 260));
    core::widgets::setPlainToolTip(title_, titleText);
    core::widgets::setPlainText(
        subtitle_, thread.threadId == openThreadId
                       ? text(this, QStringLiteral("llm.thread_lifecycle.current"))
                       : text(this, QStringLiteral("llm.thread_branch.message_count"), std::nullopt,
                              {{QStringLiteral("count"), thread.messageCount}}));
    ring_->setVisible(busy);
    const QList<ThreadLifecycleTileButton> specs = threadLifecycleTileButtons(thread);
    const QColor primary = toQColor(scheme.primary);
    // Buttons are keyed by their word. A thread that goes from pin to unpin therefore gets another
    // button, which it needs, as the action is fixed when a button is made.
    buttons_->sync(
        specs, [](const ThreadLifecycleTileButton& spec) { return spec.word; },
        [this](const ThreadLifecycleTileButton& spec) {
          auto* button = new QToolButton(this);
          button->setAutoRaise(true);
          // Captures the action but passes the tile's current thread_, so a button kept across a
          // reload sends the newest data.
          connect(button, &QToolButton::clicked, this, [this, action = spec.action] { press_(thread_, action); });
          return button;
        },
        [&](QToolButton& button, const ThreadLifecycleTileButton& spec) {
          button.setObjectName(MCPDebugKeys::llmThreadLifecycleAction(thread.threadId, spec.word));
          button.setIcon(core::theme::MaterialIcons::icon(spec.icon, primary, 20));
          // Purge has no action and takes its label from its own translation key.
          const QString tip = spec.action ? text(this, QStringLiteral("llm.thread_lifecycle.") + spec.word)
                                          : text(this, QStringLiteral("llm.thread_purge.action"));
          core::widgets::setPlainToolTip(&button, tip);
          button.setAccessibleName(tip);
          // Kept while the change runs, so that the same buttons come back after it.
          button.setVisible(!busy);
        });
  }

 private:
  Press press_;
  ChatThread thread_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  QHBoxLayout* buttonRow_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QToolButton>> buttons_;
  QString leading_;
  QColor iconColour_;
};

// Draws the current state of the load. While one runs it only picks the page; shown_, shownFilter_
// and built_ change once the answer is in, so the old rows stay consistent until then. A failed
// load arrives here with no threads and shows the empty text.
void ThreadLifecycleDialogContent::showList() {
  // A reload of the list on screen (after a change) leaves it there until the answer comes, so
  // that the focus and the place stay; the same threads coming back keep their tiles.
  const bool reloadingShown = loading_ && shownFilter_ == filter_ && stack_->currentIndex() == 2;
  // Going from active to archived shows the ring, as the list on screen belongs to another filter.
  // A reload after a change keeps page 2.
  if (!reloadingShown) stack_->setCurrentIndex(loading_ ? 0 : threads_.isEmpty() ? 1 : 2);
  if (reloadingShown) syncTiles();  // a tile turning busy meanwhile
  if (loading_) return;
  // Replaced before the scroll bar is touched, since moving the bar can call buildMoreTiles(),
  // which reads shown_.
  shown_ = threads_;
  // Another view starts at its top with one batch; a reload of the same view keeps what was
  // made and the place.
  if (shownFilter_ != filter_) {
    shownFilter_ = filter_;
    built_ = 0;
    scroll_->verticalScrollBar()->setValue(0);
  }
  // Read after the reset above, so a new view is put back to 0 and a reload to where the user was.
  const int scrolled = scroll_->verticalScrollBar()->value();
  // At least one batch, and never more than there are threads. If a batch were 20, then 60 built
  // rows and 55 returned threads give 55, and a new view of 5 threads gives 5.
  built_ = std::min(static_cast<int>(threads_.size()), std::max(built_, kTileBatch));
  syncTiles();
  if (!threads_.isEmpty()) {
    // The host is resized first because a scroll bar clamps its value to its range, which depends
    // on the host's height. Restoring the place earlier could cut it short.
    listHost_->adjustSize();
    scroll_->verticalScrollBar()->setValue(scrolled);
  }
}

void ThreadLifecycleDialogContent::buildMoreTiles() {
  // During a load the rows on screen are about to be replaced, so none are added.
  if (loading_) return;
  const int until = std::min(static_cast<int>(shown_.size()), built_ + kTileBatch);
  // Every thread already has its tile.
  if (until == built_) return;
  built_ = until;
  syncTiles();
}

// Brings the tiles in line with the first built_ threads of shown_. Keying by thread id is what
// lets a tile, and the focus in it, survive a reload.
void ThreadLifecycleDialogContent::syncTiles() {
  QPointer<ThreadLifecycleDialogContent> self(this);
  tiles_->sync(
      shown_.mid(0, built_), [](const ChatThread& thread) { return thread.threadId; },
      [this, self](const ChatThread&) {
        return new ThreadLifecycleTile(listHost_, [self](const ChatThread& thread, std::optional<ThreadLifecycleAction> action) {
          if (!self) return;
          if (action) {
            // The coroutine is started and not awaited: the click returns at its first suspension,
            // and the coroutine reports its errors itself.
            self->mutate(thread, *action);
          } else {
            self->purge(thread);
          }
        });
      },
      [this](ThreadLifecycleTile& tile, const ChatThread& thread) {
        // Marks the project's open thread, and the one tile whose change is running.
        tile.present(thread, project_.threadId, busyThreadId_ == thread.threadId);
      });
}

// ---- the purge dialog

core::widgets::ResponsiveDialog* ThreadPurgeDialog::open(QWidget* context, const ChatThread& thread) {
  auto built = makeSidebarDialog(context, {.name = QStringLiteral("llm_thread_purge"),
                                           .icon = QStringLiteral("delete_forever"),
                                           .title = text(context, QStringLiteral("llm.thread_purge.title")),
                                           .cancelLabel = text(context, QStringLiteral("common.cancel")),
                                           .confirmLabel = text(context, QStringLiteral("llm.thread_purge.confirm_current")),
                                           .danger = true});
  built.confirm->setObjectName(MCPDebugKeys::llmThreadLifecycleAction(thread.threadId, QStringLiteral("purge_confirm")));
  auto* message = new QLabel(text(context, QStringLiteral("llm.thread_purge.message")));
  message->setWordWrap(true);
  built.column->addWidget(message);
  // Owned by the dialog, so the group lives as long as the handlers that read it.
  auto* group = new QButtonGroup(built.dialog);
  auto* current = new QRadioButton(text(context, QStringLiteral("llm.thread_purge.current_only")));
  current->setObjectName(MCPDebugKeys::llmThreadLifecycleAction(thread.threadId, QStringLiteral("purge_current")));
  // The narrower scope is the default. It is checked before idToggled is connected, and the
  // confirm label given above already matches it.
  current->setChecked(true);
  group->addButton(current, static_cast<int>(ThreadPurgeScope::currentOnly));
  auto* subtree = new QRadioButton(text(context, QStringLiteral("llm.thread_purge.subtree")));
  subtree->setObjectName(MCPDebugKeys::llmThreadLifecycleAction(thread.threadId, QStringLiteral("purge_subtree")));
  group->addButton(subtree, static_cast<int>(ThreadPurgeScope::subtree));
  auto* warning = new QLabel(text(context, QStringLiteral("llm.thread_purge.subtree_warning")));
  warning->setWordWrap(true);
  warning->setContentsMargins(28, 0, 0, 0);
  built.column->addWidget(current);
  built.column->addWidget(subtree);
  built.column->addWidget(warning);
  QPointer<QPushButton> confirm(built.confirm);
  // A switch fires this twice, once for the button going off and once for the one going on. The
  // arguments are ignored and the checked id is read, so the label ends up matching the choice.
  QObject::connect(group, &QButtonGroup::idToggled, built.dialog, [confirm, group, context](int, bool) {
    if (!confirm) return;
    confirm->setText(text(context, group->checkedId() == static_cast<int>(ThreadPurgeScope::subtree)
                                       ? QStringLiteral("llm.thread_purge.confirm_subtree")
                                       : QStringLiteral("llm.thread_purge.confirm_current")));
  });
  auto* dialog = built.dialog;
  QObject::connect(built.confirm, &QPushButton::clicked, dialog,
                   [dialog, group] { dialog->done(kPurgeCodeBase + group->checkedId()); });
  dialog->open();
  return dialog;
}

// Compares with the two exact codes and does not subtract the base, so cancelling, closing or any
// other code yields no scope and the caller purges nothing.
QCoro::Task<std::optional<ThreadPurgeScope>> ThreadPurgeDialog::show(QWidget* context, ChatThread thread) {
  const int code = co_await core::widgets::dialogFinished(open(context, thread));
  if (code == kPurgeCodeBase + static_cast<int>(ThreadPurgeScope::currentOnly)) co_return ThreadPurgeScope::currentOnly;
  if (code == kPurgeCodeBase + static_cast<int>(ThreadPurgeScope::subtree)) co_return ThreadPurgeScope::subtree;
  co_return std::nullopt;
}

}  // namespace features::agent
