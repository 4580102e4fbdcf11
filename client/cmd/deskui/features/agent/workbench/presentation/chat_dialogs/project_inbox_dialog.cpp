/*
 * Keeps a modal list of inbox items, its filters and its unread badge in step with a service that
 * answers asynchronously. A click changes a field, render() repaints the widgets from the fields,
 * and load() fetches a page whose answer lands in items_, cursor_ and unreadCount_ before the next
 * render(). loadNumber_ ties an answer to the first-page load it belongs to, so a late one is
 * dropped. Marking an item read ends in a reload, while opening one selects its thread and closes
 * the dialog. The coroutines can outlive the dialog, so they look at a QPointer after a wait
 * before they touch its members.
 */
#include "features/agent/workbench/presentation/chat_dialogs/project_inbox_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/session/thread_branch_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using core::theme::MaterialIcons;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

QString t(const QWidget* context, const QString& key) { return core::i18n::tr(context, key); }

// Without a scope above the widget there is no feedback notifier to read, and the message is
// dropped.
void postError(QWidget* context, const char* key) {
  if (auto* scope = core::state::findScope(context)) {
    scope->read(core::feedback::appFeedbackProvider.notifier()).error(t(context, QString::fromLatin1(key)));
  }
}

}  // namespace

QString inboxAttentionKey(int attentionKind) {
  static const char* const suffixes[] = {"waiting_user", "blocked", "usage_limited", "budget_limited", "completed",
                                         "failed",       "cancelled", "result",      "cancel_request"};
  // Kinds count from 1 and the array from 0: kind 1 reads suffixes[0], "waiting_user", and kind 9
  // reads suffixes[8], "cancel_request". Kinds 0 and 10 fail the range test before the array is
  // touched. A new suffix has to raise the upper bound as well, or its kind still reads as an
  // unread message.
  const QString suffix = attentionKind >= 1 && attentionKind <= 9 ? QString::fromLatin1(suffixes[attentionKind - 1])
                                                                  : QStringLiteral("unread_message");
  return QStringLiteral("llm.project_inbox.attention.") + suffix;
}

QString inboxTargetThread(const InboxItem& item, const QString& openThreadId) {
  // With source "t1" and open thread "t9" the item leads to "t1"; with "t1" already open it leads
  // to the item's own thread. That one may be empty, so callers have to check the result.
  if (item.hasCollaboration && !item.sourceThreadId.isEmpty() && item.sourceThreadId != openThreadId) {
    return item.sourceThreadId;
  }
  return item.threadId;
}

// Carries the finished widgets from the public constructor to the private one. The base class
// takes title, content and actions in its options, so they have to exist before the base is built.
struct ProjectInboxDialog::Parts {
  Options options;
  QWidget* content = nullptr;
  QVBoxLayout* list = nullptr;
  QLabel* badge = nullptr;
  QToolButton* refresh = nullptr;
  QList<QPushButton*> chips;
  QPushButton* unread = nullptr;
  QPushButton* close = nullptr;
};

