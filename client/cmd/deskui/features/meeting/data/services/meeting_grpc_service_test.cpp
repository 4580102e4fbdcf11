// The meeting gateway against the fake node agent: the fixed fields of every request, the
// streams with their deadlines, exports that never overwrite a file, and calls that follow the
// connector to a node agent on another port.

#include "features/meeting/data/services/meeting_grpc_service.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/rpc_method.h"
#include "core/services/state_error.h"
#include "testing/scripted_node_agent.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace features::meeting {
namespace {

using core::async::blockingWait;
using core::connection::testing::spinUntil;

// The trailing slash lets a bare method name be appended. The joined path is used twice, as the
// key of a scripted rule and to look up the recorded requests, so both must be built from the same
// prefix.
const QString kRecord = QStringLiteral("/vantrel.facade.meeting.MeetingRecordService/");
const QString kSummary = QStringLiteral("/vantrel.facade.meeting.MeetingSummaryService/");

// One meeting that the tests count on in detail: both lines belong to s1, so a merge of s1 moves
// two, and the title holds a slash, which cannot stand in a file name and so exercises the export
// naming. The times are quoted because the JSON form of protobuf writes 64-bit integers as
// strings.
QJsonObject meetingSeed() {
  return QJsonDocument::fromJson(R"({"seed": [{"meeting": {"meetingId": "m1", "title": "周会/复盘",
      "status": "MEETING_STATUS_FINALIZED", "summary": "要点",
      "speakers": [{"speakerId": "s1", "displayName": "张伟", "color": "#1E88E5"}]},
      "utterances": [{"utteranceId": "u1", "sequence": 1, "speakerId": "s1", "speakerName": "张伟",
                      "text": "大家好", "startTimeMs": "0", "endTimeMs": "1500"},
                     {"utteranceId": "u2", "sequence": 2, "speakerId": "s1", "speakerName": "张伟",
                      "text": "开始吧", "startTimeMs": "2000", "endTimeMs": "3000"}]}],
      "summaryDelayMs": 5})")
      .object();
}

// Gives each listed method the same rule with the same seed, and the tests rely on state shared
// between methods: a merge shows up in ListSpeakers, a generated summary in ListMeetings. A test
// that calls a further method needs its name added to one of the two lists.
QJsonObject meetingMethods() {
  const QJsonArray rule{QJsonObject{{"live", "meeting"}, {"options", meetingSeed()}}};
  QJsonObject methods;
  for (const char* m : {"ListMeetings", "CreateMeeting", "DeleteMeeting", "GetUtterances", "UpdateUtterance",
                        "ListSpeakers", "UpdateSpeaker", "MergeSpeakers", "RegisterSpeaker"}) {
    methods.insert(kRecord + QLatin1String(m), rule);
  }
  for (const char* m : {"GenerateSummaryStream", "GetMeetingCapabilities", "ExportMeeting"}) {
    methods.insert(kSummary + QLatin1String(m), rule);
  }
  return methods;
}

class MeetingGatewayTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // Takes the newest request, so it has to be read before the same method is called again. Without
  // a request it gives an empty object, whose missing values read as 0, false or empty text.
  QJsonObject lastBody(const QString& method) {
    const auto sent = agent.requests(method);
    return sent.empty() ? QJsonObject() : sent.back().value(QStringLiteral("body")).toObject();
  }
};

