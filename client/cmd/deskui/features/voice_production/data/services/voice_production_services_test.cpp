/*
 * Runs the facade and the real wrappers against a scripted node agent and checks both directions:
 * the JSON body of what was sent and the domain values made from the answers. Each test scripts
 * its answers by full method path, starts the agent, calls through the facade with a blocking wait
 * and then reads the recorded requests. The tests pin down which fields are left out, how unknown
 * enum values are mapped, how chapter pages are joined and which exception belongs to which
 * failure. The fixture must be started before the facade is used.
 */
#include "features/voice_production/data/services/voice_production_editor_service.h"
#include "features/voice_production/data/services/voice_production_grpc_service.h"
#include "features/voice_production/data/services/voice_production_project_service.h"
#include "features/voice_production/data/services/voice_production_synthesis_service.h"

#include "core/async/wait.h"
#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "testing/scripted_node_agent.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace features::voice_production {
namespace {

// The prefixes must match the method paths the wrappers call, because both the scripted rules and
// the recorded requests are looked up by full path.
const QString kProjects = QStringLiteral("/vantrel.facade.voice_production.VoiceProductionProjectService/");
const QString kEditor = QStringLiteral("/vantrel.facade.voice_production.VoiceProductionEditorService/");
const QString kSynthesis = QStringLiteral("/vantrel.facade.voice_production.VoiceProductionSynthesisService/");
const QString kTts = QStringLiteral("/vantrel.facade.speech.TTSFacadeService/");

// Makes one rule per response, each good for a single use, so successive calls get the responses
// in the order given. A test needs as many entries as it makes calls.
QJsonArray vpAnswers(std::initializer_list<QJsonObject> responses) {
  QJsonArray rules;
  for (const auto& r : responses) rules.append(QJsonObject{{"times", 1}, {"response", r}});
  return rules;
}

class VoiceProductionServicesTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // Builds the wrappers only after the agent has started, because they take the fixture's
  // connector. The facade comes last since it refers to all three.
  void start(const QJsonObject& methods) {
    ASSERT_NO_FATAL_FAILURE(startAgent(methods));
    projects = std::make_unique<VoiceProductionProjectService>(*connector);
    editor = std::make_unique<VoiceProductionEditorService>(*connector);
    synthesis = std::make_unique<VoiceProductionSynthesisService>(*connector);
    facade = std::make_unique<VoiceProductionGrpcService>(*projects, *editor, *synthesis);
  }
  // The body of the i-th request recorded for this method, counted from 0. Fields at their
  // protobuf default are absent from it, so an expected body lists only the values that were
  // really carried.
  [[nodiscard]] QJsonObject sent(const QString& method, int i = 0) const {
    return agent.requests(method).at(i).value("body").toObject();
  }
  // The deadline as the agent saw it on the first request. Some time has passed by then, so
  // compare it with a tolerance.
  [[nodiscard]] int deadlineMs(const QString& method) const {
    return agent.requests(method).at(0).value("deadlineMs").toInt();
  }
  // Members are destroyed in reverse order, so the facade goes before the wrappers it points to.
  // Keep it declared last.
  std::unique_ptr<VoiceProductionProjectService> projects;
  std::unique_ptr<VoiceProductionEditorService> editor;
  std::unique_ptr<VoiceProductionSynthesisService> synthesis;
  std::unique_ptr<VoiceProductionGrpcService> facade;
};

