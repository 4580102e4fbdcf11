// Every page, tab and card of the plugin settings that awaits a call: it is closed while the call
// is held by the worker, then the call fails. Nothing of the closed view may be touched (a run
// under valgrind or AddressSanitizer reports any read), nothing is shown, and a run whose state
// outlives its page still ends it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "core/async/wait.h"
#include "core/connection/grpc_access_events.h"
#include "core/connection/rpc_stub.h"
#include "core/feedback/app_feedback.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/chunk/chunk_split_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/language/language_detection_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/spacy/spacy_extraction_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/tokenize/tokenize_card.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/analysis_assets_view.h"
#include "features/plugins/presentation/pages/settings/analysis/instance_tab/instance_management_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_client_providers.h"
#include "features/plugins/presentation/pages/settings/asr/asr_tabs.h"
#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_tab.h"
#include "features/plugins/presentation/pages/settings/image_embedding/image_embedding_tabs.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/engine_config_card.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/queue_config_card.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/unified_recognition_page.h"
#include "features/plugins/presentation/pages/settings/rerank/debug_tab/rerank_debug_tab.h"
#include "features/plugins/presentation/pages/settings/text_embedding/text_embedding_tabs.h"
#include "features/plugins/presentation/pages/settings/translation/config_tab/translation_config_tab.h"
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_tab.h"
#include "features/plugins/presentation/pages/settings/translation/instance_tab/translation_instance_tab.h"
#include "features/plugins/presentation/pages/settings/tts/config_tab/tts_config_tab.h"
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_tab.h"
#include "features/plugins/presentation/pages/settings/tts/instance_tab/tts_instance_tab.h"
#include "features/plugins/testing/held_call_server.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"
#include "vantrel/client/plugins/analysis/analysis_chunk.pb.h"
#include "vantrel/client/plugins/analysis/analysis_tokenize.pb.h"

namespace features::plugin_manager {
namespace {

namespace common = vantrel::client::common;

// Turns the loop for a while, so that a failed call's answer surely arrives and resumes its awaiter.
void turnLoopAwhile() {
  QElapsedTimer timer;
  timer.start();
  // Runs for the full 300 ms instead of stopping at a condition: the tests look for something that
  // must not happen, so there is no event to wait for. The 20 ms only bound one pass over the
  // pending events; a pass returns earlier when the queue is empty.
  while (timer.elapsed() < 300) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// One row of the table in the first test: how to open a view and bring it to an awaited call. The
// name serves only to tell the rows apart when a check fails.
struct LifetimeCase {
  const char* name;
  // Marked as running before open is called and taken back at the end of the row.
  common::WorkerType worker;
  // Builds the view in the host; the call it awaits starts then or in start.
  std::function<QWidget*(QWidget* host)> open;
  // Empty when opening the view already sends the call; the loop checks this before it calls. It
  // is given the very widget that open returned, so the static_cast in a row must name the type
  // built in that same row.
  std::function<void(QWidget* view)> start;
};

// Keep the order of the members: destruction runs backwards, so the host with any view still in it
// goes before the subscription and the scope it is attached to, and those go before the channel
// and the server behind it.
class PluginLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    // Calls made over this channel end up at the held server; its handle is also passed to the
    // scope below, so the plugin clients and the dictionary client share one call counter.
    channels = std::make_unique<core::connection::FixedChannelProvider>(server.channel());
    // The dictionary facade goes to the same held server.
    auto facade = std::make_shared<const analysis::AnalysisDictionaryFacadeServiceClient>(
        core::connection::RpcStub(*channels, core::connection::appGrpcClientInterceptors()));
    // Stands in for the file dialogs, which would wait for a user.
    PluginFilePickers pickers;
    // Reads the member when the picker is called, not now, so it does not matter that the path is
    // only assigned at the end of SetUp.
    pickers.pickFile = [this](QWidget*, const QString&, const QString&) { return picture; };
    pickers.pickFolder = [](QWidget*, const QString&) { return QString(); };
    scope = std::make_unique<testing::PluginSettingsTestScope>(
        std::vector<core::state::Override>{analysis::analysisDictionaryClientProvider.overrideWithValue(facade),
                                           pluginFilePickersProvider.overrideWithValue(pickers)},
        true, channels->handle());
    // Collects feedback posted to the application, because code that outlives its view could still
    // post a message without touching the view itself. The subscription is a member so that it
    // lasts for the whole test.
    feedback = scope->container.listen(core::feedback::appFeedbackProvider,
                                       [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                         // The state is optional, and a change to no event is not
                                         // a message.
                                         if (e) {
                                           shown << e->message;
                                         }
                                       });
    // Comes before a view is built, as the views are handed the host and not the container.
    core::state::attachScope(host, scope->container);
    host.resize(1000, 800);
    host.show();
    picture = files.filePath(QStringLiteral("cat.png"));
    // A real 4x4 picture, encoded as PNG because of the file suffix. The image embedding debug row
    // picks it and runs on it.
    QImage(4, 4, QImage::Format_RGB32).save(picture);
  }

