// The seven plugin services against the fake node agent: each client exists only while its worker
// runs, every call reaches its path with the worker-type header and a deadline, the answers decode,
// and a synthesis stream is gathered per item and cancelled on the first error.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "core/connection/connection_providers.h"
#include "core/services/active_space_providers.h"
#include "features/plugins/presentation/pages/settings/asr/providers/asr_client_providers.h"
#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_models.h"
#include "features/plugins/presentation/pages/settings/diarization/providers/diarization_client_providers.h"
#include "features/plugins/presentation/pages/settings/image_embedding/providers/image_embedding_client_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/rerank/debug_tab/rerank_debug_tab.h"
#include "features/plugins/presentation/pages/settings/rerank/providers/rerank_client_providers.h"
#include "features/plugins/presentation/pages/settings/text_embedding/providers/text_embedding_client_providers.h"
#include "features/plugins/presentation/pages/settings/text_embedding/text_embedding_tabs.h"
#include "features/plugins/presentation/pages/settings/translation/providers/translation_client_providers.h"
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_models.h"
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_tab.h"
#include "features/plugins/presentation/pages/settings/tts/providers/tts_client_providers.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"

namespace features::plugin_manager {
namespace {

namespace common = vantrel::client::common;
using core::async::blockingWait;

// Gives the members of the object without the braces around them, ready to be placed inside
// another object: {"a":[1]} becomes "a":[1], and an empty object becomes empty text.
QString pluginMethodsJson(const QJsonObject& methods) {
  // Has to be compact: the indented form ends with a line break, and cutting one character at each
  // end would then leave the closing brace in place.
  const QByteArray json = QJsonDocument(methods).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// A method's script is a list of rules. This one has no match part, so it gives the same response
// to whatever request arrives.
QJsonArray answer(const QJsonObject& response) { return QJsonArray{QJsonObject{{"response", response}}}; }
// One message of a synthesis stream. Protobuf's JSON form carries bytes as base64, so chunk(1,
// "B1", 2) holds itemIndex 1, audioData "QjE=" and totalItems 2. A total of 0 is left out of the
// message instead of being sent as zero.
QJsonObject chunk(int item, const QByteArray& bytes, int total = 0) {
  QJsonObject message{{"itemIndex", item}, {"audioData", QString::fromLatin1(bytes.toBase64())}};
  if (total > 0) {
    message.insert("totalItems", total);
  }
  return QJsonObject{{"message", message}};
}

// The fake agent's scripts, keyed by full method path. Where a method has several rules, those
// with a match come first and the one without takes the remaining requests. Counts of 64 bits,
// such as totalRequests, are written as strings, as protobuf's JSON form does.
QJsonObject pluginServiceMethods() {
  // The message imitates internal text of a worker; the synthesis test checks that it does not
  // reach the error meant for the user.
  const QJsonObject error{{"code", "ERROR_CODE_INTERNAL_ERROR"}, {"message", "Traceback: worker crashed"}};
  return QJsonObject{
      {"/vantrel.client.plugins.asr.ASRService/GetModels",
       answer({{"models", QJsonArray{QJsonObject{{"definition", QJsonObject{{"modelId", "asr-1"}}},
                                                 {"streamingMode", "ASR_STREAMING_MODE_REALTIME_PARTIAL"}}}}})},
      {"/vantrel.client.plugins.asr.ASRService/GetSupportedLanguages",
       answer({{"languages", QJsonArray{QJsonObject{{"languageCode", "zh-CN"}, {"displayName", "中文"}}}}})},
      {"/vantrel.client.plugins.diarization.DiarizationService/GetModels",
       answer({{"models", QJsonArray{QJsonObject{{"embeddingDimension", 192}}}}})},
      {"/vantrel.client.plugins.diarization.DiarizationService/ExtractEmbedding",
       answer({{"embedding", QJsonArray{0.5, -0.25}}, {"dimension", 2}, {"modelName", "ecapa"}})},
      {"/vantrel.client.plugins.tts.TTSService/GetModels",
       answer({{"models", QJsonArray{QJsonObject{{"modelType", "TTS_MODEL_TYPE_BASE"}},
                                     QJsonObject{{"modelType", "TTS_MODEL_TYPE_CUSTOM_VOICE"}}}}})},
      {"/vantrel.client.plugins.tts.TTSService/GetVoices",
       answer({{"voices", QJsonArray{QJsonObject{{"voiceId", "v1"}, {"nativeLanguage", "en-US"}}}}})},
      {"/vantrel.client.plugins.tts.TTSService/GetSupportedLanguages",
       answer({{"languages", QJsonArray{QJsonObject{{"languageCode", "zh"}}}}})},
      {"/vantrel.client.plugins.tts.TTSService/GetSupportedEmotions",
       answer({{"emotions", QJsonArray{QJsonObject{{"emotion", "EMOTION_CALM"}}}}})},
      // The first synthesis interleaves two items; the second fails after two chunks.
      {"/vantrel.client.plugins.tts.TTSService/Synthesize",
       QJsonArray{QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"requestId", "ok"}}}}},
                              {"stream", QJsonArray{chunk(1, "B1", 2), chunk(0, "A1"), chunk(1, "B2")}}},
                  QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"requestId", "fails"}}}}},
                              {"stream", QJsonArray{chunk(0, "A1"), chunk(0, "A2"),
                                                    QJsonObject{{"message", QJsonObject{{"error", error}}}},
                                                    chunk(0, "late")}}},
                  QJsonObject{{"stream", QJsonArray{chunk(0, "RIFF-one", 1)}}}}},
      {"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/ImageEmbed",
       answer({{"vector", QJsonArray{0.1, 0.2}}, {"dimension", 2}})},
      {"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/GetProviderInfo", answer({})},
      {"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/UpdateProvider", answer({{"success", true}})},
      {"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/GetMetrics",
       answer({{"totalRequests", "5"}, {"providerMetrics", QJsonObject{{"clip", QJsonObject{}}}}})},
      {"/vantrel.client.plugins.text_embedding.TextEmbeddingService/TextEmbed",
       answer({{"vector", QJsonArray{1.0, 2.5}}, {"dimension", 2}})},
      {"/vantrel.client.plugins.text_embedding.TextEmbeddingService/GetProviderInfo",
       answer({{"provider", QJsonObject{{"provider", "e5"}, {"available", true}}}})},
      {"/vantrel.client.plugins.text_embedding.TextEmbeddingService/UpdateProvider",
       answer({{"success", false}, {"message", "bad model"}})},
      {"/vantrel.client.plugins.text_embedding.TextEmbeddingService/GetMetrics", answer({{"successRate", 0.5}})},
      {"/vantrel.client.plugins.rerank.RerankService/Rerank",
       QJsonArray{QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"query", "out of range"}}}}},
                              {"response", QJsonObject{{"results", QJsonArray{QJsonObject{{"index", 7}, {"score", 0.9}}}}}}},
                  QJsonObject{{"response", QJsonObject{{"results", QJsonArray{QJsonObject{{"index", 1}, {"score", 0.2}},
                                                                             QJsonObject{{"index", 0}, {"score", 0.9}}}},
                                                       {"modelId", "bge"}}}}}},
      {"/vantrel.client.plugins.translation.TranslationService/Translate",
       answer({{"translatedText", "hello"}, {"processingTimeMs", "3000000000"}})},
      {"/vantrel.client.plugins.translation.TranslationService/TranslateBatch",
       answer({{"results", QJsonArray{QJsonObject{{"translatedText", "a"}}}}})},
      {"/vantrel.client.plugins.translation.TranslationService/DetectLanguage",
       answer({{"detectedLanguages", QJsonArray{QJsonObject{{"languageCode", "zho_Hans"}, {"confidence", 0.875}}}}})},
      {"/vantrel.client.plugins.translation.TranslationService/GetSupportedLanguages",
       answer({{"languages", QJsonArray{QJsonObject{{"languageCode", "eng_Latn"}}}}})},
      {"/vantrel.client.plugins.translation.TranslationService/GetModels", answer({})},
  };
}

