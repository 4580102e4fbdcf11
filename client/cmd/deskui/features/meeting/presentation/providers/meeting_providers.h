#pragma once

// The meeting feature's shared state: the gateway, the selected meeting, the meeting list with
// paging, creation and deletion, the error model that turns any failure into a text or a block of
// the whole page, the transcript store of the selected meeting, the capabilities and the page's
// view state. Everything lives for the whole run, in the root scope.

#include "core/feedback/caught_failure.h"
#include "core/access/access_block.h"
#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/i18n/i18n_service.h"
#include "core/paging/pager.h"
#include "core/state/state.h"
#include "features/meeting/domain/meeting_gateway.h"
#include "features/meeting/domain/models/meeting_models.h"
#include "features/meeting/domain/models/utterance_rows.h"

#include <QList>
#include <QSet>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace features::meeting {

[[nodiscard]] std::shared_ptr<MeetingGateway> grpcMeetingGateway();

extern const core::state::Provider<std::shared_ptr<MeetingGateway>> meetingGatewayProvider;

extern const core::state::StateProvider<std::optional<QString>> selectedMeetingIdProvider;

// --- Error model ---

// The meeting feature cannot be used at all (signed out, node agent unreachable).
class MeetingAccessBlockedException final : public std::runtime_error {
 public:
  explicit MeetingAccessBlockedException(core::access::AccessBlock block)
      : std::runtime_error(block.message.toStdString()), block_(std::move(block)) {}
  [[nodiscard]] const core::access::AccessBlock& block() const { return block_; }

 private:
  core::access::AccessBlock block_;
};

// The failure's text as a reader would see it printed ("Bad state: ...", the gRPC error text).
[[nodiscard]] QString meetingFailureText(const std::exception_ptr& error);
// The same with what it names itself, from the failure's type: a public failure's text names its id
// and guidance; the client's own words and a gRPC error's text name neither.
[[nodiscard]] core::feedback::CaughtFailure meetingFailure(const std::exception_ptr& error);
[[nodiscard]] std::optional<QString> meetingUserVisibleErrorKey(const std::exception_ptr& error);
// Never empty.
[[nodiscard]] QString meetingUserVisibleError(const std::exception_ptr& error);
[[nodiscard]] QString localizedMeetingUserVisibleError(const std::optional<core::i18n::I18nService>& table,
                                                       const std::exception_ptr& error);
// That text with what it names itself (a fixed text of the table names neither id nor guidance).
[[nodiscard]] core::feedback::CaughtFailure localizedMeetingFailure(const std::optional<core::i18n::I18nService>& table,
                                                                    const std::exception_ptr& error);
[[nodiscard]] std::optional<core::access::AccessBlock> meetingAccessBlockFromError(const std::exception_ptr& error,
                                                                                   const QString& spaceId = {});
// The text of a key in the table, else its fallback with "{name}" filled (a placeholder without an
// argument stays).
[[nodiscard]] QString meetingText(const std::optional<core::i18n::I18nService>& table, const QString& key,
                                  const QString& fallback, const core::i18n::I18nArgs& args = {});

// --- Meeting list ---

class MeetingListNotifier final : public core::state::AsyncNotifier<QList<MeetingInfo>> {
 public:
  QCoro::Task<QList<MeetingInfo>> build() override;
  // The pages of the last session: none is read on from them.
  void sessionEnded() override {
    cursor_.restart();
    ++listing_;
    pagesRead_ = 0;
    loadingMore_ = false;
  }

  QCoro::Task<QList<MeetingInfo>> loadMeetings();
  // One page at a time; a page asked before a refresh is dropped.
  QCoro::Task<void> loadMore();
  QCoro::Task<void> refresh();
  // After the node agent came back, which may hold other meetings: the list read again from its
  // first page as far as it had been read, and the selection kept only while its meeting is listed;
  // a selection kept has its transcript read again too.
  QCoro::Task<void> reloadAfterReturn();
  QCoro::Task<std::optional<MeetingInfo>> createMeeting(QString title, QString description);
  QCoro::Task<bool> deleteMeeting(QString meetingId);

  [[nodiscard]] bool hasMore() const { return cursor_.hasMore(); }

 private:
  [[nodiscard]] std::shared_ptr<MeetingGateway> gateway();
  [[nodiscard]] std::optional<core::i18n::I18nService> table();
  void postError(const core::feedback::CaughtFailure& failure);

