/*
 * Supplies the meeting pages with their list, transcript, capabilities and view state, read
 * through one shared gateway, and turns the gateway's failures into text a page can show. Both
 * stores page with a cursor; after an await they check a token for their own life and a counter,
 * listing_ or reading_, which tells that a newer read has taken over. Live recognition lines enter
 * through appendFromEvent, which feeds running loads, the per-meeting cache and the rows shown, so
 * that a finished load can merge them. When the node agent comes back, the list is read again
 * first, then the selection is checked, and then the transcript is read again.
 */
#include "features/meeting/presentation/providers/meeting_providers.h"

#include "core/async/event_loop.h"
#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "core/services/session_scope.h"
#include "core/services/state_error.h"
#include "features/meeting/data/services/meeting_gateway_factory.h"
#include "features/meeting/presentation/providers/utterance_lru_cache.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <utility>

namespace features::meeting {

namespace {

using core::services::StateError;

// Built on first use, so other static objects may log without depending on the order of static
// initialisation.
const core::log::TaggedLogger& meetingListLog() {
  static const core::log::TaggedLogger log(QStringLiteral("MeetingList"));
  return log;
}
const core::log::TaggedLogger& utteranceListLog() {
  static const core::log::TaggedLogger log(QStringLiteral("UtteranceList"));
  return log;
}

// A translation key with the text shown when no translation applies. The key is read as Latin-1
// and the fallback as UTF-8, so a key must stay within ASCII. Both point at string literals, which
// is why meetingErrorKeyOf can hand out plain pointers to these constants.
struct MeetingErrorKey {
  const char* key;
  const char* fallback;
};
constexpr MeetingErrorKey kUnauthenticated{"meeting.error.unauthenticated", "请先登录账号，然后重新加载当前页面。"};
constexpr MeetingErrorKey kBackendUnavailable{"meeting.error.backend_unavailable", "无法连接本地处理服务，请稍后重试。"};
constexpr MeetingErrorKey kTimeout{"meeting.error.timeout", "请求超时，请稍后重试。"};
constexpr MeetingErrorKey kOperationFailed{"meeting.error.operation_failed", "操作失败，请稍后重试。"};

// Sorts a failure into one of the fixed messages, or gives null when its own text should be shown.
// An access block is tried first; after that the decision rests on case-sensitive matches in the
// failure's text, and the first match wins: a text with both UNAVAILABLE and DEADLINE_EXCEEDED
// counts as an unreachable backend, not as a timeout.
const MeetingErrorKey* meetingErrorKeyOf(const std::exception_ptr& error) {
  if (const auto block = core::access::AccessBlock::fromError(error, QString(), QString())) {
    // Reasons other than a missing sign-in share the one text for an unreachable service.
    return block->reason == core::access::AccessBlockReason::unauthenticated ? &kUnauthenticated : &kBackendUnavailable;
  }
  const QString text = meetingFailureText(error);
  // Before the connector has its channel the local service cannot be reached either.
  if (text.startsWith(QLatin1String("NodeAgentConnector")) || text.contains(QLatin1String("UNAVAILABLE")) || text.contains(QLatin1String("Connection refused")) ||
      text.contains(QLatin1String("SocketException"))) {
    return &kBackendUnavailable;
  }
  if (text.contains(QLatin1String("DEADLINE_EXCEEDED")) || text.contains(QLatin1String("DeadlineExceeded"))) {
    return &kTimeout;
  }
  return nullptr;
}

// A block as the page shows it: no message of its own when signed out (the view has its wording).
std::optional<core::access::AccessBlock> meetingAccessBlockFor(const std::optional<core::i18n::I18nService>& table,
                                                               const std::exception_ptr& error) {
  auto block = meetingAccessBlockFromError(error);
  if (!block) {
    return std::nullopt;
  }
  // For the other reasons the translated text replaces whatever message the block carried.
  block->message = block->reason == core::access::AccessBlockReason::unauthenticated
                       ? QString()
                       : localizedMeetingUserVisibleError(table, error);
  return block;
}

// Stable, because two lines may share a sequence, such as a final line and a partial one beside
// it; they keep the order they had, so a row does not jump about between two sorts.
void sortBySequence(std::vector<UtteranceItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const UtteranceItem& a, const UtteranceItem& b) { return a.sequence < b.sequence; });
}

core::feedback::AppFeedbackNotifier& feedbackOf(core::state::Ref& ref) {
  return ref.read(core::feedback::appFeedbackProvider.notifier());
}

}  // namespace

std::shared_ptr<MeetingGateway> grpcMeetingGateway() { return makeMeetingGateway(); }

// --- Error model ---

QString meetingFailureText(const std::exception_ptr& error) { return meetingFailure(error).text; }

// Finds a failure's text by rethrowing it and catching by type. The catch for std::exception has
// to stay below the specific ones, since a handler placed after it is not reached for types
// derived from it. The two public failures keep the default origin and form, because their text
// already stands on its own; the others are marked bare.
core::feedback::CaughtFailure meetingFailure(const std::exception_ptr& error) {
  using core::feedback::AppFeedbackFailureOrigin;
  using core::feedback::AppFeedbackMessageForm;
  const auto bare = [](QString text) {
    return core::feedback::CaughtFailure{std::move(text), AppFeedbackFailureOrigin::service, AppFeedbackMessageForm::bare};
  };
  // Rethrowing a null exception_ptr is undefined, so no error is answered here with an empty text.
  if (!error) {
    return bare({});
  }
  try {
    std::rethrow_exception(error);
  } catch (const StateError& e) {
    return bare(e.message());
  } catch (const MeetingAccessBlockedException& e) {
    return bare(e.block().message);
  } catch (const core::services::GrpcStatusError& e) {
    return bare(QString::fromUtf8(e.what()));
  } catch (const core::services::CommonPublicFailure& e) {
    // Its text form is its public text.
    return {QString::fromUtf8(e.what())};
  } catch (const core::services::GrpcPublicFailure& e) {
    return {QString::fromUtf8(e.what())};
  } catch (const std::exception& e) {
    return bare(QString::fromUtf8(e.what()));
  } catch (...) {
    // A failure of no known type has no text to show.
  }
  return bare({});
}

