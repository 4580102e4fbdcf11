// Renders the speech, embedding, rerank and translation plugin pages offscreen from the demo run's
// answers (scenarios/demo.d/plugin_manager.json and speech_plugins.json): every tab of each page,
// in Chinese and English, light and dark, under speech_plugin_renders/. Every render passes the
// accessibility walk.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/plugin_manager/data/plugin_grpc_service.h"
#include "features/plugin_manager/presentation/pages/settings/plugin_settings_frame.h"
#include "features/plugin_manager/presentation/plugin_manager_providers.h"
#include "features/plugin_manager/presentation/plugin_settings_page.h"
#include "features/plugin_manager/testing/plugin_settings_test_scope.h"
#include "testing/render_gallery.h"

namespace features::plugin_manager {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;
using deskui_testing::RenderPanel;
namespace common = vantrel::client::common;

// Builds one scenario from demo.json by laying the methods of both fragments over its own. A
// method named twice takes the later answer: one present in plugin_manager.json and
// speech_plugins.json ends with the speech_plugins.json value. A file that cannot be opened fails
// the test but still yields an empty object, so the merge runs on without it.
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
  // toObject() gave a copy, so the merged methods must be put back into demo to take effect.
  demo.insert(QStringLiteral("methods"), methods);
  // Set after the merge, this replaces any port that demo.json names.
  demo.insert(QStringLiteral("port"), 0);
  return QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact));
}

// One page to render. The name appears only in picture file names and failure messages; the page
// is opened by pluginId, and workerType is what gets marked as running.
struct SpeechRenderPage {
  const char* pluginId;
  common::WorkerType workerType;
  const char* name;
};

// Holds one fake agent, connector and service in static members for the whole suite, so tests
// share their state and must leave it as they found it.
class SpeechPluginsRender : public ::testing::Test {
 protected:
  // The order matters: the agent must have started before its data directory is used for the
  // connector, and the connector is initialized before the service is built on it.
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(speechDemoScenario()));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    core::async::blockingWait(connector->initialize());
    service = new PluginGrpcService(*connector);
  }
  // Deletes in reverse order of creation, since the service was built on the connector and the
  // connector on the agent's files.
  static void TearDownTestSuite() {
    delete service;
    delete connector;
    delete agent;
  }
  // The test changes the process-wide default locale for each look, so it is put back here, even
  // after a failed assertion has ended the test early.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline PluginGrpcService* service = nullptr;
};

// Goes through every look, page and tab. Each page gets a new scope and host, so nothing chosen on
// one page carries over to the next picture.
TEST_F(SpeechPluginsRender, EveryTabOfEachPageFromTheDemo) {
  const std::vector<SpeechRenderPage> pages{
      {"vantrel.tts.vits", common::WORKER_TYPE_TTS, "tts"},
      {"vantrel.asr.whisper", common::WORKER_TYPE_ASR, "asr"},
      {"vantrel.diarization.pyannote", common::WORKER_TYPE_DIARIZATION, "diarization"},
      {"text_embedding", common::WORKER_TYPE_TEXT_EMBEDDING, "text_embedding"},
      {"vantrel.image_embedding.clip", common::WORKER_TYPE_IMAGE_EMBEDDING, "image_embedding"},
      {"rerank", common::WORKER_TYPE_RERANK, "rerank"},
      {"vantrel.translate.nllb", common::WORKER_TYPE_TRANSLATION, "translation"},
  };
  for (const auto& look : deskui_testing::renderLooks()) {
    for (const auto& entry : pages) {
      // The scope is declared before the host and so destroyed after it, which keeps the container
      // alive while the page's widgets go away.
      auto scope = std::make_unique<testing::PluginSettingsTestScope>(
          std::vector<core::state::Override>{
              managerGrpcServiceProvider.overrideWithValue(service),
              core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
              core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))},
          false);
      auto& container = scope->container;
      // Marked as running before the page exists, so its first build already sees a running
      // plugin.
      scope->setRunning(entry.workerType, true);
      RenderPanel host(deskui_testing::RenderFill::contentPanel);
      // Locale, theme and scope are all in place before the page is created under the host, so it
      // is built with this look from the start.
      QLocale::setDefault(look.locale);
      core::theme::ThemeScope::set(&host, look.theme);
      host.resize(1180, 820);
      core::state::attachScope(host, container);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      auto* page = new PluginSettingsPage(QString::fromLatin1(entry.pluginId), nullptr, &host);
      column->addWidget(page);
      host.show();
      // The frame is not there right after construction, and page->tabs() is used below, so the
      // loop waits for it and the assertion ends the test if it never comes.
      core::connection::testing::spinUntil([page] { return page->frame() != nullptr; });
      ASSERT_NE(page->frame(), nullptr) << entry.name;
      const int tabs = page->tabs()->count();
      for (int i = 0; i < tabs; ++i) {
        page->tabs()->setCurrentIndex(i);
        // Lets pending events run after the tab switch, so that the picture shows the settled tab.
        deskui_testing::runEvents(40, 25);
        // The tab index keeps the names apart, as in tts_0_ and tts_1_ followed by the look's
        // suffix. The accessibility check is off here because the walk below does it with the
        // demo's own texts allowed for.
        deskui_testing::saveRender(host, nullptr, QStringLiteral(SPEECH_PLUGINS_RENDER_DIR),
                                   QString::fromLatin1(entry.name) + QLatin1Char('_') + QString::number(i) +
                                       QLatin1Char('_') + look.shortSuffix(),
                                   look.rules,
                                   {.colours = 20, .grid = 5, .textKeys = true, .accessibility = false, .pixelRatio = 1});
        // The walk in full, but for the English look's Chinese that the demo's node agent itself
        // answers (plugin and model names, descriptions, language names).
        static const QStringList demoTexts = deskui_testing::chineseTextsOfScenario(speechDemoScenario());
        // demoTexts is static, so the scenario is read and parsed for it once, on the first tab
        // rendered, and then reused.
        const QStringList problems = deskui_testing::accessibilityProblemsBeyondData(&host, look.rules, demoTexts);
        // An expectation rather than an assertion, so one bad tab does not keep the remaining ones
        // from being rendered and checked.
        EXPECT_TRUE(problems.isEmpty()) << entry.name << " " << i << " " << look.suffix.toStdString() << "\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
      }
      // Undoes the running mark for this worker type before the scope is dropped.
      scope->setRunning(entry.workerType, false);
    }
  }
}

}  // namespace
}  // namespace features::plugin_manager
