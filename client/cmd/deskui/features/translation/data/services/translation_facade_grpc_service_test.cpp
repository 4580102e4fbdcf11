/*
 * Runs the gRPC service against a scripted node agent whose replies are JSON rules per method
 * path, and checks both the values returned and the request bodies the agent recorded. Some tests
 * call the service directly; others inject it into a provider container and drive the file tab's
 * notifier, so that stream events are followed through to a file's final status. Where a method
 * has several rules, one with "times" set to 1 serves a single call and the next call moves on to
 * the following rule, so the order of calls in a test matters. A last test uses a connector with
 * no agent behind it.
 */
#include "features/translation/data/services/translation_facade_grpc_service.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/services/public_failure.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "testing/scripted_node_agent.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::translation {
namespace {

const QString kTranslationService = QStringLiteral("/vantrel.facade.translation.TranslationFacadeService/");

class TranslationFacadeServiceTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // Hides the base method of the same name and adds the service. A failed start returns at the
  // assertion, before connector is dereferenced. Tests must call this before they touch service.
  void startAgent(const QJsonObject& methods) {
    ASSERT_NO_FATAL_FAILURE(ScriptedNodeAgentTest::startAgent(methods));
    service = std::make_shared<TranslationFacadeGrpcService>(*connector);
  }
  // Gives the body of the zero-based i-th request recorded for one method. Fields at their
  // protobuf default are missing from this JSON, which is why several tests check for absence
  // rather than for a zero.
  [[nodiscard]] QJsonObject sent(const QString& method, int i = 0) const {
    return agent.requests(kTranslationService + method).at(i).value("body").toObject();
  }
  // Shared so that it can also be handed to translationFacadeServiceProvider as a
  // TranslationFacadeGateway.
  std::shared_ptr<TranslationFacadeGrpcService> service;
};

// The single rule has no "times", so it suits methods whose answer need not change between calls.
QJsonArray translationAnswer(const QJsonObject& response) { return QJsonArray{QJsonObject{{"response", response}}}; }

// The total is fixed at 3 to fit the good stream below, whose paragraphs have the indices 0, 1 and
// 2.
QJsonObject paragraphMessage(const char* text, int index) {
  return QJsonObject{{"message", QJsonObject{{"paragraphText", text}, {"paragraphIndex", index}, {"totalParagraphs", 3}}}};
}

