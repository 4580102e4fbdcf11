// The image OCR pages against the fake node agent's OCR worker: configuration round trips (and a
// page opened before the worker ran), single and batch recognition within gRPC's message limit,
// and the metrics stream with its reconnect.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/state/session.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/engine_config_card.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/providers/config_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/queue_config_card.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/recognition_service.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/providers/instance_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/providers/image_providers.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"

namespace features::plugin_manager {
namespace {

namespace common = vantrel::client::common;
using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::spinUntil;

// Prefix of the full gRPC path, ending in the package's dot. A test adds "Service/Method" to it,
// so "ImageOcrService/RecognizeImage" becomes
// "/vantrel.client.plugins.image_ocr.ImageOcrService/RecognizeImage". Scenario keys and
// agent.requests lookups are both built from it and have to spell the path alike, or a lookup
// finds no calls.
constexpr char kOcr[] = "/vantrel.client.plugins.image_ocr.";

// A rule that hands a method to the fake agent's own imageOcr worker instead of a fixed answer.
// The options (delays, a failing name, default configuration) go into the scenario unchanged.
QJsonObject liveOcr(const QJsonObject& options = {}) { return QJsonObject{{"live", "imageOcr"}, {"options", options}}; }

// The OCR worker's methods, all answered by the live worker unless a test scripts its own.
QJsonObject ocrMethods(const QJsonObject& options = {}, const QJsonObject& scripted = {}) {
  // Each live method gets the same options, so a test gives them once. A method's value is an
  // array because it may hold several rules, as the metrics reconnect test uses to answer its
  // second subscription differently.
  QJsonObject methods;
  for (const char* m : {"config.EngineConfigService/GetConfig", "config.EngineConfigService/UpdateConfig",
                        "config.EngineConfigService/ResetConfig", "config.QueueConfigService/GetConfig",
                        "config.QueueConfigService/UpdateConfig", "config.QueueConfigService/ResetConfig",
                        "ImageOcrService/RecognizeImage", "ImageBatchService/SubmitBatchTask",
                        "ImageBatchService/SubscribeBatchTaskProgress", "ImageBatchService/GetBatchTaskResult",
                        "ImageMetricsService/GetMetrics", "ImageMetricsService/SubscribeMetrics"}) {
    methods.insert(QString::fromLatin1(kOcr) + QLatin1String(m), QJsonArray{liveOcr(options)});
  }
  // Scripted entries go in after the live ones because QJsonObject::insert replaces the value of a
  // key that exists. A key outside the list above, such as ImageEngineService/GetSupportedEngines,
  // is simply added. In the other order the live rule would overwrite the script.
  for (auto it = scripted.begin(); it != scripted.end(); ++it) {
    methods.insert(QString::fromLatin1(kOcr) + it.key(), it.value());
  }
  return methods;
}

// Fixture giving each test its own fake agent, connector and provider scope. A test calls start()
// first: until then scope is null and container() has nothing to return.
class ImageOcrWire : public ::testing::Test {
 protected:
  // Brings the three members up in dependency order: agent process, connector, then provider
  // scope. It returns void because the ASSERT macros inside it need that. One test calls it
  // several times, so the endpoint is reset on each call, before the new agent starts.
  void start(const QJsonObject& methods) {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    const QJsonObject scenario{
        {"machineId", "m"}, {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}}, {"methods", methods}};
    ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
    // The connector is pointed at files in the agent's data directory, so it is built only once
    // the agent has started.
    connector =
        std::make_unique<core::connection::NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
    // Waiting here means the providers get a connector whose initialisation has finished, and a
    // test's first call does not race it.
    core::async::blockingWait(connector->initialize());
    // The override carries a raw pointer; the fixture keeps ownership. The connector therefore has
    // to outlive the scope, both at teardown and when a test replaces either of them.
    scope = std::make_unique<testing::PluginSettingsTestScope>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())});
  }
  core::state::ProviderContainer& container() { return scope->container; }
  // Real calls: turn the loop until done holds.
  static bool waitFor(const std::function<bool()>& done) { return spinUntil(done); }
  // The notifiers load once when first read: wait for that load instead of racing it.
  template <class P>
  bool loaded(const P& provider) {
    (void)container().read(provider.notifier());
    // Both conditions are needed: a state can hold a configuration from before while a newer load
    // is still running. Returns false if the wait runs out.
    return waitFor([&] {
      const auto state = container().read(provider);
      return state.config.has_value() && !state.isLoading;
    });
  }

  // Declaration order matters here. Members are destroyed in reverse, so the scope goes first,
  // then the connector its override points to, then the agent process the connector talks to.
  FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
  std::unique_ptr<testing::PluginSettingsTestScope> scope;
};

TEST_F(ImageOcrWire, APageOpenedBeforeTheWorkerRanLoadsTheRealConfigurationAndNeverSavesDefaults) {
  // The worker's defaults differ from the built-in values in what is checked below: PaddleOnly
  // against Auto, and 5 retries against 3. A loaded configuration thus cannot be mistaken for the
  // built-in one.
  start(ocrMethods(QJsonObject{
      {"engineDefaults",
       QJsonObject{
           {"strategy", QJsonObject{{"defaultStrategy", "ENGINE_STRATEGY_PADDLE_ONLY"}}},
           {"fallback", QJsonObject{{"enableFallback", false}, {"retryCount", 5}, {"fallbackTimeoutSeconds", 60}}}}}}));
  // The card is given only its parent, so the container is attached to the host before the card is
  // created beneath it.
  QWidget host;
  core::state::attachScope(host, container());
  auto* card = new EngineConfigCard(&host);
  scope->settle();
  // The worker is stopped: the error shows at once, the controls hold the built-in values and
  // Save waits for a configuration to be loaded.
  EXPECT_EQ(container().read(engineConfigProvider).error, QStringLiteral("Image service disconnected"));
  // Auto and 3 are the built-in values, not the worker's PaddleOnly and 5, so nothing has been
  // loaded yet.
  EXPECT_EQ(card->working().strategy, OcrEngineStrategy::Auto);
  EXPECT_EQ(card->working().retryCount, 3);
  // The button is looked up by object name, which makes that name part of what the card must keep.
  // The null check stops the test before the pointer is used.
  auto* save = card->findChild<QPushButton*>(QStringLiteral("ocr_engine_config_save"));
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save->isEnabled());

  // Starting the worker is the only trigger. The test does not ask for a reload, so the
  // configuration awaited next shows that the provider loads again by itself.
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  ASSERT_TRUE(waitFor([&] { return container().read(engineConfigProvider).config.has_value(); }));
  // The provider's state is in place by now; settling lets the card take it over before its
  // controls are checked.
  scope->settle();
  EXPECT_FALSE(container().read(engineConfigProvider).error.has_value());
  EXPECT_EQ(card->working().strategy, OcrEngineStrategy::PaddleOnly);
  EXPECT_FALSE(card->working().enableFallback);
  EXPECT_EQ(card->working().retryCount, 5);
  EXPECT_TRUE(save->isEnabled());
  // Moving the controls from the built-in values to the loaded ones must not count as an edit that
  // is written back. An update here would have overwritten the worker's configuration with what
  // the page happened to hold.
  EXPECT_TRUE(agent.requests(QString::fromLatin1(kOcr) + "config.EngineConfigService/UpdateConfig").empty());
}