TEST_F(MeetingGatewayTest, RequestsCarryTheFieldsTheClientAlwaysSendsTheSameWay) {
  startAgent(meetingMethods());
  MeetingGrpcService service(*connector);
  const auto listed = blockingWait(service.listMeetings(std::nullopt));
  ASSERT_FALSE(listed.error);
  ASSERT_EQ(listed.meetings.size(), 1);
  auto body = lastBody(kRecord + "ListMeetings");
  // A non-zero value also proves that a request was recorded, which the empty token below could
  // not do, since a missing key reads as empty text too.
  EXPECT_EQ(body.value("pageSize").toInt(), 30);
  EXPECT_EQ(body.value("pageToken").toString(), QString());
  (void)blockingWait(service.listMeetings(QStringLiteral("30")));
  // The token goes out exactly as given; it is text and has nothing to do with the page size of
  // 30.
  EXPECT_EQ(lastBody(kRecord + "ListMeetings").value("pageToken").toString(), QStringLiteral("30"));

  const auto page = blockingWait(service.getUtterances(QStringLiteral("m1"), std::nullopt));
  ASSERT_EQ(page.utterances.size(), 2U);
  body = lastBody(kRecord + "GetUtterances");
  EXPECT_EQ(body.value("pageSize").toInt(), 50);
  // Tested with contains, because reading the value would give 0 both for a missing filter and for
  // one sent as 0.
  EXPECT_FALSE(body.contains("startTimeMsFilter"));
  EXPECT_FALSE(body.contains("endTimeMsFilter"));

  const auto created = blockingWait(service.createMeeting(QStringLiteral("评审"), QStringLiteral("说明")));
  // The id is needed for the delete that follows. Deleting this new meeting rather than m1 keeps
  // the seeded one for the steps below.
  ASSERT_FALSE(created.meeting.id.isEmpty());
  EXPECT_EQ(lastBody(kRecord + "CreateMeeting").value("languageCode").toString(), QStringLiteral("auto"));
  EXPECT_FALSE(blockingWait(service.deleteMeeting(created.meeting.id)).error);
  // Passes when the field is false and also when it is left out, since toBool reads a missing key
  // as false.
  EXPECT_FALSE(lastBody(kRecord + "DeleteMeeting").value("deleteRecording").toBool());

  const auto registered = blockingWait(service.registerSpeaker(QStringLiteral("m1"), QStringLiteral("李娜"), std::nullopt));
  // Must stop the test here if empty, as the optional is dereferenced for the merge target below.
  ASSERT_TRUE(registered.speaker);
  const auto registration = lastBody(kRecord + "RegisterSpeaker").value("registration").toObject();
  // The rate is sent even without a sample, whereas the two audio fields must be left out
  // altogether and not sent empty.
  EXPECT_EQ(registration.value("sampleRateHz").toInt(), 16000);
  EXPECT_FALSE(registration.contains("audioSample"));
  EXPECT_FALSE(registration.contains("audioFormat"));

  // Merging moves the lines and removes the source.
  const auto merged = blockingWait(service.mergeSpeakers(QStringLiteral("m1"), QStringLiteral("s1"),
                                                         registered.speaker->speakerId));
  // Two, because u1 and u2 were both spoken by s1.
  EXPECT_EQ(merged.affectedUtterances, 2);
  // Before the merge there were two speakers, s1 and the newly registered one; only the target is
  // left.
  EXPECT_EQ(blockingWait(service.listSpeakers(QStringLiteral("m1"))).speakers.size(), 1);

  const auto caps = blockingWait(service.getCapabilities());
  EXPECT_TRUE(caps.supportsSummaryGeneration);

  // A hung node agent never leaves a page waiting: every unary call went with a deadline.
  for (const char* m : {"ListMeetings", "GetUtterances", "CreateMeeting", "DeleteMeeting", "RegisterSpeaker",
                        "MergeSpeakers", "ListSpeakers"}) {
    // Looks at each recorded request, not just the last. For a method without requests the loop
    // body never runs, so a method added to this list must also be called above.
    for (const auto& request : agent.requests(kRecord + QLatin1String(m))) {
      EXPECT_GT(request.value(QStringLiteral("deadlineMs")).toDouble(), 0.0) << m;
    }
  }
  // Guards the back() below, which is undefined on an empty list.
  ASSERT_FALSE(agent.requests(kSummary + "GetMeetingCapabilities").empty());
  EXPECT_GT(agent.requests(kSummary + "GetMeetingCapabilities").back().value(QStringLiteral("deadlineMs")).toDouble(), 0.0);
}