// Only a message or a code other than 0 and 1 fails an answer; success false alone does not.
TEST_F(VoiceProductionServicesTest, AnAnswerFailsByItsErrorAloneNeverByItsSuccessFlag) {
  // Six answers for six calls. The first three pass: a success code, an unspecified code and no
  // error at all. The last three fail: a message beside a success code, a message beside success
  // true, and a failure code without a message.
  start({{kProjects + "DeleteProject",
          vpAnswers({QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_SUCCESS"}}}, {"success", true}},
                     QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_UNSPECIFIED"}}}},
                     QJsonObject{{"success", false}},
                     QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_SUCCESS"}, {"message", "refused"}}}},
                     QJsonObject{{"error", QJsonObject{{"message", "refused"}}}, {"success", true}},
                     QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}}}}})}});
  EXPECT_TRUE(core::async::blockingWait(facade->deleteProject(QStringLiteral("p1"))));
  // The second answer has no success flag and the third sets it to false. Both return false and
  // neither throws.
  EXPECT_FALSE(core::async::blockingWait(facade->deleteProject(QStringLiteral("p1"))));
  EXPECT_FALSE(core::async::blockingWait(facade->deleteProject(QStringLiteral("p1"))));
  for (int refused = 0; refused < 3; ++refused) {
    // The loop number is printed on a mismatch and tells which of the three failing answers got
    // through.
    EXPECT_THROW((void)core::async::blockingWait(facade->deleteProject(QStringLiteral("p1"))),
                 core::services::CommonPublicFailure)
        << refused;
  }
  // The caller passed only the project ID; the wrapper adds the flag for the audio files.
  EXPECT_EQ(sent(kProjects + "DeleteProject"), (QJsonObject{{"projectId", "p1"}, {"deleteAudioFiles", true}}));
}

TEST_F(VoiceProductionServicesTest, TransportFailuresAndNoChannelFailDifferently) {
  // Here the call itself fails, so there is no answer to check and the exception is the gRPC kind,
  // not the one used for failed answers.
  start({{kProjects + "ListProjects", QJsonArray{QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}}}}}}});
  EXPECT_THROW((void)core::async::blockingWait(facade->listProjects()), core::services::GrpcPublicFailure);

  // A connector over a directory that does not exist has no channel. It is declared before the
  // wrappers that use it, so it is destroyed after them.
  core::connection::NodeAgentConnector offline(core::connection::nodeAgentFilesIn(QStringLiteral("/nonexistent")));
  VoiceProductionProjectService p(offline);
  VoiceProductionEditorService e(offline);
  VoiceProductionSynthesisService s(offline);
  VoiceProductionGrpcService detached(p, e, s);
  // A try block instead of EXPECT_THROW, because the message is checked as well. ADD_FAILURE
  // catches the case where the call returns normally.
  try {
    (void)core::async::blockingWait(detached.listRoles(QStringLiteral("p1")));
    ADD_FAILURE() << "no failure";
  } catch (const core::services::StateError& error) {
    EXPECT_EQ(error.message(), "gRPC service unavailable");
  }
  // The two speech synthesis reads do not throw without a channel: they give a default value and
  // an empty list.
  EXPECT_EQ(core::async::blockingWait(detached.getTTSCapabilities()), TTSCapabilities{});
  EXPECT_TRUE(core::async::blockingWait(detached.getTTSModels()).isEmpty());
}