// Gives a key for the recognised failures alone; nullopt tells the caller that there is no fixed
// message to translate.
std::optional<QString> meetingUserVisibleErrorKey(const std::exception_ptr& error) {
  if (const auto* key = meetingErrorKeyOf(error)) {
    return QString::fromLatin1(key->key);
  }
  return std::nullopt;
}

// The untranslated text: the fixed fallback for a recognised failure, else the failure's own text
// without its printed prefixes, else the general failure text, so the result is not empty.
QString meetingUserVisibleError(const std::exception_ptr& error) {
  if (const auto* key = meetingErrorKeyOf(error)) {
    return QString::fromUtf8(key->fallback);
  }
  static const QRegularExpression badState(QStringLiteral("^Bad state:\\s*"));
  static const QRegularExpression exception(QStringLiteral("^Exception:\\s*"));
  QString text = meetingFailureText(error);
  // Both patterns are anchored and run once, in this order. "Bad state: Exception: x" becomes "x",
  // while "Exception: Bad state: x" keeps "Bad state: x", because the first pattern has already
  // been tried when the outer prefix goes.
  text.remove(badState);
  text.remove(exception);
  text = text.trimmed();
  return text.isEmpty() ? QString::fromUtf8(kOperationFailed.fallback) : text;
}

// Pairs the translated text with the form in which feedback should present it, so that the list
// can post the same words it stores in its error state.
core::feedback::CaughtFailure localizedMeetingFailure(const std::optional<core::i18n::I18nService>& table,
                                                      const std::exception_ptr& error) {
  const QString text = localizedMeetingUserVisibleError(table, error);
  // Asked before the failure's own form: a recognised failure shows a fixed text of ours, so it is
  // bare even when the failure's type carries a complete public text.
  if (meetingErrorKeyOf(error) != nullptr) {
    return {text, core::feedback::AppFeedbackFailureOrigin::service, core::feedback::AppFeedbackMessageForm::bare};
  }
  // The failure's own text, cleaned of its printed prefixes, or the fixed text when it has none.
  const auto own = meetingFailure(error);
  return own.text.trimmed().isEmpty() ? core::feedback::CaughtFailure{text, own.origin, core::feedback::AppFeedbackMessageForm::bare}
                                      : own.told(text);
}

// The untranslated text travels along as the fallback of the lookup. A timeout, for instance, is
// looked up under meeting.error.timeout with the fixed timeout text behind it; a failure without a
// key is returned as it is, since there is nothing to look up.
QString localizedMeetingUserVisibleError(const std::optional<core::i18n::I18nService>& table,
                                         const std::exception_ptr& error) {
  const QString fallback = meetingUserVisibleError(error);
  const auto* key = meetingErrorKeyOf(error);
  if (key == nullptr) {
    return fallback;
  }
  return core::i18n::tr(table, QString::fromLatin1(key->key), fallback);
}

// Reads an access block out of a failure, or gives nullopt when the failure is of another kind. A
// MeetingAccessBlockedException is unwrapped first, as it already holds a finished block; whatever
// else was thrown falls through the empty catch to the general conversion below.
std::optional<core::access::AccessBlock> meetingAccessBlockFromError(const std::exception_ptr& error,
                                                                     const QString& spaceId) {
  if (!error) {
    return std::nullopt;
  }
  try {
    std::rethrow_exception(error);
  } catch (const MeetingAccessBlockedException& e) {
    auto block = e.block();
    // A space named by the caller wins over the one in the block; an empty one leaves the block's
    // own in place.
    if (!spaceId.isEmpty()) {
      block.spaceId = spaceId;
    }
    return block;
  } catch (...) {
  }
  auto block = core::access::AccessBlock::fromError(error, QString(), spaceId);
  if (!block) {
    return std::nullopt;
  }
  if (!spaceId.isEmpty()) {
    block->spaceId = spaceId;
  }
  // Signed out, the view has its own wording, and an empty message is how it learns to use it.
  if (block->reason == core::access::AccessBlockReason::unauthenticated) {
    block->message.clear();
  }
  return block;
}

// Translates with the table when there is one. Without it the placeholders are filled into the
// fallback here, so that messages still read properly before any translations are loaded.
QString meetingText(const std::optional<core::i18n::I18nService>& table, const QString& key, const QString& fallback,
                    const core::i18n::I18nArgs& args) {
  if (table) {
    return core::i18n::tr(table, key, fallback, args);
  }
  static const QRegularExpression placeholder(QStringLiteral("\\{([^}]+)\\}"));
  QString out;
  qsizetype last = 0;
  // One pass from left to right. "Failed: {error}, {id}" with error = "timeout" copies "Failed: ",
  // puts in "timeout", moves last to 15, copies ", " and keeps "{id}" as written because no
  // argument has that name. Inserted values are not scanned again, so a failure text that itself
  // holds braces comes out unchanged.
  auto it = placeholder.globalMatch(fallback);
  while (it.hasNext()) {
    const auto match = it.next();
    out += fallback.mid(last, match.capturedStart() - last);
    const QString name = match.captured(1);
    const auto arg = std::find_if(args.begin(), args.end(), [&](const auto& a) { return a.first == name; });
    out += arg != args.end() ? arg->second.toString() : match.captured(0);
    last = match.capturedEnd();
  }
  out += fallback.mid(last);
  return out;
}

