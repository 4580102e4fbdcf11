// Renders the speech, embedding, rerank and translation plugin pages offscreen from the demo run's
// answers (scenarios/demo.d/plugin_manager.json and speech_plugins.json): every tab of each page,
// in Chinese and English, light and dark, under speech_plugin_renders/. Every render passes the
// accessibility walk.

#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/active_space_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/plugins/data/plugin_grpc_service.h"
#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_tab.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"
#include "features/plugins/presentation/pages/settings/rerank/debug_tab/rerank_debug_tab.h"
#include "features/plugins/presentation/pages/settings/text_embedding/text_embedding_tabs.h"
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_tab.h"
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_tab.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_settings_page.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"
#include "testing/render_gallery.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace features::plugin_manager {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;
using deskui_testing::RenderPanel;
namespace common = vantrel::client::common;

QString speechDemoScenario() {
  const QString dir = QStringLiteral(SPEECH_PLUGINS_SCENARIO_DIR);
  const auto read = [](const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  };
  QJsonObject demo = read(dir + QStringLiteral("/demo.json"));
  QJsonObject methods = demo.value(QStringLiteral("methods")).toObject();
  for (const char* fragment : {"plugin_manager.json", "speech_plugins.json"}) {
    const auto own =
        read(dir + QStringLiteral("/demo.d/") + QLatin1String(fragment)).value(QStringLiteral("methods")).toObject();
    for (auto it = own.begin(); it != own.end(); ++it) {
      methods.insert(it.key(), it.value());
    }
  }
  demo.insert(QStringLiteral("methods"), methods);
  demo.insert(QStringLiteral("port"), 0);
  return QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact));
}

struct SpeechRenderPage {
  const char* pluginId;
  common::WorkerType workerType;
  const char* name;
};

class SpeechPluginsRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(speechDemoScenario()));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    core::async::blockingWait(connector->initialize());
    service = new PluginGrpcService(*connector);
  }
  static void TearDownTestSuite() {
    delete service;
    delete connector;
    delete agent;
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // One plugin page in a look, its worker running, on its own scope.
  struct OpenPage {
    std::unique_ptr<testing::PluginSettingsTestScope> scope;
    std::unique_ptr<RenderPanel> host;
    PluginSettingsPage* page = nullptr;
  };
  static OpenPage open(const RenderLook& look, const SpeechRenderPage& entry, QSize size,
                       const std::function<void(core::state::ProviderContainer&)>& prepare = {}) {
    OpenPage shown;
    shown.scope = std::make_unique<testing::PluginSettingsTestScope>(
        std::vector<core::state::Override>{
            managerGrpcServiceProvider.overrideWithValue(service),
            core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
            core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))},
        false);
    if (prepare) prepare(shown.scope->container);
    shown.scope->setRunning(entry.workerType, true);
    shown.host = std::make_unique<RenderPanel>(deskui_testing::RenderFill::contentPanel);
    QLocale::setDefault(look.locale);
    core::theme::ThemeScope::set(shown.host.get(), look.theme);
    shown.host->resize(size);
    core::state::attachScope(*shown.host, shown.scope->container);
    auto* column = new QVBoxLayout(shown.host.get());
    column->setContentsMargins(0, 0, 0, 0);
    shown.page = new PluginSettingsPage(QString::fromLatin1(entry.pluginId), nullptr, shown.host.get());
    column->addWidget(shown.page);
    shown.host->show();
    auto* page = shown.page;
    core::connection::testing::spinUntil([page] { return page->frame() != nullptr; });
    return shown;
  }

  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline PluginGrpcService* service = nullptr;
};

TEST_F(SpeechPluginsRender, EveryTabOfEachPageFromTheDemo) {
  const std::vector<SpeechRenderPage> pages{
      {"vantrel.tts.qwen3", common::WORKER_TYPE_TTS, "tts"},
      {"vantrel.asr.whisper", common::WORKER_TYPE_ASR, "asr"},
      {"vantrel.diarization.pyannote", common::WORKER_TYPE_DIARIZATION, "diarization"},
      {"text_embedding", common::WORKER_TYPE_TEXT_EMBEDDING, "text_embedding"},
      {"vantrel.image_embedding.clip", common::WORKER_TYPE_IMAGE_EMBEDDING, "image_embedding"},
      {"rerank", common::WORKER_TYPE_RERANK, "rerank"},
      {"vantrel.translate.nllb", common::WORKER_TYPE_TRANSLATION, "translation"},
  };
  for (const auto& look : deskui_testing::renderLooks()) {
    for (const auto& entry : pages) {
      auto shown = open(look, entry, {1180, 820});
      auto* page = shown.page;
      auto& host = *shown.host;
      ASSERT_NE(page->frame(), nullptr) << entry.name;
      const int tabs = page->tabs()->count();
      for (int i = 0; i < tabs; ++i) {
        page->tabs()->setCurrentIndex(i);
        // The tab's answers come over the wire: give them real time, not only the queued events.
        deskui_testing::runEventsFor(300);
        deskui_testing::saveRender(host, nullptr, QStringLiteral(SPEECH_PLUGINS_RENDER_DIR),
                                   QString::fromLatin1(entry.name) + QLatin1Char('_') + QString::number(i) +
                                       QLatin1Char('_') + look.shortSuffix(),
                                   look.rules,
                                   {.colours = 20, .grid = 5, .textKeys = true, .accessibility = false, .pixelRatio = 1});
        // The walk in full, but for the English look's Chinese that the demo's node agent itself
        // answers (plugin and model names, descriptions, language names).
        static const QStringList demoTexts = deskui_testing::chineseTextsOfScenario(speechDemoScenario());
        const QStringList problems = deskui_testing::accessibilityProblemsBeyondData(&host, look.rules, demoTexts);
        EXPECT_TRUE(problems.isEmpty()) << entry.name << " " << i << " " << look.suffix.toStdString() << "\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
      }
      shown.scope->setRunning(entry.workerType, false);
    }
  }
}