// The lambda runs before the base and the members exist, so it captures the parent alone and must
// not use this. The Parts it allocates is freed by the private constructor.
ProjectInboxDialog::ProjectInboxDialog(QWidget* parent, ChatProject project)
    : ProjectInboxDialog(parent, std::move(project), [parent] {
        auto* parts = new Parts;
        auto* titleRow = new QWidget;
        auto* row = new QHBoxLayout(titleRow);
        row->setContentsMargins(Insets::none);
        auto* title = new QLabel(t(parent, QStringLiteral("llm.project_inbox.title")), titleRow);
        core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
        row->addWidget(title);
        parts->badge = new QLabel(titleRow);
        parts->badge->setObjectName(QStringLiteral("llm_project_inbox_unread_count"));
        parts->badge->setContentsMargins(7, 1, 7, 1);
        // The theme is looked up through the parent. With a null parent the badge keeps the
        // default label look, and the refresh button below gets no icon.
        if (parent) {
          const auto& scheme = ThemeContextX::scheme(parent);
          parts->badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px;")
                                          .arg(toQColor(scheme.error).name(), toQColor(scheme.onError).name()));
        }
        row->addWidget(parts->badge);
        row->addStretch(1);
        parts->refresh = new QToolButton(titleRow);
        parts->refresh->setObjectName(QStringLiteral("llm_project_inbox_refresh"));
        parts->refresh->setAutoRaise(true);
        parts->refresh->setToolTip(t(parent, QStringLiteral("common.refresh")));
        parts->refresh->setAccessibleName(parts->refresh->toolTip());
        if (parent) {
          parts->refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"),
                                                      toQColor(ThemeContextX::scheme(parent).onSurfaceVariant), 20));
        }
        row->addWidget(parts->refresh);
        parts->content = new QWidget;
        parts->content->setMinimumSize(320, 360);
        auto* column = new QVBoxLayout(parts->content);
        column->setContentsMargins(Insets::none);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(Spacing::md);
        // The order matters: a chip's position is the kind it filters by, so goal is 1, sub-agent
        // 2 and collaboration 3, with 0 for no filter. The object names below carry the same
        // numbers.
        const char* const chipKeys[] = {"llm.project_inbox.filter.all", "llm.project_inbox.kind.goal",
                                        "llm.project_inbox.kind.sub_agent", "llm.project_inbox.kind.collaboration"};
        int i = 0;
        for (const char* key : chipKeys) {
          auto* chip = core::widgets::settings_parts::button(parts->content, "outlined");
          chip->setObjectName(QStringLiteral("llm_project_inbox_kind_") + QString::number(i++));
          chip->setCheckable(true);
          chip->setText(t(parent, QString::fromLatin1(key)));
          chips->addWidget(chip);
          parts->chips.append(chip);
        }
        parts->unread = core::widgets::settings_parts::button(parts->content, "outlined");
        parts->unread->setObjectName(QStringLiteral("llm_project_inbox_unread"));
        parts->unread->setCheckable(true);
        parts->unread->setText(t(parent, QStringLiteral("llm.project_inbox.filter.unread")));
        chips->addWidget(parts->unread);
        chips->addStretch(1);
        column->addLayout(chips);
        parts->list = new QVBoxLayout;
        parts->list->setSpacing(Spacing::xs);
        column->addLayout(parts->list, 1);
        // Made without a parent because it goes to the dialog through options.actions and not into
        // the content column.
        parts->close = core::widgets::settings_parts::button(nullptr, "filled");
        parts->close->setObjectName(QStringLiteral("llm_project_inbox_close"));
        parts->close->setText(core::i18n::tr(parent, QStringLiteral("common.close"), QStringLiteral("关闭")));
        parts->options = Options{.icon = QStringLiteral("inbox"),
                                 .title = titleRow,
                                 .content = parts->content,
                                 .actions = {parts->close},
                                 .semanticLabel = title->text(),
                                 .scrollable = true,
                                 .barrierDismissible = true};
        return parts;
      }()) {}

// Defined here because the header only declares KeyedRowList, and the unique_ptr that holds it
// needs the complete type to destroy it.
ProjectInboxDialog::~ProjectInboxDialog() = default;