TEST_F(TranslationFacadeServiceTest, BatchSendsTheTextsAsGivenAndPairsTheResults) {
  // The first call gets the two results, the second the NOT_FOUND error. The processing time is
  // written as a string because protobuf's JSON form does that for 64-bit integers; it comes back
  // as the number 42.
  startAgent({{kTranslationService + "TranslateBatch",
               QJsonArray{QJsonObject{{"times", 1},
                                      {"response", QJsonObject{{"results", QJsonArray{QJsonObject{{"translatedText", "你好"},
                                                                                                  {"detectedSourceLanguage", "en"}},
                                                                                      QJsonObject{{"translatedText", "世界"}}}},
                                                               {"processingTimeMs", "42"}}}},
                          QJsonObject{{"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}}}}}}}}});
  const auto answer = core::async::blockingWait(
      service->translateBatch(QStringLiteral("auto"), QStringLiteral("zh"), {QStringLiteral("Hello"), QStringLiteral(" World ")}));
  // No request id was passed, so the service made one. Its digits depend on the clock, which
  // leaves only the "tr_" prefix to check.
  const auto body = sent("TranslateBatch");
  EXPECT_TRUE(body.value("requestId").toString().startsWith(QStringLiteral("tr_")));
  EXPECT_EQ(body.value("texts").toArray(), (QJsonArray{"Hello", " World "}));
  EXPECT_EQ(body.value("sourceLanguage").toString(), QStringLiteral("auto"));
  EXPECT_FALSE(body.contains("options"));
  EXPECT_FALSE(answer.errorMessage.has_value());
  ASSERT_EQ(answer.results.size(), 2);
  EXPECT_EQ(answer.results.at(0), (TranslationResultInfo{QStringLiteral("你好"), QStringLiteral("en")}));
  EXPECT_EQ(answer.processingTimeMs, 42);

  // The protocol's error is answered, with its public text.
  const auto refused = core::async::blockingWait(
      service->translateBatch(QStringLiteral("en"), QStringLiteral("zh"), {QStringLiteral("x")}, QStringLiteral("id-1")));
  ASSERT_TRUE(refused.errorMessage.has_value());
  EXPECT_FALSE(refused.errorMessage->isEmpty());
  EXPECT_EQ(sent("TranslateBatch", 1).value("requestId").toString(), QStringLiteral("id-1"));
}

// An answer that carries an error failed, whatever its code says: an unspecified code is no success.
TEST_F(TranslationFacadeServiceTest, AnErrorPresentRefusesWhateverItsCode) {
  // The message "ok" and the unspecified code look harmless on purpose. DetectLanguage goes
  // further with an empty error object: the field is present with nothing in it, and that alone
  // must refuse the answer.
  const QJsonObject unspecified{{"code", "ERROR_CODE_UNSPECIFIED"}, {"message", "ok"}};
  startAgent({{kTranslationService + "TranslateBatch",
               translationAnswer({{"error", unspecified}, {"results", QJsonArray{QJsonObject{{"translatedText", "你好"}}}}})},
              {kTranslationService + "DetectLanguage",
               translationAnswer({{"error", QJsonObject{}},
                                  {"detectedLanguages", QJsonArray{QJsonObject{{"languageCode", "en"}}}}})},
              {kTranslationService + "TranslateFileStream",
               QJsonArray{QJsonObject{{"stream", QJsonArray{QJsonObject{{"message", QJsonObject{{"error", unspecified},
                                                                                                {"paragraphText", "段落"},
                                                                                                {"isDone", true}}}}}}}}}});
  const auto batch = core::async::blockingWait(
      service->translateBatch(QStringLiteral("en"), QStringLiteral("zh"), {QStringLiteral("Hello")}));
  ASSERT_TRUE(batch.errorMessage.has_value());
  EXPECT_FALSE(batch.errorMessage->isEmpty());
  const auto detection = core::async::blockingWait(service->detectLanguage(QStringLiteral("Hello")));
  ASSERT_TRUE(detection.errorMessage.has_value());
  EXPECT_FALSE(detection.errorMessage->isEmpty());

  // The file stream is checked through the file tab's notifier, because there the error has to win
  // over the rest of the message.
  core::state::ProviderContainer container(
      {translationFacadeServiceProvider.overrideWithValue(std::shared_ptr<TranslationFacadeGateway>(service))});
  auto& files = container.read(fileTranslationProvider.notifier());
  files.addFiles({{QStringLiteral("txt"), QStringLiteral("a.txt"), QStringLiteral("/in/a.txt")}});
  core::async::blockingWait(files.translateAll());
  // The one streamed message holds an error, a paragraph and isDone together. Had isDone been
  // considered first, the file would end as done.
  EXPECT_EQ(container.read(fileTranslationProvider).files.at(0).status, FileTranslateStatus::error);
}

// Presence alone decides: only an answer without any error is a translation, even beside results.
TEST_F(TranslationFacadeServiceTest, OnlyAnAnswerWithoutAnyErrorTranslates) {
  struct Case {
    QJsonValue error;
    bool refused;
  };
  // A null QJsonValue stands for an answer with no error field at all, the only row expected to
  // translate. The SUCCESS row is refused like the others.
  const Case cases[] = {
      {QJsonValue(), false},
      {QJsonObject{{"code", "ERROR_CODE_UNSPECIFIED"}}, true},
      {QJsonObject{{"code", "ERROR_CODE_SUCCESS"}, {"message", "done"}}, true},
      {QJsonObject{{"message", "quota"}}, true},
      {QJsonObject{{"code", "ERROR_CODE_TIMEOUT"}}, true},
  };
  // Each row becomes a rule good for one call, so the n-th call meets the n-th row. Both loops
  // therefore have to walk the cases in the same order, with exactly one call per row.
  QJsonArray rules;
  for (const auto& c : cases) {
    QJsonObject response{{"results", QJsonArray{QJsonObject{{"translatedText", "你好"}}}}};
    // The key is left out for the null row instead of being written as a JSON null.
    if (!c.error.isNull()) response.insert("error", c.error);
    rules.append(QJsonObject{{"times", 1}, {"response", response}});
  }
  startAgent({{kTranslationService + "TranslateBatch", rules}});
  int row = 0;
  for (const auto& c : cases) {
    // Names the zero-based row in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(row++);
    const auto answer = core::async::blockingWait(
        service->translateBatch(QStringLiteral("en"), QStringLiteral("zh"), {QStringLiteral("Hello")}));
    EXPECT_EQ(answer.errorMessage.has_value(), c.refused);
    if (!c.refused) {
      ASSERT_EQ(answer.results.size(), 1);
      EXPECT_EQ(answer.results.at(0).translatedText, QStringLiteral("你好"));
    }
  }
}

TEST_F(TranslationFacadeServiceTest, LanguagesPutAutoFirstAndFallBackWhenTheAgentFails) {
  // The first call for the languages succeeds and the second fails with UNAVAILABLE, so both paths
  // of getSupportedLanguages run against the same service.
  startAgent({{kTranslationService + "GetSupportedLanguages",
               QJsonArray{QJsonObject{{"times", 1},
                                      {"response", QJsonObject{{"languages", QJsonArray{QJsonObject{{"languageCode", "fr"},
                                                                                                    {"name", "Français"}},
                                                                                        QJsonObject{{"languageCode", "sw"}}}}}}},
                          QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "down"}}}}}},
              {kTranslationService + "DetectLanguage",
               translationAnswer({{"detectedLanguages", QJsonArray{QJsonObject{{"languageCode", "ja"}, {"confidence", 0.75}},
                                                                   QJsonObject{{"languageCode", "zh"}, {"name", "中文"}}}}})}});
  // The script holds just "fr" and "sw". "auto" comes from the service, and "sw", which has no
  // name, shows its code instead.
  const auto languages = core::async::blockingWait(service->getSupportedLanguages());
  EXPECT_EQ(languages, (QList<LanguageInfo>{{QStringLiteral("auto"), QStringLiteral("Auto detect")},
                                            {QStringLiteral("fr"), QStringLiteral("Français")},
                                            {QStringLiteral("sw"), QStringLiteral("sw")}}));
  EXPECT_EQ(core::async::blockingWait(service->getSupportedLanguages()), defaultTranslationLanguages());

  const auto detection = core::async::blockingWait(service->detectLanguage(QStringLiteral("こんにちは")));
  // Comparing the whole body proves that nothing but the text is sent.
  EXPECT_EQ(sent("DetectLanguage"), (QJsonObject{{"text", "こんにちは"}}));
  ASSERT_EQ(detection.languages.size(), 2);
  EXPECT_EQ(detection.languages.at(0).name, QStringLiteral("ja"));
  // 0.75 is exact in binary, so its trip through a float field changes nothing.
  EXPECT_DOUBLE_EQ(detection.languages.at(0).confidence, 0.75);
  EXPECT_EQ(detection.languages.at(1).name, QStringLiteral("中文"));
}

// The file tab's state holder on the wire: a stream that ends well, one cut midway, and the LLM
// route's request.
TEST_F(TranslationFacadeServiceTest, FileStreamsFoldIntoTheirItemAndACutStreamIsAFailure) {
  // The file the node agent says it wrote is there.
  QTemporaryDir agentOut;
  // Lies inside the temporary folder, which is deleted when agentOut goes out of scope; agentOut
  // must therefore outlive the hasOutputFile() check.
  const QString written = agentOut.filePath(QStringLiteral("notes_zh.md"));
  QFile writtenFile(written);
  ASSERT_TRUE(writtenFile.open(QIODevice::WriteOnly));
  writtenFile.close();
  // The middle paragraph is empty on purpose: the expected content has exactly one blank line
  // between the other two texts. The last message carries no text, only the end mark and the
  // output path.
  QJsonArray good{paragraphMessage("第一段", 0), paragraphMessage("", 1), paragraphMessage("第二段", 2),
                  QJsonObject{{"message", QJsonObject{{"isDone", true}, {"outputPath", written}}}}};
  QJsonArray cut{paragraphMessage("半段", 0)};
  // The good stream goes to the first request and the cut one to the second, so the expectations
  // rely on translateAll sending notes.md before cut.txt. Of the LLM streams, the first ends
  // normally but has no isDone, and the second sends one more paragraph after it.
  startAgent({{kTranslationService + "TranslateFileStream",
               QJsonArray{QJsonObject{{"times", 1}, {"stream", good}},
                          QJsonObject{{"stream", cut}, {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "gone"}}}}}},
              {kTranslationService + "TranslateFileWithLLM",
               QJsonArray{QJsonObject{{"times", 1}, {"stream", QJsonArray{QJsonObject{{"message", QJsonObject{{"paragraphText", "LLM"}}}}}}},
                          QJsonObject{{"stream", QJsonArray{QJsonObject{{"message", QJsonObject{{"paragraphText", "LLM"}}}},
                                                            QJsonObject{{"message", QJsonObject{{"isDone", true}}}},
                                                            QJsonObject{{"message", QJsonObject{{"paragraphText", "after"}}}}}}}}}});
  core::state::ProviderContainer container(
      {translationFacadeServiceProvider.overrideWithValue(std::shared_ptr<TranslationFacadeGateway>(service))});
  auto& files = container.read(fileTranslationProvider.notifier());
  files.addFiles({{QStringLiteral("md"), QStringLiteral("notes.md"), QStringLiteral("/in/notes.md")},
                  {QStringLiteral("txt"), QStringLiteral("cut.txt"), QStringLiteral("/in/cut.txt")}});
  core::async::blockingWait(files.translateAll());
  // This is a copy of the state, so it has to be read again after each later run.
  auto state = container.read(fileTranslationProvider);
  ASSERT_EQ(state.files.size(), 2);
  EXPECT_EQ(state.files.at(0).status, FileTranslateStatus::done);
  EXPECT_EQ(state.files.at(0).translatedContent, std::optional<QString>(QStringLiteral("第一段\n\n第二段")));
  EXPECT_TRUE(state.files.at(0).hasOutputFile());
  EXPECT_EQ(state.files.at(1).status, FileTranslateStatus::error);
  // The paragraph that arrived before the failure is dropped; half a text is not kept as a
  // translation.
  EXPECT_FALSE(state.files.at(1).translatedContent.has_value());
  EXPECT_FALSE(state.files.at(1).errorMessage.value_or(QString()).isEmpty());
  EXPECT_FALSE(state.isTranslatingAll);

  const auto body = sent("TranslateFileStream");
  EXPECT_EQ(body.value("filePath").toString(), QStringLiteral("/in/notes.md"));
  EXPECT_EQ(body.value("fileName").toString(), QStringLiteral("notes.md"));
  EXPECT_FALSE(body.contains("chunkSize"));  // 0
  // The comparison covers the whole object, so it also shows that format and translateCodeBlocks
  // were at their defaults and not sent.
  EXPECT_EQ(body.value("output").toObject(), (QJsonObject{{"preserveLayout", true}}));  // no folder: ""

  // From here on a file goes through TranslateFileWithLLM, with the provider set on the next line.
  container.read(translationModeProvider.notifier()).setState(TranslationMode::llm);
  container.read(llmTranslationConfigProvider.notifier()).setState(LLMTranslationConfig{QStringLiteral("prov-1")});
  // The configuration is copied, changed in two fields and set as a whole, so preserveLayout stays
  // true, as the last comparison confirms.
  auto out = state.outputConfig;
  out.outputDir = QStringLiteral("/chosen");
  out.format = FileOutputFormat::pdf;
  files.setOutputConfig(out);
  // A stream that ends without its final message is cut: not a translation, however much came.
  core::async::blockingWait(files.retranslateFile(state.files.at(1).id));
  state = container.read(fileTranslationProvider);
  EXPECT_EQ(state.files.at(1).status, FileTranslateStatus::error);
  // The RPC itself ended with an ok status, so the service reported no error. This text comes from
  // the file tab's side, which noticed that the final message was absent.
  EXPECT_TRUE(state.files.at(1).errorMessage.value_or(QString()).contains(QStringLiteral("未完成")));
  EXPECT_FALSE(state.files.at(1).translatedContent.has_value());
  // What follows the final message changes nothing.
  core::async::blockingWait(files.retranslateFile(state.files.at(1).id));
  state = container.read(fileTranslationProvider);
  EXPECT_EQ(state.files.at(1).status, FileTranslateStatus::done);
  // "after" arrived once isDone had been seen and is not part of the content.
  EXPECT_EQ(state.files.at(1).translatedContent, std::optional<QString>(QStringLiteral("LLM")));
  // The final message named no output path, so there is no output file, even though an output
  // folder was chosen.
  EXPECT_FALSE(state.files.at(1).hasOutputFile());
  const auto llm = sent("TranslateFileWithLLM");
  EXPECT_EQ(llm.value("llmOptions").toObject(), (QJsonObject{{"providerId", "prov-1"}}));
  EXPECT_EQ(llm.value("output").toObject(),
            (QJsonObject{{"outputDir", "/chosen"}, {"format", "TRANSLATE_FILE_OUTPUT_FORMAT_PDF"}, {"preserveLayout", true}}));
}

TEST(TranslationFacadeNoChannelTest, CallsFailAtOnceExceptTheLanguageList) {
  // The folder does not exist, so the connector finds no node agent and the calls have no channel
  // to use.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(QStringLiteral("/nonexistent")));
  TranslationFacadeGrpcService service(connector);
  // Nothing subscribes to the stream here: the call itself has to throw. The batch call is a
  // coroutine, so its exception is checked by waiting on the task.
  EXPECT_ANY_THROW((void)service.translateFileStream({}));
  EXPECT_ANY_THROW(core::async::blockingWait(service.translateBatch({}, {}, {})));
  EXPECT_EQ(core::async::blockingWait(service.getSupportedLanguages()), defaultTranslationLanguages());
}

}  // namespace
}  // namespace features::translation
