#pragma once

// The node agent's meeting services (record, summary, live, post-processing). Every call takes a
// stub on the connector's current channel, so that a node agent restarted on a new port is
// followed. Unary calls carry a deadline so that a hung node agent never holds a page or the
// recorder for ever; of the streams, the summary has 600 s, the live watch 12 hours and the
// post-processing watch none.

#include "core/services/base_grpc_service.h"
#include "features/meeting/domain/meeting_gateway.h"

#include <chrono>

namespace features::meeting {

inline constexpr std::chrono::milliseconds kMeetingCallDeadline{std::chrono::seconds(30)};
// A voice sample may be large and the node agent builds its voiceprint before answering.
inline constexpr std::chrono::milliseconds kMeetingRegisterDeadline{std::chrono::minutes(2)};
inline constexpr std::chrono::milliseconds kMeetingExportDeadline{std::chrono::minutes(10)};
inline constexpr std::chrono::milliseconds kMeetingSummaryDeadline{std::chrono::seconds(600)};
inline constexpr std::chrono::milliseconds kMeetingLiveWatchDeadline{std::chrono::hours(12)};
// Live controls and candidates: the recorder is waiting with the microphone open.
inline constexpr std::chrono::milliseconds kMeetingLiveCallDeadline{std::chrono::seconds(15)};

class MeetingGrpcService final : public core::services::BaseGrpcService, public MeetingGateway {
 public:
  explicit MeetingGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static MeetingGrpcService& instance();

  QCoro::Task<MeetingListPage> listMeetings(std::optional<QString> pageToken) override;
  QCoro::Task<CreatedMeeting> createMeeting(QString title, QString description) override;
  QCoro::Task<MeetingReply> deleteMeeting(QString meetingId) override;
  QCoro::Task<UtterancePage> getUtterances(QString meetingId, std::optional<QString> pageToken) override;
  QCoro::Task<MeetingReply> updateUtterance(QString meetingId, QString utteranceId, QString text) override;
  QCoro::Task<SpeakerList> listSpeakers(QString meetingId) override;
  QCoro::Task<MeetingReply> updateSpeaker(QString meetingId, QString speakerId, QString displayName) override;
  QCoro::Task<MergedSpeakers> mergeSpeakers(QString meetingId, QString sourceSpeakerId,
                                            QString targetSpeakerId) override;
  QCoro::Task<RegisteredSpeaker> registerSpeaker(QString meetingId, QString name,
                                                 std::optional<QByteArray> sample) override;
  core::async::Stream<SummaryEvent> generateSummaryStream(QString meetingId, SummaryStyle style,
                                                          std::optional<QString> prompt) override;
  QCoro::Task<MeetingCapabilities> getCapabilities() override;
  QCoro::Task<MeetingExportResult> exportMeeting(QString meetingId, MeetingExportFormat format,
                                                 QString exportDir) override;

  QCoro::Task<CreatedLiveSession> createLiveSession(CreateLiveSessionRequest r) override;
  QCoro::Task<LiveSessionAnswer> setLiveRemoteDescription(SetLiveRemoteDescriptionRequest r) override;
  QCoro::Task<LiveSessionAnswer> addLiveRemoteCandidate(AddLiveRemoteCandidateRequest r) override;
  QCoro::Task<LiveSessionAnswer> controlLiveSession(ControlLiveSessionRequest r) override;
  core::async::Stream<MeetingLiveEvent> watchLiveSession(const core::connection::StreamKey& key,
                                                         WatchLiveSessionRequest r) override;

  QCoro::Task<PostprocessAnswer> startPostprocess(StartPostprocessRequest r) override;
  QCoro::Task<PostprocessAnswer> getPostprocess(QString meetingId) override;
  QCoro::Task<PostprocessAnswer> controlPostprocess(ControlPostprocessRequest r) override;
  core::async::Stream<PostprocessEvent> watchPostprocess(const core::connection::StreamKey& key,
                                                         WatchPostprocessRequest r) override;
};

}  // namespace features::meeting