TEST_F(VoiceProductionServicesTest, ProjectsAndChaptersAreReadFromTheFirstPageAndLinesAreMapped) {
  // The answers mix enum names, known numbers and unknown numbers, and give 64-bit integers as
  // strings, as protobuf's JSON form does. Two listings also offer a next page token, which must
  // not be followed.
  start({{kProjects + "ListProjects",
          vpAnswers({QJsonObject{{"projects", QJsonArray{QJsonObject{{"projectId", "p1"},
                                                                     {"projectName", "红楼梦"},
                                                                     {"status", 77},
                                                                     {"sourceFileSize", "1536"},
                                                                     {"totalChapters", 3},
                                                                     {"defaultTtsConfig", QJsonObject{{"languageCode", "zh-CN"}}}},
                                                         QJsonObject{{"projectId", "p2"}, {"status", "PROJECT_STATUS_READY"}}}},
                                 {"totalCount", 120},
                                 {"nextPageToken", "more"}}})},
         {kProjects + "ListChapters",
          vpAnswers({QJsonObject{{"chapters", QJsonArray{QJsonObject{{"chapterId", "c1"}, {"sequence", 1}, {"status", 0},
                                                                     {"charCount", "4200"}}}},
                                 {"totalCount", 1},
                                 {"nextPageToken", "more"}}})},
         {kEditor + "GetChapterLines",
          vpAnswers({QJsonObject{{"lines", QJsonArray{QJsonObject{{"lineId", "l1"}, {"emotion", 0}, {"synthStatus", 0}},
                                                      QJsonObject{{"lineId", "l2"},
                                                                  {"emotion", 99},
                                                                  {"synthStatus", "LINE_STATUS_COMPLETED"},
                                                                  {"audioFilePath", "/a/l2.wav"},
                                                                  {"audioDurationMs", "125000"},
                                                                  {"ttsOverride", QJsonObject{{"speed", 1.0}}}}}}}})},
         {kProjects + "CreateChapter",
          vpAnswers({QJsonObject{{"chapter", QJsonObject{{"chapterId", "c9"}, {"sequence", 9}}}}})}});
  const auto page = core::async::blockingWait(facade->listProjects());
  EXPECT_EQ(sent(kProjects + "ListProjects"), (QJsonObject{{"pageSize", 50}}));
  ASSERT_EQ(page.projects.size(), 2);
  // The total comes from the answer and not from the list, which holds two projects here.
  EXPECT_EQ(page.total, 120);
  // Status 77 is not a known value and falls back to created, so one odd project does not spoil
  // the whole list.
  EXPECT_EQ(page.projects[0].status, ProjectStatus::created);
  // 1536 bytes divided by 1024 is 1.5.
  EXPECT_EQ(page.projects[0].fileSizeFormatted(), QStringLiteral("1.5 KB"));
  EXPECT_EQ(page.projects[0].defaultTtsConfig.languageCode, QStringLiteral("zh-CN"));
  EXPECT_EQ(page.projects[1].status, ProjectStatus::ready);

  const auto chapters = core::async::blockingWait(facade->listChapters(QStringLiteral("p1")));
  EXPECT_EQ(sent(kProjects + "ListChapters"), (QJsonObject{{"projectId", "p1"}, {"pageSize", 100}}));
  ASSERT_EQ(chapters.chapters.size(), 1);
  EXPECT_EQ(chapters.chapters[0].status, ChapterStatus::pending);
  EXPECT_EQ(chapters.chapters[0].charCount, 4200);

  const auto lines = core::async::blockingWait(facade->getChapterLines(QStringLiteral("c1")));
  EXPECT_EQ(sent(kEditor + "GetChapterLines"), (QJsonObject{{"chapterId", "c1"}, {"pageSize", 500}}));
  ASSERT_EQ(lines.lines.size(), 2);
  // Zero and unknown are mapped differently: emotion 0 stays unspecified, while 99 on the second
  // line becomes neutral.
  EXPECT_EQ(lines.lines[0].emotion, SpeechEmotion::unspecified);
  EXPECT_EQ(lines.lines[0].status, LineStatus::pending);
  EXPECT_FALSE(lines.lines[0].hasTtsOverride());
  EXPECT_EQ(lines.lines[1].emotion, SpeechEmotion::neutral);
  EXPECT_TRUE(lines.lines[1].hasAudio());
  // An override whose speed is just 1.0 still counts as an override.
  EXPECT_TRUE(lines.lines[1].hasTtsOverride());
  // 125000 ms are 125 s, which is 2 minutes and 5 seconds.
  EXPECT_EQ(lines.lines[1].durationFormatted(), QStringLiteral("2m 5s"));

  // The new chapter's sequence is no continuation: one call, nothing read after it.
  const auto created = core::async::blockingWait(facade->createChapter(QStringLiteral("p1"), QString()));
  EXPECT_EQ(created.sequence, 9);
  // Every next token above is left unread (the lines had none): one call each.
  for (const QString method : {kProjects + "ListProjects", kProjects + "ListChapters", kEditor + "GetChapterLines",
                               kProjects + "CreateChapter"}) {
    EXPECT_EQ(agent.requests(method).size(), 1U) << method.toStdString();
  }
}