class PluginServicesWire : public ::testing::Test {
 protected:
  void SetUp() override {
    node = std::make_unique<core::connection::testing::ConnectedFakeNodeAgent>(
        pluginMethodsJson(pluginServiceMethods()));
    // The override holds a bare pointer to the connector, which belongs to node. So node is made
    // first and, being declared first, is destroyed after the scope.
    scope = std::make_unique<testing::PluginSettingsTestScope>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(node->connector.get())});
  }
  core::state::ProviderContainer& container() { return scope->container; }
  // The one request of the method in the journal.
  QJsonObject onlyRequest(const QString& method) {
    // Fits only methods that a test has called exactly once so far; for repeated calls read the
    // journal directly. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value, hence the guard for an empty journal.
    const auto requests = node->agent.requests(method);
    EXPECT_EQ(requests.size(), 1U) << method.toStdString();
    return requests.empty() ? QJsonObject{} : requests.front();
  }
  // Compares the worker type header, which carries the type as a decimal number in text. Passing
  // false for deadline demands that there is none; it does not skip the check.
  void expectRouted(const QString& method, const char* workerType, bool deadline = true) {
    const auto request = onlyRequest(method);
    EXPECT_EQ(request.value("metadata").toObject().value("x-vantrel-local-plugin-worker-type").toString(),
              QLatin1String(workerType))
        << method.toStdString();
    // A call without a deadline has a JSON null in the journal. A key that is missing altogether
    // is not null to Qt and would count as a deadline.
    EXPECT_EQ(!request.value("deadlineMs").isNull(), deadline) << method.toStdString();
  }

  std::unique_ptr<core::connection::testing::ConnectedFakeNodeAgent> node;
  std::unique_ptr<testing::PluginSettingsTestScope> scope;
};