// The base reads parts->options first and the members then copy the widget pointers, so the struct
// has to live through the whole initialiser list. Freeing it afterwards leaves the widgets alone,
// since it holds plain pointers to them.
ProjectInboxDialog::ProjectInboxDialog(QWidget* parent, ChatProject project, Parts* parts)
    : ResponsiveDialog(parent, parts->options),
      project_(std::move(project)),
      list_(parts->list),
      badge_(parts->badge),
      refresh_(parts->refresh),
      chips_(parts->chips),
      unreadChip_(parts->unread) {
  std::unique_ptr<Parts> owned(parts);
  setObjectName(QStringLiteral("llm_project_inbox"));
  setAccessibleName(parts->options.semanticLabel);
  connect(refresh_, &QToolButton::clicked, this, [this] { load(); });
  for (int i = 0; i < chips_.size(); ++i) {
    // Pressing the active chip again passes the same kind and does not clear it; only chip 0
    // passes none.
    connect(chips_[i], &QPushButton::clicked, this, [this, i] { setKindFilter(i == 0 ? std::nullopt : std::optional<int>(i)); });
  }
  connect(unreadChip_, &QPushButton::clicked, this, [this](bool on) { setUnreadOnly(on); });
  connect(parts->close, &QPushButton::clicked, this, [this] { reject(); });
  // render() dereferences the ring, the empty text, the rows and the "load more" button, so they
  // have to be built first.
  buildList();
  render();
  // The first load starts from the event loop, after the constructor has returned. loading_ starts
  // out true, so the ring shows until then, and with this as the context the timer does nothing if
  // the dialog is destroyed first.
  QTimer::singleShot(0, this, [this] { load(); });
}

// The chips take their checked state from kind_, so a call from code looks the same as a click.
// The load that follows outdates any answer still on its way.
void ProjectInboxDialog::setKindFilter(std::optional<int> kind) {
  kind_ = kind;
  render();
  load();
}

void ProjectInboxDialog::setUnreadOnly(bool unreadOnly) {
  unreadOnly_ = unreadOnly;
  render();
  load();
}

// A first-page load is accepted at any time and takes a new number, which outdates whatever was
// running. A next page is turned away while another load runs or when the cursor has no more, and
// it keeps the number of the list it extends.
QCoro::Task<> ProjectInboxDialog::load(bool append) {
  if (append) {
    // A next page belongs to the list on screen; during a reload that list is on its way out.
    if (loadingMore_ || loading_ || !cursor_.hasMore()) co_return;
    loadingMore_ = true;
  } else {
    loading_ = true;
    // An abandoned next page returns early without clearing its own flag, so the flag has to be
    // cleared here or the button would stay disabled.
    loadingMore_ = false;
    // If the goal chip starts load 2 and the sub-agent chip load 3, the goal answer compares 2
    // with 3 and is dropped, whichever comes first.
    ++loadNumber_;
  }
  // Only the latest first-page load, and a next page of the list it brought, may land.
  const quint64 number = loadNumber_;
  render();
  QPointer<ProjectInboxDialog> self(this);
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  const auto services = scope->read(chatToolbarServicesProvider);
  // Still empty after the try block means that the call threw.
  std::optional<InboxPage> page;
  try {
    page = co_await services.listProjectInbox(project_.id, kind_, append ? cursor_.token() : QString(), unreadOnly_);
  } catch (...) {
    // Reported below, and only when this answer is still the one the list waits for.
  }
  // An outdated answer leaves the flags as they are, because they now describe the newer load,
  // which clears them itself.
  if (!self || number != loadNumber_) co_return;
  if (page) {
    // A first page replaces the list and restarts the cursor before the new token is tried, so
    // tokens from the old list do not count as repeats.
    if (!append) {
      items_ = page->items;
      cursor_.restart();
    }
    // A refused further page is the same page again (or a cycle): none of its items are listed twice.
    if (const auto refused = cursor_.tryAdvance(page->nextPageToken)) {
      if (scope) {
        core::paging::publishPagingFailure(scope->read(core::feedback::appFeedbackProvider.notifier()),
                                           core::paging::listFailureText(this, refused));
      }
    } else {
      // Further items are added only once their token is accepted. After a refusal the unread
      // count keeps its former value too.
      if (append) items_.append(page->items);
      unreadCount_ = page->unreadCount;
    }
  } else {
    // A failed further page leaves items_ and the cursor untouched, so the button can ask for the
    // same page again.
    postError(this, "llm.project_inbox.load_failed");
  }
  loading_ = false;
  loadingMore_ = false;
  render();
}