  core::paging::PageCursor cursor_{QStringLiteral("listMeetings")};
  bool loadingMore_ = false;
  // Raised by every first-page load: a further page of an older listing is dropped.
  quint64 listing_ = 0;
  // The connection came back to a process whose return waits: that return reads the list again.
  bool readOnReturn_ = false;
  // The pages of the current listing read so far.
  int pagesRead_ = 0;
};

extern const core::state::AsyncNotifierProvider<MeetingListNotifier> meetingListProvider;

// --- Transcript store ---

class UtteranceListNotifier final : public core::state::AsyncNotifier<UtteranceRows> {
 public:
  QCoro::Task<UtteranceRows> build() override;
  // The transcripts of the last session leave with it, its cache included.
  void sessionEnded() override;

  // Never fails; one page at a time.
  QCoro::Task<void> loadMore();
  // Synchronous: the cache of the item's meeting first, then the published list when that
  // meeting is selected.
  void appendFromEvent(UtteranceItem item);
  QCoro::Task<bool> editUtterance(QString utteranceId, QString text);
  // After the node agent came back: the selected meeting's lines read again from the first page
  // through the cursor, as far as they had been read. The lines shown stay until the new read
  // lands; a read that fails or pages that repeat keep them and say so. A transcript whose read
  // had failed is read anew.
  QCoro::Task<void> reloadAfterReturn();

  [[nodiscard]] bool hasMore() const { return cursor_.hasMore(); }
  // Positions where live events inserted rows, after the list that holds them was published.
  [[nodiscard]] core::async::Stream<int> onInserted();

  // Matching and insertion of a live item into a list (also used for the cache).
  [[nodiscard]] static UtteranceRows applyLive(const UtteranceRows& rows, const UtteranceItem& item,
                                               int* insertedAt = nullptr);

 private:
  QCoro::Task<std::vector<UtteranceItem>> loadFirstPage(QString meetingId);
  [[nodiscard]] std::shared_ptr<MeetingGateway> gateway();
  [[nodiscard]] std::optional<QString> selectedMeeting();
  // The page as stored, with the lines still being recognised from the cache and the live lines
  // that came while it was read.
  [[nodiscard]] static UtteranceRows merged(std::vector<UtteranceItem> page, const UtteranceRows& cached,
                                            const std::vector<UtteranceItem>& live);
  // A read after a return: its cursor, the lines read, once each, and the pages read.
  struct ReadAgain {
    core::paging::PageCursor cursor{QStringLiteral("getUtterances")};
    std::vector<UtteranceItem> items;
    QSet<QString> ids;
    int pages = 0;
  };
  // Its next page, the continuation handed to its cursor: none once read, else what to tell.
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> readPageAgain(QString meetingId, ReadAgain& read);

  core::paging::PageCursor cursor_{QStringLiteral("getUtterances")};
  // The pages of the current read so far.
  int pagesRead_ = 0;
  // Raised by every read after a return: a further page of the read before it is dropped.
  quint64 reading_ = 0;
  bool loadingMore_ = false;
  // The meeting of the current build; pages of another one are dropped.
  std::optional<QString> builtFor_;
  // Live lines that came while a first page was on its way, per running build: the page may have
  // been read before they were stored, so the build folds them in.
  struct LoadingBuild {
    QString meetingId;
    std::vector<UtteranceItem> live;
  };
  std::map<quint64, LoadingBuild> loadingBuilds_;
  quint64 lastBuild_ = 0;
};

extern const core::state::AsyncNotifierProvider<UtteranceListNotifier> utteranceListProvider;

// The stream behind onInserted.
extern const core::state::Provider<std::shared_ptr<core::async::BroadcastStream<int>>>
    utteranceInsertionControllerProvider;

// The node agent is asked once per run; loading or failed reads as nothing supported.
extern const core::state::FutureProvider<MeetingCapabilities> meetingCapabilitiesProvider;

// --- The page's view state ---

struct MeetingUIState final {
  bool showList = true;
  bool showSummary = false;
  bool autoGenerateSummary = false;
  // Raised by every request for a summary, so that a summary panel that already exists generates
  // too (autoGenerateSummary only reaches a panel created while it is set).
  int summaryRequests = 0;
  bool operator==(const MeetingUIState&) const = default;
};

class MeetingUINotifier final : public core::state::Notifier<MeetingUIState> {
 public:
  MeetingUIState build() override { return {}; }
  void toggleList();
  void toggleSummary();
  // showSummary and autoGenerateSummary on, the latter off again 500 ms later.
  void requestSummary();

 private:
  core::async::Timer resetAuto_;
};

extern const core::state::NotifierProvider<MeetingUINotifier> meetingUIProvider;

}  // namespace features::meeting