TEST_F(PluginServicesWire, ClientsExistOnlyWhileTheirWorkerRuns) {
  // A null client is how the provider says that the worker is not running, so whoever reads it
  // must check before calling.
  EXPECT_EQ(container().read(ttsClientProvider), nullptr);
  EXPECT_EQ(container().read(rerankClientProvider), nullptr);
  scope->setRunning(common::WORKER_TYPE_TTS, true);
  const auto first = container().read(ttsClientProvider);
  ASSERT_NE(first, nullptr);
  // Starting one worker brings up no client of another.
  EXPECT_EQ(container().read(rerankClientProvider), nullptr);
  scope->setRunning(common::WORKER_TYPE_TTS, false);
  EXPECT_EQ(container().read(ttsClientProvider), nullptr);
  scope->setRunning(common::WORKER_TYPE_TTS, true);
  // A restarted worker gets a new client, so one kept from before the stop is no longer the
  // current one.
  EXPECT_NE(container().read(ttsClientProvider), first);
}

TEST_F(PluginServicesWire, SpeechCallsCarryTheirWorkerTypeAndDecode) {
  // Must come before the clients are read, as they would be null otherwise.
  for (const auto type : {common::WORKER_TYPE_ASR, common::WORKER_TYPE_TTS, common::WORKER_TYPE_DIARIZATION}) {
    scope->setRunning(type, true);
  }
  const auto asr = container().read(asrClientProvider);
  ASSERT_NE(asr, nullptr);
  const auto models = blockingWait(asr->getModels());
  ASSERT_EQ(models.size(), 1);
  EXPECT_EQ(models[0].modelId, QStringLiteral("asr-1"));
  // The answer names the mode as text; here it has to arrive as the matching enum value.
  EXPECT_EQ(models[0].streamingMode, ASRStreamingMode::realtimePartial);
  // value(0) yields a default item for an empty list, so a missing answer fails the comparison
  // instead of reading out of bounds.
  EXPECT_EQ(blockingWait(asr->getSupportedLanguages()).value(0).displayName, QStringLiteral("中文"));
  expectRouted("/vantrel.client.plugins.asr.ASRService/GetModels", "40");
  expectRouted("/vantrel.client.plugins.asr.ASRService/GetSupportedLanguages", "40");

  const auto tts = container().read(ttsClientProvider);
  ASSERT_NE(tts, nullptr);
  const auto ttsModels = blockingWait(tts->getModels());
  ASSERT_EQ(ttsModels.size(), 2);
  // Two models of different types, in the order the worker sent them.
  EXPECT_EQ(ttsModels[0].modelType, TTSModelType::base);
  EXPECT_EQ(ttsModels[1].modelType, TTSModelType::customVoice);
  EXPECT_EQ(blockingWait(tts->getVoices()).value(0).nativeLanguage, QStringLiteral("en-US"));
  EXPECT_EQ(blockingWait(tts->getSupportedLanguages()).value(0).languageCode, QStringLiteral("zh"));
  EXPECT_EQ(blockingWait(tts->getSupportedEmotions()).value(0).emotion, TTSEmotion::calm);
  // Each of these was called once above, which expectRouted relies on; a second call of one of
  // them in this test would make it fail.
  for (const char* m : {"GetModels", "GetVoices", "GetSupportedLanguages", "GetSupportedEmotions"}) {
    expectRouted(QStringLiteral("/vantrel.client.plugins.tts.TTSService/") + QLatin1String(m), "41");
  }

  const auto diarization = container().read(diarizationClientProvider);
  ASSERT_NE(diarization, nullptr);
  const auto diarizationModels = blockingWait(diarization->getModels());
  // The error travels inside the answer next to the models, so it is checked before they are.
  EXPECT_FALSE(diarizationModels.error.has_value());
  ASSERT_EQ(diarizationModels.models.size(), 1);
  EXPECT_EQ(diarizationModels.models[0].embeddingDimension, 192);
  // The length 28 is given because the literal contains zero bytes and would otherwise end at the
  // first of them. With the 12 zeros after it the sample is 40 bytes long.
  const QByteArray wav = QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0", 28) + QByteArray(12, 0);
  const auto extracted =
      blockingWait(diarization->extractEmbedding(buildExtractEmbeddingRequest(QStringLiteral("1"), wav)));
  ASSERT_EQ(extracted.embedding.size(), 2U);
  // -0.25 has an exact binary form, so the comparison also proves that the sign and the position
  // in the vector survive.
  EXPECT_FLOAT_EQ(extracted.embedding[1], -0.25F);
  EXPECT_EQ(extracted.modelName, QStringLiteral("ecapa"));
  expectRouted("/vantrel.client.plugins.diarization.DiarizationService/ExtractEmbedding", "45");
  // The worker is told 16 kHz mono WAV for every file, here a stereo 44.1 kHz one named .mp3.
  const auto body = onlyRequest("/vantrel.client.plugins.diarization.DiarizationService/ExtractEmbedding")
                        .value("body")
                        .toObject();
  EXPECT_EQ(body.value("sampleRateHz").toInt(), 16000);
  EXPECT_EQ(body.value("channels").toInt(), 1);
  EXPECT_EQ(body.value("audioFormat").toString(), QStringLiteral("AUDIO_FORMAT_WAV"));
  // The bytes go out unaltered, zeros included; only the description sent beside them is fixed.
  EXPECT_EQ(QByteArray::fromBase64(body.value("audioData").toString().toLatin1()), wav);
}

