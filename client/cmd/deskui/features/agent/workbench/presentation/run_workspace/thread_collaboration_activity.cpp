/*
 * Drives a foldable list of one thread's collaboration messages. User actions, the poll timer and
 * the live watch all lead to refresh(), which numbers the request and lets loadFirstPage() fetch
 * page one. The answer fills page_, moves cursor_, re-arms the poll when needed and starts the
 * watch, and render() then derives the whole view from the members. The watch adds no messages
 * itself: it only moves cursor_ and asks for a paced re-read. Every coroutine checks a QPointer
 * after its wait, because the widget can be destroyed meanwhile, and stop() ends all activity
 * permanently.
 */
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_activity.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/log/log.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/settings_page_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/data/services/runtime/llm_thread_collaboration_service.h"
#include "features/agent/domain/session/thread_branch_controller.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace parts = core::widgets::settings_parts;
using core::debug::MCPDebugKeys;
namespace {

// The delay is armed when a first page arrives, not when it is requested, so a slow listing pushes
// the next poll back instead of overlapping it.
constexpr std::chrono::seconds kPollInterval{2};

const core::log::TaggedLogger& collaborationLog() {
  static const core::log::TaggedLogger log(QStringLiteral("ThreadCollaborationActivity"));
  return log;
}

// Looks a key up in the translations of the given widget's scope; the optional fallback is passed
// on to the lookup.
QString text(const QWidget* context, const QString& key, const std::optional<QString>& fallback = std::nullopt) {
  return core::i18n::tr(context, key, fallback);
}
// Overload for literals: keys are read as Latin-1, fallbacks as UTF-8 because they hold Chinese
// text. A null fallback becomes an empty optional, not an empty string.
QString text(const QWidget* context, const char* key, const char* fallback = nullptr) {
  return text(context, QString::fromLatin1(key),
              fallback ? std::optional<QString>(QString::fromUtf8(fallback)) : std::nullopt);
}

// Decides whether polling goes on. Only pending and running count: a page whose messages are all
// completed or waiting for the user schedules no further poll.
bool hasActiveExecution(const CollaborationActivityPage& page) {
  for (const auto& m : page.messages) {
    if (m.executionStatus == AgentMessageExecutionStatus::pending ||
        m.executionStatus == AgentMessageExecutionStatus::running) {
      return true;
    }
  }
  return false;
}

// The index is the contract with the combo box: entry i here is item i there, and applyTexts()
// names the items in the same order. A change to one needs the same change in the others.
constexpr AgentMessageDirection kDirections[] = {AgentMessageDirection::all, AgentMessageDirection::incoming,
                                                 AgentMessageDirection::outgoing};

}  // namespace

// Kinds are numbered from 1, hence the n - 1: kind 3 gives "progress" and the key
// "llm.collaboration.kind.progress". Anything outside 1 to 7 gives an empty string, which the
// title leaves out.
QString collaborationKindLabel(const QWidget* context, AgentMessageKind kind) {
  static const char* const kWords[] = {"delegation", "follow_up", "progress", "result",
                                       "blocked",    "cancel_request", "user_guidance"};
  const int n = static_cast<int>(kind);
  if (n < 1 || n > 7) return {};
  return text(context, QStringLiteral("llm.collaboration.kind.") + QLatin1String(kWords[n - 1]));
}

// Statuses are numbered from 0 here, so 4 gives "completed". A value outside 0 to 6, such as 9,
// falls back to "unknown", so this label always has a key to look up.
QString collaborationExecutionLabel(const QWidget* context, AgentMessageExecutionStatus status) {
  static const char* const kWords[] = {"unknown", "pending", "running", "waiting_user", "completed", "failed", "cancelled"};
  const int n = static_cast<int>(status);
  return text(context, QStringLiteral("llm.collaboration.execution.") + QLatin1String(kWords[n >= 0 && n <= 6 ? n : 0]));
}