// marking_ is both the id of the item being marked and the busy flag: a second call returns at
// once until the first has finished. The item is taken by value because the row that passed it may
// be presented anew or dropped while this coroutine waits.
QCoro::Task<> ProjectInboxDialog::markRead(InboxItem item) {
  if (!marking_.isEmpty() || item.read) co_return;
  QPointer<ProjectInboxDialog> self(this);
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  const auto services = scope->read(chatToolbarServicesProvider);
  marking_ = item.itemId;
  render();
  bool marked = false;
  try {
    const int unread = co_await services.markInboxItemRead(item.itemId, project_.id);
    if (!self) co_return;
    unreadCount_ = unread;
    marked = true;
  } catch (...) {
    if (self) postError(this, "llm.project_inbox.mark_failed");
  }
  // The reload stands outside the try block, as load() reports its own failures and a failed
  // reload is not a failed mark. marking_ stays set until the reload ends, which keeps the item's
  // button disabled for that time.
  if (marked && self) co_await load();
  // The dialog can also have gone during the reload, so it is checked once more.
  if (self) {
    marking_.clear();
    render();
  }
}

// Looks the target up among the project's active threads, since the branch controller wants the
// whole ChatThread and the item has only its id. The dialog closes only when a thread was
// selected.
QCoro::Task<> ProjectInboxDialog::openItem(InboxItem item) {
  const QString target = inboxTargetThread(item, project_.threadId);
  if (target.isEmpty()) co_return;
  QPointer<ProjectInboxDialog> self(this);
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  const auto services = scope->read(chatToolbarServicesProvider);
  // Copied because project_ goes away with the dialog, and the id is still needed after the wait.
  const QString projectId = project_.id;
  // The thread still opens when the dialog closed meanwhile, but not when its scope went too.
  const auto scopeAlive = scope->liveness();
  try {
    const auto threads = co_await services.listActiveThreads(projectId);
    // scope is a plain pointer, so this test has to come before its next use.
    if (scopeAlive.expired()) co_return;
    const auto found = std::find_if(threads.begin(), threads.end(), [&](const ChatThread& t) { return t.threadId == target; });
    // An archived thread is not among the active ones: nothing to open.
    if (found == threads.end()) co_return;
    (void)scope->read(threadBranchControllerProvider.notifier()).selectThread(projectId, *found);
    if (self) accept();
  } catch (...) {
    if (self) postError(this, "llm.project_inbox.open_failed");
  }
}