TEST_F(ImageOcrWire, EngineAndQueueConfigurationsRoundTripAndReset) {
  start(ocrMethods());
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& engine = container().read(engineConfigProvider.notifier());
  auto& queue = container().read(queueConfigProvider.notifier());
  ASSERT_TRUE(loaded(engineConfigProvider));
  ASSERT_TRUE(loaded(queueConfigProvider));
  // A copy, so the edits below leave the provider's state alone until updateConfig is called.
  auto data = *container().read(engineConfigProvider).config;
  ASSERT_TRUE(data.fallback.has_value());
  // 9 is unlike the default of 3, so finding it again after the reload, and 3 after the reset,
  // tells the two steps apart.
  data.fallback->retryCount = 9;
  data.strategy = OcrEngineStrategyConfig{OcrEngineStrategy::PaddleFirst};
  EXPECT_TRUE(core::async::blockingWait(engine.updateConfig(data)));
  // Loading again asks the worker, so the 9 checked next is what the worker stored and not merely
  // what the notifier kept from the update.
  core::async::blockingWait(engine.loadConfig());
  EXPECT_EQ(container().read(engineConfigProvider).config->fallback->retryCount, 9);
  // No load follows the reset in this test: the state is expected to show the default of 3 as soon
  // as resetConfig returns.
  EXPECT_TRUE(core::async::blockingWait(engine.resetConfig()));
  EXPECT_EQ(container().read(engineConfigProvider).config->fallback->retryCount, 3);

  // The queue card's Save: the whole working copy, without a priority strategy on the wire.
  QWidget host;
  // As with the engine card, the scope has to be on the host before the card is built under it.
  core::state::attachScope(host, container());
  auto* card = new QueueConfigCard(&host);
  scope->settle();
  // Taken from the card after it settles, so what is sent is the configuration as the card's
  // controls turn it back into data, not the provider's copy.
  const auto sent = card->toConfig();
  EXPECT_TRUE(core::async::blockingWait(queue.updateConfig(sent)));
  const auto updates = agent.requests(QString::fromLatin1(kOcr) + "config.QueueConfigService/UpdateConfig");
  // The engine's update above went to another service path, so exactly one request is expected
  // here, and indexing it below is in range.
  ASSERT_EQ(updates.size(), 1U);
  const auto capacity = updates[0].value("body").toObject().value("config").toObject().value("capacity").toObject();
  // Checks that the key is absent, which differs from being present with an empty or default
  // value.
  EXPECT_FALSE(capacity.contains("priorityStrategy"));
  EXPECT_EQ(capacity.value("maxConcurrency").toInt(), 4);
}