// Same scheme as the execution label with a shorter range: 3 gives "consumed", 5 gives "unknown".
QString collaborationDeliveryLabel(const QWidget* context, AgentMessageDeliveryStatus status) {
  static const char* const kWords[] = {"unknown", "pending", "delivered", "consumed", "rejected"};
  const int n = static_cast<int>(status);
  return text(context, QStringLiteral("llm.collaboration.status.") + QLatin1String(kWords[n >= 0 && n <= 4 ? n : 0]));
}

QString collaborationMessageTitle(const QWidget* context, const CollaborationMessage& m, bool outgoing) {
  QStringList parts{outgoing ? text(context, "llm.collaboration.outgoing") : text(context, "llm.collaboration.incoming")};
  const QString kind = collaborationKindLabel(context, m.kind);
  if (!kind.isEmpty()) parts.append(kind);
  // The execution status wins when there is one; the delivery status stands in only while
  // execution is unspecified. An outgoing delegation that runs therefore reads as direction, kind
  // and "running", and an incoming one gets the read state as a fourth part.
  parts.append(m.executionStatus != AgentMessageExecutionStatus::unspecified
                   ? collaborationExecutionLabel(context, m.executionStatus)
                   : collaborationDeliveryLabel(context, m.status));
  if (!outgoing) {
    parts.append(m.readStatus == AgentMessageReadStatus::unread ? text(context, "llm.collaboration.read.unread", "未读")
                                                                : text(context, "llm.collaboration.read.read", "已读"));
  }
  return parts.join(QStringLiteral(" · "));
}