// One item: its kind's icon, the attention title, the text it carries and its two buttons. Made
// once per item and shown again in place; a button it no longer offers is hidden.
class ProjectInboxRow final : public QWidget {
 public:
  // The callbacks are handed the item the row shows at the time of the click, not the one it was
  // made for.
  ProjectInboxRow(QWidget* parent, std::function<void(const InboxItem&)> markRead, std::function<void(const InboxItem&)> open)
      : QWidget(parent), markRead_(std::move(markRead)), open_(std::move(open)) {
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(Insets::symmetric(Spacing::xs, Spacing::sm));
    icon_ = new QLabel(this);
    line_->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    title_ = new QLabel(this);
    core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
    texts->addWidget(title_);
    sub_ = new QLabel(this);
    sub_->setWordWrap(true);
    sub_->setTextFormat(Qt::PlainText);
    // Leaves room for two lines and 4 pixels: with a line spacing of 16 that is 36, and longer
    // text is cut off there.
    sub_->setMaximumHeight(sub_->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(sub_);
    line_->addLayout(texts, 1);
  }

  // Runs again on the same row whenever the list is synced, so it sets every text and visibility
  // anew. The two buttons are made when first needed and from then on only shown or hidden.
  void present(const InboxItem& item, const QString& marking, const QColor& muted) {
    item_ = item;
    const QString slug = core::debug::MCPDebugKeys::slug(item.itemId);
    setObjectName(QStringLiteral("llm_project_inbox_item_") + slug);
    const QString icon = item.kind == 1 ? QStringLiteral("flag") : item.kind == 2 ? QStringLiteral("smart_toy") : QStringLiteral("forum");
    if (icon != iconName_ || muted != muted_) {
      iconName_ = icon;
      MaterialIcons::setOn(icon_, icon, 20, muted);
    }
    title_->setText(t(this, inboxAttentionKey(item.attentionKind)));
    sub_->setText(item.displayText);
    sub_->setVisible(!item.displayText.isEmpty());
    if (!item.read && mark_ == nullptr) {
      mark_ = new QToolButton(this);
      mark_->setAutoRaise(true);
      connect(mark_, &QToolButton::clicked, this, [this] { markRead_(item_); });
      // Index 2 comes after the icon and the texts, so the mark button stands before the open
      // button even when that one was made first.
      line_->insertWidget(2, mark_);
    }
    if (mark_ != nullptr) {
      mark_->setObjectName(QStringLiteral("llm_project_inbox_read_") + slug);
      mark_->setToolTip(t(this, QStringLiteral("llm.project_inbox.mark_read")));
      mark_->setAccessibleName(mark_->toolTip());
      if (muted != markMuted_) {
        markMuted_ = muted;
        mark_->setIcon(MaterialIcons::icon(QStringLiteral("mark_email_read"), muted, 20));
      }
      // Only the item being marked has its button disabled; a click on another row in the meantime
      // is turned away by markRead().
      mark_->setEnabled(marking != item.itemId);
      mark_->setVisible(!item.read);
    }
    // A collaboration gets the button even without a thread of its own, because its source thread
    // may be the target. If no target comes out, openItem() does nothing.
    const bool opens = !item.threadId.isEmpty() || item.hasCollaboration;
    if (opens && openButton_ == nullptr) {
      openButton_ = new QToolButton(this);
      openButton_->setAutoRaise(true);
      connect(openButton_, &QToolButton::clicked, this, [this] { open_(item_); });
      line_->addWidget(openButton_);
    }
    if (openButton_ != nullptr) {
      openButton_->setObjectName(QStringLiteral("llm_project_inbox_open_") + slug);
      openButton_->setToolTip(t(this, QStringLiteral("llm.project_inbox.open")));
      openButton_->setAccessibleName(openButton_->toolTip());
      if (muted != openMuted_) {
        openMuted_ = muted;
        openButton_->setIcon(MaterialIcons::icon(QStringLiteral("open_in_new"), muted, 20));
      }
      openButton_->setVisible(opens);
    }
  }

 private:
  std::function<void(const InboxItem&)> markRead_;
  std::function<void(const InboxItem&)> open_;
  InboxItem item_;
  QHBoxLayout* line_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* sub_ = nullptr;
  QToolButton* mark_ = nullptr;
  QToolButton* openButton_ = nullptr;
  QString iconName_;
  QColor muted_;
  // The colours that the two button icons were last drawn in. A default QColor is invalid and
  // differs from a theme colour, so the first present() draws them.
  QColor markMuted_;
  QColor openMuted_;
};

// Ring, empty text and rows share the space under the chips, and render() shows exactly one of
// them at a time. The "load more" button sits inside the rows' host and is hidden along with them.
void ProjectInboxDialog::buildList() {
  ring_ = new core::widgets::ProgressRing(28, false);
  list_->addWidget(ring_, 0, Qt::AlignCenter);
  empty_ = new QLabel;
  empty_->setObjectName(QStringLiteral("llm_project_inbox_empty"));
  empty_->setAlignment(Qt::AlignCenter);
  list_->addWidget(empty_, 1);
  rowsHost_ = new QWidget;
  auto* rows = new QVBoxLayout(rowsHost_);
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(list_->spacing());
  rows_ = std::make_unique<core::widgets::KeyedRowList<ProjectInboxRow>>(rows);
  more_ = core::widgets::settings_parts::button(rowsHost_, "text");
  more_->setObjectName(QStringLiteral("llm_project_inbox_load_more"));
  connect(more_, &QPushButton::clicked, this, [this] { load(true); });
  rows->addWidget(more_, 0, Qt::AlignCenter);
  rows->addStretch(1);
  list_->addWidget(rowsHost_, 1);
}

// Derives the whole view from the fields, so each change of state is followed by a call. The only
// field it writes is shownView_.
void ProjectInboxDialog::render() {
  badge_->setText(QString::number(unreadCount_));
  badge_->setVisible(unreadCount_ > 0);
  refresh_->setEnabled(!loading_);
  const QColor primary = toQColor(ThemeContextX::scheme(this).primary);
  const auto mark = [primary](QPushButton* chip, bool on) {
    // A click has already toggled the checkable chip, so this puts it back to what the filter
    // says. setChecked() does not emit clicked, so the filter handlers are not called again.
    chip->setChecked(on);
    chip->setIcon(on ? MaterialIcons::icon(QStringLiteral("check"), primary, 16) : QIcon());
  };
  for (int i = 0; i < chips_.size(); ++i) mark(chips_[i], i == 0 ? !kind_ : kind_ == i);
  mark(unreadChip_, unreadOnly_);
  // A reload of the view on screen (a refresh, an item marked read) leaves its rows there until
  // the answer comes, so that the focus and the place stay; another filter shows the ring.
  const QString view = QString::number(kind_.value_or(0)) + QString::number(unreadOnly_);
  // The view key joins kind and flag: goals with unread on give "11", all kinds without it "00".
  // isVisibleTo() is asked because it also answers while the dialog itself is not on screen yet.
  const bool reloadingShown = loading_ && view == shownView_ && rowsHost_->isVisibleTo(this);
  if (!loading_) shownView_ = view;
  empty_->setText(t(this, QStringLiteral("llm.project_inbox.empty")));
  more_->setText(t(this, QStringLiteral("llm.project_inbox.load_more")));
  ring_->setVisible(loading_ && !reloadingShown);
  empty_->setVisible(!loading_ && items_.isEmpty());
  rowsHost_->setVisible(reloadingShown || (!loading_ && !items_.isEmpty()));
  // Behind the ring the rows are hidden and can wait for the answer. When they stay on screen the
  // sync below still runs, which is how a changed marking_ reaches the buttons.
  if (loading_ && !reloadingShown) return;
  const QColor muted = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
  QPointer<ProjectInboxDialog> self(this);
  // Rows are matched by item id, so an item that stays in the list keeps its widget and its focus.
  // The callbacks hold a QPointer and do nothing once the dialog is gone.
  rows_->sync(
      items_, [](const InboxItem& item) { return item.itemId; },
      [this, self](const InboxItem&) {
        return new ProjectInboxRow(
            rowsHost_,
            [self](const InboxItem& item) {
              if (self) self->markRead(item);
            },
            [self](const InboxItem& item) {
              if (self) self->openItem(item);
            });
      },
      [&](ProjectInboxRow& row, const InboxItem& item) { row.present(item, marking_, muted); });
  more_->setVisible(cursor_.hasMore());
  more_->setEnabled(!loadingMore_ && !loading_);
}

// The dialog must not delete itself on closing, because it is still used after the wait. The
// QPointer covers a parent that destroys it meanwhile, and deleteLater() lets its own event
// handling finish first.
QCoro::Task<> ProjectInboxDialog::show(QWidget* context, ChatProject project) {
  QPointer<ProjectInboxDialog> dialog = new ProjectInboxDialog(context, std::move(project));
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  if (dialog) dialog->deleteLater();
}

}  // namespace features::agent
