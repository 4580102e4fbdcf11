/*
 * Stands in for the meeting service by logging calls and handing back scripted answers. A method
 * that returns a Task first stores its request, if it keeps one, then awaits enter(), which logs
 * the name, waits at a gate and throws a planned error; the answer is picked after that. The
 * stream methods skip enter(), so gates do not hold them: they log the call and swap in a new
 * broadcast source, which the test then feeds through the public pointer. Gates and planned errors
 * are keyed by method name and used up by one call.
 */
#pragma once

// A meeting gateway for tests: it records every request and answers from queues the test fills
// (an empty queue answers a default), throws where the test asks, and holds a method's answers
// behind a gate until the test opens it. Streams are broadcast sources the test feeds.

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/meeting/domain/meeting_gateway.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace features::meeting::testing {

class FakeMeetingGateway final : public MeetingGateway {
 public:
  // Method name → what it was asked, in order.
  std::vector<QString> calls;
  // Keyed by the name logged in calls. The entry is erased as it is thrown, so the next call of
  // that method succeeds again; an entry holding a null exception_ptr is ignored and stays.
  std::map<QString, std::exception_ptr> failNext;
  // Filled through gate(). enter() removes the entry when a call reaches it, so the test must keep
  // the returned completer to let that call go on.
  std::map<QString, std::shared_ptr<core::async::Completer<void>>> gates;

  // What a call was asked with: the meeting and up to two more arguments.
  struct Asked {
    QString meetingId;
    QString first;
    QString second;
  };
  struct Registration {
    QString meetingId;
    QString name;
    // Stays optional so a test can tell a registration without a sample from one with an empty
    // sample.
    std::optional<QByteArray> sample;
  };
  struct ExportAsked {
    QString meetingId;
    MeetingExportFormat format = MeetingExportFormat::unspecified;
    QString dir;
  };

  std::deque<MeetingListPage> meetingPages;
  // One entry per listMeetings call, with nullopt where no page token was given.
  std::vector<std::optional<QString>> meetingTokens;
  std::deque<CreatedMeeting> creates;
  std::deque<MeetingReply> deletes;
  std::deque<UtterancePage> utterancePages;
  std::vector<std::pair<QString, std::optional<QString>>> utteranceRequests;
  std::deque<MeetingReply> edits;
  // Meeting, utterance, text.
  std::vector<Asked> editRequests;
  std::deque<SpeakerList> speakerLists;
  std::deque<MeetingReply> renames;
  // Meeting, speaker, name.
  std::vector<Asked> renameRequests;
  std::deque<MergedSpeakers> merges;
  // Meeting, source, target.
  std::vector<Asked> mergeRequests;
  std::deque<RegisteredSpeaker> registrations;
  std::vector<Registration> registerRequests;
  MeetingCapabilities capabilities;
  std::deque<MeetingExportResult> exports;
  std::vector<ExportAsked> exportRequests;
  struct SummaryAsked {
    QString meetingId;
    SummaryStyle style = SummaryStyle::unspecified;
    // An absent prompt is stored as a null QString, which compares equal to an empty one.
    QString prompt;
  };
  std::vector<SummaryAsked> summaryRequests;
  // Replaced by each generateSummaryStream call. Read this pointer after the call: an event sent
  // to a source taken earlier does not reach the new stream's listeners.
  std::shared_ptr<core::async::BroadcastStream<SummaryEvent>> summaryEvents =
      std::make_shared<core::async::BroadcastStream<SummaryEvent>>(core::async::Delivery::Sync);

  // Controls answer as "control:" and the type's name ("control:start").
  std::function<CreatedLiveSession(const CreateLiveSessionRequest&)> answerCreate;
  // Receives the revision the request expected and decides by itself whether that is a conflict;
  // the fake keeps no revision of its own. Left unset, live calls get a default LiveSessionAnswer.
  std::function<LiveSessionAnswer(const QString& method, quint64 expectedRevision)> answerLive;
  std::vector<CreateLiveSessionRequest> createRequests;
  std::vector<SetLiveRemoteDescriptionRequest> remoteDescriptions;
  std::vector<AddLiveRemoteCandidateRequest> candidates;
  std::vector<ControlLiveSessionRequest> controls;
  std::vector<WatchLiveSessionRequest> watches;
  std::shared_ptr<core::async::BroadcastStream<MeetingLiveEvent>> liveEvents =
      std::make_shared<core::async::BroadcastStream<MeetingLiveEvent>>(core::async::Delivery::Sync);
  // Goes up when the cancel callback of a watchLiveSession subscription runs, summed over all
  // watches and not reset by a new one.
  int liveWatchCancels = 0;

  // Shared by start, get and control, so answers must be queued in the order in which those calls
  // get past enter(), whichever method each one is.
  std::deque<PostprocessAnswer> postprocessAnswers;
  std::vector<StartPostprocessRequest> postprocessStarts;
  // The meetings asked for.
  std::vector<QString> postprocessGets;
  std::vector<ControlPostprocessRequest> postprocessControls;
  std::vector<WatchPostprocessRequest> postprocessWatches;
  std::shared_ptr<core::async::BroadcastStream<PostprocessEvent>> postprocessEvents =
      std::make_shared<core::async::BroadcastStream<PostprocessEvent>>(core::async::Delivery::Sync);

  [[nodiscard]] static QString controlName(MeetingLiveControlType type) {
    switch (type) {
      case MeetingLiveControlType::start:
        return QStringLiteral("start");
      case MeetingLiveControlType::pause:
        return QStringLiteral("pause");
      case MeetingLiveControlType::resume:
        return QStringLiteral("resume");
      case MeetingLiveControlType::finish:
        return QStringLiteral("finish");
      case MeetingLiveControlType::enableInterpretation:
        return QStringLiteral("enableInterpretation");
      case MeetingLiveControlType::disableInterpretation:
        return QStringLiteral("disableInterpretation");
      case MeetingLiveControlType::unspecified:
        break;
    }
    // Reached by the unspecified case and also by a value outside the enum, so the function
    // returns a name on every path.
    return QStringLiteral("unspecified");
  }
  // Counts calls from the moment they are logged, so those still held at a gate and those that
  // threw are included.
  [[nodiscard]] int count(const QString& method) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), method));
  }
  // Holds the next call of the method only. Two calls need a new gate() after the first call has
  // arrived; calling it twice before that replaces the first completer, and completing the
  // replaced one releases nothing.
  std::shared_ptr<core::async::Completer<void>> gate(const QString& method) {
    auto completer = std::make_shared<core::async::Completer<void>>();
    gates[method] = completer;
    return completer;
  }

  QCoro::Task<MeetingListPage> listMeetings(std::optional<QString> token) override {
    // Stored before enter(), so a test can inspect the request while the call is held, or after it
    // failed. The other recording Task methods keep the same order.
    meetingTokens.push_back(token);
    co_await enter(QStringLiteral("listMeetings"));
    co_return take(meetingPages);
  }
  QCoro::Task<CreatedMeeting> createMeeting(QString title, QString) override {
    co_await enter(QStringLiteral("createMeeting"));
    // With nothing queued, the reply echoes the title: "Standup" gives the id "new-Standup".
    // Creating the same title twice therefore gives the same id; queue replies where ids must
    // differ.
    if (creates.empty()) {
      CreatedMeeting r;
      r.meeting.id = QStringLiteral("new-") + title;
      r.meeting.title = title;
      r.meeting.createdAt = core::async::now();
      co_return r;
    }
    co_return take(creates);
  }
  QCoro::Task<MeetingReply> deleteMeeting(QString) override {
    co_await enter(QStringLiteral("deleteMeeting"));
    co_return take(deletes);
  }
  QCoro::Task<UtterancePage> getUtterances(QString meetingId, std::optional<QString> token) override {
    utteranceRequests.emplace_back(meetingId, token);
    co_await enter(QStringLiteral("getUtterances"));
    co_return take(utterancePages);
  }
  QCoro::Task<MeetingReply> updateUtterance(QString meetingId, QString utteranceId, QString text) override {
    editRequests.push_back({meetingId, utteranceId, text});
    co_await enter(QStringLiteral("updateUtterance"));
    co_return take(edits);
  }
  QCoro::Task<SpeakerList> listSpeakers(QString) override {
    co_await enter(QStringLiteral("listSpeakers"));
    // With A and B queued, the first call takes A and later calls keep getting B, so repeated
    // refreshes see a steady list. An empty queue still gives a default list.
    if (speakerLists.size() == 1) {
      co_return speakerLists.front();  // the last answer repeats
    }
    co_return take(speakerLists);
  }
  QCoro::Task<MeetingReply> updateSpeaker(QString meetingId, QString speakerId, QString name) override {
    renameRequests.push_back({meetingId, speakerId, name});
    co_await enter(QStringLiteral("updateSpeaker"));
    co_return take(renames);
  }
  QCoro::Task<MergedSpeakers> mergeSpeakers(QString meetingId, QString source, QString target) override {
    mergeRequests.push_back({meetingId, source, target});
    co_await enter(QStringLiteral("mergeSpeakers"));
    co_return take(merges);
  }
  QCoro::Task<RegisteredSpeaker> registerSpeaker(QString meetingId, QString name,
                                                 std::optional<QByteArray> sample) override {
    registerRequests.push_back({meetingId, name, sample});
    co_await enter(QStringLiteral("registerSpeaker"));
    co_return take(registrations);
  }
  core::async::Stream<SummaryEvent> generateSummaryStream(QString meetingId, SummaryStyle style,
                                                           std::optional<QString> prompt) override {
    calls.push_back(QStringLiteral("generateSummaryStream"));
    // Throws from the call itself, not through the stream, and before the request is stored: a
    // failed call appears in calls but not in summaryRequests.
    throwIfAsked(QStringLiteral("generateSummaryStream"));
    summaryRequests.push_back({meetingId, style, prompt.value_or(QString())});
    summaryEvents = std::make_shared<core::async::BroadcastStream<SummaryEvent>>(core::async::Delivery::Sync);
    return summaryEvents->stream();
  }
  QCoro::Task<MeetingCapabilities> getCapabilities() override {
    co_await enter(QStringLiteral("getCapabilities"));
    // Copied after the gate, so capabilities changed while the call is held are the ones returned.
    auto answer = capabilities;
    co_return answer;
  }
  QCoro::Task<MeetingExportResult> exportMeeting(QString meetingId, MeetingExportFormat format, QString dir) override {
    exportRequests.push_back({meetingId, format, dir});
    co_await enter(QStringLiteral("exportMeeting"));
    co_return take(exports);
  }

  QCoro::Task<CreatedLiveSession> createLiveSession(CreateLiveSessionRequest r) override {
    createRequests.push_back(r);
    co_await enter(QStringLiteral("createLiveSession"));
    // Runs after the gate and the planned error, so the callback is not invoked for a call that
    // fails.
    if (answerCreate) co_return answerCreate(r);
    co_return CreatedLiveSession();
  }
  QCoro::Task<LiveSessionAnswer> setLiveRemoteDescription(SetLiveRemoteDescriptionRequest r) override {
    remoteDescriptions.push_back(r);
    co_await enter(QStringLiteral("setLiveRemoteDescription"));
    co_return live(QStringLiteral("setLiveRemoteDescription"), r.target.expectedRevision);
  }
  QCoro::Task<LiveSessionAnswer> addLiveRemoteCandidate(AddLiveRemoteCandidateRequest r) override {
    candidates.push_back(r);
    co_await enter(QStringLiteral("addLiveRemoteCandidate"));
    co_return live(QStringLiteral("addLiveRemoteCandidate"), r.target.expectedRevision);
  }
  QCoro::Task<LiveSessionAnswer> controlLiveSession(ControlLiveSessionRequest r) override {
    controls.push_back(r);
    co_await enter(QStringLiteral("controlLiveSession"));
    // The callback sees the control's name, such as "control:pause", while calls, gates and
    // failNext use "controlLiveSession" for every control type.
    co_return live(QStringLiteral("control:") + controlName(r.type), r.target.expectedRevision);
  }
  core::async::Stream<MeetingLiveEvent> watchLiveSession(const core::connection::StreamKey&,
                                                         WatchLiveSessionRequest r) override {
    calls.push_back(QStringLiteral("watchLiveSession"));
    throwIfAsked(QStringLiteral("watchLiveSession"));
    watches.push_back(r);
    liveEvents = std::make_shared<core::async::BroadcastStream<MeetingLiveEvent>>(core::async::Delivery::Sync);
    // The stream keeps its own reference, so listening to it after another watch has replaced
    // liveEvents still attaches to the source made for this call.
    auto source = liveEvents;
    return core::async::Stream<MeetingLiveEvent>([this, source](core::async::StreamHandlers<MeetingLiveEvent> h) {
      auto inner = std::make_shared<core::async::Subscription>(source->listen(std::move(h)));
      // Wraps the real subscription to count the cancel before passing it on. The closures hold a
      // raw this, so the gateway must outlive the stream and its subscriptions.
      return core::async::Subscription([this, inner] {
        ++liveWatchCancels;
        inner->cancel();
      });
    });
  }

  QCoro::Task<PostprocessAnswer> startPostprocess(StartPostprocessRequest r) override {
    postprocessStarts.push_back(r);
    co_await enter(QStringLiteral("startPostprocess"));
    co_return take(postprocessAnswers);
  }
  QCoro::Task<PostprocessAnswer> getPostprocess(QString meetingId) override {
    postprocessGets.push_back(meetingId);
    co_await enter(QStringLiteral("getPostprocess"));
    co_return take(postprocessAnswers);
  }
  QCoro::Task<PostprocessAnswer> controlPostprocess(ControlPostprocessRequest r) override {
    postprocessControls.push_back(r);
    co_await enter(QStringLiteral("controlPostprocess"));
    co_return take(postprocessAnswers);
  }
  core::async::Stream<PostprocessEvent> watchPostprocess(const core::connection::StreamKey&,
                                                         WatchPostprocessRequest r) override {
    calls.push_back(QStringLiteral("watchPostprocess"));
    postprocessWatches.push_back(r);
    // A second watch leaves earlier listeners on the old source; events sent through
    // postprocessEvents from then on reach only the newest stream.
    postprocessEvents = std::make_shared<core::async::BroadcastStream<PostprocessEvent>>(core::async::Delivery::Sync);
    return postprocessEvents->stream();
  }

 private:
  template <class T>
  static T take(std::deque<T>& queue) {
    // An empty queue is a normal case and yields a value-initialised T, so tests queue only the
    // answers they care about.
    if (queue.empty()) return T();
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
  }
  void throwIfAsked(const QString& method) {
    if (auto it = failNext.find(method); it != failNext.end() && it->second) {
      auto error = it->second;
      // Erased before the throw, since nothing after it runs; the local copy keeps the exception
      // alive once the map entry is gone.
      failNext.erase(it);
      std::rethrow_exception(error);
    }
  }
  // Takes the name by value because the coroutine still needs it after waiting at the gate, when a
  // caller's temporary could be gone.
  QCoro::Task<void> enter(QString method) {
    calls.push_back(method);
    if (auto it = gates.find(method); it != gates.end()) {
      auto gate = it->second;
      // Removed before waiting, so a second call made meanwhile passes straight through. Answers
      // are taken after the gate: if the first getUtterances is held and a second is not, the
      // second gets the first queued page.
      gates.erase(it);
      co_await gate->wait();
    }
    // Checked after the gate, so a test can hold a call, set failNext while it waits, and then
    // open the gate to make it fail.
    throwIfAsked(method);
  }
  LiveSessionAnswer live(const QString& method, quint64 expected) {
    if (answerLive) return answerLive(method, expected);
    return LiveSessionAnswer();
  }
};

}  // namespace features::meeting::testing