ThreadCollaborationActivity::ThreadCollaborationActivity(QString projectId, QString threadId, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      threadId_(std::move(threadId)),
      watchRow_(QStringLiteral("watchThreadCollaboration"), ThreadCollaborationGrpcGateway::kReopens),
      reread_(QStringLiteral("listThreadCollaboration"), ThreadCollaborationGrpcGateway::kReopens) {
  setObjectName(QStringLiteral("llm_thread_collaboration_activity_section"));
  // The hooks below hold this guard instead of a bare pointer, so a call that comes after the
  // section is gone does nothing.
  QPointer<ThreadCollaborationActivity> guarded(this);
  watchRow_.setHooks({.open =
                          [guarded](const core::connection::StreamKey& key) {
                            if (guarded) guarded->openWatch(key);
                          },
                      .close =
                          [guarded] {
                            if (guarded) guarded->watching_ = false;
                          }});
  // A coalesced re-read is an ordinary refresh(). It counts as finished when loadFirstPage() calls
  // reread_.done().
  reread_.setRead([guarded] {
    if (guarded) guarded->refresh();
  });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  auto* header = new QHBoxLayout;
  toggle_ = new QToolButton(this);
  toggle_->setObjectName(QStringLiteral("llm_thread_collaboration_activity"));
  toggle_->setAutoRaise(true);
  toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  core::theme::setTextRole(toggle_, core::theme::TextRole::titleSmall);
  header->addWidget(toggle_, 1);
  refresh_ = parts::iconButton(this, QStringLiteral("refresh"), QStringLiteral("llm_thread_collaboration_refresh"));
  header->addWidget(refresh_);
  column->addLayout(header);

  content_ = new QWidget(this);
  auto* inner = new QVBoxLayout(content_);
  inner->setContentsMargins(Spacing::md, Spacing::none, Spacing::none, Spacing::none);
  inner->setSpacing(Spacing::sm);
  auto* filters = new QWidget(content_);
  auto* wrap = new core::widgets::WrapLayout(filters, 8, 6);
  direction_ = new QComboBox(filters);
  direction_->setObjectName(QStringLiteral("llm_thread_collaboration_direction"));
  direction_->setFixedWidth(220);
  // The items start blank and get their words from applyTexts(), so that a language lookup happens
  // in the scope the section is shown in. Three items match the three entries of kDirections.
  for (int i = 0; i < 3; ++i) direction_->addItem(QString());
  wrap->addWidget(direction_);
  attention_ = parts::button(filters, "outlined");
  attention_->setObjectName(QStringLiteral("llm_thread_collaboration_attention"));
  attention_->setCheckable(true);
  wrap->addWidget(attention_);
  unread_ = parts::button(filters, "outlined");
  unread_->setObjectName(QStringLiteral("llm_thread_collaboration_unread"));
  unread_->setCheckable(true);
  wrap->addWidget(unread_);
  inner->addWidget(filters);
  // Ring, failure line, empty line, message rows and the load-more button share this layout;
  // render() decides which of them are visible.
  result_ = new QVBoxLayout;
  result_->setSpacing(Spacing::xxs);
  inner->addLayout(result_);
  ring_ = new core::widgets::ProgressRing(24, false, content_);
  result_->addWidget(ring_, 0, Qt::AlignCenter);
  failed_ = parts::textLabel(content_, core::theme::TextRole::bodySmall, "error");
  failed_->setObjectName(QStringLiteral("llm_thread_collaboration_failed"));
  result_->addWidget(failed_);
  empty_ = parts::textLabel(content_, core::theme::TextRole::bodySmall, "secondary");
  empty_->setObjectName(QStringLiteral("llm_thread_collaboration_empty"));
  result_->addWidget(empty_);
  rows_ = std::make_unique<core::widgets::KeyedRowList<ThreadCollaborationMessageRow>>(result_);
  more_ = parts::button(content_, "text", QStringLiteral("expand_more"));
  more_->setObjectName(QStringLiteral("llm_thread_collaboration_load_more"));
  connect(more_, &QPushButton::clicked, this, [this] { loadMore(); });
  result_->addWidget(more_, 0, Qt::AlignLeft);
  column->addWidget(content_);

  connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
  // The activated signal comes only from a user's choice, not from setCurrentIndex(), so
  // setDirection() can set the box without calling itself.
  connect(direction_, &QComboBox::activated, this, [this](int i) { setDirection(kDirections[i]); });
  // Unlike activated, toggled also fires on a programmatic setChecked(), which is why the two
  // setters block signals while they sync their button.
  connect(attention_, &QPushButton::toggled, this, [this](bool on) { setAttentionOnly(on); });
  connect(unread_, &QPushButton::toggled, this, [this](bool on) { setUnreadOnly(on); });
  // Nothing is loaded yet: with no state and expanded_ false this first pass shows the header and
  // hides the content.
  render();
}

// Defined here because the header only forward-declares KeyedRowList, and the unique_ptr needs the
// complete type to delete it.
ThreadCollaborationActivity::~ThreadCollaborationActivity() { stop(); }

std::optional<ThreadCollaborationActivity::ResultState> ThreadCollaborationActivity::resultState() const {
  return state_;
}

// The flag is set first and is not reset anywhere, so later calls to refresh(), startWatch() or
// openWatch() find it and do nothing, and coroutines still waiting drop their answers.
void ThreadCollaborationActivity::stop() {
  stopped_ = true;
  poll_.cancel();
  stopWatch();
}

void ThreadCollaborationActivity::setExpanded(bool expanded) {
  if (stopped_) return;
  expanded_ = expanded;
  if (expanded) {
    // With no result yet the watch is not started here: loadFirstPage() does it once cursor_ is
    // known. With any earlier result, the section keeps what it has and only takes up the watch.
    if (!state_) {
      refresh();
    } else {
      startWatch();
    }
  } else {
    // A listing already under way is not cancelled by folding. When it ends it still stores its
    // page, but finds expanded_ false and starts neither poll nor watch.
    poll_.cancel();
    stopWatch();
  }
  render();
}

void ThreadCollaborationActivity::refresh() {
  if (stopped_) return;
  // The number tells the newest request from older ones. If a filter change starts request 5 while
  // 4 is still waiting, the answer to 4 no longer matches generation_ and cannot replace the view
  // of 5.
  const int generation = ++generation_;
  // Only the state changes; page_ keeps the old messages, which lets render() leave the present
  // rows up during a reload.
  state_ = ResultState::pending;
  render();
  (void)loadFirstPage(generation);
}

void ThreadCollaborationActivity::setDirection(AgentMessageDirection direction) {
  directionValue_ = direction;
  for (int i = 0; i < 3; ++i) {
    // Syncs the box when the caller was code and not the user. After a user's choice the index
    // already matches and the box is left alone.
    if (kDirections[i] == direction && direction_->currentIndex() != i) {
      const QSignalBlocker quiet(direction_);
      direction_->setCurrentIndex(i);
    }
  }
  refresh();
}

void ThreadCollaborationActivity::setAttentionOnly(bool on) {
  attentionOnly_ = on;
  // After a click the button already has this state. When code calls the setter it does not, and
  // without the blocker setChecked() would emit toggled, re-enter this method and send a second
  // request.
  if (attention_->isChecked() != on) {
    const QSignalBlocker quiet(attention_);
    attention_->setChecked(on);
  }
  refresh();
}

void ThreadCollaborationActivity::setUnreadOnly(bool on) {
  unreadOnly_ = on;
  // Same guard as for the attention filter: one change leads to one refresh().
  if (unread_->isChecked() != on) {
    const QSignalBlocker quiet(unread_);
    unread_->setChecked(on);
  }
  refresh();
}

// Fetches page one under the current filters. Its outcome goes to state_ and page_ only if
// generation is still the newest.
QCoro::Task<> ThreadCollaborationActivity::loadFirstPage(int generation) {
  QPointer<ThreadCollaborationActivity> self(this);
  auto* container = core::state::findScope(this);
  if (!container) {
    // The re-read is closed on this early exit too, since a read that is never reported done would
    // hold back the next one.
    reread_.done();
    co_return;
  }
  const auto services = container->read(threadCollaborationServicesProvider);
  std::optional<CollaborationActivityPage> page;
  try {
    auto listing = services.list(directionValue_, attentionOnly_, QString(), threadId_, unreadOnly_);
    page = co_await std::move(listing);
  } catch (...) {
    page.reset();
  }
  // The widget may have been destroyed during the wait, so this check has to come before any
  // member is touched.
  if (!self) co_return;
  // Called before the other exits, so that failed and outdated answers also end the re-read.
  reread_.done();
  if (stopped_) co_return;
  if (!page) {
    // A failure of an outdated request is ignored; the newer one is still pending and will set the
    // state itself.
    if (generation == generation_) {
      state_ = ResultState::failed;
      render();
    }
    co_return;
  }
  if (generation == generation_) {
    state_ = ResultState::ready;
    // The page is replaced as a whole, including what loadNextPage() appended. The token history
    // has to restart with it, because the new first page can carry a token that was already seen.
    page_ = *page;
    pages_.restart();
    pages_.advance(page_.nextPageToken);
  }
  // Every first page that completes moves the cursor and re-arms the poll, newest or not.
  for (const auto& m : page->messages) cursor_ = std::max(cursor_, m.activitySequence);
  poll_.cancel();
  // The timer fires once, so each completed first page must arm it again. The old one is cancelled
  // first to keep at most one poll waiting.
  if (expanded_ && hasActiveExecution(*page)) poll_ = core::async::singleShot(kPollInterval, [this] { refresh(); });
  // Comes after the cursor has moved, so that a newly opened watch starts behind the messages this
  // page already delivered.
  startWatch();
  render();
}

void ThreadCollaborationActivity::startWatch() {
  // A watch that runs, waits or ended is not opened again by a page load: only one never started
  // (or stopped by folding the section) is.
  if (stopped_ || !expanded_ || !watchRow_.idle()) return;
  auto* container = core::state::findScope(this);
  if (!container) return;
  // The thread is the account's: signed out the watch is let go, and a new process is asked nothing
  // of it before it says whose account it holds.
  watchRow_.followSession(*container);
  // The session and visibility rules are attached before restart(), which leads back to
  // openWatch() through the open hook.
  watchRow_.followShown(*this);
  watchRow_.restart();
}

// Opens one call of the watch for the key the row supplies. The conditions of startWatch() are
// checked again because the row can call this after a wait, when the section may have been folded
// or stopped.
void ThreadCollaborationActivity::openWatch(const core::connection::StreamKey& key) {
  auto* container = core::state::findScope(this);
  if (stopped_ || !expanded_ || !container) {
    watchRow_.stop();
    return;
  }
  const auto services = container->read(threadCollaborationServicesProvider);
  watching_ = true;
  // Every end of the call (its end, a failure) is a step of the row: the watch opens again from its
  // cursor after the row's wait, and past the row at its longest wait while the section shows.
  const auto ended = [this](core::paging::ReopenCause cause) {
    watching_ = false;
    if (const auto end = watchRow_.reopen(cause)) {
      collaborationLog().w(QStringLiteral("the collaboration watch keeps failing"), core::log::LogError::of(end));
    }
  };
  // The watch's events reach this section only while its row (a member) is there.
  watchRow_.listen(services.watch(key, cursor_, threadId_),
                   core::async::StreamHandlers<CollaborationMessage>{
                       .onData =
                           [this](const CollaborationMessage& m) {
                             // Drops what a page or an earlier event has covered: at cursor 42,
                             // sequences 40 and 42 are ignored, while 43 moves the cursor and asks
                             // for a re-read. The message itself is not inserted, so filters and
                             // order stay those of the listing.
                             if (m.activitySequence <= cursor_) return;
                             cursor_ = m.activitySequence;
                             reread_.ask();
                           },
                       .onError = [ended](std::exception_ptr) { ended(core::paging::ReopenCause::failed); },
                       .onDone = [ended] { ended(core::paging::ReopenCause::ended); }});
}

void ThreadCollaborationActivity::stopWatch() {
  watching_ = false;
  watchRow_.stop();
  // A re-read that is still waiting its turn is dropped as well; otherwise it could load a page
  // after the section was folded.
  reread_.cancel();
}

void ThreadCollaborationActivity::loadMore() {
  // One further page at a time, and only onto a finished first page. An unset state_ also differs
  // from ready, so nothing happens before the first load.
  if (stopped_ || loadingMore_ || state_ != ResultState::ready || page_.nextPageToken.isEmpty()) return;
  loadingMore_ = true;
  render();
  (void)loadNextPage(generation_, page_.nextPageToken);
}

// The token is taken by value because page_, where it comes from, can be replaced while the call
// waits.
QCoro::Task<> ThreadCollaborationActivity::loadNextPage(int generation, QString token) {
  QPointer<ThreadCollaborationActivity> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  const auto services = container->read(threadCollaborationServicesProvider);
  std::optional<CollaborationActivityPage> next;
  try {
    auto listing = services.list(directionValue_, attentionOnly_, token, threadId_, unreadOnly_);
    next = co_await std::move(listing);
  } catch (...) {
    // A failed further page leaves the shown page as it was.
    next.reset();
  }
  if (!self) co_return;
  // A first page started meanwhile owns the result; an older page is not merged into it.
  if (next && generation == generation_ && state_ == ResultState::ready) {
    // The cursor judges the new token before anything is merged. With 20 messages shown and 20
    // more fetched, an accepted page gives 40; a refused one leaves 20 and empties the token,
    // which hides the load-more button and ends the paging.
    const auto refused = pages_.tryAdvance(next->nextPageToken);
    CollaborationActivityPage merged{.messages = page_.messages,
                                     .nextPageToken = refused ? QString() : next->nextPageToken,
                                     .totalCount = refused ? page_.totalCount : next->totalCount};
    // A refused page is the same page again (or a cycle): none of its messages are shown twice.
    if (!refused) merged.messages.append(next->messages);
    page_ = merged;
    if (refused) {
      core::paging::publishPagingFailure(container->read(core::feedback::appFeedbackProvider.notifier()),
                                         core::paging::listFailureText(this, refused));
    }
  }
  // Cleared after failed and outdated answers too, since loadMore() would otherwise refuse every
  // later press.
  loadingMore_ = false;
  render();
}

void ThreadCollaborationActivity::markRead(const QString& messageId) {
  // Guards each message separately: a second press on the same one is ignored while others can be
  // marked at the same time.
  if (stopped_ || marking_.contains(messageId)) return;
  marking_.insert(messageId);
  render();
  (void)runMarkRead(messageId);
}

QCoro::Task<> ThreadCollaborationActivity::runMarkRead(QString messageId) {
  QPointer<ThreadCollaborationActivity> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  const auto services = container->read(threadCollaborationServicesProvider);
  bool ok = true;
  QStringList ids;
  ids.append(messageId);
  try {
    co_await services.markRead(ids, threadId_);
  } catch (...) {
    ok = false;
  }
  if (!self || stopped_) co_return;
  if (ok) {
    // The new state is read back from the listing, not patched into page_. While that reload
    // leaves the rows in place, the pressed button keeps its disabled look until the answer comes,
    // even though the id leaves marking_ just below. After a failure the state is unchanged and
    // the button is usable again at once.
    refresh();
  } else {
    container->read(core::feedback::appFeedbackProvider.notifier())
        .error(text(this, "llm.collaboration.mark_read_failed", "无法更新消息已读状态"));
  }
  marking_.remove(messageId);
  render();
}

void ThreadCollaborationActivity::openThread(const QString& threadId) {
  if (stopped_ || threadId.isEmpty()) return;
  (void)runOpenThread(threadId);
}

// Looks the thread up in a fresh list of the project's threads, because the controller needs its
// chatThread and the message carries only an id. There are three outcomes: the listing failed, the
// thread was found, or it is no longer in the project.
QCoro::Task<> ThreadCollaborationActivity::runOpenThread(QString threadId) {
  QPointer<ThreadCollaborationActivity> self(this);
  auto* container = core::state::findScope(this);
  if (!container) co_return;
  const auto services = container->read(threadCollaborationServicesProvider);
  QList<CollaborationThread> threads;
  std::exception_ptr failure;
  try {
    threads = co_await services.listProjectThreads(projectId_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || stopped_) co_return;
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  if (failure) {
    // A press that opens nothing says why.
    collaborationLog().w(QStringLiteral("打开协作会话失败"), core::log::LogError::of(failure));
    const auto caught = core::feedback::caughtFailure(this, failure);
    core::feedback::postFailure(
        feedback, caught.told(core::i18n::tr(this, QStringLiteral("llm.collaboration.open_thread_failed"),
                                             QStringLiteral("无法打开会话：{error}"), {{QStringLiteral("error"), caught.text}})));
    co_return;
  }
  for (const auto& t : threads) {
    if (t.threadId != threadId) continue;
    (void)container->read(threadBranchControllerProvider.notifier()).selectThread(projectId_, t.chatThread);
    // Runs after the selection and as the last step: the callback closes what holds this section,
    // so no member is used after it.
    if (closeRequest_) closeRequest_();
    co_return;
  }
  feedback.info(text(this, "llm.collaboration.thread_not_found", "这个会话已不在项目中，未打开"));
}

// One message: made once per message and shown again in place, so that a reload keeps the
// focused button; the mark-read button is made for the first unread state and hidden after.
class ThreadCollaborationMessageRow final : public QWidget {
 public:
  // The callbacks take ids and the row keeps no pointer to the section, so it knows nothing of
  // loading or state.
  ThreadCollaborationMessageRow(QWidget* parent, std::function<void(const QString&)> markRead,
                                std::function<void(const QString&)> open)
      : QWidget(parent), markRead_(std::move(markRead)), open_(std::move(open)) {
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
    line_->setSpacing(Spacing::md);
    icon_ = parts::iconLabel(this, QStringLiteral("call_received"), 20);
    line_->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = parts::textLabel(this, core::theme::TextRole::bodyMedium);
    title_->setWordWrap(true);
    texts->addWidget(title_);
    who_ = parts::textLabel(this, core::theme::TextRole::bodySmall, "secondary");
    texts->addWidget(who_);
    body_ = parts::textLabel(this, core::theme::TextRole::bodySmall, "muted");
    body_->setWordWrap(true);
    // Room for three lines of text plus two pixels: a line spacing of 16 gives a maximum height of
    // 50.
    body_->setMaximumHeight(QFontMetrics(body_->font()).lineSpacing() * 3 + 2);
    texts->addWidget(body_);
    line_->addLayout(texts, 1);
    openButton_ = parts::iconButton(this, QStringLiteral("open_in_new"), QString());
    // The id is read at the time of the press, so a row that was given new data opens the thread
    // it shows now.
    connect(openButton_, &QToolButton::clicked, this, [this] { open_(counterpart_); });
    line_->addWidget(openButton_, 0, Qt::AlignTop);
  }

  // Fills the row from one message. It runs again on rows that are kept, so everything that
  // depends on the message, the mark-read button included, has to be set on each call.
  void present(const CollaborationMessage& m, const QString& threadId, bool marking) {
    messageId_ = m.messageId;
    // Direction is relative to the section's own thread: it is outgoing if that thread is the
    // source, and the other end becomes the counterpart.
    const bool outgoing = m.sourceThreadId == threadId;
    counterpart_ = outgoing ? m.targetThreadId : m.sourceThreadId;
    setObjectName(QStringLiteral("llm_thread_collaboration_message_") + MCPDebugKeys::slug(m.messageId));
    const bool unreadIncoming = !outgoing && m.readStatus == AgentMessageReadStatus::unread;
    // One icon for several facts, in order of weight: a message that needs attention shows the
    // warning even if it is also unread, and the direction shows only when neither applies.
    const QString icon = m.needsAttention ? QStringLiteral("warning")
                         : unreadIncoming ? QStringLiteral("mark_email_unread")
                         : outgoing       ? QStringLiteral("call_made")
                                          : QStringLiteral("call_received");
    parts::setIcon(icon_, icon, 20, m.needsAttention ? parts::IconTone::error : parts::IconTone::variant);
    title_->setText(collaborationMessageTitle(this, m, outgoing));
    who_->setText(QFontMetrics(who_->font()).elidedText(counterpart_, Qt::ElideRight, 320));
    // simplified() turns line breaks and runs of spaces into single spaces, so the text is cut by
    // width alone: 960 pixels, about three lines of 320.
    body_->setText(QFontMetrics(body_->font()).elidedText(m.content.simplified(), Qt::ElideRight, 320 * 3));
    if (unreadIncoming && mark_ == nullptr) {
      mark_ = parts::iconButton(this, QStringLiteral("mark_email_read"), QString());
      connect(mark_, &QToolButton::clicked, this, [this] { markRead_(messageId_); });
      // Index 2 is the place after the icon (0) and the texts (1), which puts the button before
      // the open button.
      line_->insertWidget(2, mark_, 0, Qt::AlignTop);
    }
    if (mark_ != nullptr) {
      mark_->setObjectName(MCPDebugKeys::llmThreadCollaborationMarkRead(m.messageId));
      mark_->setToolTip(text(this, "llm.collaboration.mark_read", "标记为已读"));
      mark_->setAccessibleName(mark_->toolTip());
      // While the request runs the button is disabled and has no icon.
      mark_->setEnabled(!marking);
      mark_->setIcon(marking ? QIcon()
                             : core::theme::MaterialIcons::icon(QStringLiteral("mark_email_read"),
                                                                core::theme::toQColor(core::theme::ThemeContextX::scheme(this).onSurfaceVariant), 22));
      mark_->setVisible(unreadIncoming);
    }
    openButton_->setObjectName(MCPDebugKeys::llmThreadCollaborationOpen(counterpart_));
    openButton_->setToolTip(text(this, "llm.collaboration.open_thread", "打开会话"));
    openButton_->setAccessibleName(openButton_->toolTip());
    // An empty id could not be opened, as openThread() returns on it, so the button is disabled up
    // front.
    openButton_->setEnabled(!counterpart_.isEmpty());
  }

 private:
  std::function<void(const QString&)> markRead_;
  std::function<void(const QString&)> open_;
  QString messageId_;
  QString counterpart_;
  QHBoxLayout* line_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* who_ = nullptr;
  QLabel* body_ = nullptr;
  QToolButton* mark_ = nullptr;
  QToolButton* openButton_ = nullptr;
};

void ThreadCollaborationActivity::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Texts come from the table of the scope the section is shown in.
  applyTexts();
}

void ThreadCollaborationActivity::applyTexts() {
  toggle_->setText(text(this, "llm.collaboration.activity"));
  toggle_->setAccessibleName(toggle_->text());
  refresh_->setToolTip(text(this, "llm.collaboration.activity_refresh"));
  refresh_->setAccessibleName(refresh_->toolTip());
  direction_->setItemText(0, text(this, "llm.collaboration.filter.all"));
  direction_->setItemText(1, text(this, "llm.collaboration.filter.incoming"));
  direction_->setItemText(2, text(this, "llm.collaboration.filter.outgoing"));
  core::widgets::setComboBoxTitle(direction_, text(this, "llm.collaboration.activity"));
  attention_->setText(text(this, "llm.collaboration.filter.attention", "需要处理"));
  attention_->setAccessibleName(attention_->text());
  unread_->setText(text(this, "llm.collaboration.filter.unread", "未读"));
  unread_->setAccessibleName(unread_->text());
}

// Rebuilds the view from the members and can be called after any change. Of the members it writes
// only shownView_ and rowsShown_, which record what the rows on screen belong to.
void ThreadCollaborationActivity::render() {
  applyTexts();
  core::theme::setVariant(attention_, "variant", attentionOnly_ ? "tonal" : "outlined");
  core::theme::setVariant(unread_, "variant", unreadOnly_ ? "tonal" : "outlined");
  toggle_->setIcon(core::theme::MaterialIcons::icon(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                                    palette().color(QPalette::WindowText), 18));
  content_->setVisible(expanded_);
  failed_->setText(text(this, "llm.collaboration.activity_failed"));
  empty_->setText(text(this, "llm.collaboration.activity_empty"));
  more_->setText(text(this, "llm.collaboration.load_more", "加载更多"));
  // A reload of the view on screen (a poll, new activity, a message marked read) leaves its rows
  // there until the answer comes, so that the focus and the place stay; another filter shows
  // the ring.
  const QString view = QStringLiteral("%1|%2|%3").arg(static_cast<int>(directionValue_)).arg(attentionOnly_).arg(unreadOnly_);
  const bool reloadingShown = state_ == ResultState::pending && shownView_ == view && rowsShown_;
  const bool ready = state_ == ResultState::ready;
  // A page without messages but with a next token is not empty: the load-more button must stay
  // reachable, since later pages can hold matches.
  const bool empty = ready && page_.messages.isEmpty() && page_.nextPageToken.isEmpty();
  ring_->setVisible(state_ == ResultState::pending && !reloadingShown);
  failed_->setVisible(state_ == ResultState::failed);
  empty_->setVisible(empty);
  if (!state_ || (state_ == ResultState::pending && !reloadingShown) || state_ == ResultState::failed || empty) {
    // Forgetting the rows makes the next pending state show the ring, even under the same filters.
    rowsShown_ = false;
    rows_->clear();
    more_->hide();
    return;
  }
  // Returns before sync(), so page_, marking_ and loadingMore_ have no effect on the rows or the
  // load-more button until the answer arrives.
  if (reloadingShown) return;
  shownView_ = view;
  rowsShown_ = true;
  QPointer<ThreadCollaborationActivity> self(this);
  // Rows are matched by message id: the second callback makes a row, the third fills it with the
  // message and its marking state.
  rows_->sync(
      page_.messages, [](const CollaborationMessage& m) { return m.messageId; },
      [this, self](const CollaborationMessage&) -> ThreadCollaborationMessageRow* {
        return new ThreadCollaborationMessageRow(
            content_,
            [self](const QString& id) {
              if (self) self->markRead(id);
            },
            [self](const QString& id) {
              if (self) self->openThread(id);
            });
      },
      [this](ThreadCollaborationMessageRow& row, const CollaborationMessage& m) {
        row.present(m, threadId_, marking_.contains(m.messageId));
      });
  // An empty token hides the button, whether the last page was reached or a repeated page was
  // refused.
  more_->setVisible(!page_.nextPageToken.isEmpty());
  more_->setEnabled(!loadingMore_);
  more_->setIcon(loadingMore_ ? QIcon()
                              : core::theme::MaterialIcons::icon(QStringLiteral("expand_more"),
                                                                 core::theme::toQColor(core::theme::ThemeContextX::scheme(this).primary), 18));
}

}  // namespace features::agent