// Every tab of each page in the room the shell leaves at a 1280×850 and at a 1000×660 window.
TEST_F(SpeechPluginsRender, EveryTabAtTheAppsTwoWindowSizes) {
  const std::vector<SpeechRenderPage> pages{
      {"vantrel.tts.qwen3", common::WORKER_TYPE_TTS, "tts"},
      {"vantrel.asr.whisper", common::WORKER_TYPE_ASR, "asr"},
      {"vantrel.diarization.pyannote", common::WORKER_TYPE_DIARIZATION, "diarization"},
      {"text_embedding", common::WORKER_TYPE_TEXT_EMBEDDING, "text_embedding"},
      {"vantrel.image_embedding.clip", common::WORKER_TYPE_IMAGE_EMBEDDING, "image_embedding"},
      {"rerank", common::WORKER_TYPE_RERANK, "rerank"},
      {"vantrel.translate.nllb", common::WORKER_TYPE_TRANSLATION, "translation"},
  };
  for (const auto& look : deskui_testing::renderLooks()) {
    for (const auto& entry : pages) {
      for (const auto& [size, tag] : {std::pair{QSize(1024, 754), "w1280"}, std::pair{QSize(744, 564), "w1000"}}) {
        auto shown = open(look, entry, size);
        ASSERT_NE(shown.page->frame(), nullptr) << entry.name;
        for (int i = 0; i < shown.page->tabs()->count(); ++i) {
          shown.page->tabs()->setCurrentIndex(i);
          deskui_testing::runEventsFor(300);
          deskui_testing::saveRender(*shown.host, nullptr, QStringLiteral(SPEECH_PLUGINS_RENDER_DIR),
                                     QStringLiteral("%1_%2_%3_").arg(QLatin1String(entry.name), QLatin1String(tag)).arg(i) +
                                         look.shortSuffix(),
                                     look.rules,
                                     {.colours = 20, .grid = 5, .textKeys = true, .accessibility = false, .pixelRatio = 1,
                                      .snackBar = true});
        }
        shown.scope->setRunning(entry.workerType, false);
      }
    }
  }
}