// --- Meeting list ---

std::shared_ptr<MeetingGateway> MeetingListNotifier::gateway() { return ref().read(meetingGatewayProvider); }

std::optional<core::i18n::I18nService> MeetingListNotifier::table() {
  return ref().read(core::i18n::effectiveI18nProvider);
}

void MeetingListNotifier::postError(const core::feedback::CaughtFailure& failure) {
  core::feedback::postFailure(feedbackOf(ref()), failure);
}

// Sets up the two ways a returning connection leads to a new read, then does the first read. The
// listeners are registered before the await, so a return during that read is noticed too.
QCoro::Task<QList<MeetingInfo>> MeetingListNotifier::build() {
  ref().listen(core::connection::isConnectedProvider, [this, alive = token()](const bool* previous, const bool& next) {
    // Acts on a change from disconnected to connected alone; the first notice, which has no
    // previous value, is covered by the read this build does itself.
    if (previous == nullptr || *previous || !next) return;
    // Another node agent's process is asked nothing of the account before it says who is signed
    // in: its return reads the list again.
    if (ref().read(core::connection::nodeAgentConnectorProvider)->returnHeld()) {
      // Remembers the reconnect until the node agent's return is announced; the follower below
      // takes the flag and does the read then.
      readOnReturn_ = true;
      return;
    }
    // Outside the notification that told of the connection.
    core::async::post([this, alive] {
      if (alive.isAlive()) (void)reloadAfterReturn();
    });
  });
  core::connection::followNodeAgentReturns(ref(), [this, alive = token()] {
    // Taking the flag and clearing it in one step gives one read for a held reconnect. A return
    // that held nothing back is ignored here, because the connection listener has posted its own
    // read.
    if (!std::exchange(readOnReturn_, false)) return;
    core::async::post([this, alive] {
      if (alive.isAlive()) (void)reloadAfterReturn();
    });
  });
  co_return co_await loadMeetings();
}

// Reads the first page and restarts the paging. An access block is thrown as it is, for the page
// to show, without feedback or a log entry; other failures are logged, posted and thrown as a
// StateError with the same text. A failure may arrive as an exception or inside the response, and
// both ways end alike.
QCoro::Task<QList<MeetingInfo>> MeetingListNotifier::loadMeetings() {
  cursor_.restart();
  // Numbers this listing. If listing 4 is still waiting when listing 5 starts, 4 finds on its
  // return that listing_ is 5 and leaves the cursor to the newer one. loadMore compares the same
  // number to drop pages of an older listing.
  const quint64 listing = ++listing_;
  // Signed out there is nothing to ask for: the list is empty and no page counts as read.
  if (!signedIn()) {
    pagesRead_ = 0;
    co_return QList<MeetingInfo>();
  }
  auto service = gateway();
  // Copied before the await, so that the failure paths below need not go back to the ref for it.
  const auto texts = table();
  std::optional<MeetingListPage> response;
  std::exception_ptr failure;
  try {
    response = co_await service->listMeetings(std::nullopt);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (auto block = meetingAccessBlockFor(texts, failure)) {
      throw MeetingAccessBlockedException(*block);
    }
    meetingListLog().e(QStringLiteral("加载会议列表异常"), core::log::LogError::of(failure));
    const auto shown = localizedMeetingFailure(texts, failure);
    postError(shown);
    throw StateError(shown.text);
  }
  if (response->error) {
    const auto error = std::make_exception_ptr(response->error->publicFailure());
    if (auto block = meetingAccessBlockFor(texts, error)) {
      throw MeetingAccessBlockedException(*block);
    }
    // The refusal's public text, which names its id and guidance.
    const auto shown = localizedMeetingFailure(texts, error);
    meetingListLog().e(QStringLiteral("加载会议列表失败: code=") + core::services::errorCodeName(response->error->code));
    postError(shown);
    throw StateError(shown.text);
  }
  // pagesRead_ changes on success alone. After a failed read it keeps the earlier count, so the
  // next reload still aims for as many pages as were on show.
  if (listing == listing_) {
    cursor_.advance(response->nextPageToken);
    pagesRead_ = 1;
  }
  co_return std::move(response->meetings);
}

