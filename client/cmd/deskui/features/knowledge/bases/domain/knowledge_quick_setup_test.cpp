// The engine preparation of the quick set-up: what it installs, starts or leaves alone, in which
// order, and how it fails; and the once-only offer.
#include "features/knowledge/bases/domain/knowledge_quick_setup.h"

#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/state/container.h"

#include <gtest/gtest.h>

namespace features::knowledge_base {
namespace {

using plugin_manager::InstalledPlugin;
using plugin_manager::MarketPlugin;
using plugin_manager::PluginRunStatus;

// Fake plugin manager that serves the two lists and writes every start and install into calls, in
// the order they arrive. The tests compare calls with the exact expected sequence, so it shows
// order as well as content.
struct Plugins {
  QList<MarketPlugin> market;
  QList<InstalledPlugin> installed;
  bool marketFails = false;
  QStringList calls;
  // Calls that answer false.
  QStringList failing;

  // Each function in the result works on this object through a pointer, so the fake must outlive
  // the result. A test can change the lists between two runs, since they are read at call time.
  std::shared_ptr<const KnowledgeEnginePlugins> access() {
    auto out = std::make_shared<KnowledgeEnginePlugins>();
    out->market = core::async::bindFrame(
        [](auto* self) -> QCoro::Task<QList<MarketPlugin>> {
          // Throws instead of answering an empty list, because an empty market is a different
          // case: components missing rather than a service that is down.
          if (self->marketFails) throw std::runtime_error("down");
          QList<MarketPlugin> copy = self->market;
          co_return copy;
        },
        this);
    out->installed = core::async::bindFrame(
        [](auto* self) -> QCoro::Task<QList<InstalledPlugin>> {
          QList<InstalledPlugin> copy = self->installed;
          co_return copy;
        },
        this);
    out->start = core::async::bindFrame(
        [](auto* self, QString id) -> QCoro::Task<bool> {
          // The call is recorded before its answer is chosen, so a failing step also shows up in
          // calls. An entry in failing has to use the same text, for example "install analysis".
          self->calls.append("start " + id);
          co_return !self->failing.contains("start " + id);
        },
        this);
    out->install = core::async::bindFrame(
        [](auto* self, MarketPlugin p) -> QCoro::Task<bool> {
          self->calls.append("install " + p.info.pluginId);
          co_return !self->failing.contains("install " + p.info.pluginId);
        },
        this);
    return out;
  }
};

MarketPlugin offered(const QString& id, bool installed) {
  MarketPlugin p;
  p.info.pluginId = id;
  p.installed = installed;
  return p;
}

InstalledPlugin present(const QString& id, PluginRunStatus status) {
  InstalledPlugin p;
  p.info.pluginId = id;
  p.status = status;
  return p;
}

// Runs the whole preparation to its end before returning, so the progress list can be a local of
// the test. A null progress drops the reports.
std::optional<KnowledgeEngineSetupException> run(Plugins& plugins, QList<KnowledgeEngineSetupProgress>* progress = nullptr) {
  return core::async::blockingWait(prepareKnowledgeEngines(plugins.access(), [progress](KnowledgeEngineSetupProgress p) {
    if (progress != nullptr) progress->append(p);
  }));
}

TEST(KnowledgeQuickSetup, PreparesInCapabilityOrder) {
  using C = KnowledgeEngineCapability;
  Plugins plugins;
  // The market lists the plugins in reverse, so a preparation that followed the market's order
  // would fail the comparison of calls.
  plugins.market = {offered("image_ocr", true), offered("analysis", false), offered("text_embedding", true)};
  plugins.installed = {present("text_embedding", PluginRunStatus::connected), present("image_ocr", PluginRunStatus::stopped)};
  QList<KnowledgeEngineSetupProgress> progress;
  EXPECT_FALSE(run(plugins, &progress));
  // Running plugins are left alone, stopped ones started (not reinstalled), missing ones installed.
  EXPECT_EQ(plugins.calls, (QStringList{"install analysis", "start image_ocr"}));
  // A running plugin counts as a completed step too: text_embedding needs no call but still
  // reports 1 of 3.
  EXPECT_EQ(progress, (QList<KnowledgeEngineSetupProgress>{{C::searchableContent, 1, 3},
                                                            {C::contentUnderstanding, 2, 3},
                                                            {C::imageTextRecognition, 3, 3}}));

  plugins.calls.clear();
  // Silent and starting count as running just like connected, so none of the three may be started
  // again.
  plugins.installed = {present("text_embedding", PluginRunStatus::silent), present("analysis", PluginRunStatus::starting),
                       present("image_ocr", PluginRunStatus::connected)};
  for (auto& p : plugins.market) p.installed = true;
  EXPECT_FALSE(run(plugins));
  EXPECT_TRUE(plugins.calls.isEmpty());
}

TEST(KnowledgeQuickSetup, Failures) {
  Plugins absent;
  // One of three components is offered. It could be installed, but calls must stay empty because
  // the check for missing ones comes first.
  absent.market = {offered("text_embedding", false)};
  const auto missing = run(absent);
  // ASSERT stops the test here when there is no failure, since the next lines dereference the
  // optional.
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->failure(), KnowledgeEngineSetupFailure::componentUnavailable);
  EXPECT_EQ(missing->missingComponents(), (QStringList{"analysis", "image_ocr"}));
  EXPECT_TRUE(absent.calls.isEmpty());

