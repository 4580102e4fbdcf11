#pragma once

// A fake node agent scenario for live recordings: the meeting handler seeded with the given
// options on the listing, the transcript and the refinement, and the offerer on the live service.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace features::meeting::testing {

[[nodiscard]] inline QString meetingLiveScenario(const QJsonObject& meetingOptions, const QJsonObject& liveOptions) {
  const QJsonObject meetingRule{{"live", "meeting"}, {"options", meetingOptions}};
  const QJsonObject liveRule{{"live", "webrtcOfferer"}, {"options", liveOptions}};
  QJsonObject methods;
  for (const char* m : {"MeetingRecordService/ListMeetings", "MeetingRecordService/GetUtterances",
                        "MeetingPostprocessService/StartMeetingPostprocess",
                        "MeetingPostprocessService/GetMeetingPostprocess",
                        "MeetingPostprocessService/WatchMeetingPostprocess"}) {
    methods.insert(QStringLiteral("/vantrel.facade.meeting.") + QLatin1String(m), QJsonArray{meetingRule});
  }
  for (const char* m : {"CreateMeetingLiveSession", "SetMeetingLiveRemoteDescription", "AddMeetingLiveRemoteIceCandidate",
                        "ControlMeetingLiveSession", "WatchMeetingLiveSession"}) {
    methods.insert(QStringLiteral("/vantrel.facade.meeting.MeetingLiveService/") + QLatin1String(m), QJsonArray{liveRule});
  }
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"machineId", "m"},
                                                     {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                                                     {"methods", methods}})
                               .toJson());
}

}  // namespace features::meeting::testing