// Appends the next page to the rows on show. loadingMore_ lets one page request run at a time; a
// request that outlives its listing is dropped by the listing number.
QCoro::Task<void> MeetingListNotifier::loadMore() {
  if (!cursor_.hasMore() || loadingMore_) {
    co_return;
  }
  auto alive = token();
  loadingMore_ = true;
  const quint64 listing = listing_;
  // Copied, because a refresh during the await restarts cursor_.
  const QString pageToken = cursor_.token();
  auto service = gateway();
  const auto texts = table();
  try {
    auto response = co_await service->listMeetings(pageToken);
    if (!alive.isAlive()) co_return;
    loadingMore_ = false;
    if (listing != listing_) co_return;  // a refresh started meanwhile
    if (response.error) {
      // The refusal's public text names its id and guidance.
      postError(core::feedback::CaughtFailure{meetingText(texts, QStringLiteral("meeting.load_more_meetings_failed"),
                                                          QStringLiteral("加载更多会议失败：{error}"),
                                                          {{QStringLiteral("error"), response.error->publicFailure().safeFallbackMessage()}})});
      co_return;
    }
    const auto refused = cursor_.tryAdvance(response.nextPageToken);
    // The rows are taken after the await, so a meeting created or deleted during the request is
    // not undone. With a, b, c listed and a page of c, d, only d is added.
    QList<MeetingInfo> list = state().valueOrNone().value_or(QList<MeetingInfo>());
    QSet<QString> ids;
    for (const auto& m : list) ids.insert(m.id);
    // A meeting created meanwhile moves the pages: what is listed already is not listed twice. A
    // refused page is the same page again (or a cycle): none of its meetings are added.
    if (!refused) {
      // Counts accepted pages. reloadAfterReturn uses the number both as its goal and to see
      // whether a call to loadMore got anywhere.
      ++pagesRead_;
      for (auto& info : response.meetings) {
        if (!ids.contains(info.id)) {
          ids.insert(info.id);
          list.append(std::move(info));
        }
      }
    }
    setState(core::state::AsyncValue<QList<MeetingInfo>>::data(std::move(list)));
    if (refused) {
      core::paging::publishPagingFailure(
          feedbackOf(ref()), meetingText(texts, QStringLiteral("meeting.load_more_meetings_failed"), QStringLiteral("加载更多会议失败：{error}"),
                                         {{QStringLiteral("error"), core::paging::listFailureText(texts, refused)}}));
    }
  } catch (...) {
    // Once the notifier is gone none of its members may be touched, not even to reset the flag.
    if (!alive.isAlive()) co_return;
    loadingMore_ = false;
    meetingListLog().e(QStringLiteral("加载更多会议异常"), core::log::LogError::of(std::current_exception()));
    const auto error = std::current_exception();
    postError(core::feedback::publicFailureTold(
        error, meetingText(texts, QStringLiteral("meeting.load_more_meetings_failed"), QStringLiteral("加载更多会议失败：{error}"),
                           {{QStringLiteral("error"), core::services::publicErrorMessage(error)}})));
  }
}

QCoro::Task<void> MeetingListNotifier::refresh() {
  auto alive = token();
  // The rows stay on show while the list is read again: a refresh after a recording or its
  // refinement changes a row's status, not the whole list.
  setState(core::state::AsyncValue<QList<MeetingInfo>>::loading().copyWithPrevious(state(), true));
  // A page still being read belongs to the old listing and will be dropped by its listing number;
  // clearing the flag here lets the new listing page on without waiting for it.
  loadingMore_ = false;
  auto work = [this] { return loadMeetings(); };
  // The guard turns what loadMeetings throws into an error state, which is what reloadAfterReturn
  // looks for once this is done.
  auto next = co_await core::state::guard<QList<MeetingInfo>>(work);
  if (alive.isAlive()) setState(next);
}

// Brings the list back to the depth it had, then checks the selection against it, then has the
// transcript read again. The order matters: a meeting that is no longer listed is deselected
// instead of having its lines requested.
QCoro::Task<void> MeetingListNotifier::reloadAfterReturn() {
  auto alive = token();
  // Noted before refresh, which sets the count back to 1. At least one page is wanted, also when
  // none was read while signed out.
  const int pages = std::max(1, pagesRead_);
  co_await refresh();
  if (!alive.isAlive()) co_return;
  const quint64 listing = listing_;
  // With three pages shown before, refresh brings the first and this loop two more. It ends early
  // when the server has no more pages or another listing starts. The check for an unchanged count
  // is needed because loadMore can return without a page while the cursor still has more, which
  // would otherwise repeat the request endlessly.
  while (pagesRead_ < pages && cursor_.hasMore() && listing == listing_) {
    const int before = pagesRead_;
    co_await loadMore();
    if (!alive.isAlive()) co_return;
    if (pagesRead_ == before) break;  // that page failed, and said so
  }
  // A listing started meanwhile decides instead; a list that could not be read judges nothing.
  if (listing != listing_ || state().hasError() || !state().hasValue()) co_return;
  const auto selected = ref().read(selectedMeetingIdProvider);
  if (!selected) co_return;
  const auto meetings = *state().valueOrNone();
  const bool listed = std::any_of(meetings.begin(), meetings.end(), [&](const MeetingInfo& m) { return m.id == *selected; });
  if (!listed) {
    ref().read(selectedMeetingIdProvider.notifier()).setState(std::nullopt);
    co_return;
  }
  // The lines shown were read from the node agent that went; one not read yet reads on its own.
  if (ref().container().exists(utteranceListProvider)) {
    co_await ref().read(utteranceListProvider.notifier()).reloadAfterReturn();
  }
}

// Puts the new meeting at the top once the service has accepted it. A refusal and an exception are
// both logged and answered with nullopt; no feedback is posted here, so that is the caller's one
// sign of failure.
QCoro::Task<std::optional<MeetingInfo>> MeetingListNotifier::createMeeting(QString title, QString description) {
  auto alive = token();
  auto service = gateway();
  try {
    auto response = co_await service->createMeeting(title, description);
    if (response.error) {
      meetingListLog().e(QStringLiteral("创建会议失败: code=") + core::services::errorCodeName(response.error->code));
      co_return std::nullopt;
    }
    auto created = response.meeting;
    if (alive.isAlive()) {
      QList<MeetingInfo> list{created};
      for (const auto& m : state().valueOrNone().value_or(QList<MeetingInfo>())) {
        // A refresh during the request may already have listed the new meeting; skipping its id
        // keeps it to one row.
        if (m.id != created.id) list.append(m);
      }
      setState(core::state::AsyncValue<QList<MeetingInfo>>::data(std::move(list)));
    }
    co_return created;
  } catch (...) {
    meetingListLog().e(QStringLiteral("创建会议异常"), core::log::LogError::of(std::current_exception()));
  }
  co_return std::nullopt;
}