// A chapter is read page after page until its listing ends; a line listed again on a later page
// (the chapter changed meanwhile) is kept once, and a listing that repeats its token fails plainly.
TEST_F(VoiceProductionServicesTest, AChapterIsReadPageAfterPageUntilItsListingEnds) {
  // Builds one answer with the lines from to to, both included. An empty next leaves the token
  // out, which marks the last page.
  const auto page = [](int from, int to, const QString& next, int total) {
    QJsonArray lines;
    for (int i = from; i <= to; ++i) {
      lines.append(QJsonObject{{"lineId", QStringLiteral("l%1").arg(i)}, {"sequence", i}});
    }
    QJsonObject answer{{"lines", lines}, {"totalCount", total}};
    if (!next.isEmpty()) answer["nextPageToken"] = next;
    return answer;
  };
  // The rule matches requests that contain these fields; other fields, such as the page size, may
  // be there too. Without a token it therefore matches any request for the chapter.
  const auto rule = [](const QString& token, const QJsonObject& answer) {
    QJsonObject request{{"chapterId", "big"}};
    if (!token.isEmpty()) request["pageToken"] = token;
    return QJsonObject{{"match", QJsonObject{{"request", request}}}, {"response", answer}};
  };
  // The rules for p2 and p3 must stand before the one without a token, which would match their
  // requests as well. Line l500 ends the first page and starts the second, and the total grows
  // from 1233 to 1234 in between.
  start({{kEditor + "GetChapterLines",
          QJsonArray{rule("p2", page(500, 999, "p3", 1234)), rule("p3", page(1000, 1234, QString(), 1234)),
                     rule("", page(1, 500, "p2", 1233)),
                     // A listing that hands out the same token again never ends.
                     QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"chapterId", "cycle"}}}}},
                                 {"response", page(1, 2, "loop", 2)}}}}});
  const auto lines = core::async::blockingWait(facade->getChapterLines(QStringLiteral("big")));
  // The pages hold 500, 500 and 235 lines, 1235 together. Line l500 is counted once, which leaves
  // 1234.
  ASSERT_EQ(lines.lines.size(), 1234);
  // The first page said 1233, so this value shows that the last page's count is used.
  EXPECT_EQ(lines.total, 1234);
  for (int i = 0; i < lines.lines.size(); ++i) {
    // Checks the order too: index 499 is l500 and index 500 is l501, so the repeated line kept its
    // first place and left no gap.
    ASSERT_EQ(lines.lines[i].id, QStringLiteral("l%1").arg(i + 1)) << i;
  }
  ASSERT_EQ(agent.requests(kEditor + "GetChapterLines").size(), 3U);
  EXPECT_EQ(sent(kEditor + "GetChapterLines", 0), (QJsonObject{{"chapterId", "big"}, {"pageSize", 500}}));
  // Later requests repeat the chapter and the page size and add the token of the page before.
  EXPECT_EQ(sent(kEditor + "GetChapterLines", 2), (QJsonObject{{"chapterId", "big"}, {"pageSize", 500}, {"pageToken", "p3"}}));

  // The first answer hands out the token loop, and the request made with it gets loop again.
  // Without the pager's check this call would not end.
  EXPECT_THROW((void)core::async::blockingWait(facade->getChapterLines(QStringLiteral("cycle"))),
               core::paging::PagingFailure);
}