TEST_F(PluginServicesWire, ASynthesisIsGatheredPerItemAndEndsAtTheFirstError) {
  scope->setRunning(common::WORKER_TYPE_TTS, true);
  const auto tts = container().read(ttsClientProvider);
  ASSERT_NE(tts, nullptr);
  TTSSynthesizeRequest request;
  request.requestId = QStringLiteral("ok");
  // The chunks arrive as B1 for item 1, A1 for item 0 and B2 for item 1. Bytes are appended to
  // their own item in order of arrival, which gives A1 for item 0 and B1B2 for item 1.
  const auto done = blockingWait(collectSynthesis(tts, request));
  EXPECT_FALSE(done.error().has_value());
  // Only the first chunk states the total; the later ones without it must not reset it.
  EXPECT_EQ(done.totalItems(), 2);
  ASSERT_EQ(done.audio().size(), 2U);
  EXPECT_EQ(done.audio().at(0), QByteArray("A1"));
  EXPECT_EQ(done.audio().at(1), QByteArray("B1B2"));
  // The false expects a call without a deadline, unlike the other calls checked here. It has to
  // stand before the second synthesis, because expectRouted accepts only a single request of the
  // method.
  expectRouted("/vantrel.client.plugins.tts.TTSService/Synthesize", "41", false);

  QTemporaryDir dir;
  // Neither folder exists yet, so writing the files has to create the whole path.
  const QString folder = dir.filePath(QStringLiteral("new/nested"));
  const auto files = writeSynthesisFiles(folder, 42, done.audio());
  ASSERT_EQ(files.paths.size(), 2);
  // The name is made of the number passed in, 42, and the item's index, 0.
  EXPECT_TRUE(files.paths[0].endsWith(QStringLiteral("/tts_debug_42_0.wav")));
  // 2 bytes of A1 and 4 bytes of B1B2.
  EXPECT_EQ(files.totalBytes, 6);

  // The changed id selects the script that sends A1 and A2, then the error, then one more chunk.
  request.requestId = QStringLiteral("fails");
  const auto failed = blockingWait(collectSynthesis(tts, request));
  ASSERT_TRUE(failed.error().has_value());
  // The caller gets a text in place of the worker's internal message.
  EXPECT_FALSE(failed.error()->contains(QStringLiteral("Traceback")));
  // The two chunks received before the error are dropped as well; a failed run leaves no partial
  // audio.
  EXPECT_FALSE(failed.hasAudio());

  // A stream that never stops sending audio ends at the cap with its text, keeping nothing.
  SynthesisCollector capped(QStringLiteral("too much"), 8);
  TTSSynthesisChunk chunk;
  // Five bytes fit under the limit of 8. The second chunk would bring the sum to 10 and is
  // refused.
  chunk.audioData = QByteArray("12345");
  EXPECT_TRUE(capped.add(chunk));
  // Another item, to show that the limit applies to the sum over the items and not to each one.
  chunk.itemIndex = 1;
  EXPECT_FALSE(capped.add(chunk));
  EXPECT_EQ(capped.error(), QStringLiteral("too much"));
  EXPECT_FALSE(capped.hasAudio());
  // Once ended, the collector stays ended: the dropped audio makes no room for new chunks.
  EXPECT_FALSE(capped.add(chunk));
}

