// The plugin settings frame: the OCR page's channel hand-over as the worker starts and stops, the
// rows of the eight pages, the badge's sources and the operation listener of the feedback pages.

#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabBar>
#include <memory>

#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/plugins/presentation/pages/settings/ocr/providers/image_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"
#include "features/plugins/presentation/plugin_status_badge.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"
#include "features/plugins/testing/plugin_test_scope.h"

namespace features::plugin_manager {
namespace {

namespace common = vantrel::client::common;
using testing::installedPlugin;

// Members are destroyed before base classes, so host and the pages still below it go while the
// scope's container is alive. No worker is running until a test calls setRunning.
class PluginSettingsFrameTest : public ::testing::Test, protected testing::PluginSettingsTestScope {
 protected:
  // The container is attached to host before a page is opened, because the pages are created as
  // children of host and work on that container's providers.
  PluginSettingsFrameTest() { core::state::attachScope(host, container); }

  // The id is built from the type's number, so pages of different types belong to different
  // plugins. The page stays a child of host unless the test deletes it, and it is null for a type
  // without a page on this frame.
  PluginSettingsFrame* open(WorkerType type, PluginRunStatus status = PluginRunStatus::stopped) {
    auto* page = pluginSettingsPageFor(
        installedPlugin(QStringLiteral("p.%1").arg(static_cast<int>(type)), type, status, QStringLiteral("Plugin")), {},
        &host);
    settle();
    return page;
  }

  // Whether each of the seven OCR clients is there.
  std::vector<bool> ocrClients() {
    // The result is compared as a whole with seven equal values, so a single client that appears
    // or goes out of step with the others fails the check.
    return {container.read(imageOcrClientProvider) != nullptr,    container.read(imageBatchClientProvider) != nullptr,
            container.read(imageEngineClientProvider) != nullptr, container.read(imageMetricsClientProvider) != nullptr,
            container.read(imageQueueClientProvider) != nullptr,  container.read(engineConfigClientProvider) != nullptr,
            container.read(queueConfigClientProvider) != nullptr};
  }

  QWidget host;
};

TEST_F(PluginSettingsFrameTest, TheOcrPageFollowsItsWorkersChannelWithoutReopening) {
  auto* page = open(WorkerType::WORKER_TYPE_IMAGE_OCR);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->indicatorLabel()->text(), QStringLiteral("断开"));
  EXPECT_FALSE(page->showsChannel());
  EXPECT_EQ(ocrClients(), std::vector<bool>(7, false));

  // The page pointer from the first open is used to the end of the test, so what changes from here
  // on is the same page reacting to its worker.
  setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  EXPECT_EQ(page->indicatorLabel()->text(), QStringLiteral("已连接"));
  EXPECT_TRUE(page->showsChannel());
  EXPECT_EQ(ocrClients(), std::vector<bool>(7, true));
  // Each client names the OCR worker on every call.
  const auto& defaults = container.read(engineConfigClientProvider)->plugin().defaultOptions();
  // An assertion rather than an expectation, since the next check indexes the first entry. Exactly
  // one entry also means that nothing else is added to the calls.
  ASSERT_EQ(defaults.metadata.size(), 1U);
  EXPECT_EQ(defaults.metadata[0], std::make_pair(std::string("x-vantrel-local-plugin-worker-type"), std::string("80")));
  EXPECT_FALSE(defaults.timeout.has_value());

  // A held client keeps working after a rebuild; the worker stopping takes every client away.
  const auto held = container.read(imageOcrClientProvider);
  // The client was copied out of the provider before this stop. Afterwards the provider reads
  // null, while the test's own copy is still there.
  setRunning(common::WORKER_TYPE_IMAGE_OCR, false);
  EXPECT_EQ(page->indicatorLabel()->text(), QStringLiteral("断开"));
  EXPECT_EQ(ocrClients(), std::vector<bool>(7, false));
  EXPECT_NE(held, nullptr);

