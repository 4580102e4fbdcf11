/*
 * Shows a project's inbox as a dialog with kind and unread filters and paging. The first timer,
 * the refresh button and the filter chips all lead to load, which fetches a page through the
 * toolbar services and stores items, page token and unread count in the dialog; render then
 * rebuilds the rows from those fields. Marking an item read is followed by a reload, and opening
 * one selects its thread and closes the dialog. The coroutines check a guarded pointer after
 * waiting, since the dialog may be gone by then.
 */
#include "features/llm/presentation/chat_dialogs/project_inbox_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/progress_ring.h"
#include "features/llm/domain/session/thread_branch_controller.h"
#include "features/llm/presentation/settings/capability_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::llm {

using core::theme::MaterialIcons;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

QString t(const QWidget* context, const QString& key) { return core::i18n::tr(context, key); }

// Without a state scope around the widget there is nowhere to report to, and the message is
// dropped.
void postError(QWidget* context, const char* key) {
  if (auto* scope = core::state::findScope(context)) {
    scope->read(core::feedback::appFeedbackProvider.notifier()).error(t(context, QString::fromLatin1(key)));
  }
}

}  // namespace

// Kinds count from 1: 1 gives "waiting_user", 9 gives "cancel_request", and anything outside 1 to
// 9, such as 0 or 10, gives "unread_message". The range test keeps the array index valid, so it
// has to grow along with the array.
QString inboxAttentionKey(int attentionKind) {
  static const char* const suffixes[] = {"waiting_user", "blocked", "usage_limited", "budget_limited", "completed",
                                         "failed",       "cancelled", "result",      "cancel_request"};
  const QString suffix = attentionKind >= 1 && attentionKind <= 9 ? QString::fromLatin1(suffixes[attentionKind - 1])
                                                                  : QStringLiteral("unread_message");
  return QStringLiteral("llm.project_inbox.attention.") + suffix;
}

// A collaboration item leads to its source thread, unless that is unknown or already open; then
// the item's own thread is used. With source "a", own thread "b" and "c" open the result is "a";
// with "a" open it is "b". The result can be empty, which openItem checks.
QString inboxTargetThread(const InboxItem& item, const QString& openThreadId) {
  if (item.hasCollaboration && !item.sourceThreadId.isEmpty() && item.sourceThreadId != openThreadId) {
    return item.sourceThreadId;
  }
  return item.threadId;
}

// The base class needs its options, widgets included, before any member of the dialog exists. This
// carrier holds what was built for the options until the private constructor has copied the
// pointers into members.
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