// The debug tabs after a run against the demo's workers: a synthesis with its WAV, two voiceprints
// compared, a rerank, a translation with its detection and a batch, a text embedding.
TEST_F(SpeechPluginsRender, DebugTabsAfterARunFromTheDemo) {
  struct DebugRun {
    SpeechRenderPage page;
    std::function<void(QWidget* tab)> run;
  };
  QTemporaryDir files;
  const auto wav = [&files](const char* name) {
    const QString path = files.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\0\0", 28) + QByteArray(3200, 0));
    return path;
  };
  const auto waitFor = [](const std::function<bool()>& done, const char* what) {
    EXPECT_TRUE(core::connection::testing::spinUntil(done)) << what;
    deskui_testing::runEvents(20, 20);
  };
  const std::vector<DebugRun> runs{
      {{"vantrel.tts.qwen3", common::WORKER_TYPE_TTS, "tts"},
       [&](QWidget* w) {
         auto* tab = static_cast<TTSDebugTab*>(w);
         waitFor([tab] { return !tab->models().isEmpty(); }, "synthesis models");
         tab->selectModel(0);
         auto run = tab->performSynthesis();
         waitFor([tab] { return !tab->isSynthesizing() && (tab->resultPath() || tab->error()); }, "the synthesis");
         // The result card stands below the batch: show it.
         if (auto* scroll = tab->findChild<QScrollArea*>()) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
       }},
      {{"vantrel.diarization.pyannote", common::WORKER_TYPE_DIARIZATION, "diarization"},
       [&](QWidget* w) {
         auto* tab = static_cast<DiarizationDebugTab*>(w);
         for (const char* name : {"Alice.wav", "Bob.wav"}) {
           const int before = static_cast<int>(tab->entries().size());
           tab->usePickedFile(wav(name));
           auto run = tab->extractEmbedding();
           waitFor([tab, before] { return tab->entries().size() > before || tab->error().has_value(); }, "a voiceprint");
         }
       }},
      {{"rerank", common::WORKER_TYPE_RERANK, "rerank"},
       [&](QWidget* w) {
         auto* tab = static_cast<RerankDebugTab*>(w);
         auto run = tab->performRerank();
         waitFor([tab] { return !tab->isBusy() && (!tab->results().isEmpty() || tab->error()); }, "the rerank");
       }},
      {{"vantrel.translate.nllb", common::WORKER_TYPE_TRANSLATION, "translation"},
       [&](QWidget* w) {
         auto* tab = static_cast<TranslationDebugTab*>(w);
         tab->inputField()->setPlainText(QStringLiteral("Good morning, the meeting starts at nine."));
         auto translating = tab->performTranslation();
         waitFor([tab] { return tab->lastTranslation().has_value() || tab->error().has_value(); }, "the translation");
         auto detecting = tab->performDetection();
         waitFor([tab] { return tab->lastDetection().has_value(); }, "the detection");
         tab->batchCard()->inputField()->setPlainText(QStringLiteral("Hello\nThank you"));
         auto batch = tab->batchCard()->performBatch();
         waitFor([tab] { return tab->batchCard()->lastResult().has_value() || tab->batchCard()->error().has_value(); }, "the batch");
       }},
      {{"text_embedding", common::WORKER_TYPE_TEXT_EMBEDDING, "text_embedding"},
       [&](QWidget* w) {
         auto* tab = static_cast<TextEmbeddingDebugTab*>(w);
         tab->inputField()->setPlainText(QStringLiteral("Vector databases store embeddings for search."));
         auto run = tab->performEmbedding();
         waitFor([tab] { return tab->response().has_value() || tab->error().has_value(); }, "the embedding");
       }},
  };
  for (const auto& look : deskui_testing::renderLooks()) {
    for (const auto& entry : runs) {
      auto shown = open(look, entry.page, {1180, 1100}, [&files](core::state::ProviderContainer& container) {
        container.read(core::services::ttsSaveDirectoryProvider.notifier()).setState(files.filePath(QStringLiteral("speech")));
      });
      auto* page = shown.page;
      auto& host = *shown.host;
      ASSERT_NE(page->frame(), nullptr) << entry.page.name;
      page->tabs()->setCurrentIndex(0);
      deskui_testing::runEvents(20, 20);
      entry.run(page->tabs()->currentContent());
      const QString name = QString::fromLatin1(entry.page.name) + QStringLiteral("_debug_result_") + look.shortSuffix();
      deskui_testing::saveRender(host, nullptr, QStringLiteral(SPEECH_PLUGINS_RENDER_DIR), name, look.rules,
                                 {.colours = 20, .grid = 5, .textKeys = true, .accessibility = false});
      static const QStringList demoTexts = deskui_testing::chineseTextsOfScenario(speechDemoScenario());
      const QStringList problems = deskui_testing::accessibilityProblemsBeyondData(&host, look.rules, demoTexts);
      EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
      shown.scope->setRunning(entry.page.workerType, false);
    }
  }
}

// After a synthesis in the shell's two rooms, its start button in view as when it was pressed: the
// bar that reports the run covers neither the button nor the result.
TEST_F(SpeechPluginsRender, TheSynthesisBarStandsClearOfItsStartButtonAndResult) {
  QTemporaryDir files;
  const SpeechRenderPage tts{"vantrel.tts.qwen3", common::WORKER_TYPE_TTS, "tts"};
  for (const auto& look : deskui_testing::renderLooks()) {
    for (const auto& room : deskui_testing::kShellRooms) {
      auto shown = open(look, tts, room.page, [&files](core::state::ProviderContainer& container) {
        container.read(core::services::ttsSaveDirectoryProvider.notifier()).setState(files.filePath(QStringLiteral("speech")));
      });
      shown.page->tabs()->setCurrentIndex(0);
      deskui_testing::runEvents(20, 20);
      auto* tab = static_cast<TTSDebugTab*>(shown.page->tabs()->currentContent());
      ASSERT_TRUE(core::connection::testing::spinUntil([tab] { return !tab->models().isEmpty(); }));
      tab->selectModel(0);
      auto run = tab->performSynthesis();
      ASSERT_TRUE(core::connection::testing::spinUntil([tab] { return !tab->isSynthesizing() && (tab->resultPath() || tab->error()); }));
      deskui_testing::runEvents(20, 20);
      auto* start = tab->findChild<QWidget*>(QStringLiteral("tts_start_synthesis"));
      ASSERT_NE(start, nullptr);
      if (auto* scroll = tab->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(start, 0, 0);
      deskui_testing::runEvents(6);
      const QString name = QStringLiteral("tts_synthesised_") + QLatin1String(room.name) + QLatin1Char('_') + look.shortSuffix();
      const QStringList covered = deskui_testing::snackBarCovers(*shown.host, QStringLiteral(SPEECH_PLUGINS_RENDER_DIR), name);
      EXPECT_TRUE(covered.isEmpty()) << name.toStdString() << ": " << covered.join(", ").toStdString();
      shown.scope->setRunning(tts.workerType, false);
    }
  }
}

}  // namespace
}  // namespace features::plugin_manager