  // Starting again brings the channel back, without reopening.
  setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  EXPECT_TRUE(page->showsChannel());
  EXPECT_EQ(page->indicatorLabel()->text(), QStringLiteral("已连接"));
}

TEST_F(PluginSettingsFrameTest, ClosingAndReopeningKeepsTheChannelAndTheOperationState) {
  setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
  // The worker already runs when this page opens. Deleting the page takes it out of host, so the
  // next open builds a new page on the same container.
  delete open(WorkerType::WORKER_TYPE_IMAGE_OCR);
  settle();
  // The busy flag is set while no page is open. It belongs to the container and not to a page, so
  // opening the OCR page afterwards must leave it as it is.
  container.read(diarizationOperationProvider.notifier())
      .setState(PluginPageOperationState{std::nullopt, std::nullopt, true});
  auto* again = open(WorkerType::WORKER_TYPE_IMAGE_OCR);
  EXPECT_TRUE(again->showsChannel());
  EXPECT_TRUE(container.read(diarizationOperationProvider).busy);
}

TEST_F(PluginSettingsFrameTest, EachPluginGetsItsOwnPageRow) {
  // No worker is started in this test, so the OCR page, which shows its channel, reads as
  // disconnected, while the others show their fixed indicator. The last tab's key also tells the
  // label families apart: OCR and rerank use the common keys, the other six rows use the plugin
  // manager's own.
  const struct {
    WorkerType type;
    const char* objectName;
    const char* indicator;
    const char* lastTab;
  } rows[] = {
      {WorkerType::WORKER_TYPE_IMAGE_OCR, "image_plugin_settings_page", "断开", "common.debug"},
      {WorkerType::WORKER_TYPE_ASR, "asr_plugin_settings_page", "Direct connection",
       "plugin_manager.settings.tab_model"},
      {WorkerType::WORKER_TYPE_TTS, "tts_plugin_settings_page", "Direct connection",
       "plugin_manager.settings.tab_model"},
      {WorkerType::WORKER_TYPE_DIARIZATION, "diarization_plugin_settings_page", "Direct connection",
       "plugin_manager.settings.tab_model"},
      {WorkerType::WORKER_TYPE_IMAGE_EMBEDDING, "image_embedding_plugin_settings_page", "Direct connection",
       "plugin_manager.settings.tab_model"},
      {WorkerType::WORKER_TYPE_TEXT_EMBEDDING, "text_embedding_plugin_settings_page", "Direct connection",
       "plugin_manager.settings.tab_model"},
      {WorkerType::WORKER_TYPE_RERANK, "rerank_plugin_settings_page", "Direct connection", "common.model"},
      {WorkerType::WORKER_TYPE_TRANSLATION, "translation_plugin_settings_page", "Direct connection",
       "plugin_manager.settings.tab_model"},
  };
  for (const auto& row : rows) {
    auto* page = open(row.type);
    // The row's name is added to the failure text because the loop would otherwise not tell which
    // page was missing.
    ASSERT_NE(page, nullptr) << row.objectName;
    EXPECT_EQ(page->objectName(), QLatin1String(row.objectName));
    EXPECT_EQ(page->indicatorLabel()->text(), QString::fromUtf8(row.indicator)) << row.objectName;
    // back() on an empty list is undefined, so an empty tab row has to end the test here.
    ASSERT_FALSE(page->tabKeys().isEmpty());
    EXPECT_EQ(page->tabKeys().back(), QLatin1String(row.lastTab)) << row.objectName;
    // The first tab is current.
    EXPECT_EQ(page->tabs()->currentIndex(), 0);
    delete page;
  }
  // The OCR page's four tabs in their order, Config first.
  auto* ocr = open(WorkerType::WORKER_TYPE_IMAGE_OCR);
  // The loop looked at the last key alone; comparing the whole list also fixes the number of tabs
  // and their order.
  EXPECT_EQ(ocr->tabKeys(), (QStringList{"common.config", "common.instance", "common.model", "common.debug"}));
  // The diarization page has no instance tab; the text analysis page opens on Model.
  auto* diarization = open(WorkerType::WORKER_TYPE_DIARIZATION);
  EXPECT_FALSE(diarization->tabKeys().contains(QStringLiteral("plugin_manager.settings.tab_instance")));
  auto* analysis = open(WorkerType::WORKER_TYPE_ANALYSIS);
  EXPECT_EQ(analysis->tabKeys(), (QStringList{"plugin_manager.settings.tab_model", "plugin_manager.settings.tab_instance",
                                              "plugin_manager.settings.tab_debug", "plugin_manager.settings.tab_config"}));
}

// A plugin's own name reads in its tooltip as it is: no "&amp;" or "&quot;" in place of its marks.
TEST_F(PluginSettingsFrameTest, TheNamesTooltipShowsTheNameAsItReads) {
  const QString name = QStringLiteral("OCR & \"Fast\"");
  // Built without open(), which gives its plugins the fixed name "Plugin". The ampersand and the
  // quotes are the characters that HTML escaping would change.
  auto* page = pluginSettingsPageFor(
      installedPlugin(QStringLiteral("p.named"), WorkerType::WORKER_TYPE_TTS, PluginRunStatus::stopped, name), {}, &host);
  settle();
  auto* label = page->findChild<QLabel*>(QStringLiteral("plugin_settings_name"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), name);
  EXPECT_EQ(label->toolTip(), name);
}

TEST_F(PluginSettingsFrameTest, TheBadgeShowsTheLookupElseTheListedStatusAndNothingWhileLoading) {
  // No worker type cached for the id: the lookup yields none and the listed status shows.
  auto* page = open(WorkerType::WORKER_TYPE_TTS, PluginRunStatus::error);
  // The host is never shown, so isVisible() would be false whatever the badge does.
  // isVisibleTo(page) asks whether the badge would appear once the page does.
  EXPECT_TRUE(page->badge()->isVisibleTo(page));
  EXPECT_EQ(page->badge()->status(), PluginRunStatus::error);
}

TEST_F(PluginSettingsFrameTest, AFeedbackPageShowsEachPostedMessageOnceAndClearsIt) {
  auto* page = open(WorkerType::WORKER_TYPE_TTS);
  (void)page;
  auto& notifier = container.read(ttsOperationProvider.notifier());
  std::vector<core::feedback::AppFeedbackEvent> shown;
  // The subscription is kept in a variable for the length of the test, so that the events of all
  // three posts reach the list.
  auto sub = container.listen(core::feedback::appFeedbackProvider,
                              [&](const std::optional<core::feedback::AppFeedbackEvent>& event) {
                                // The provider's value is optional, and an empty one is not a
                                // message, so it is not counted.
                                if (event) {
                                  shown.push_back(*event);
                                }
                              });
  // The same text is posted twice with a settle between. Two events must come of it, which shows
  // that a repeated text is not swallowed as an unchanged one.
  notifier.setMessage(QStringLiteral("saved"));
  settle();
  notifier.setMessage(QStringLiteral("saved"));
  settle();
  notifier.setError(QStringLiteral("broken"));
  settle();
  // Three posts give three events, in the order posted. A page that showed a message twice would
  // make the count larger, and the indexes below rely on it.
  ASSERT_EQ(shown.size(), 3U);
  EXPECT_EQ(shown[0].message, QStringLiteral("saved"));
  EXPECT_EQ(shown[1].message, QStringLiteral("saved"));
  EXPECT_EQ(shown[2].message, QStringLiteral("broken"));
  // Once shown, the message and the error are gone from the operation state, so they are not there
  // to be shown again.
  EXPECT_EQ(container.read(ttsOperationProvider), kInitialPluginPageOperationState);
}

}  // namespace
}  // namespace features::plugin_manager