// The row goes after the service has agreed, so a failed deletion leaves the list as it was. The
// answer is still true when the notifier has gone meanwhile: the meeting is deleted, there is just
// no list left to update.
QCoro::Task<bool> MeetingListNotifier::deleteMeeting(QString meetingId) {
  auto alive = token();
  auto service = gateway();
  try {
    auto response = co_await service->deleteMeeting(meetingId);
    if (response.error) {
      meetingListLog().e(QStringLiteral("删除会议失败: code=") + core::services::errorCodeName(response.error->code));
      co_return false;
    }
    if (alive.isAlive()) {
      QList<MeetingInfo> list = state().valueOrNone().value_or(QList<MeetingInfo>());
      list.removeIf([&](const MeetingInfo& m) { return m.id == meetingId; });
      setState(core::state::AsyncValue<QList<MeetingInfo>>::data(std::move(list)));
    }
    co_return true;
  } catch (...) {
    meetingListLog().e(QStringLiteral("删除会议异常"), core::log::LogError::of(std::current_exception()));
  }
  co_return false;
}

// --- Transcript store ---

std::shared_ptr<MeetingGateway> UtteranceListNotifier::gateway() { return ref().read(meetingGatewayProvider); }

std::optional<QString> UtteranceListNotifier::selectedMeeting() { return ref().read(selectedMeetingIdProvider); }

core::async::Stream<int> UtteranceListNotifier::onInserted() {
  return ref().read(utteranceInsertionControllerProvider)->stream();
}

// Places one live line among sorted rows and reports the index of a new row, or -1 when it revised
// one. With sequences 1, 2, 4, a line numbered 3 is inserted at index 2, and a final line numbered
// 2 replaces the row at index 1. A partial line numbered 2 does not overwrite a final row 2: it
// goes in behind it, at index 2.
UtteranceRows UtteranceListNotifier::applyLive(const UtteranceRows& rows, const UtteranceItem& item, int* insertedAt) {
  if (insertedAt != nullptr) *insertedAt = -1;
  const int first = rows.lowerBound(item.sequence);
  for (int i = first; i < rows.size() && rows.at(i).sequence == item.sequence; ++i) {
    // A partial line revises only a partial row; a final line takes the first row of its sequence.
    if (!item.isPartial || rows.at(i).isPartial) {
      return rows.replaced(i, item);
    }
  }
  const int at = rows.upperBound(item.sequence);
  if (insertedAt != nullptr) *insertedAt = at;
  return rows.inserted(at, item);
}

// Reads the stored lines from the start and sorts them, as merged expects. Failures leave as a
// StateError whose message has already been logged and, while the store lives, posted.
QCoro::Task<std::vector<UtteranceItem>> UtteranceListNotifier::loadFirstPage(QString meetingId) {
  auto build = token();
  auto service = gateway();
  auto& feedback = feedbackOf(ref());
  const auto texts = ref().read(core::i18n::effectiveI18nProvider);
  try {
    auto response = co_await service->getUtterances(meetingId, std::nullopt);
    if (response.error) {
      const QString message = meetingText(texts, QStringLiteral("meeting.utterance.load_failed_with_error"),
                                          QStringLiteral("加载发言记录失败：{error}"),
                                          {{QStringLiteral("error"), response.error->publicFailure().safeFallbackMessage()}});
      utteranceListLog().e(message);
      // The refusal's public text names its id and guidance.
      if (build.isAlive()) feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself, message);
      throw StateError(message);
    }
    // A build overtaken by another must not move the cursor, which by then belongs to the newer
    // one.
    if (build.isCurrent()) {
      cursor_.advance(response.nextPageToken);
      pagesRead_ = 1;
    }
    std::vector<UtteranceItem> items = std::move(response.utterances);
    sortBySequence(items);
    co_return items;
  } catch (const StateError&) {
    // This one was thrown a few lines above and has been reported; the general handler would log
    // and post it a second time.
    throw;
  } catch (...) {
    const auto failure = std::current_exception();
    utteranceListLog().e(QStringLiteral("加载发言记录异常"), core::log::LogError::of(failure));
    const auto own = meetingFailure(failure);
    const QString message =
        meetingText(texts, QStringLiteral("meeting.utterance.load_error_with_error"), QStringLiteral("加载发言记录异常：{error}"),
                    {{QStringLiteral("error"), own.text}});
    if (build.isAlive()) core::feedback::postFailure(feedback, own.told(message));
    throw StateError(message);
  }
}

// Joins a stored page with the cache and the lines that came during the load, giving one row per
// sequence in ascending order, which the map provides. Given stored 1 and 2, cached partial 2 and
// 3, and a live final 3, the result is stored 1, stored 2 and final 3. Cached final lines are not
// used, so finals newer than the page have to come in through live.
UtteranceRows UtteranceListNotifier::merged(std::vector<UtteranceItem> page, const UtteranceRows& cached,
                                           const std::vector<UtteranceItem>& live) {
  // Nothing to join: the page is taken as it came, which is why both callers sort it first.
  if (cached.isEmpty() && live.empty()) return UtteranceRows(page);
  // The page holds the stored state; the cache only brings back lines still being recognised.
  std::map<qint32, UtteranceItem> bySequence;
  for (auto& item : page) {
    bySequence.insert_or_assign(item.sequence, std::move(item));
  }
  for (int i = 0; i < cached.size(); ++i) {
    const auto& item = cached.at(i);
    if (item.isPartial && !bySequence.contains(item.sequence)) {
      bySequence.emplace(item.sequence, item);
    }
  }
  // A line finished during the load may be missing from the page; its final form wins, a line
  // still being recognised only fills a gap.
  UtteranceRows folded;
  // Replays the events in the order they came, so several revisions of one line fold into one row:
  // partial "hel", partial "hello" and final "hello." of the same sequence end as the final one.
  for (const auto& item : live) folded = applyLive(folded, item);
  for (int i = 0; i < folded.size(); ++i) {
    const auto& item = folded.at(i);
    if (!item.isPartial) {
      bySequence.insert_or_assign(item.sequence, item);
    } else if (!bySequence.contains(item.sequence)) {
      bySequence.emplace(item.sequence, item);
    }
  }
  std::vector<UtteranceItem> all;
  all.reserve(bySequence.size());
  for (auto& [sequence, item] : bySequence) {
    all.push_back(std::move(item));
  }
  return UtteranceRows(all);
}