TEST_F(PluginServicesWire, EmbeddingRerankAndTranslationCallsCarryTheirWorkerType) {
  // One test for four workers, running side by side: each call must carry the number of its own
  // worker and not of another one that is up.
  for (const auto type : {common::WORKER_TYPE_IMAGE_EMBEDDING, common::WORKER_TYPE_TEXT_EMBEDDING,
                          common::WORKER_TYPE_RERANK, common::WORKER_TYPE_TRANSLATION}) {
    scope->setRunning(type, true);
  }
  const auto image = container().read(imageEmbeddingClientProvider);
  ASSERT_NE(image, nullptr);
  // An empty request will do, since the script for this method has no match part.
  EXPECT_EQ(blockingWait(image->imageEmbed({})).result.dimension, 2);
  // No provider in the answer is not an empty provider.
  EXPECT_FALSE(blockingWait(image->getProviderInfo()).has_value());
  EXPECT_TRUE(blockingWait(image->updateProvider({})).success);
  const auto metrics = blockingWait(image->getMetrics());
  // Sent as the string "5" and decoded to a number.
  EXPECT_EQ(metrics.totalRequests, 5);
  // The page shows no per-provider figures of the image worker.
  EXPECT_TRUE(metrics.providers.isEmpty());
  for (const char* m : {"ImageEmbed", "GetProviderInfo", "UpdateProvider", "GetMetrics"}) {
    expectRouted(QStringLiteral("/vantrel.client.plugins.image_embedding.ImageEmbeddingService/") + QLatin1String(m),
                 "43");
  }

  const auto text = container().read(textEmbeddingClientProvider);
  ASSERT_NE(text, nullptr);
  // at(1) picks the second value, so a vector cut short or in another order is noticed.
  EXPECT_DOUBLE_EQ(blockingWait(text->textEmbed({})).result.vector.at(1), 2.5);
  const auto textProvider = blockingWait(text->getProviderInfo());
  ASSERT_TRUE(textProvider.has_value());
  EXPECT_TRUE(textProvider->available);
  // A refusal is an ordinary answer with success false, not a failed call, so waiting returns
  // normally and the reason is in the message. The last argument is the key, left unset here.
  EXPECT_EQ(blockingWait(text->updateProvider({QStringLiteral("e5"), {}, {}, std::nullopt})).message,
            QStringLiteral("bad model"));
  EXPECT_DOUBLE_EQ(blockingWait(text->getMetrics()).successRate, 0.5);
  // A key left unset is not on the wire.
  EXPECT_FALSE(onlyRequest("/vantrel.client.plugins.text_embedding.TextEmbeddingService/UpdateProvider")
                   .value("body")
                   .toObject()
                   .value("config")
                   .toObject()
                   .contains("apiKey"));
  for (const char* m : {"TextEmbed", "GetProviderInfo", "GetMetrics"}) {
    expectRouted(QStringLiteral("/vantrel.client.plugins.text_embedding.TextEmbeddingService/") + QLatin1String(m),
                 "42");
  }

  const auto rerank = container().read(rerankClientProvider);
  ASSERT_NE(rerank, nullptr);
  // The empty query does not match the "out of range" rule, so the general rule with the model
  // "bge" answers.
  EXPECT_EQ(blockingWait(rerank->rerank({})).modelId, QStringLiteral("bge"));
  // Kept in a variable because the deadline's length is checked too, which expectRouted does not
  // do.
  const auto rerankCall = onlyRequest("/vantrel.client.plugins.rerank.RerankService/Rerank");
  EXPECT_EQ(rerankCall.value("metadata").toObject().value("x-vantrel-local-plugin-worker-type").toString(), "46");
  // A rerank waits 30 seconds (as the server reads the deadline, give or take the clock).
  EXPECT_GT(rerankCall.value("deadlineMs").toInteger(), 25000);
  EXPECT_LT(rerankCall.value("deadlineMs").toInteger(), 31000);

  const auto translation = container().read(translationClientProvider);
  ASSERT_NE(translation, nullptr);
  // 3000000000 is above 2147483647, the largest signed 32-bit number, so the value must stay 64
  // bits wide all the way from the wire to the result.
  EXPECT_EQ(blockingWait(translation->translate({QStringLiteral("你好"), std::nullopt, QStringLiteral("eng_Latn")}))
                .processingTimeMs,
            3000000000LL);
  EXPECT_EQ(blockingWait(translation->translateBatch({})).translatedTexts, QStringList{"a"});
  EXPECT_FLOAT_EQ(blockingWait(translation->detectLanguage({})).candidates.at(0).confidence, 0.875F);
  EXPECT_EQ(blockingWait(translation->getSupportedLanguages()).at(0).languageCode, QStringLiteral("eng_Latn"));
  // An empty answer decodes to an empty list and is not treated as an error.
  EXPECT_TRUE(blockingWait(translation->getModels()).models.isEmpty());
  // Automatic detection sends no source language at all.
  EXPECT_FALSE(onlyRequest("/vantrel.client.plugins.translation.TranslationService/Translate")
                   .value("body")
                   .toObject()
                   .contains("sourceLanguage"));
  for (const char* m : {"TranslateBatch", "DetectLanguage", "GetSupportedLanguages", "GetModels"}) {
    expectRouted(QStringLiteral("/vantrel.client.plugins.translation.TranslationService/") + QLatin1String(m), "44");
  }
}