TEST_F(VoiceProductionServicesTest, CreateProjectSendsDefaultsAndLeavesEmptyNamesOut) {
  start({{kProjects + "CreateProject",
          QJsonArray{QJsonObject{{"response", QJsonObject{{"project", QJsonObject{{"projectId", "new"}}}}}}}}});
  // The names, the path and the provider stay empty, which is the case where the request should
  // shrink to its defaults.
  CreateProjectArgs manual;
  manual.autoSplit = false;
  manual.splitterType = QStringLiteral("local");
  EXPECT_EQ(core::async::blockingWait(facade->createProject(manual)).id, QStringLiteral("new"));
  // The pitch, the sample rate and autoSplit are set by the wrapper but do not appear, because 0
  // and false are protobuf defaults.
  EXPECT_EQ(sent(kProjects + "CreateProject"),
            (QJsonObject{{"defaultTtsConfig", QJsonObject{{"format", "SPEECH_AUDIO_FORMAT_WAV"}, {"speed", 1}, {"volume", 1}}},
                         {"splitOptions", QJsonObject{{"splitterType", "local"}}}}));
  // The values follow the order of the struct's members: file path, project name, output
  // directory, autoSplit, splitter type, provider.
  CreateProjectArgs novel{QStringLiteral("/books/a.epub"), QStringLiteral("A"), QStringLiteral("/out"), true,
                          QStringLiteral("llm"), QStringLiteral("prov-1")};
  (void)core::async::blockingWait(facade->createProject(novel));
  const auto body = sent(kProjects + "CreateProject", 1);
  EXPECT_EQ(body.value("filePath").toString(), QStringLiteral("/books/a.epub"));
  EXPECT_EQ(body.value("projectName").toString(), QStringLiteral("A"));
  EXPECT_EQ(body.value("outputDir").toString(), QStringLiteral("/out"));
  EXPECT_TRUE(body.value("autoSplit").toBool());
  EXPECT_EQ(body.value("splitOptions").toObject(), (QJsonObject{{"splitterType", "llm"}, {"llmProviderId", "prov-1"}}));
}

TEST_F(VoiceProductionServicesTest, LineUpdatesSendOnlyWhatChanged) {
  start({{kEditor + "UpdateLine", QJsonArray{QJsonObject{{"response", QJsonObject{{"line", QJsonObject{{"lineId", "l1"}}}}}}}}});
  // Each case pairs a set of changes with the whole expected body, so an extra field fails the
  // test just as a missing one does. A pitch or speed of 0.0 still creates the override message,
  // although the number itself is not in it. Text keeps its surrounding spaces. In the last case
  // the empty voice and the volume of -1.0 are left out, while the negative pitch is sent.
  const struct {
    LineChanges changes;
    QJsonObject body;
  } cases[] = {
      {{}, {{"lineId", "l1"}}},
      {{.ttsPitch = 0.0}, {{"lineId", "l1"}, {"ttsOverride", QJsonObject{}}}},
      {{.ttsSpeed = 0.0}, {{"lineId", "l1"}, {"ttsOverride", QJsonObject{}}}},
      {{.emotion = 99}, {{"lineId", "l1"}, {"emotion", "SPEECH_EMOTION_NEUTRAL"}}},
      {{.role = QStringLiteral("黛玉"), .text = QStringLiteral(" 你好 ")},
       {{"lineId", "l1"}, {"role", "黛玉"}, {"text", " 你好 "}}},
      {{.ttsVoiceId = QString(), .ttsLanguageCode = QStringLiteral("zh-CN"), .ttsSpeed = 1.2, .ttsVolume = -1.0,
        .ttsPitch = -0.35},
       {{"lineId", "l1"}, {"ttsOverride", QJsonObject{{"languageCode", "zh-CN"}, {"speed", 1.2}, {"pitch", -0.35}}}}},
  };
  int i = 0;
  for (const auto& c : cases) {
    (void)core::async::blockingWait(facade->updateLine(QStringLiteral("l1"), c.changes));
    auto body = sent(kEditor + "UpdateLine", i);
    // Floats come back through their 32-bit form.
    if (body.contains("ttsOverride")) {
      // JSON values are copied out, so the rounded object has to be stored back into the body
      // below.
      QJsonObject o = body.value("ttsOverride").toObject();
      for (const auto& key : {"speed", "pitch"}) {
        // As a 32-bit float 1.2 reads back as about 1.20000005. Rounding to two decimals gives 1.2
        // again, so cases here must not use finer values.
        if (o.contains(key)) o[key] = std::round(o.value(key).toDouble() * 100) / 100;
      }
      body["ttsOverride"] = o;
    }
    EXPECT_EQ(body, c.body) << i;
    ++i;
  }
}