// Forgets what was held for the session. Raising reading_ makes page reads under way drop their
// answers. lastBuild_ is not reset, so a late load cannot find a newer load's entry under its own
// number. The cache is reached through a function and is not a member, so it has to be emptied
// here by name.
void UtteranceListNotifier::sessionEnded() {
  cursor_.restart();
  pagesRead_ = 0;
  ++reading_;
  loadingMore_ = false;
  builtFor_ = std::nullopt;
  loadingBuilds_.clear();
  utteranceLruCache().clear();
}

QCoro::Task<UtteranceRows> UtteranceListNotifier::build() {
  // Watched, not just read: picking another meeting builds the store again.
  const auto selected = ref().watch(selectedMeetingIdProvider);
  cursor_.restart();
  pagesRead_ = 0;
  loadingMore_ = false;
  // Records whose lines the cursor and page count describe. Between a new selection and the build
  // it causes, this differs from selectedMeeting(), and loadMore and reloadAfterReturn do nothing.
  builtFor_ = selected;
  if (!selected) {
    co_return UtteranceRows();
  }
  const QString meetingId = *selected;
  const quint64 buildId = ++lastBuild_;
  // Registered before the await, so that appendFromEvent can collect lines for this load from its
  // start. Entries go by number, not by meeting, because an earlier build may still be loading,
  // perhaps for the same meeting.
  loadingBuilds_[buildId] = LoadingBuild{meetingId, {}};
  auto alive = token();
  std::vector<UtteranceItem> page;
  try {
    page = co_await loadFirstPage(meetingId);
  } catch (...) {
    if (alive.isAlive()) loadingBuilds_.erase(buildId);
    throw;
  }
  if (!alive.isAlive()) co_return UtteranceRows();  // the store is gone: nothing reads this
  std::vector<UtteranceItem> live;
  // Looked up instead of assumed, since sessionEnded may have cleared the entries during the load.
  if (const auto it = loadingBuilds_.find(buildId); it != loadingBuilds_.end()) {
    live = std::move(it->second.live);
    loadingBuilds_.erase(it);
  }
  // Read after the load, so that live lines that came meanwhile are not lost.
  UtteranceRows result = merged(std::move(page), utteranceLruCache().get(meetingId), live);
  utteranceLruCache().set(meetingId, result);
  co_return result;
}

// Adds the next stored page to the rows on show, under the same one-at-a-time rule as the meeting
// list. Sorting, the cache and the state are brought up to date together, so reopening the meeting
// starts from what was last shown.
QCoro::Task<void> UtteranceListNotifier::loadMore() {
  const auto meetingId = selectedMeeting();
  if (!cursor_.hasMore() || !meetingId || loadingMore_ || builtFor_ != meetingId) {
    co_return;
  }
  auto alive = token();
  loadingMore_ = true;
  const quint64 reading = reading_;
  const QString pageToken = cursor_.token();
  auto service = gateway();
  const auto texts = ref().read(core::i18n::effectiveI18nProvider);
  auto& feedback = feedbackOf(ref());
  try {
    auto response = co_await service->getUtterances(*meetingId, pageToken);
    // Another meeting, a reload or a read after a return: its page is not ours.
    if (!alive.isCurrent() || reading != reading_) co_return;
    loadingMore_ = false;
    // The selection can change before the store is rebuilt for it, so the token alone does not
    // settle whether this page is still wanted.
    if (selectedMeeting() != meetingId) co_return;
    if (response.error) {
      feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                     meetingText(texts, QStringLiteral("meeting.load_more_utterances_failed"),
                                 QStringLiteral("加载更多发言失败：{error}"),
                                 {{QStringLiteral("error"), response.error->publicFailure().safeFallbackMessage()}}));
      co_return;
    }
    const auto refused = cursor_.tryAdvance(response.nextPageToken);
    // Taken after the await, so live lines that arrived during the request are kept.
    std::vector<UtteranceItem> items =
        state().hasValue() ? state().valueOrNone()->toVector() : std::vector<UtteranceItem>();
    QSet<QString> ids;
    for (const auto& item : items) ids.insert(item.utteranceId);
    // Lines stored while the pages were read move the pages: nothing is listed twice. A refused
    // page is the same page again (or a cycle): none of its lines are added.
    if (!refused) {
      ++pagesRead_;
      for (auto& item : response.utterances) {
        // An empty id identifies nothing, so such lines are all added instead of being taken for
        // copies of one another.
        if (item.utteranceId.isEmpty() || !ids.contains(item.utteranceId)) {
          ids.insert(item.utteranceId);
          items.push_back(std::move(item));
        }
      }
    }
    // Live lines run ahead of the stored pages: rows 1, 2, 9 with a page of 3, 4 are 1, 2, 9, 3, 4
    // until sorted.
    sortBySequence(items);
    UtteranceRows rows(items);
    utteranceLruCache().set(*meetingId, rows);
    setState(core::state::AsyncValue<UtteranceRows>::data(std::move(rows)));
    if (refused) {
      core::paging::publishPagingFailure(
          feedback, meetingText(texts, QStringLiteral("meeting.load_more_utterances_failed"), QStringLiteral("加载更多发言失败：{error}"),
                                {{QStringLiteral("error"), core::paging::listFailureText(texts, refused)}}));
    }
  } catch (...) {
    if (!alive.isAlive() || reading != reading_) co_return;
    loadingMore_ = false;
    utteranceListLog().e(QStringLiteral("加载更多发言异常"), core::log::LogError::of(std::current_exception()));
    feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                   meetingText(texts, QStringLiteral("meeting.load_more_utterances_failed"),
                               QStringLiteral("加载更多发言失败：{error}"),
                               {{QStringLiteral("error"), core::services::publicErrorMessage(std::current_exception())}}));
  }
}