TEST_F(MeetingGatewayTest, TheSummaryStreamsInPiecesAndStoresTheText) {
  startAgent(meetingMethods());
  MeetingGrpcService service(*connector);
  QString text;
  bool last = false;
  bool done = false;
  // The callbacks write to text, last and done by reference. These are declared before the
  // subscription, so they are destroyed after it.
  auto subscription = service.generateSummaryStream(QStringLiteral("m1"), SummaryStyle::brief, std::nullopt)
                          .listen([&](const SummaryEvent& e) {
                            text += e.textDelta;
                            // Kept once set, so a later event without the flag cannot clear it.
                            last = last || e.isLast;
                          },
                                  {}, [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_TRUE(last);
  EXPECT_TRUE(text.contains(QStringLiteral("大家好")));
  const auto body = lastBody(kSummary + "GenerateSummaryStream");
  EXPECT_TRUE(body.value("extractActionItems").toBool());
  EXPECT_TRUE(body.value("extractDecisions").toBool());
  EXPECT_EQ(body.value("customPrompt").toString(), QString());
  EXPECT_EQ(body.value("providerId").toString(), QString());
  // The joined pieces must equal the stored text, so a lost or repeated piece fails here. The seed
  // held another summary, so equality also shows that it was replaced.
  EXPECT_EQ(blockingWait(service.listMeetings(std::nullopt)).meetings.at(0).summary, text);
}

TEST_F(MeetingGatewayTest, ExportsAreWrittenIntoTheFolderAndNeverOverAFile) {
  startAgent(meetingMethods());
  MeetingGrpcService service(*connector);
  QTemporaryDir dir;
  // A file of that name is there already: it stays as it is.
  QFile taken(dir.filePath(QStringLiteral("周会_复盘.md")));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("mine");
  taken.close();
  const auto first = blockingWait(service.exportMeeting(QStringLiteral("m1"), MeetingExportFormat::markdown, dir.path()));
  const auto second = blockingWait(service.exportMeeting(QStringLiteral("m1"), MeetingExportFormat::markdown, dir.path()));
  ASSERT_FALSE(first.error);
  ASSERT_EQ(first.exportedFiles.size(), 1);
  ASSERT_EQ(second.exportedFiles.size(), 1);
  // The slash in the title becomes an underscore. The plain name is taken, so numbering starts at
  // 2, and the second export finds that one taken as well and goes on to 3.
  EXPECT_EQ(first.exportedFiles.at(0), dir.filePath(QStringLiteral("周会_复盘 (2).md")));
  EXPECT_EQ(second.exportedFiles.at(0), dir.filePath(QStringLiteral("周会_复盘 (3).md")));
  QFile mine(taken.fileName());
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), QByteArray("mine"));
  QFile written(first.exportedFiles.at(0));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(written.readAll()).contains(QStringLiteral("大家好")));
  const auto body = lastBody(kSummary + "ExportMeeting");
  EXPECT_TRUE(body.value("includeTranscript").toBool());
  EXPECT_TRUE(body.value("includeSummary").toBool());
  EXPECT_FALSE(body.value("includeRecording").toBool(false));
  // A folder that does not exist has to come back as an error in the result; an exception would
  // fail the test.
  EXPECT_TRUE(blockingWait(service.exportMeeting(QStringLiteral("m1"), MeetingExportFormat::srt,
                                                 dir.filePath(QStringLiteral("missing"))))
                  .error);
}

TEST(MeetingGatewayChannel, CallsFollowTheConnectorAndFailWithoutOne) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess first;
  // Both processes get the same machine id and health, so the scripted title is the only
  // difference between them.
  const auto scenario = [](const QJsonObject& methods) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"machineId", "m"},
                                                       {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                                                       {"methods", methods}})
                                 .toJson());
  };
  // A fixed response instead of the live meeting rule: the title tells which process answered.
  const auto titled = [](const char* title) {
    return QJsonObject{{QStringLiteral("/vantrel.facade.meeting.MeetingRecordService/ListMeetings"),
                        QJsonArray{QJsonObject{{"response", QJsonObject{{"meetings", QJsonArray{QJsonObject{
                                                                            {"meetingId", "x"}, {"title", title}}}}}}}}}};
  };
  ASSERT_TRUE(first.start(scenario(titled("first"))));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(first.dataDir()));
  MeetingGrpcService service(connector);
  // No channel yet: the call fails with the connector's state error and nothing is kept broken.
  EXPECT_THROW(blockingWait(service.listMeetings(std::nullopt)), core::services::StateError);
  // Opening a stream without a channel must fail with the same error type as a unary call.
  EXPECT_THROW(core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
                 return (void)service.watchPostprocess(key, WatchPostprocessRequest());
               }),
               core::services::StateError);
  blockingWait(connector.initialize());
  // The same service object that failed above now succeeds, without being built again.
  EXPECT_EQ(blockingWait(service.listMeetings(std::nullopt)).meetings.at(0).title, QStringLiteral("first"));

  core::connection::testing::FakeNodeAgentProcess second;
  ASSERT_TRUE(second.start(scenario(titled("second"))));
  first.stop();
  // The connector was built on the files of the first process, so the new port has to be written
  // there, and before reconnect is called. The second process must already be running for its port
  // to be known.
  first.writePortFile(second.port());
  ASSERT_TRUE(blockingWait(connector.reconnect()));
  EXPECT_EQ(blockingWait(service.listMeetings(std::nullopt)).meetings.at(0).title, QStringLiteral("second"));
}

}  // namespace
}  // namespace features::meeting