TEST_F(VoiceProductionServicesTest, RolesAndDetectionSendOnlyWhatIsGiven) {
  start({{kEditor + "UpsertRole", QJsonArray{QJsonObject{{"response", QJsonObject{{"role", QJsonObject{{"role", "黛玉"}}}}}}}},
         {kEditor + "AutoDetectRoles",
          QJsonArray{QJsonObject{{"response", QJsonObject{{"detectedCount", 4}, {"newRoles", QJsonArray{"宝玉", "袭人"}}}}}}},
         {kEditor + "ImportChapterText",
          QJsonArray{QJsonObject{{"response", QJsonObject{{"charsImported", 12}, {"linesCreated", 2}}}}}},
         {kEditor + "DeleteLineAudio", QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}}}}}}});
  (void)core::async::blockingWait(facade->upsertRole(QStringLiteral("p1"), QStringLiteral("黛玉"), {}));
  // With no changes given, only the two fields that identify the role are sent.
  EXPECT_EQ(sent(kEditor + "UpsertRole"), (QJsonObject{{"projectId", "p1"}, {"roleName", "黛玉"}}));
  (void)core::async::blockingWait(facade->upsertRole(QStringLiteral("p1"), QStringLiteral("黛玉"),
                                                     {.voiceId = QStringLiteral("v1"),
                                                      .defaultEmotion = SpeechEmotion::unspecified}));
  // The unspecified emotion was given but does not appear in the body; only the voice does.
  EXPECT_EQ(sent(kEditor + "UpsertRole", 1),
            (QJsonObject{{"projectId", "p1"}, {"roleName", "黛玉"}, {"voiceId", "v1"}}));

  const auto detected = core::async::blockingWait(facade->autoDetectRoles({QStringLiteral("p1"), QStringLiteral("llm-1")}));
  // Only the project and the provider were given, so nothing else may appear in the request.
  EXPECT_EQ(sent(kEditor + "AutoDetectRoles"), (QJsonObject{{"projectId", "p1"}, {"providerId", "llm-1"}}));
  EXPECT_EQ(detected.detectedCount, 4);
  EXPECT_EQ(detected.newRoles, (QStringList{"宝玉", "袭人"}));

  const auto imported = core::async::blockingWait(facade->importChapterText(
      QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("a\nb"), QStringLiteral("Narration"), QStringLiteral("append")));
  // The text goes out unchanged with its single line feed. The separator of two line feeds is
  // added by the wrapper, so by that separator this text is one paragraph.
  EXPECT_EQ(sent(kEditor + "ImportChapterText"),
            (QJsonObject{{"projectId", "p1"}, {"chapterId", "c1"}, {"text", "a\nb"}, {"importMode", "append"},
                         {"paragraphSeparator", "\n\n"}, {"defaultRole", "Narration"}}));
  EXPECT_EQ(imported.charsImported, 12);
  EXPECT_EQ(imported.linesCreated, 2);

  core::async::blockingWait(facade->deleteLineAudio(QStringLiteral("l9")));
  // The caller names only the line; the wrapper adds the request to delete the file as well.
  EXPECT_EQ(sent(kEditor + "DeleteLineAudio"), (QJsonObject{{"lineId", "l9"}, {"deleteFile", true}}));
}