// Reads one page into the caller's ReadAgain and leaves the store's own cursor and rows alone, so
// a reread that fails halfway changes nothing on show. It returns the failure ready to post, or
// nullopt when the page was taken; what the service throws is left to the caller's catch.
QCoro::Task<std::optional<core::feedback::CaughtFailure>> UtteranceListNotifier::readPageAgain(QString meetingId,
                                                                                                ReadAgain& read) {
  const auto texts = ref().read(core::i18n::effectiveI18nProvider);
  auto service = gateway();
  auto response = co_await service->getUtterances(
      meetingId, read.pages == 0 ? std::nullopt : std::optional<QString>(read.cursor.token()));
  if (response.error) {
    // The refusal's public text names its id and guidance.
    co_return core::feedback::CaughtFailure{meetingText(
        texts, QStringLiteral("meeting.utterance.load_failed_with_error"), QStringLiteral("加载发言记录失败：{error}"),
        {{QStringLiteral("error"), response.error->publicFailure().safeFallbackMessage()}})};
  }
  // Checked before the page is counted or its lines are added; a refused page ends the reread as a
  // failure.
  if (const auto refused = read.cursor.tryAdvance(response.nextPageToken)) {
    co_return core::feedback::publicFailureTold(
        refused, meetingText(texts, QStringLiteral("meeting.load_more_utterances_failed"), QStringLiteral("加载更多发言失败：{error}"),
                             {{QStringLiteral("error"), core::paging::listFailureText(texts, refused)}}));
  }
  ++read.pages;
  for (auto& item : response.utterances) {
    if (item.utteranceId.isEmpty() || !read.ids.contains(item.utteranceId)) {
      read.ids.insert(item.utteranceId);
      read.items.push_back(std::move(item));
    }
  }
  co_return std::nullopt;
}

// Reads as many pages as were shown into a separate buffer and swaps them in once all are there,
// so the reader keeps the old lines until then. A return during another load or for another
// meeting is left to the read that is already responsible.
QCoro::Task<void> UtteranceListNotifier::reloadAfterReturn() {
  const auto meetingId = selectedMeeting();
  if (!meetingId || builtFor_ != meetingId || state().isLoading()) co_return;  // a read under way decides
  // With an error on show there are no rows to preserve, so a plain rebuild does the work.
  if (state().hasError()) {
    ref().invalidateSelf();
    co_return;
  }
  if (!state().hasValue()) co_return;
  auto alive = token();
  // Makes a loadMore under way drop its page, which was asked for with the old cursor. Clearing
  // the flag below goes with it, as the dropped request no longer does so.
  const quint64 reading = ++reading_;
  loadingMore_ = false;
  const int pages = std::max(1, pagesRead_);
  const quint64 buildId = ++lastBuild_;
  loadingBuilds_[buildId] = LoadingBuild{*meetingId, {}};
  const auto texts = ref().read(core::i18n::effectiveI18nProvider);
  auto& feedback = feedbackOf(ref());
  ReadAgain read;
  std::optional<core::feedback::CaughtFailure> failed;
  try {
    // The first page is read in any case, later ones up to the former count. With three pages
    // shown before and two stored now, the loop ends after two because the cursor has no more.
    while (!failed && (read.pages == 0 || (read.pages < pages && read.cursor.hasMore()))) {
      failed = co_await readPageAgain(*meetingId, read);
      if (!alive.isCurrent() || reading != reading_) break;
    }
  } catch (...) {
    const auto failure = std::current_exception();
    utteranceListLog().e(QStringLiteral("再次读取发言记录异常"), core::log::LogError::of(failure));
    const auto own = meetingFailure(failure);
    failed = own.told(meetingText(texts, QStringLiteral("meeting.utterance.load_error_with_error"),
                                  QStringLiteral("加载发言记录异常：{error}"), {{QStringLiteral("error"), own.text}}));
  }
  if (!alive.isAlive()) co_return;
  std::vector<UtteranceItem> live;
  // Done before the check for a newer read, so that an overtaken reread still removes its entry;
  // otherwise appendFromEvent would go on collecting lines for it.
  if (const auto it = loadingBuilds_.find(buildId); it != loadingBuilds_.end()) {
    live = std::move(it->second.live);
    loadingBuilds_.erase(it);
  }
  // Another meeting, a reload or a later read decides instead.
  if (!alive.isCurrent() || reading != reading_) co_return;
  // cursor_ and pagesRead_ have not been touched either, so they still match the lines that stay.
  if (failed) {
    // The lines shown stay: what the node agent holds now could not be read whole.
    utteranceListLog().e(failed->text);
    core::feedback::postFailure(feedback, *failed);
    co_return;
  }
  sortBySequence(read.items);
  auto rows = merged(std::move(read.items), utteranceLruCache().get(*meetingId), live);
  // The cursor, the count, the cache and the rows change with no await between them, so loadMore
  // cannot start from a mixture of old and new.
  cursor_ = std::move(read.cursor);
  pagesRead_ = read.pages;
  utteranceLruCache().set(*meetingId, rows);
  setState(core::state::AsyncValue<UtteranceRows>::data(std::move(rows)));
}

