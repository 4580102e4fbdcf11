#pragma once

// Every call of the meeting feature to the node agent's meeting services, in the client's models.
// An answer whose error is present failed, and the callers test it. Transport failures are thrown
// (GrpcStatusError); the streams report them as their error.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "features/meeting/domain/models/meeting_answers.h"
#include "features/meeting/domain/models/meeting_live_models.h"
#include "features/meeting/domain/models/meeting_postprocess_models.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace features::meeting {

class MeetingGateway {
 public:
  virtual ~MeetingGateway() = default;

  virtual QCoro::Task<MeetingListPage> listMeetings(std::optional<QString> pageToken) = 0;
  virtual QCoro::Task<CreatedMeeting> createMeeting(QString title, QString description) = 0;
  virtual QCoro::Task<MeetingReply> deleteMeeting(QString meetingId) = 0;
  virtual QCoro::Task<UtterancePage> getUtterances(QString meetingId, std::optional<QString> pageToken) = 0;
  virtual QCoro::Task<MeetingReply> updateUtterance(QString meetingId, QString utteranceId, QString text) = 0;
  virtual QCoro::Task<SpeakerList> listSpeakers(QString meetingId) = 0;
  virtual QCoro::Task<MeetingReply> updateSpeaker(QString meetingId, QString speakerId, QString displayName) = 0;
  virtual QCoro::Task<MergedSpeakers> mergeSpeakers(QString meetingId, QString sourceSpeakerId,
                                                    QString targetSpeakerId) = 0;
  virtual QCoro::Task<RegisteredSpeaker> registerSpeaker(QString meetingId, QString name,
                                                         std::optional<QByteArray> sample) = 0;
  // Throws at once (no stream) while the connector has no channel.
  virtual core::async::Stream<SummaryEvent> generateSummaryStream(QString meetingId, SummaryStyle style,
                                                                  std::optional<QString> prompt) = 0;
  virtual QCoro::Task<MeetingCapabilities> getCapabilities() = 0;
  virtual QCoro::Task<MeetingExportResult> exportMeeting(QString meetingId, MeetingExportFormat format,
                                                         QString exportDir) = 0;

  virtual QCoro::Task<CreatedLiveSession> createLiveSession(CreateLiveSessionRequest r) = 0;
  virtual QCoro::Task<LiveSessionAnswer> setLiveRemoteDescription(SetLiveRemoteDescriptionRequest r) = 0;
  virtual QCoro::Task<LiveSessionAnswer> addLiveRemoteCandidate(AddLiveRemoteCandidateRequest r) = 0;
  virtual QCoro::Task<LiveSessionAnswer> controlLiveSession(ControlLiveSessionRequest r) = 0;
  // Opens the call now, with the key of the live session's watch.
  virtual core::async::Stream<MeetingLiveEvent> watchLiveSession(const core::connection::StreamKey& key,
                                                                 WatchLiveSessionRequest r) = 0;

  virtual QCoro::Task<PostprocessAnswer> startPostprocess(StartPostprocessRequest r) = 0;
  virtual QCoro::Task<PostprocessAnswer> getPostprocess(QString meetingId) = 0;
  virtual QCoro::Task<PostprocessAnswer> controlPostprocess(ControlPostprocessRequest r) = 0;
  virtual core::async::Stream<PostprocessEvent> watchPostprocess(const core::connection::StreamKey& key,
                                                                 WatchPostprocessRequest r) = 0;
};

}  // namespace features::meeting