TEST_F(VoiceProductionServicesTest, SynthesisJobsAndWhatTheSpeechSynthesisOffers) {
  // The capabilities have two rules: the first serves one call, and the second answers the next
  // one with an error.
  start({{kSynthesis + "SynthesizeAll", vpAnswers({QJsonObject{{"taskId", "t1"}, {"pendingLines", 9}}})},
         {kSynthesis + "ExportProject", vpAnswers({QJsonObject{}})},
         {kProjects + "ProcessAllChapters", vpAnswers({QJsonObject{{"taskId", "t2"}}})},
         {kTts + "GetTTSCapabilities",
          QJsonArray{QJsonObject{{"times", 1},
                                 {"response",
                                  QJsonObject{{"available", true},
                                              {"modelName", "Cosy"},
                                              {"voices", QJsonArray{QJsonObject{{"voiceId", "a"}, {"supportedLanguages", QJsonArray{"zh-CN"}}},
                                                                    QJsonObject{{"voiceId", "b"}, {"supportedLanguages", QJsonArray{"zh-CN", "en-US"}}}}},
                                              {"models", QJsonArray{QJsonObject{{"modelId", "m"}, {"modelType", 7}}}}}}},
                     QJsonObject{{"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}}}}}}});
  const auto task = core::async::blockingWait(facade->synthesizeAll(QStringLiteral("p1"), QString()));
  // The empty model ID is left out instead of being sent as an empty string.
  EXPECT_EQ(sent(kSynthesis + "SynthesizeAll"), (QJsonObject{{"projectId", "p1"}}));
  EXPECT_EQ(task.pendingLines, 9);
  // The usual 30 s deadline, with 1.5 s of room for the time the call takes.
  EXPECT_NEAR(deadlineMs(kSynthesis + "SynthesizeAll"), 30000, 1500);

  // An answer with no fields has no error either, so it is a success with an empty list of files.
  EXPECT_TRUE(core::async::blockingWait(facade->exportProject(QStringLiteral("p1"), QStringLiteral("/out"))).isEmpty());
  EXPECT_EQ(sent(kSynthesis + "ExportProject"),
            (QJsonObject{{"projectId", "p1"}, {"exportDir", "/out"}, {"includeExcel", true}, {"includeAudio", true}}));
  // Ten minutes instead of 30 s, with 3 s of room.
  EXPECT_NEAR(deadlineMs(kSynthesis + "ExportProject"), 600000, 3000);

  (void)core::async::blockingWait(facade->processAllChapters(QStringLiteral("p1"), QString(), 0, true, 0));
  // Both limits were 0 and the provider was empty, so none of the three is sent.
  EXPECT_EQ(sent(kProjects + "ProcessAllChapters"), (QJsonObject{{"projectId", "p1"}, {"pipelineMode", true}}));

  const auto caps = core::async::blockingWait(facade->getTTSCapabilities());
  EXPECT_TRUE(caps.available);
  // The languages are gathered from the voices. Voice a offers zh-CN and voice b offers zh-CN and
  // en-US, which makes two distinct ones, and en-US comes first although zh-CN was listed before
  // it.
  ASSERT_EQ(caps.languages.size(), 2);
  EXPECT_EQ(caps.languages[0].languageCode, QStringLiteral("en-US"));
  ASSERT_EQ(caps.models.size(), 1);
  // Model type 7 is unknown and becomes unspecified, but the model stays in the list.
  EXPECT_EQ(caps.models[0].modelType, TTSModelType::unspecified);
  // This second call reaches the agent again and gets the error rule. The fallback to default
  // capabilities does not cover a failed answer.
  EXPECT_THROW((void)core::async::blockingWait(facade->getTTSCapabilities()), core::services::CommonPublicFailure);
}

}  // namespace
}  // namespace features::voice_production