// Takes in a line from live recognition, new or revised, for whichever meeting it belongs to. It
// goes to the loads under way, then to the cache and, when its meeting is selected, to the rows on
// show.
void UtteranceListNotifier::appendFromEvent(UtteranceItem item) {
  for (auto& [id, loading] : loadingBuilds_) {
    if (loading.meetingId == item.meetingId) loading.live.push_back(item);
  }
  // Kept for meetings that are not selected as well: when one is opened, merged brings its
  // unfinished lines back from here.
  auto& cache = utteranceLruCache();
  cache.set(item.meetingId, applyLive(cache.get(item.meetingId), item));
  if (selectedMeeting() != item.meetingId) {
    return;
  }
  // While the first page is loading there may be no rows yet; the line is then shown by itself,
  // and the finished build puts it among the stored ones.
  const UtteranceRows current = state().hasValue() ? *state().valueOrNone() : UtteranceRows();
  int insertedAt = -1;
  auto next = applyLive(current, item, &insertedAt);
  setState(core::state::AsyncValue<UtteranceRows>::data(std::move(next)));
  // Announced after the state is set, so that the index refers to a list which already holds the
  // row. A revised line leaves insertedAt at -1 and is not announced.
  if (insertedAt >= 0) {
    ref().read(utteranceInsertionControllerProvider)->add(insertedAt);
  }
}

// Changes the text on the service first and on show afterwards. True means that the service took
// the edit, whether or not a row was there to update; a refusal gives false without a log entry,
// an exception gives false with one.
QCoro::Task<bool> UtteranceListNotifier::editUtterance(QString utteranceId, QString text) {
  const auto meetingId = selectedMeeting();
  if (!meetingId) {
    co_return false;
  }
  auto alive = token();
  auto service = gateway();
  try {
    auto response = co_await service->updateUtterance(*meetingId, utteranceId, text);
    if (response.error) {
      co_return false;
    }
    if (alive.isAlive() && state().hasValue()) {
      const auto rows = *state().valueOrNone();
      // Searched by id after the await, because live lines may have shifted the indexes meanwhile.
      for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).utteranceId == utteranceId) {
          auto next = rows.replaced(i, rows.at(i).copyWith(text, true, std::nullopt));
          if (const auto now = selectedMeeting()) {
            utteranceLruCache().set(*now, next);
          }
          setState(core::state::AsyncValue<UtteranceRows>::data(std::move(next)));
          break;
        }
      }
    }
    co_return true;
  } catch (...) {
    utteranceListLog().e(QStringLiteral("编辑发言异常"), core::log::LogError::of(std::current_exception()));
  }
  co_return false;
}

// --- Capabilities ---

const core::state::FutureProvider<MeetingCapabilities> meetingCapabilitiesProvider(
    [](core::state::Ref& ref) -> QCoro::Task<MeetingCapabilities> {
      // The shared pointer stays in the coroutine's frame, which keeps the gateway alive until the
      // call has answered.
      auto service = ref.read(meetingGatewayProvider);
      co_return co_await service->getCapabilities();
    },
    {.name = "meetingCapabilitiesProvider"});

// --- View state ---

void MeetingUINotifier::toggleList() {
  auto next = state();
  next.showList = !next.showList;
  setState(next);
}

void MeetingUINotifier::toggleSummary() {
  auto next = state();
  next.showSummary = !next.showSummary;
  setState(next);
}

// Opens the summary and asks for it to be generated. autoGenerateSummary is a pulse of 500 ms,
// while the counter goes up with each request, so a second request made during the pulse still
// changes the state.
void MeetingUINotifier::requestSummary() {
  auto next = state();
  next.showSummary = true;
  next.autoGenerateSummary = true;
  ++next.summaryRequests;
  setState(next);
  resetAuto_ = core::async::singleShot(std::chrono::milliseconds(500), [this] {
    // Read again when the timer fires; writing back the earlier copy would undo a panel toggled in
    // the meantime.
    auto after = state();
    after.autoGenerateSummary = false;
    setState(after);
  });
}

}  // namespace features::meeting

namespace features::meeting {

// The stores here and the follower of the refinement all take the gateway from this provider, so
// replacing it in one place replaces it for all of them.
const core::state::Provider<std::shared_ptr<MeetingGateway>> meetingGatewayProvider(
    [](core::state::Ref&) { return grpcMeetingGateway(); }, {.name = "meetingGatewayProvider"});

// The meeting picked in a session leaves with its sign-out.
const core::state::StateProvider<std::optional<QString>> selectedMeetingIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); },
    {.name = "selectedMeetingIdProvider", .sessionScoped = true});

const core::state::AsyncNotifierProvider<MeetingListNotifier> meetingListProvider(
    {.name = "meetingListProvider", .sessionScoped = true});

const core::state::AsyncNotifierProvider<UtteranceListNotifier> utteranceListProvider(
    {.name = "utteranceListProvider", .sessionScoped = true});

// Carries the indexes of newly inserted transcript rows from appendFromEvent to whoever listens
// through onInserted. The dispose hook holds a reference of its own, so the stream still exists
// when it is closed, and closing it ends the listeners' streams.
const core::state::Provider<std::shared_ptr<core::async::BroadcastStream<int>>> utteranceInsertionControllerProvider(
    [](core::state::Ref& ref) {
      auto controller = std::make_shared<core::async::BroadcastStream<int>>(core::async::Delivery::Async);
      ref.onDispose([controller] { controller->close(); });
      return controller;
    },
    {.name = "utteranceInsertionControllerProvider"});

const core::state::NotifierProvider<MeetingUINotifier> meetingUIProvider({.name = "meetingUIProvider"});

}  // namespace features::meeting