// The tabs against the same workers: each turns the loop until its call has been answered.
TEST_F(PluginServicesWire, TheSynthesisBatchEditorKeepsItsItemsAndARunWritesOneFilePerItem) {
  scope->setRunning(common::WORKER_TYPE_TTS, true);
  QTemporaryDir dir;
  // Set before the tab is built and pointing to a folder that does not exist yet, so the run has
  // to create it.
  container().read(core::services::ttsSaveDirectoryProvider.notifier()).setState(dir.filePath(QStringLiteral("out")));
  QWidget host;
  core::state::attachScope(host, container());
  auto* tab = new TTSDebugTab(&host);
  // Waits for two loads: the models, and the languages, which replace the starting language of the
  // clone items with the worker's "zh". The batch is tested for emptiness first because indexing
  // an empty one is undefined.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return !tab->models().isEmpty() && !tab->input().voiceClone.empty() && tab->input().voiceClone[0]->language == QLatin1String("zh"); }));
  // The first model (a base model) clones; choosing the second switches to the custom voice batch.
  tab->selectModel(1);
  // Old cards leave the tree at once when the editor is rebuilt.
  const auto shown = [&](const char* name) {
    // Looks up widgets by object name and keeps those not hidden within the tab. isVisibleTo asks
    // whether a widget would show if the tab did, so the count also works before the host is
    // shown.
    QList<QWidget*> out;
    for (auto* w : tab->findChildren<QWidget*>(QString::fromLatin1(name))) {
      if (w->isVisibleTo(tab)) out << w;
    }
    return out;
  };
  const auto removeButtons = [&] { return shown("tts_batch_remove").size(); };
  // Gives the editor a turn of the loop to build the cards of the other batch.
  QCoreApplication::processEvents();
  EXPECT_EQ(removeButtons(), 2);  // two sample items
  // Low enough that the batch has to scroll, and shown because focus and typing need a visible
  // window.
  host.resize(700, 400);
  host.show();
  // A QPointer becomes null when its widget is destroyed. The later checks on it thus notice a
  // card that was rebuilt rather than kept, without touching freed memory.
  QPointer<QWidget> secondCard = shown("tts_batch_item").value(1);
  ASSERT_TRUE(secondCard);
  // A card's drop-downs are named by their captions.
  auto* picker = secondCard->findChild<QComboBox*>(QStringLiteral("tts_language_picker"));
  ASSERT_NE(picker, nullptr);
  // Screen readers get this name; it has to be the caption, as the drop-down's own text is only
  // the current choice.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(picker)->text(QAccessible::Name), QStringLiteral("Language"));
  auto* typing = secondCard->findChild<QPlainTextEdit*>();
  typing->setFocus();
  // Selected first so that the typed word replaces the sample text instead of being added to it.
  typing->selectAll();
  QTest::keyClicks(typing, QStringLiteral("second"));
  // Typing reaches the batch item at once, with no separate step to take it over.
  EXPECT_EQ(tab->input().customVoice[1]->text, QStringLiteral("second"));
  auto* scroll = tab->findChild<QScrollArea*>()->verticalScrollBar();
  // Halfway down, so that a jump to either end would be seen. The position is read back because
  // the bar limits what it accepts.
  scroll->setValue(scroll->maximum() / 2);
  const int position = scroll->value();
  // Adding and removing items keeps the other cards, what is typed in them, the focus and the scroll.
  tab->addItem();
  // Written straight to the new item at index 2; it lets the batch hold three distinct texts
  // before one is removed.
  tab->input().customVoice[2]->text = QStringLiteral("third");
  QCoreApplication::processEvents();
  EXPECT_EQ(removeButtons(), 3);
  ASSERT_TRUE(secondCard);
  // Compares the widget itself, not its content: the card at index 1 must be the same object as
  // before.
  EXPECT_EQ(shown("tts_batch_item").value(1), secondCard.data());
  EXPECT_TRUE(typing->hasFocus());
  EXPECT_EQ(scroll->value(), position);
  // The first item goes, so the second moves to index 0 and its card has to follow without being
  // rebuilt.
  tab->removeItem(0);
  ASSERT_EQ(tab->input().customVoice.size(), 2U);
  EXPECT_EQ(tab->input().customVoice[0]->text, QStringLiteral("second"));
  ASSERT_TRUE(secondCard);
  EXPECT_EQ(shown("tts_batch_item").value(0), secondCard.data());
  // The number in the name follows the card's place, so it has changed from the second place to
  // the first.
  EXPECT_EQ(secondCard->accessibleName(), QStringLiteral("#1"));
  EXPECT_EQ(typing->toPlainText(), QStringLiteral("second"));
  EXPECT_TRUE(typing->hasFocus());
  // A new item starts with the starting words whatever the plugin offers.
  EXPECT_EQ(tab->input().customVoice[1]->language, QStringLiteral("Chinese"));
  EXPECT_EQ(tab->input().customVoice[1]->speaker, QStringLiteral("Vivian"));
  // Two items are left here: the first call removes one, and the second is refused because it
  // would empty the batch.
  tab->removeItem(0);
  tab->removeItem(0);
  EXPECT_EQ(tab->input().customVoice.size(), 1U);  // a batch keeps one item
  QCoreApplication::processEvents();
  // With a single item left its remove button is hidden too, in line with the refusal.
  EXPECT_EQ(removeButtons(), 0);

  auto run = tab->performSynthesis();
  // Waiting for the busy flag alone could end before the run has begun, so a result or an error is
  // required as well. Accepting an error ends the wait early and lets the check below print its
  // text.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return !tab->isSynthesizing() && (tab->resultPath() || tab->error()); }));
  const auto synth = node->agent.requests("/vantrel.client.plugins.tts.TTSService/Synthesize");
  ASSERT_EQ(synth.size(), 1U);
  const auto body = synth.front().value("body").toObject();
  // The selected model decides which batch is sent, here the custom voice one.
  ASSERT_TRUE(body.contains("customVoice"));
  EXPECT_EQ(body.value("customVoice").toObject().value("items").toArray().size(), 1);
  EXPECT_EQ(body.value("options").toObject().value("encoding").toString(), QStringLiteral("AUDIO_ENCODING_WAV"));
  ASSERT_TRUE(tab->resultPath().has_value()) << tab->error().value_or(QString()).toStdString();
  // Only the start of the name is compared, as the number after it is not known to the test.
  EXPECT_TRUE(tab->resultPath()->startsWith(dir.filePath(QStringLiteral("out/tts_debug_"))));
  QFile written(*tab->resultPath());
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("RIFF-one"));
  // "RIFF-one" is 8 bytes long. The run's request id matches neither scripted one, so the general
  // synthesis rule supplied it.
  EXPECT_EQ(tab->resultSize(), 8);
}