  Plugins secondFails;
  secondFails.market = {offered("text_embedding", false), offered("analysis", false), offered("image_ocr", false)};
  secondFails.failing = {"install analysis"};
  const auto failed = run(secondFails);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->failure(), KnowledgeEngineSetupFailure::serviceUnavailable);
  EXPECT_TRUE(failed->missingComponents().isEmpty());
  // The second install answers false, which ends the run: image_ocr is not tried, and the first
  // install is not undone.
  EXPECT_EQ(secondFails.calls, (QStringList{"install text_embedding", "install analysis"}));

  Plugins down;
  down.marketFails = true;
  ASSERT_TRUE(run(down));
  EXPECT_EQ(run(down)->failure(), KnowledgeEngineSetupFailure::serviceUnavailable);

  // Without the plugin manager wired in there is no service.
  const auto none = core::async::blockingWait(prepareKnowledgeEngines(std::make_shared<const KnowledgeEnginePlugins>(), {}));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->failure(), KnowledgeEngineSetupFailure::serviceUnavailable);
}

// The engines come from the scope: each prepares through the plugin service it was given, and a
// scope given none has none.
TEST(KnowledgeQuickSetup, EachScopePreparesThroughItsOwnPlugins) {
  Plugins first;
  Plugins second;
  // image_ocr is marked installed in the market while the installed list is empty. That mark alone
  // leads to a start, not an install.
  first.market = second.market = {offered("text_embedding", false), offered("analysis", false), offered("image_ocr", true)};
  core::state::ProviderContainer plain;
  core::state::ProviderContainer firstScope({knowledgeEnginePluginsProvider.overrideWithValue(first.access())});
  core::state::ProviderContainer secondScope({knowledgeEnginePluginsProvider.overrideWithValue(second.access())});
  const auto prepareIn = [](core::state::ProviderContainer& scope) {
    // No progress callback is passed, yet the first two scopes must succeed, so the preparation
    // has to accept an empty function.
    return core::async::blockingWait(prepareKnowledgeEngines(scope.read(knowledgeEnginePluginsProvider), {}));
  };
  EXPECT_FALSE(prepareIn(firstScope));
  EXPECT_EQ(first.calls, (QStringList{"install text_embedding", "install analysis", "start image_ocr"}));
  EXPECT_TRUE(second.calls.isEmpty());
  EXPECT_FALSE(prepareIn(secondScope));
  EXPECT_EQ(second.calls, first.calls);
  // This container has no override, so it reads the provider's default, which must end as a
  // reported failure and not as an exception.
  const auto none = prepareIn(plain);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->failure(), KnowledgeEngineSetupFailure::serviceUnavailable);
}

TEST(KnowledgeQuickSetup, OfferedOnce) {
  core::persistence::PreferencesStore store;
  KnowledgeQuickSetupPreferences prefs(store);
  EXPECT_TRUE(prefs.shouldShowPrompt());
  // A stored false means the same as no entry; only true, which markPromptShown leaves behind,
  // ends the offer.
  store.setBool(kKnowledgeQuickSetupPromptKey, false);
  EXPECT_TRUE(prefs.shouldShowPrompt());
  EXPECT_TRUE(prefs.markPromptShown());
  EXPECT_FALSE(prefs.shouldShowPrompt());
}

}  // namespace
}  // namespace features::knowledge_base