// Delegates to the private constructor. The lambda runs at once as an argument, builds the widgets
// and hands the allocated carrier over, which that constructor then owns.
ProjectInboxDialog::ProjectInboxDialog(QWidget* parent, ChatProject project)
    : ProjectInboxDialog(parent, std::move(project), [parent] {
        auto* parts = new Parts;
        auto* titleRow = new QWidget;
        auto* row = new QHBoxLayout(titleRow);
        row->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(t(parent, QStringLiteral("llm.project_inbox.title")), titleRow);
        core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
        row->addWidget(title);
        parts->badge = new QLabel(titleRow);
        parts->badge->setObjectName(QStringLiteral("llm_project_inbox_unread_count"));
        parts->badge->setContentsMargins(7, 1, 7, 1);
        // Theme colours are looked up through the parent, so without one the badge stays unstyled
        // and the refresh button has no icon.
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
        column->setContentsMargins(0, 0, 0, 0);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // The position in this array is the filter value: 0 means all, and 1 to 3 are the item
        // kinds passed to the service. Reordering the entries would make the chips filter by the
        // wrong kind.
        const char* const chipKeys[] = {"llm.project_inbox.filter.all", "llm.project_inbox.kind.goal",
                                        "llm.project_inbox.kind.sub_agent", "llm.project_inbox.kind.collaboration"};
        int i = 0;
        for (const char* key : chipKeys) {
          auto* chip = settings_parts::button(parts->content, "outlined");
          chip->setObjectName(QStringLiteral("llm_project_inbox_kind_") + QString::number(i++));
          chip->setCheckable(true);
          chip->setText(t(parent, QString::fromLatin1(key)));
          chips->addWidget(chip);
          parts->chips.append(chip);
        }
        parts->unread = settings_parts::button(parts->content, "outlined");
        parts->unread->setObjectName(QStringLiteral("llm_project_inbox_unread"));
        parts->unread->setCheckable(true);
        parts->unread->setText(t(parent, QStringLiteral("llm.project_inbox.filter.unread")));
        chips->addWidget(parts->unread);
        chips->addStretch(1);
        column->addLayout(chips);
        parts->list = new QVBoxLayout;
        parts->list->setSpacing(4);
        column->addLayout(parts->list, 1);
        parts->close = settings_parts::button(nullptr, "filled");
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

ProjectInboxDialog::ProjectInboxDialog(QWidget* parent, ChatProject project, Parts* parts)
    : ResponsiveDialog(parent, parts->options),
      project_(std::move(project)),
      list_(parts->list),
      badge_(parts->badge),
      refresh_(parts->refresh),
      chips_(parts->chips),
      unreadChip_(parts->unread) {
  // Frees the carrier when the body ends. The widgets are plain pointers in it and are not deleted
  // along with it.
  std::unique_ptr<Parts> owned(parts);
  setObjectName(QStringLiteral("llm_project_inbox"));
  setAccessibleName(parts->options.semanticLabel);
  connect(refresh_, &QToolButton::clicked, this, [this] { load(); });
  for (int i = 0; i < chips_.size(); ++i) {
    // Chip 0 removes the filter; any other chip asks for the kind equal to its index.
    connect(chips_[i], &QPushButton::clicked, this, [this, i] { setKindFilter(i == 0 ? std::nullopt : std::optional<int>(i)); });
  }
  connect(unreadChip_, &QPushButton::clicked, this, [this](bool on) { setUnreadOnly(on); });
  connect(parts->close, &QPushButton::clicked, this, [this] { reject(); });
  render();
  // The first load waits for the event loop, so it starts after construction has finished. Passing
  // this as context cancels it if the dialog is destroyed before then.
  QTimer::singleShot(0, this, [this] { load(); });
}

// The render marks the new chip straight away; the load that follows starts again from the first
// page, since a page token belongs to the filter it was obtained with.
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

// With append the next page is added to the rows shown, otherwise the first page replaces them. On
// failure items, token and count stay as they were, so the same page can be requested again.
QCoro::Task<> ProjectInboxDialog::load(bool append) {
  if (append) {
    // A further page is requested only when none is on its way and the last answer named one; this
    // keeps a page from being appended twice.
    if (loadingMore_ || nextPageToken_.isEmpty()) co_return;
    loadingMore_ = true;
  } else {
    loading_ = true;
  }
  render();
  QPointer<ProjectInboxDialog> self(this);
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  const auto services = scope->read(chatToolbarServicesProvider);
  try {
    // A fresh load sends an empty token, which asks for the first page even if a later token is
    // still stored.
    auto page = co_await services.listProjectInbox(project_.id, kind_, append ? nextPageToken_ : QString(), unreadOnly_);
    if (self) {
      if (append) {
        items_.append(page.items);
      } else {
        items_ = page.items;
      }
      nextPageToken_ = page.nextPageToken;
      unreadCount_ = page.unreadCount;
    }
  } catch (...) {
    if (self) postError(this, "llm.project_inbox.load_failed");
  }
  // Runs after success and failure alike, so the ring disappears and "load more" becomes usable
  // again in both cases.
  if (self) {
    loading_ = false;
    loadingMore_ = false;
    render();
  }
}

// Handles one item at a time: while marking_ names an item, further requests are ignored, as are
// items already read.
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
  // The list is read again because a read item may no longer match the unread filter. marking_
  // stays set during that reload, so no second mark can start before it ends.
  if (marked && self) co_await load();
  if (self) {
    marking_.clear();
    render();
  }
}

// Looks the target up among the project's active threads, since selecting needs the whole thread
// and the item carries just an id. An item without a usable thread id ends here silently.
QCoro::Task<> ProjectInboxDialog::openItem(InboxItem item) {
  const QString target = inboxTargetThread(item, project_.threadId);
  if (target.isEmpty()) co_return;
  QPointer<ProjectInboxDialog> self(this);
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  const auto services = scope->read(chatToolbarServicesProvider);
  // Copied because project_ is destroyed with the dialog, while the id is still needed after the
  // wait.
  const QString projectId = project_.id;
  // The thread still opens when the dialog closed meanwhile, but not when its scope went too.
  const auto scopeAlive = scope->liveness();
  try {
    const auto threads = co_await services.listActiveThreads(projectId);
    if (scopeAlive.expired()) co_return;
    const auto found = std::find_if(threads.begin(), threads.end(), [&](const ChatThread& t) { return t.threadId == target; });
    // An archived thread is not among the active ones: nothing to open.
    if (found == threads.end()) co_return;
    (void)scope->read(threadBranchControllerProvider.notifier()).selectThread(projectId, *found);
    // The dialog closes only after the thread was found and selected; in the other cases it stays
    // open.
    if (self) accept();
  } catch (...) {
    if (self) postError(this, "llm.project_inbox.open_failed");
  }
}

// Brings every visible part in line with the fields, so callers change a field and call this. The
// list area shows one of three things: the ring during a full load, the empty text, or the rows.
void ProjectInboxDialog::render() {
  badge_->setText(QString::number(unreadCount_));
  badge_->setVisible(unreadCount_ > 0);
  refresh_->setEnabled(!loading_);
  const QColor primary = toQColor(ThemeContextX::scheme(this).primary);
  const auto mark = [primary](QPushButton* chip, bool on) {
    // A click toggles a checkable button by itself, so clicking the active kind chip would leave
    // it unchecked; this puts the real state back. setChecked does not emit clicked, so no new
    // load is triggered.
    chip->setChecked(on);
    chip->setIcon(on ? MaterialIcons::icon(QStringLiteral("check"), primary, 16) : QIcon());
  };
  // An unset kind_ equals no index, so without a filter chip 0 alone is marked among the kind
  // chips.
  for (int i = 0; i < chips_.size(); ++i) mark(chips_[i], i == 0 ? !kind_ : kind_ == i);
  mark(unreadChip_, unreadOnly_);
  while (auto* entry = list_->takeAt(0)) {
    delete entry->widget();
    delete entry;
  }
  if (loading_) {
    list_->addWidget(new core::widgets::ProgressRing(28, false), 0, Qt::AlignCenter);
    return;
  }
  if (items_.isEmpty()) {
    auto* empty = new QLabel(t(this, QStringLiteral("llm.project_inbox.empty")));
    empty->setObjectName(QStringLiteral("llm_project_inbox_empty"));
    empty->setAlignment(Qt::AlignCenter);
    list_->addWidget(empty, 1);
    return;
  }
  const QColor muted = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
  for (const auto& item : items_) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("llm_project_inbox_item_") + core::debug::MCPDebugKeys::slug(item.itemId));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 6, 4, 6);
    auto* icon = new QLabel(row);
    MaterialIcons::setOn(icon, item.kind == 1 ? QStringLiteral("flag") : item.kind == 2 ? QStringLiteral("smart_toy")
                                                                                         : QStringLiteral("forum"),
                         20, muted);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(t(this, inboxAttentionKey(item.attentionKind)), row);
    core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
    texts->addWidget(title);
    if (!item.displayText.isEmpty()) {
      auto* sub = new QLabel(item.displayText, row);
      sub->setWordWrap(true);
      // Shows the item's text literally; otherwise a label may interpret text that looks like
      // markup as rich text.
      sub->setTextFormat(Qt::PlainText);
      // Room for two lines plus 4 pixels: with a line spacing of 16 the limit is 36. Longer text
      // is cut off.
      sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 4);
      texts->addWidget(sub);
    }
    line->addLayout(texts, 1);
    if (!item.read) {
      auto* mark = new QToolButton(row);
      mark->setObjectName(QStringLiteral("llm_project_inbox_read_") + core::debug::MCPDebugKeys::slug(item.itemId));
      mark->setAutoRaise(true);
      mark->setToolTip(t(this, QStringLiteral("llm.project_inbox.mark_read")));
      mark->setAccessibleName(mark->toolTip());
      mark->setIcon(MaterialIcons::icon(QStringLiteral("mark_email_read"), muted, 20));
      // Only the item being marked has its button disabled; clicks on the others are turned away
      // by markRead.
      mark->setEnabled(marking_ != item.itemId);
      // The item is captured by value, because a reload replaces items_ while the request is still
      // running.
      connect(mark, &QToolButton::clicked, this, [this, item] { markRead(item); });
      line->addWidget(mark);
    }
    // A collaboration item gets the button even without a thread of its own, since its source
    // thread may be the target.
    if (!item.threadId.isEmpty() || item.hasCollaboration) {
      auto* openButton = new QToolButton(row);
      openButton->setObjectName(QStringLiteral("llm_project_inbox_open_") + core::debug::MCPDebugKeys::slug(item.itemId));
      openButton->setAutoRaise(true);
      openButton->setToolTip(t(this, QStringLiteral("llm.project_inbox.open")));
      openButton->setAccessibleName(openButton->toolTip());
      openButton->setIcon(MaterialIcons::icon(QStringLiteral("open_in_new"), muted, 20));
      connect(openButton, &QToolButton::clicked, this, [this, item] { openItem(item); });
      line->addWidget(openButton);
    }
    list_->addWidget(row);
  }
  // A non-empty token means that the service has another page.
  if (!nextPageToken_.isEmpty()) {
    auto* more = settings_parts::button(nullptr, "text");
    more->setObjectName(QStringLiteral("llm_project_inbox_load_more"));
    more->setText(t(this, QStringLiteral("llm.project_inbox.load_more")));
    // Loading a further page leaves the rows visible, so this button is what shows that a request
    // is running.
    more->setEnabled(!loadingMore_);
    connect(more, &QPushButton::clicked, this, [this] { load(true); });
    list_->addWidget(more, 0, Qt::AlignCenter);
  }
  // Takes the spare height, so a short list stays at the top.
  list_->addStretch(1);
}

QCoro::Task<> ProjectInboxDialog::show(QWidget* context, ChatProject project) {
  QPointer<ProjectInboxDialog> dialog = new ProjectInboxDialog(context, std::move(project));
  // The dialog must outlive its closing until the wait below has resumed, so automatic deletion is
  // off and this coroutine deletes it itself. The guarded pointer covers the case that the parent
  // destroys it first.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  if (dialog) dialog->deleteLater();
}

}  // namespace features::llm