TEST_F(ImageOcrWire, ARefusedUpdateOrResetShowsTheWorkersReasonAndKeepsTheHeldConfiguration) {
  // Three shapes of refusal: a message with an error code, a bare success false, and a message
  // alone. GetConfig stays live, so both pages can still load a configuration that the refusals
  // must then leave in place.
  start(ocrMethods(
      {},
      QJsonObject{
          {"config.EngineConfigService/UpdateConfig",
           QJsonArray{QJsonObject{
               {"response", QJsonObject{{"success", false},
                                        {"message", "配置中的重试次数超出范围"},
                                        {"error", QJsonObject{{"code", "ERROR_CODE_INSUFFICIENT_STORAGE"}}}}}}}},
          {"config.EngineConfigService/ResetConfig", QJsonArray{QJsonObject{{"response", QJsonObject{{"success", false}}}}}},
          {"config.QueueConfigService/ResetConfig",
           QJsonArray{QJsonObject{{"response", QJsonObject{{"success", false}, {"message", "队列中仍有任务"}}}}}}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& engine = container().read(engineConfigProvider.notifier());
  ASSERT_TRUE(loaded(engineConfigProvider));
  // Copied before the refused update, to compare with the state afterwards.
  const auto held = container().read(engineConfigProvider).config;
  // The worker's answer arrives as a normal response with success false, not as a failed call, so
  // updateConfig has to read that field to return false.
  EXPECT_FALSE(core::async::blockingWait(engine.updateConfig(OcrEngineConfig{})));
  const auto state = container().read(engineConfigProvider);
  // The worker's reason, as the embedding pages show theirs; its error code is not read.
  EXPECT_EQ(state.error, QStringLiteral("配置中的重试次数超出范围"));
  ASSERT_TRUE(state.config.has_value());
  EXPECT_EQ(*state.config, *held);
  // Without a reason: the internal failure's public text.
  EXPECT_FALSE(core::async::blockingWait(engine.resetConfig()));
  // A null exception_ptr stands for a failure with no cause to describe, which yields the general
  // public text. It also replaces the reason left by the refused update.
  EXPECT_EQ(container().read(engineConfigProvider).error, core::services::publicErrorMessage(std::exception_ptr()));

  auto& queue = container().read(queueConfigProvider.notifier());
  ASSERT_TRUE(loaded(queueConfigProvider));
  EXPECT_FALSE(core::async::blockingWait(queue.resetConfig()));
  // The queue page follows the same rule as the engine page: a message sent with the refusal is
  // shown as it came.
  EXPECT_EQ(container().read(queueConfigProvider).error, QStringLiteral("队列中仍有任务"));
}

// Items of files of the sizes given, which a run reads when it sends them.
std::vector<ImageItemPtr> ocrItems(const std::vector<std::pair<QString, int>>& files) {
  // One folder shared by all calls and removed when the process ends. The files thus outlive the
  // call that wrote them, which a run needs because it opens them later. Reusing a name rewrites
  // the same file, since WriteOnly truncates it.
  static QTemporaryDir folder;
  std::vector<ImageItemPtr> items;
  for (const auto& [name, size] : files) {
    auto item = std::make_shared<ImageItem>();
    // The id is "id-" plus the file name, so a.png becomes "id-a.png". The scripted streams name
    // images by this id and must be changed along with it.
    item->id = QStringLiteral("id-") + name;
    item->name = name;
    item->path = folder.filePath(name);
    // Declared inside the loop, so the file is closed and its bytes flushed at the end of each
    // pass, before a run can read it.
    QFile file(item->path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    // The size as it was when the item was added. A file that later differs from it is how the
    // changed-file test gets its refusal.
    item->size = size;
    items.push_back(item);
  }
  return items;
}

TEST_F(ImageOcrWire, OneImageIsRecognisedAloneAndSeveralAsABatch) {
  // failWhen is matched by blurry.png below and by no other file here, so one image of the batch
  // fails. The three lines are what each recognised image is expected to return.
  start(ocrMethods(QJsonObject{{"imageDelayMs", 5}, {"failWhen", "blurry"}, {"lines", QJsonArray{"a", "b", "c"}}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& batch = container().read(batchRecognitionProvider.notifier());
  std::vector<QString> errors;
  int changes = 0;
  // The first callback receives failures of a run as a whole; the failure of a single image is
  // kept on its item instead. The checks on errors below rely on that split.
  OcrRecognitionService service(
      &container(), batch.lifetime(), ocr_debug::OcrOptions{}, true, false,
      [&](const core::feedback::CaughtFailure& e) { errors.push_back(e.text); }, [&] { ++changes; });

  const auto single = ocrItems({{"receipt.png", 100}});
  core::async::blockingWait(service.recognizeSingle(single[0]));
  EXPECT_EQ(single[0]->status, ImageItemStatus::completed);
  ASSERT_TRUE(single[0]->result.has_value());
  EXPECT_EQ(single[0]->result->lines.size(), 3U);
  // The item carries its own copy of the time the worker reported, not a time measured by the
  // client.
  EXPECT_EQ(single[0]->processingTimeMs, single[0]->result->processingTimeMs);
  // A single image goes through RecognizeImage alone, without a batch task being created for it.
  EXPECT_TRUE(agent.requests(QString::fromLatin1(kOcr) + "ImageBatchService/SubmitBatchTask").empty());

  const auto several = ocrItems({{"one.png", 50}, {"blurry.png", 50}, {"three.png", 50}});
  std::vector<double> progress;
  core::async::blockingWait(service.recognizeBatch(several, [&](double p, int) { progress.push_back(p); }));
  EXPECT_EQ(several[0]->status, ImageItemStatus::completed);
  EXPECT_EQ(several[1]->status, ImageItemStatus::error);
  // The failed image's text carries the code, while the images on both sides of it complete: one
  // failure does not end the batch.
  EXPECT_TRUE(several[1]->errorMessage->contains(QStringLiteral("VT-7063")));
  EXPECT_EQ(several[2]->status, ImageItemStatus::completed);
  ASSERT_FALSE(progress.empty());
  // A failed image counts as dealt with, so progress still reaches 1.0 with two completed and one
  // failed.
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  // The blurry image's failure stays on its item and is not reported as a failure of the run.
  EXPECT_TRUE(errors.empty());
  // Still the one call from the single image above: the batch did not send its images one by one.
  EXPECT_EQ(agent.requests(QString::fromLatin1(kOcr) + "ImageOcrService/RecognizeImage").size(), 1U);
  EXPECT_EQ(agent.requests(QString::fromLatin1(kOcr) + "ImageBatchService/GetBatchTaskResult").size(), 1U);
  // A hung worker never holds a page: every unary call has a deadline, the recognition's beyond
  // its own 30-second limit.
  for (const char* method : {"ImageOcrService/RecognizeImage", "ImageBatchService/SubmitBatchTask",
                             "ImageBatchService/GetBatchTaskResult"}) {
    // The agent records the deadline it received with each call. The loop stops at an empty list,
    // so front() is not read from one.
    const auto calls = agent.requests(QString::fromLatin1(kOcr) + QLatin1String(method));
    ASSERT_FALSE(calls.empty()) << method;
    EXPECT_GT(calls.front().value("deadlineMs").toDouble(), 30000.0) << method;
  }
}

TEST_F(ImageOcrWire, BatchesStayWithinTheMessageLimitAndATooLargeImageIsRefusedByName) {
  start(ocrMethods(QJsonObject{{"imageDelayMs", 1}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& batch = container().read(batchRecognitionProvider.notifier());
  std::vector<QString> errors;
  OcrRecognitionService service(
      &container(), batch.lifetime(), ocr_debug::OcrOptions{}, true, false,
      [&](const core::feedback::CaughtFailure& e) { errors.push_back(e.text); }, [] {});
  constexpr int kMiB = 1024 * 1024;
  // Two images of 1.5 MiB make 3 MiB; a third would make 4.5 MiB, past gRPC's usual 4 MiB. The 5
  // MiB image cannot fit even alone. It stands between a and b to show that a refused image does
  // not split the batch around it.
  const auto items =
      ocrItems({{"a.jpg", 3 * kMiB / 2}, {"huge.jpg", 5 * kMiB}, {"b.jpg", 3 * kMiB / 2}, {"c.jpg", 3 * kMiB / 2}});
  // More than the default wait is allowed, because several megabytes are read, encoded and sent to
  // another process.
  core::async::blockingWait(service.recognizeBatch(items, {}), std::chrono::seconds(60));
  EXPECT_EQ(items[1]->status, ImageItemStatus::error);
  EXPECT_TRUE(items[1]->errorMessage->contains(QStringLiteral("huge.jpg")));
  // The refusal appears twice, on the item and through the failure callback, and both name the
  // file so the user can tell which one to shrink.
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("huge.jpg")));
  for (const int index : {0, 2, 3}) {
    EXPECT_EQ(items[static_cast<std::size_t>(index)]->status, ImageItemStatus::completed) << index;
  }
  // Two submissions (a+b, then c), each under the limit; the huge one never left the client.
  const auto submissions = agent.requests(QString::fromLatin1(kOcr) + "ImageBatchService/SubmitBatchTask");
  // The count also rules out a submission for the refused image alone, and guards the two indexes
  // below.
  ASSERT_EQ(submissions.size(), 2U);
  EXPECT_EQ(submissions[0].value("body").toObject().value("images").toArray().size(), 2);
  EXPECT_EQ(submissions[1].value("body").toObject().value("images").toArray().size(), 1);
}

// A run reads each image's file as it sends it: one gone since it was added, or changed, is told so
// by its cause and left out of its batch, and the rest are sent as they are on disk.
TEST_F(ImageOcrWire, AnImageWhoseFileWentOrChangedIsToldSoAndTheRestAreSent) {
  start(ocrMethods(QJsonObject{{"imageDelayMs", 1}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& batch = container().read(batchRecognitionProvider.notifier());
  std::vector<QString> errors;
  OcrRecognitionService service(
      &container(), batch.lifetime(), ocr_debug::OcrOptions{}, true, false,
      [&](const core::feedback::CaughtFailure& e) { errors.push_back(e.text); }, [] {});
  // Each item records 40 bytes. The files are altered after this point, so the items no longer
  // match what is on disk.
  const auto items = ocrItems({{"kept.png", 40}, {"gone.png", 40}, {"grown.png", 40}});
  ASSERT_TRUE(QFile::remove(items[1]->path));
  {
    // The block closes the file before the run starts, so the four extra bytes are on disk: 44
    // against the recorded 40.
    QFile grown(items[2]->path);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("more");
  }
  core::async::blockingWait(service.recognizeBatch(items, {}), std::chrono::seconds(60));
  EXPECT_EQ(items[0]->status, ImageItemStatus::completed);
  EXPECT_EQ(items[1]->status, ImageItemStatus::error);
  // The text is the cause followed by the full path, so a missing file and a changed one can be
  // told apart.
  EXPECT_EQ(items[1]->errorMessage, QStringLiteral("文件不存在：") + items[1]->path);
  EXPECT_EQ(items[2]->status, ImageItemStatus::error);
  EXPECT_EQ(items[2]->errorMessage, QStringLiteral("文件在读取时被改动：") + items[2]->path);
  const auto submissions = agent.requests(QString::fromLatin1(kOcr) + "ImageBatchService/SubmitBatchTask");
  // Two of the three images drop out, yet the batch is still sent with the one that remains.
  ASSERT_EQ(submissions.size(), 1U);
  const QJsonArray sent = submissions[0].value("body").toObject().value("images").toArray();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].toObject().value("filename").toString(), QStringLiteral("kept.png"));
  // Bytes travel as base64 in the JSON form of a protobuf message, so they are decoded before
  // being compared with the 40 bytes written.
  EXPECT_EQ(QByteArray::fromBase64(sent[0].toObject().value("imageData").toString().toLatin1()), QByteArray(40, 'x'));

  // Alone, the same: the file is read when it is sent, and one gone is never sent.
  const auto single = ocrItems({{"alone.png", 40}});
  // Removed after the item was made. If the bytes had been read when the image was added, the
  // single run would have succeeded.
  ASSERT_TRUE(QFile::remove(single[0]->path));
  core::async::blockingWait(service.recognizeSingle(single[0]));
  EXPECT_EQ(single[0]->status, ImageItemStatus::error);
  EXPECT_EQ(single[0]->errorMessage, QStringLiteral("文件不存在：") + single[0]->path);
  // The batch above does not use this method, so an empty list means the missing image caused no
  // call at all.
  EXPECT_TRUE(agent.requests(QString::fromLatin1(kOcr) + "ImageOcrService/RecognizeImage").empty());
}

TEST_F(ImageOcrWire, AFailedStreamFailsWhatIsLeftAndKeepsWhatCompleted) {
  // The scripted stream reports a.png as completed at half progress and then breaks with
  // UNAVAILABLE. Its completedResult carries both a result and an error object, so the outcome
  // depends on reading the error's code and not just on the object being there.
  start(ocrMethods(
      {},
      QJsonObject{
          {"ImageBatchService/SubscribeBatchTaskProgress",
           QJsonArray{QJsonObject{
               {"stream",
                QJsonArray{QJsonObject{
                    {"message", QJsonObject{{"eventType", "PROGRESS_EVENT_TYPE_IMAGE_COMPLETED"},
                                            {"overallProgress", 0.5},
                                            {"completedCount", 1},
                                            {"currentImageId", "nobody"},
                                            {"completedResult",
                                             QJsonObject{{"imageId", "id-a.png"},
                                                         {"result", QJsonObject{{"fullText", "A"}}},
                                                         {"error", QJsonObject{{"code", "ERROR_CODE_SUCCESS"}}}}}}}}}},
               {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "worker crashed"}}}}}}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& batch = container().read(batchRecognitionProvider.notifier());
  std::vector<QString> errors;
  OcrRecognitionService service(
      &container(), batch.lifetime(), ocr_debug::OcrOptions{}, true, false,
      [&](const core::feedback::CaughtFailure& e) { errors.push_back(e.text); }, [] {});
  const auto items = ocrItems({{"a.png", 10}, {"b.png", 10}});
  core::async::blockingWait(service.recognizeBatch(items, {}));
  // A success code counts as no error; the unknown current id marked the first item, which had
  // already completed by then.
  EXPECT_EQ(items[0]->status, ImageItemStatus::completed);
  // b.png had no outcome when the stream broke. It is failed rather than left waiting.
  EXPECT_EQ(items[1]->status, ImageItemStatus::error);
  ASSERT_EQ(errors.size(), 1U);
  // The transport's own message is for logs; the page shows a public text in its place.
  EXPECT_FALSE(errors[0].contains(QStringLiteral("worker crashed")));
  // A stream that fails is the end of the run: the results are not fetched, unlike after a stream
  // that ends normally.
  EXPECT_TRUE(agent.requests(QString::fromLatin1(kOcr) + "ImageBatchService/GetBatchTaskResult").empty());
}

// A stream that repeats or goes back: an image's first outcome stands (a later failure for it is not
// taken), and a progress or count told lower does not move the display back.
TEST_F(ImageOcrWire, RepeatsAndStepsBackInTheStreamChangeNothingTheyShouldNot) {
  // Builds one progress message. Without a result the completedResult key is left out altogether,
  // so the event only moves the figures.
  const auto event = [](double progress, int count, std::optional<QJsonObject> result) {
    QJsonObject message{{"overallProgress", progress}, {"completedCount", count}};
    if (result) message.insert("completedResult", *result);
    return QJsonObject{{"message", message}};
  };
  const QJsonObject done{{"imageId", "id-a.png"}, {"result", QJsonObject{{"fullText", "A"}}}};
  const QJsonObject failedAgain{{"imageId", "id-a.png"},
                                {"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}, {"message", "late"}}}};
  // The events in order are (0.5, 1) with a.png done, (0.6, 1) with a late failure for the same
  // image, and (0.3, 0) as a step back. The closing error then ends the stream with b.png still
  // open.
  start(ocrMethods({}, QJsonObject{{"ImageBatchService/SubscribeBatchTaskProgress",
                                    QJsonArray{QJsonObject{
                                        {"stream", QJsonArray{event(0.5, 1, done), event(0.6, 1, failedAgain),
                                                              event(0.3, 0, std::nullopt)}},
                                        {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "gone"}}}}}}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& batch = container().read(batchRecognitionProvider.notifier());
  // Both callbacks are empty functions here, so the service has to check them before calling, as
  // it must for the empty progress callback in other tests.
  OcrRecognitionService service(&container(), batch.lifetime(), ocr_debug::OcrOptions{}, true, false, {}, {});
  const auto items = ocrItems({{"a.png", 10}, {"b.png", 10}});
  std::vector<std::pair<double, int>> shown;
  core::async::blockingWait(service.recognizeBatch(items, [&](double p, int c) { shown.emplace_back(p, c); }));
  EXPECT_EQ(items[0]->status, ImageItemStatus::completed);
  // The first result is still held, so the late failure changed neither the status nor the data.
  ASSERT_TRUE(items[0]->result.has_value());
  EXPECT_EQ(items[1]->status, ImageItemStatus::error);
  // Each entry is compared with the one before it. Had the last event been passed on as it came,
  // 0.3 after 0.6 and 0 after 1 would fail here.
  for (std::size_t i = 1; i < shown.size(); ++i) {
    EXPECT_GE(shown[i].first, shown[i - 1].first);
    EXPECT_GE(shown[i].second, shown[i - 1].second);
  }
  ASSERT_FALSE(shown.empty());
  // The count stays at 1: the 0 of the last event did not lower it, and failing b.png at the end
  // did not raise it.
  EXPECT_EQ(shown.back().second, 1);
}

TEST_F(ImageOcrWire, AStreamThatEndsWithoutATerminalEventStillFetchesTheResults) {
  // The stream gives one progress message and ends without an error, while submitting and fetching
  // stay live. The client cannot tell from this stream how the images ended.
  start(ocrMethods(
      {},
      QJsonObject{{"ImageBatchService/SubscribeBatchTaskProgress",
                   QJsonArray{QJsonObject{
                       {"stream", QJsonArray{QJsonObject{{"message", QJsonObject{{"overallProgress", 0.2}}}}}}}}}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& batch = container().read(batchRecognitionProvider.notifier());
  OcrRecognitionService service(&container(), batch.lifetime(), ocr_debug::OcrOptions{}, true, false, {}, {});
  const auto items = ocrItems({{"a.png", 10}, {"b.png", 10}});
  core::async::blockingWait(service.recognizeBatch(items, {}));
  // The live worker never ran them (its stream was replaced), so the fetch finds no results, and
  // neither image is left pending after the run.
  EXPECT_EQ(agent.requests(QString::fromLatin1(kOcr) + "ImageBatchService/GetBatchTaskResult").size(), 1U);
  // An image with no outcome after the fetch is failed too, so no item keeps a waiting state that
  // nothing would end.
  for (const auto& item : items) {
    EXPECT_EQ(item->status, ImageItemStatus::error);
  }
}

TEST_F(ImageOcrWire, AQuietProgressStreamIsNoLongerWaitedForAndACancelStopsTheRunAtOnce) {
  // The event names id-a.png, which turns that item to processing. The test uses this change to
  // know that the event has arrived.
  const auto progress = QJsonObject{{"message", QJsonObject{{"overallProgress", 0.1}, {"currentImageId", "id-a.png"}}}};
  // With hold the stream stays open after its one message, neither ending nor failing, so only the
  // client's own limit or a cancel can finish the run. The fetch is scripted to return no results.
  start(ocrMethods({}, QJsonObject{{"ImageBatchService/SubscribeBatchTaskProgress",
                                    QJsonArray{QJsonObject{{"stream", QJsonArray{progress}}, {"hold", true}}}},
                                   {"ImageBatchService/GetBatchTaskResult", QJsonArray{QJsonObject{{"response", QJsonObject{}}}}}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& batch = container().read(batchRecognitionProvider.notifier());
  const QString subscribe = QString::fromLatin1(kOcr) + "ImageBatchService/SubscribeBatchTaskProgress";
  const QString fetch = QString::fromLatin1(kOcr) + "ImageBatchService/GetBatchTaskResult";
  ocr_debug::OcrOptions options;
  options.timeoutSeconds = 300;
  // The silence allowed grows with the time one image may take.
  EXPECT_EQ(OcrRecognitionService::stallLimit(ocr_debug::OcrOptions{}), std::chrono::minutes(2));
  // 300 seconds for one image plus 30 makes 330. A fixed two minutes would give up on a slow image
  // that is still within its own time.
  EXPECT_EQ(OcrRecognitionService::stallLimit(options), std::chrono::seconds(330));
  // Wraps a run as a coroutine that sets done when it is over, so the test can move the clock
  // meanwhile. The items are taken by value and live in the coroutine's frame; the service and
  // done are references and have to outlive it. The lambda captures nothing, as captures would not
  // be kept in that frame.
  const auto run = [](OcrRecognitionService& service, std::vector<ImageItemPtr> items, bool& done) -> QCoro::Task<> {
    co_await service.recognizeBatch(std::move(items), {});
    done = true;
  };

  // Quiet: the last event's silence outlasts the limit, the results are fetched, what has none says why.
  std::vector<QString> errors;
  OcrRecognitionService quiet(&container(), batch.lifetime(), options, true, false,
                              [&](const core::feedback::CaughtFailure& e) { errors.push_back(e.text); }, [] {});
  const auto items = ocrItems({{"a.png", 10}, {"b.png", 10}});
  bool done = false;
  auto task = run(quiet, items, done);
  // The silence is counted from the last event, so the clock may move only after that event has
  // been handled. Advancing earlier would measure from a different moment.
  ASSERT_TRUE(waitFor([&] { return items[0]->status == ImageItemStatus::processing; }));
  // One second short of the 330: the run must still be waiting. The next advance brings it exactly
  // to the limit.
  scope->clock.advance(std::chrono::seconds(329));
  scope->settle();
  EXPECT_FALSE(done);
  scope->clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(waitFor([&] { return done; }));
  // Giving up on the stream still asks once for the results, in case images finished without an
  // event.
  EXPECT_EQ(agent.requests(fetch).size(), 1U);
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0], QStringLiteral("识别服务长时间没有进度，已停止等待"));
  for (const auto& item : items) {
    EXPECT_EQ(item->status, ImageItemStatus::error);
    // The items get the same text as the run's failure, since the fetch had no outcome for either
    // of them.
    EXPECT_EQ(item->errorMessage, errors[0]);
  }

  // Cancelled: no waiting, no fetch, nothing reported as a failure.
  auto control = std::make_shared<OcrRunControl>();
  // The list is shared with the first run, so it is emptied for the final check to speak of the
  // cancelled run alone.
  errors.clear();
  OcrRecognitionService cancelled(&container(), batch.lifetime(), ocr_debug::OcrOptions{}, true, false,
                                  [&](const core::feedback::CaughtFailure& e) { errors.push_back(e.text); }, [] {}, control);
  const auto more = ocrItems({{"c.png", 10}, {"d.png", 10}});
  // The first run has ended and no longer writes to done, so the flag can be used again.
  done = false;
  auto second = run(cancelled, more, done);
  // The agent's count includes the first run's subscription, so 2 means that the second run has
  // opened its stream. The cancel then meets a run that is really waiting.
  ASSERT_TRUE(agent.waitForRequests(subscribe, 2));
  // Both states are accepted because the scripted event names id-a.png, which is neither of these
  // items. What matters is that the run has not finished them yet.
  ASSERT_TRUE(waitFor([&] { return more[0]->status == ImageItemStatus::pending || more[0]->status == ImageItemStatus::processing; }));
  control->cancel();
  // The clock is not moved after the cancel, so the run cannot have ended through its silence
  // limit.
  ASSERT_TRUE(waitFor([&] { return done; }));
  // The one fetch is still that of the first run.
  EXPECT_EQ(agent.requests(fetch).size(), 1U);
  EXPECT_TRUE(errors.empty());
  for (const auto& item : more) {
    EXPECT_EQ(item->errorMessage, QStringLiteral("已取消识别"));
  }
}

TEST_F(ImageOcrWire, TheMetricsStreamReconnectsAfterATransportFailureOnly) {
  // The first rule serves one subscription: a good message, a message carrying an error, then a
  // broken transport. With its times used up, the second rule answers the next subscription with
  // the figure 5 and a clean end. Counts are strings because protobuf's JSON form writes 64-bit
  // integers that way.
  start(ocrMethods(
      {},
      QJsonObject{
          {"ImageMetricsService/SubscribeMetrics",
           QJsonArray{
               QJsonObject{
                   {"times", 1},
                   {"stream",
                    QJsonArray{
                        QJsonObject{{"message", QJsonObject{{"processing", QJsonObject{{"successCount", "4"}}}}}},
                        QJsonObject{
                            {"message", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}}}}}},
                   {"error", QJsonObject{{"code", "UNAVAILABLE"}}}},
               QJsonObject{
                   {"stream", QJsonArray{QJsonObject{
                                  {"message", QJsonObject{{"processing", QJsonObject{{"successCount", "5"}}}}}}}}}}}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& stream = container().read(metricsStreamProvider.notifier());
  // Keeps each state the listener is given. The state after the failing message is soon replaced
  // by the one after the transport failure, so reading the provider at the end would miss it.
  std::vector<MetricsStreamState> seen;
  auto sub = container().listen(metricsStreamProvider, [&](const MetricsStreamState& s) { seen.push_back(s); });
  stream.startSubscription(5000);
  // Connected is shown as soon as the subscription starts, before a message has come.
  EXPECT_TRUE(container().read(metricsStreamProvider).isConnected);
  // The pending reconnect marks the end of the first stream. It must exist before the clock is
  // advanced, or there is no timer for the advance to fire.
  ASSERT_TRUE(waitFor([&] { return stream.reconnectPending(); }));
  auto state = container().read(metricsStreamProvider);
  EXPECT_FALSE(state.isConnected);
  ASSERT_TRUE(state.error.has_value());
  // The figures of the good message stay through both failures.
  ASSERT_TRUE(state.metrics.has_value());
  EXPECT_EQ(state.metrics->processing.successCount, 4);
  // The message's error also shows as not connected, with a text of its own. The search over all
  // recorded states finds it between the good message and the transport failure.
  const bool sawFailingMessage = std::any_of(seen.begin(), seen.end(), [](const MetricsStreamState& s) {
    return !s.isConnected && s.error && s.error->contains(QStringLiteral("VT-2000"));
  });
  EXPECT_TRUE(sawFailingMessage);

  // Five seconds later a new subscription, at the interval last asked for.
  scope->clock.advance(kMetricsReconnectDelay);
  ASSERT_TRUE(agent.waitForRequests(QString::fromLatin1(kOcr) + "ImageMetricsService/SubscribeMetrics", 2));
  // A request at the agent does not mean its answer has arrived, so the figure is awaited as well:
  // 5 can only come from the second rule.
  ASSERT_TRUE(waitFor([&] {
    const auto s = container().read(metricsStreamProvider);
    return s.metrics && s.metrics->processing.successCount == 5;
  }));
  const auto subscriptions = agent.requests(QString::fromLatin1(kOcr) + "ImageMetricsService/SubscribeMetrics");
  // The reconnect was given no interval by the test, so the 5000 must have been remembered from
  // startSubscription.
  EXPECT_EQ(subscriptions[1].value("body").toObject().value("intervalMs").toInt(), 5000);
  // That stream ends normally: not connected, no error; the last step of its row, past which it is
  // opened again every 5 s while the page shows it.
  ASSERT_TRUE(waitFor([&] { return !container().read(metricsStreamProvider).isConnected; }));
  EXPECT_FALSE(container().read(metricsStreamProvider).error.has_value());
  EXPECT_TRUE(stream.reconnectPending());
  // nextDue is the time left until the next timer, here the whole delay: the pause starts when the
  // stream ends.
  EXPECT_EQ(scope->clock.nextDue(), kMetricsReconnectDelay);

  // Without a client: the error names the missing client, and it is tried again as well.
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, false);
  // Started again with the worker stopped. The failure is set within the call, so the error can be
  // read at once without waiting.
  stream.startSubscription();
  EXPECT_EQ(container().read(metricsStreamProvider).error, QStringLiteral("Metrics client is null"));
  EXPECT_TRUE(stream.reconnectPending());
}

TEST_F(ImageOcrWire, AStreamThatFailsAfterEveryReopenEndsWithTheReopenTextAndAReturnOrAStartOpensItAgain) {
  const QString subscribe = QString::fromLatin1(kOcr) + "ImageMetricsService/SubscribeMetrics";
  // The single rule has no times limit, so each subscription gets the figure 4 and then
  // UNAVAILABLE. Since a message arrives on each stream, the test also shows that one message does
  // not start the row of reopens afresh.
  start(ocrMethods({}, QJsonObject{{"ImageMetricsService/SubscribeMetrics",
                                    QJsonArray{QJsonObject{
                                        {"stream", QJsonArray{QJsonObject{{"message", QJsonObject{{"processing",
                                                                           QJsonObject{{"successCount", "4"}}}}}}}},
                                        {"error", QJsonObject{{"code", "UNAVAILABLE"}}}}}}}));
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& stream = container().read(metricsStreamProvider.notifier());
  // The page shows the figures.
  auto shown = container().listen(metricsStreamProvider, [](const MetricsStreamState&) {});
  stream.startSubscription(5000);
  const int rows = kMetricsReopenSchedule.maxReopens;
  // The start is the first request, so after reopen number opened the agent has seen opened + 1.
  // The pending check precedes each advance because the timer is set only once the failure has
  // arrived.
  for (int opened = 1; opened <= rows; ++opened) {
    ASSERT_TRUE(waitFor([&] { return stream.reconnectPending(); })) << opened;
    scope->clock.advance(kMetricsReconnectDelay);
    ASSERT_TRUE(agent.waitForRequests(subscribe, opened + 1));
  }
  // The stream after the last reopen fails too: the end said once, the figures kept, and past its row
  // it is opened again every 5 s while the page shows it.
  ASSERT_TRUE(waitFor([&] {
    const auto s = container().read(metricsStreamProvider);
    // A pending reconnect alone is also true in the middle of the row. The number of reopens in
    // the text marks the final state, so both are awaited.
    return stream.reconnectPending() && s.error && s.error->contains(QString::number(rows));
  }));
  const auto ended = container().read(metricsStreamProvider);
  EXPECT_FALSE(ended.isConnected);
  EXPECT_TRUE(ended.error->contains(QStringLiteral("之后每 5 秒再试一次"))) << ended.error->toStdString();
  ASSERT_TRUE(ended.metrics.has_value());
  EXPECT_EQ(ended.metrics->processing.successCount, 4);
  // The start plus the row's reopens. From here on asked is raised before each wait, so it holds
  // the total expected so far.
  int asked = rows + 1;
  // Three passes show that the pause stays the same length after the row and does not grow or
  // stop.
  for (int tries = 0; tries < 3; ++tries) {
    ASSERT_TRUE(waitFor([&] { return stream.reconnectPending(); })) << tries;
    EXPECT_EQ(scope->clock.nextDue(), kMetricsReconnectDelay) << tries;
    scope->clock.advance(kMetricsReconnectDelay);
    ASSERT_TRUE(agent.waitForRequests(subscribe, ++asked)) << tries;
  }

  // The node agent back: a new row at once, and back in its pause a second return opens it now.
  ASSERT_TRUE(waitFor([&] { return stream.reconnectPending(); }));
  auto& returns = container().read(core::connection::nodeAgentReturnsProvider.notifier());
  // The clock stands still from here, so the new request can come only from the return and not
  // from the pause running out.
  returns.setState(1);
  ASSERT_TRUE(agent.waitForRequests(subscribe, ++asked));
  // Waiting for the pause first puts the second return in the middle of it. The value then goes
  // from 1 to 2, so it is again a change.
  ASSERT_TRUE(waitFor([&] { return stream.reconnectPending(); }));
  returns.setState(2);
  ASSERT_TRUE(agent.waitForRequests(subscribe, ++asked));

  // The page's own start is a new row.
  stream.startSubscription(5000);
  // As with the returns, the clock has not moved, so this request is due to the start itself.
  ASSERT_TRUE(agent.waitForRequests(subscribe, ++asked));
  ASSERT_TRUE(waitFor([&] { return stream.reconnectPending(); }));
}

// Every end of the stream is a pause: with no page showing the figures, one that ends cleanly or runs
// out its row of failures ends quietly and nothing tries behind it, and the node agent's return or a
// sign-in opens it again, in a new row.
TEST_F(ImageOcrWire, AnEndedStreamOpensAgainOnAReturnAndOnASignIn) {
  const QString subscribe = QString::fromLatin1(kOcr) + "ImageMetricsService/SubscribeMetrics";
  // One way for a stream to end, paired with the event that should reopen it. The name appears in
  // failure messages through SCOPED_TRACE.
  struct Case {
    const char* name;
    QJsonObject rule;
    bool signIn;
  };
  const QJsonObject clean{
      {"stream",
       QJsonArray{QJsonObject{{"message", QJsonObject{{"processing", QJsonObject{{"successCount", "4"}}}}}}}}};
  // No message at all before the failure, unlike the previous test's rule, so this stream has no
  // figures to show.
  const QJsonObject failing{{"error", QJsonObject{{"code", "UNAVAILABLE"}}}};
  const Case cases[] = {{"clean end, return", clean, false},
                        {"clean end, sign-in", clean, true},
                        {"failed first call, return", failing, false},
                        {"failed first call, sign-in", failing, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scope goes before start() replaces the connector, because its override holds a raw
    // pointer to the old one.
    scope.reset();
    agent.stop();
    start(ocrMethods({}, QJsonObject{{"ImageMetricsService/SubscribeMetrics", QJsonArray{c.rule}}}));
    // start() built a scope with only the connector override. It is replaced by one that also
    // overrides the session, and the old one is destroyed before the new one is made.
    scope.reset();
    // The provider's function reads this shared value each time it is rebuilt, so the test can
    // change who is signed in after the container exists.
    auto session = std::make_shared<std::optional<core::state::SessionScope>>(core::state::SessionScope{1});
    scope = std::make_unique<testing::PluginSettingsTestScope>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get()),
        core::state::sessionScopeProvider.overrideWith([session](core::state::Ref&) { return *session; })});
    scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
    // Only the notifier is read and nothing listens to the provider, which is what stands for no
    // page showing the figures.
    auto& stream = container().read(metricsStreamProvider.notifier());
    stream.startSubscription(5000);
    // Clean: waits at once. Failing: its row of reopens runs out first.
    for (int i = 0; i < kMetricsReopenSchedule.maxReopens + 1 && waitFor([&] { return stream.reconnectPending(); });
         ++i) {
      // Reached only while a reopen is pending. A failing stream comes here for each reopen of its
      // row; a clean one leaves nothing pending, so the wait in the condition runs out and ends
      // the loop.
      scope->clock.advance(kMetricsReconnectDelay);
    }
    ASSERT_TRUE(
        waitFor([&] { return !container().read(metricsStreamProvider).isConnected && !stream.reconnectPending(); }));
    // The baseline differs between cases, one request for a clean end and more for a failing one,
    // so later checks compare with it and not with a fixed number.
    const auto asked = agent.requests(subscribe).size();
    // Five minutes is sixty times the 5-second delay, so a retry still running behind the ended
    // stream would show up as a further request.
    scope->clock.advance(std::chrono::minutes(5));
    QCoreApplication::processEvents();
    ASSERT_EQ(agent.requests(subscribe).size(), asked) << "an ended stream opened by itself";
    if (c.signIn) {
      *session = std::nullopt;
      // Changing the shared value alone is not noticed, so the provider is invalidated. The read
      // after it makes the signed-out state take effect as a step of its own, before the second
      // session is set.
      container().invalidate(core::state::sessionScopeProvider);
      (void)container().read(core::state::sessionScopeProvider);
      *session = core::state::SessionScope{2};
      // The session goes from 1 to none to 2, so what the stream sees is a real sign-in and not
      // just a rebuilt provider with the same value.
      container().invalidate(core::state::sessionScopeProvider);
      (void)container().read(core::state::sessionScopeProvider);
    } else {
      // The other trigger: the value changes from its start to 1, with the session left as it was.
      container().read(core::connection::nodeAgentReturnsProvider.notifier()).setState(1);
    }
    // One request above the baseline, with the clock not moved since it was checked.
    EXPECT_TRUE(agent.waitForRequests(subscribe, static_cast<int>(asked) + 1));
  }
}

TEST_F(ImageOcrWire, OneShotQueriesGiveNoneWithoutTheWorkerAndTheResponseWhenItRuns) {
  // This method is not among the live ones, so the script adds it. The queue status method is left
  // without a rule, which the last check depends on.
  start(ocrMethods(
      {}, QJsonObject{{"ImageEngineService/GetSupportedEngines",
                       QJsonArray{QJsonObject{
                           {"response", QJsonObject{{"engines", QJsonArray{QJsonObject{{"name", "P"}}}}}}}}}}));
  // With the worker stopped the query completes with an empty value instead of throwing, so a page
  // can await it without handling a failure.
  EXPECT_FALSE(core::async::blockingWait(container().read(engineStatusProvider.future())).has_value());
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  // The same provider is read again without being invalidated by the test: the change in the
  // worker's state is enough for it to run again instead of giving back the earlier empty value.
  const auto engines = core::async::blockingWait(container().read(engineStatusProvider.future()));
  ASSERT_TRUE(engines.has_value());
  ASSERT_EQ(engines->engines.size(), 1);
  EXPECT_EQ(engines->engines[0].name, QStringLiteral("P"));
  // An unanswered method fails the call: none, as without a worker.
  EXPECT_FALSE(core::async::blockingWait(container().read(queueStatusProvider.future())).has_value());
}

}  // namespace
}  // namespace features::plugin_manager