TEST_F(PluginServicesWire, SavingAProviderSendsTheKeyOnlyWhenTypedAndShowsTheWorkersRefusal) {
  scope->setRunning(common::WORKER_TYPE_TEXT_EMBEDDING, true);
  QWidget host;
  core::state::attachScope(host, container());
  auto* tab = new TextEmbeddingConfigTab(&host);
  // The form is filled from the loaded provider, so the test waits for that before it reads or
  // edits the fields.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return tab->provider().has_value() && !tab->isLoading(); }));
  EXPECT_EQ(tab->providerField()->text(), QStringLiteral("e5"));
  std::vector<QString> errors;
  // Both saves end in the same "bad model" text. The second one is heard only because the notifier
  // reports equal states too; otherwise the wait for two errors would run out.
  auto listening = container().listen(textEmbeddingOperationProvider, [&](const auto&, const auto& state) {
    if (state.error) {
      errors.push_back(*state.error);
    }
  });
  // Blanks alone count as no key typed.
  tab->keyField()->setText(QStringLiteral("   "));
  auto first = tab->updateProvider();
  // Waiting for the first refusal before the second save keeps the two requests in a known order
  // in the journal.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return errors.size() == 1; }));
  tab->keyField()->setText(QStringLiteral(" sk-typed "));
  auto second = tab->updateProvider();
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return errors.size() == 2; }));
  EXPECT_EQ(errors[0], QStringLiteral("bad model"));
  const auto updates = node->agent.requests("/vantrel.client.plugins.text_embedding.TextEmbeddingService/UpdateProvider");
  ASSERT_EQ(updates.size(), 2U);
  EXPECT_FALSE(updates[0].value("body").toObject().value("config").toObject().contains("apiKey"));
  // The surrounding spaces are cut off for the wire, while the field keeps what was typed.
  EXPECT_EQ(updates[1].value("body").toObject().value("config").toObject().value("apiKey").toString(), QStringLiteral("sk-typed"));
  // The key is never filled back from the worker.
  EXPECT_EQ(tab->keyField()->text(), QStringLiteral(" sk-typed "));
}