  QTemporaryDir files;
  QString picture;
  testing::HeldCallServer server;
  std::unique_ptr<core::connection::FixedChannelProvider> channels;
  std::unique_ptr<testing::PluginSettingsTestScope> scope;
  core::state::ProviderSubscription feedback;
  // Emptied in each row just before the view is deleted, so what it holds afterwards was posted
  // without the view.
  QStringList shown;
  QWidget host;
};

// Makes the start step of a card with an input() editor and a run that takes no arguments and
// returns nothing. Cards of another shape need a lambda of their own in the table.
template <class Card>
std::function<void(QWidget*)> withText(void (Card::*run)()) {
  return [run](QWidget* view) {
    auto* card = static_cast<Card*>(view);
    card->input()->setPlainText(QStringLiteral("Alice works for Vantrel."));
    (card->*run)();
  };
}

// Makes the start step for a coroutine member without arguments. The task object is dropped when
// the lambda ends, but with QCoro a suspended coroutine goes on without it, so nothing on the
// test's side waits for the call or keeps the view alive.
template <class Tab>
std::function<void(QWidget*)> awaiting(QCoro::Task<void> (Tab::*call)()) {
  return [call](QWidget* view) {
    // The parentheses around the member access are needed, as a call binds more tightly than the
    // ->* operator.
    auto task = (static_cast<Tab*>(view)->*call)();
    (void)task;
  };
}

// Puts each row through the same steps. The only explicit check is that no feedback was posted; a
// read of the deleted view shows up as a crash or as a report of the memory checker.
TEST_F(PluginLifetime, AViewClosedWhileItsCallIsHeldTouchesNothingWhenTheCallFails) {
  // A new row must lead to at least one call through open or start, or the wait in the loop fails
  // and the rows after it do not run.
  const std::vector<LifetimeCase> cases{
      {"tokenize card", common::WORKER_TYPE_ANALYSIS, [](QWidget* h) { return new analysis::TokenizeCard({}, h); },
       withText(&analysis::TokenizeCard::run)},
      {"chunk split card", common::WORKER_TYPE_ANALYSIS, [](QWidget* h) { return new analysis::ChunkSplitCard(h); },
       withText(&analysis::ChunkSplitCard::run)},
      {"language card", common::WORKER_TYPE_ANALYSIS,
       [](QWidget* h) { return new analysis::LanguageDetectionCard([] { return QString(); }, h); },
       withText(&analysis::LanguageDetectionCard::run)},
      {"spaCy card", common::WORKER_TYPE_ANALYSIS, [](QWidget* h) { return new analysis::SpacyExtractionCard(h); },
       [](QWidget* view) {
         // withText does not fit, since runTask takes the task to run as an argument.
         auto* card = static_cast<analysis::SpacyExtractionCard*>(view);
         card->input()->setPlainText(QStringLiteral("Alice works for Vantrel."));
         card->runTask(analysis::SpacyExtractionCard::Task::all);
       }},
      {"analysis config tab", common::WORKER_TYPE_ANALYSIS, [](QWidget* h) { return new analysis::ConfigTab(h); }, {}},
      {"analysis instance tab", common::WORKER_TYPE_ANALYSIS,
       [](QWidget* h) { return new analysis::InstanceManagementTab(h); }, {}},
      {"analysis asset editor", common::WORKER_TYPE_ANALYSIS,
       [](QWidget* h) {
         analysis::AnalysisAssetTabSpec spec;
         // The asset edited below carries the same type 10 and the same language "zh", so it
         // belongs to the view opened here.
         spec.assetType = 10;
         spec.label = QStringLiteral("实体词典");
         return new analysis::AnalysisAssetsView(QStringLiteral("zh"), spec, h);
       },
       [](QWidget* view) {
         // The asset is made up on the spot and need not exist anywhere, because the held call is
         // only ever failed.
         static_cast<analysis::AnalysisAssetsView*>(view)->editAsset(
             analysis::AnalysisTextAsset{10, QStringLiteral("zh"), QStringLiteral("ent-1"), QStringLiteral("实体"), 1, {}, {}, {}});
       }},
      {"ocr engine card", common::WORKER_TYPE_IMAGE_OCR, [](QWidget* h) { return new EngineConfigCard(h); },
       [](QWidget* view) { static_cast<EngineConfigCard*>(view)->save(); }},
      {"ocr queue card", common::WORKER_TYPE_IMAGE_OCR, [](QWidget* h) { return new QueueConfigCard(h); },
       [](QWidget* view) { static_cast<QueueConfigCard*>(view)->save(); }},
      {"speech recognition config", common::WORKER_TYPE_ASR, [](QWidget* h) { return new ASRConfigTab(h); }, {}},
      {"speech recognition instance", common::WORKER_TYPE_ASR, [](QWidget* h) { return new ASRInstanceTab(h); }, {}},
      {"speech synthesis config", common::WORKER_TYPE_TTS, [](QWidget* h) { return new TTSConfigTab(h); }, {}},
      {"speech synthesis instance", common::WORKER_TYPE_TTS, [](QWidget* h) { return new TTSInstanceTab(h); }, {}},
      {"speech synthesis debug", common::WORKER_TYPE_TTS, [](QWidget* h) { return new TTSDebugTab(h); },
       awaiting(&TTSDebugTab::loadPluginData)},
      {"diarization debug", common::WORKER_TYPE_DIARIZATION, [](QWidget* h) { return new DiarizationDebugTab(h); },
       awaiting(&DiarizationDebugTab::loadModels)},
      {"image embedding config", common::WORKER_TYPE_IMAGE_EMBEDDING,
       [](QWidget* h) { return new ImageEmbeddingConfigTab(h); }, awaiting(&EmbeddingConfigTab::updateProvider)},
      {"image embedding instance", common::WORKER_TYPE_IMAGE_EMBEDDING,
       [](QWidget* h) { return new ImageEmbeddingInstanceTab(h); }, {}},
      {"image embedding debug", common::WORKER_TYPE_IMAGE_EMBEDDING,
       [](QWidget* h) { return new ImageEmbeddingDebugTab(h); },
       [](QWidget* view) {
         auto* tab = static_cast<ImageEmbeddingDebugTab*>(view);
         // Waiting here cannot hang on a dialog, as the replaced picker returns the test picture.
         // The embedding comes second because it works on the picked image, and its task is let go
         // so that its call stays pending.
         core::async::blockingWait(tab->pickImage());
         auto task = tab->performEmbedding();
         (void)task;
       }},
      {"text embedding config", common::WORKER_TYPE_TEXT_EMBEDDING,
       [](QWidget* h) { return new TextEmbeddingConfigTab(h); }, {}},
      {"text embedding instance", common::WORKER_TYPE_TEXT_EMBEDDING,
       [](QWidget* h) { return new TextEmbeddingInstanceTab(h); }, {}},
      {"text embedding debug", common::WORKER_TYPE_TEXT_EMBEDDING,
       [](QWidget* h) { return new TextEmbeddingDebugTab(h); },
       [](QWidget* view) {
         // The tab names its editor inputField and its run returns a task, so neither helper above
         // fits.
         auto* tab = static_cast<TextEmbeddingDebugTab*>(view);
         tab->inputField()->setPlainText(QStringLiteral("hello"));
         auto task = tab->performEmbedding();
         (void)task;
       }},
      {"rerank debug", common::WORKER_TYPE_RERANK, [](QWidget* h) { return new RerankDebugTab(h); },
       awaiting(&RerankDebugTab::performRerank)},
      {"translation config", common::WORKER_TYPE_TRANSLATION, [](QWidget* h) { return new TranslationConfigTab(h); }, {}},
      {"translation instance", common::WORKER_TYPE_TRANSLATION,
       [](QWidget* h) { return new TranslationInstanceTab(h); }, {}},
      {"translation debug", common::WORKER_TYPE_TRANSLATION, [](QWidget* h) { return new TranslationDebugTab(h); },
       [](QWidget* view) {
         // Same shape as the text embedding debug row: fill the editor, start the run, let its
         // task go.
         auto* tab = static_cast<TranslationDebugTab*>(view);
         tab->inputField()->setPlainText(QStringLiteral("hello"));
         auto task = tab->performTranslation();
         (void)task;
       }},
  };
  for (const auto& c : cases) {
    // Adds the row's name to any failure below, including one raised by the ASSERT.
    SCOPED_TRACE(c.name);
    // Must precede open: a plugin client is there only while its worker runs, and without one the
    // view has nothing to call.
    scope->setRunning(c.worker, true);
    // The server counts on over the rows, so each row measures from its own start: after 5 earlier
    // calls it waits for the 6th. Read before open, because opening may already send the call.
    const int before = server.calls();
    QWidget* view = c.open(&host);
    view->show();
    scope->settle();
    if (c.start) {
      c.start(view);
    }
    // Makes sure the call is pending at the server before the view goes. Without this wait the
    // view could be deleted before anything was sent, and the row would prove nothing.
    ASSERT_TRUE(server.waitForCalls(before + 1));
    scope->settle();
    // Messages posted while the view was open are allowed; only later ones count.
    shown.clear();
    // A plain delete rather than deleteLater, so the memory is gone before the call fails and a
    // late read can be reported. Qt also takes the view out of the host's children, so it is not
    // deleted twice.
    delete view;
    // Has to follow the delete; the other way round the view could handle the failure while still
    // alive.
    server.failAll();
    turnLoopAwhile();
    scope->settle();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    // Keeps this worker from staying on during the rows that follow.
    scope->setRunning(c.worker, false);
  }
}

// The run's state sits in a provider of the container and not in the page. If the run stopped
// together with its page, isProcessing would stay true after the calls failed.
TEST_F(PluginLifetime, ABatchRunWhosePageClosedStillEndsWhenItsCallsFail) {
  scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  auto& batch = scope->container.read(batchRecognitionProvider.notifier());
  std::vector<ImageItemPtr> items;
  QTemporaryDir pictures;
  // Two pictures, so that a run which gives up after the first one leaves an item without the
  // error status.
  for (const char* name : {"a.png", "b.png"}) {
    auto item = std::make_shared<ImageItem>();
    item->id = QString::fromLatin1(name);
    item->name = QString::fromLatin1(name);
    item->path = pictures.filePath(QLatin1String(name));
    // Closed by its destructor at the end of each turn, so the bytes are on disk before the run
    // reads them.
    QFile file(item->path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Not a real PNG; the run submits the bytes all the same, and no answer about their content is
    // ever needed.
    file.write(QByteArray(16, 'x'));
    item->size = 16;
    items.push_back(item);
  }
  // Added before the page exists, which therefore opens on a filled list.
  batch.addImages(items);
  auto* page = new UnifiedRecognitionPage(&host);
  page->show();
  scope->settle();
  auto task = page->startRecognition();
  // The run reads its images' files off the Qt thread before it submits them.
  QElapsedTimer waited;
  // The loop has to turn meanwhile, or the run could not continue on the Qt thread after its files
  // were read. After 10 seconds it gives up and leaves the report to the ASSERT.
  waited.start();
  while (server.calls() < 1 && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(server.waitForCalls(1));
  // Shows that the run was under way when the page closed, so the false expected later is a change
  // and not the starting value.
  EXPECT_TRUE(scope->container.read(batchRecognitionProvider).isProcessing);
  delete page;
  server.failAll();
  turnLoopAwhile();
  scope->settle();
  // Read again after the loop has turned, so that it holds the state the failed calls left behind.
  const auto state = scope->container.read(batchRecognitionProvider);
  EXPECT_FALSE(state.isProcessing);
  for (const auto& item : state.images) {
    // Each picture must reach an end state; one still marked as waiting or running would mean that
    // the run was cut off.
    EXPECT_EQ(item->status, ImageItemStatus::error);
  }
}

}  // namespace
}  // namespace features::plugin_manager