TEST_F(PluginServicesWire, ARerankShowsItsResultsByScoreAndRefusesAnIndexOutsideTheDocumentsSent) {
  scope->setRunning(common::WORKER_TYPE_RERANK, true);
  QWidget host;
  core::state::attachScope(host, container());
  auto* tab = new RerankDebugTab(&host);
  scope->settle();
  // Three lines, but two documents: the blank line is dropped and the spaces around "beta" are
  // trimmed.
  tab->documentsField()->setPlainText(QStringLiteral("alpha\n\n  beta  "));
  auto run = tab->performRerank();
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return !tab->isBusy(); }));
  ASSERT_EQ(tab->results().size(), 2);
  // The worker lists index 1 with score 0.2 before index 0 with 0.9, and sorting by score puts
  // "alpha" first. The indexes count the documents sent, so 1 is "beta" and not the blank line.
  EXPECT_EQ(tab->results()[0].document, QStringLiteral("alpha"));
  EXPECT_EQ(tab->results()[1].document, QStringLiteral("beta"));
  const auto sent = node->agent.requests("/vantrel.client.plugins.rerank.RerankService/Rerank").front().value("body").toObject();
  EXPECT_EQ(sent.value("documents").toArray().size(), 2);
  // Sent without any field being edited, so this is the tab's own default.
  EXPECT_EQ(sent.value("config").toObject().value("maxLength").toInt(), 8192);
  EXPECT_TRUE(sent.value("returnDocuments").toBool());

  // This query selects the rule that answers with index 7, while only indexes 0 and 1 were sent.
  tab->queryField()->setPlainText(QStringLiteral("out of range"));
  auto refused = tab->performRerank();
  // The error is part of the condition because the tab may also be idle before the run has
  // started.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return !tab->isBusy() && tab->error().has_value(); }));
  // The two results of the first run must be gone as well, so that old rows do not stand beside
  // the error.
  EXPECT_TRUE(tab->results().isEmpty());
}

}  // namespace
}  // namespace features::plugin_manager
