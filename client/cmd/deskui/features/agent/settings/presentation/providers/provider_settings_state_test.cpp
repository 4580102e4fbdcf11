/*
 * Drives the provider list holder and the default models holder against a scripted gateway inside
 * a provider container, and checks the state, the gateway calls and the log lines that result. A
 * test that needs the holders builds its own `Holders`, sets the gateway's data, results or
 * failing calls by method name, runs a holder method to its end with `blockingWait`, and reads the
 * state back through the container. The gateway's call list is the evidence for whether a list was
 * read again, so it is cleared after the setup wherever the absence of a call is checked. The
 * trace test needs no container.
 */
#include "features/agent/settings/presentation/providers/provider_settings_state.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/settings/presentation/providers/testing/scripted_provider_gateway.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::async::blockingWait;
using core::connection::testing::LogCapture;

// Ids double as names, and each provider starts switched on; `usable` only picks a passed or a
// failed validation report.
ProviderDetail provider(const char* id, QList<ProviderCapability> capabilities, bool usable = true) {
  ProviderDetail p;
  p.providerId = QString::fromLatin1(id);
  p.name = p.providerId;
  p.capabilities = std::move(capabilities);
  p.isActive = true;
  p.validationReport.status = usable ? ProviderValidationStatus::passed : ProviderValidationStatus::failed;
  return p;
}

// Comparing id lists checks membership and order in one assertion.
QStringList ids(const QList<ProviderDetail>& providers) {
  QStringList out;
  for (const auto& p : providers) out.append(p.providerId);
  return out;
}

struct Holders {
  Holders()
      : container({providerGatewayProvider.overrideWithValue(&gateway),
                   features::auth::isLoggedInProvider.overrideWith([](core::state::Ref&) { return true; })}) {
    // Covers two capabilities, one and none. "bare" has to show up in the list but in no group.
    gateway.providers = {provider("chat", {ProviderCapability::llm, ProviderCapability::vlm}),
                         provider("embed", {ProviderCapability::textEmbedding}), provider("bare", {})};
  }
  ProviderSettingsNotifier& settings() { return container.read(providerSettingsProvider.notifier()); }
  DefaultModelsNotifier& defaults() { return container.read(defaultModelsProvider.notifier()); }
  ProviderListState state() { return container.read(providerSettingsProvider); }
  // Reads a shared view and answers how many list calls that read cost.
  int listCallsForSharedRead() {
    // The difference is taken around the read, so earlier list calls do not count: 1 means the
    // shared view had to load, 0 that it was still cached. The read also fills the cache again, so
    // each later call measures only what happened since the previous one.
    const auto before = gateway.calls.count(QStringLiteral("listProviders"));
    (void)blockingWait(container.read(aiProviderListProvider.future()));
    return int(gateway.calls.count(QStringLiteral("listProviders")) - before);
  }

  // Declared before the container, which holds its address: members are destroyed in reverse
  // order, so the gateway outlives the container.
  testing::ScriptedProviderGateway gateway;
  core::state::ProviderContainer container;
};

TEST(ProviderSettingsState, RefreshKeepsTheLastListOnFailureAndAlwaysReloadsTheSharedViews) {
  Holders f;
  EXPECT_EQ(f.listCallsForSharedRead(), 1);
  EXPECT_EQ(f.listCallsForSharedRead(), 0);  // cached until invalidated

  blockingWait(f.settings().refresh());
  EXPECT_EQ(ids(f.state().providers), (QStringList{"chat", "embed", "bare"}));
  // The list call made by `refresh()` itself falls before the count; this one is the shared view
  // loading again.
  EXPECT_EQ(f.listCallsForSharedRead(), 1);

  f.gateway.failing = {QStringLiteral("listProviders")};
  LogCapture log;
  blockingWait(f.settings().refresh());
  auto failed = f.state();
  EXPECT_FALSE(failed.isLoading);
  EXPECT_EQ(failed.failure, ProviderSettingsFailure::loadProviders);
  EXPECT_EQ(ids(failed.providers), (QStringList{"chat", "embed", "bare"}));
  EXPECT_EQ(log.containing(QStringLiteral("AI Provider 操作失败: failure=loadProviders, errorType=")).size(), 1);
  // The shared view loads through the same gateway call, so the failure has to be lifted before
  // its reads are counted.
  f.gateway.failing.clear();
  EXPECT_EQ(f.listCallsForSharedRead(), 1);  // invalidated by the failed load too

  blockingWait(f.settings().refresh());
  // A successful load also clears the failure left by the one before.
  EXPECT_EQ(f.state().failure, std::nullopt);
}

TEST(ProviderSettingsState, GroupsFollowTheListOrderPerCapability) {
  Holders f;
  f.gateway.providers.append(provider("vision", {ProviderCapability::vlm}));
  blockingWait(f.settings().refresh());
  const auto groups = f.state().grouped();
  // Four providers give three groups: "chat" opens llm and vlm, "embed" opens textEmbedding,
  // "bare" adds nothing and "vision" joins the vlm group already there. It is an ASSERT because
  // the lines below index into the result.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].first, ProviderCapability::llm);
  EXPECT_EQ(ids(groups[0].second), QStringList{"chat"});
  EXPECT_EQ(groups[1].first, ProviderCapability::vlm);
  EXPECT_EQ(ids(groups[1].second), (QStringList{"chat", "vision"}));
  EXPECT_EQ(groups[2].first, ProviderCapability::textEmbedding);
}

TEST(ProviderSettingsState, MutationsReloadOnlyWhenAccepted) {
  struct Case {
    const char* name;
    bool accepted;
    bool update;
  };
  const Case cases[] = {{"accepted add", true, false},
                        {"refused add", false, false},
                        {"accepted update", true, true},
                        {"refused update", false, true}};
  for (const auto& c : cases) {
    // New holders for each case, so the list starts out empty and a size of 0 at the end proves
    // that a refused result loaded nothing.
    Holders f;
    f.gateway.mutationResult.validationPassed = c.accepted;
    f.gateway.mutationResult.validationReport.status =
        c.accepted ? ProviderValidationStatus::passed : ProviderValidationStatus::failed;
    f.gateway.calls.clear();
    const auto result = c.update ? blockingWait(f.settings().updateProvider(ProviderUpdate{.providerId = "chat"}))
                                 : blockingWait(f.settings().addProvider(ProviderAddition{.name = "n"}));
    EXPECT_EQ(result, f.gateway.mutationResult) << c.name;
    EXPECT_EQ(f.gateway.calls.contains(QStringLiteral("listProviders")), c.accepted) << c.name;
    // An accepted result returns only once the reloaded list is in the state.
    EXPECT_EQ(f.state().providers.size(), c.accepted ? 3 : 0) << c.name;
  }
}

TEST(ProviderSettingsState, FailuresReachTheCallerAsTheirKindAndAreLogged) {
  Holders f;
  blockingWait(f.settings().refresh());
  const auto before = f.state();
  // `listProviders` is left out on purpose: a reload after a failed change would succeed and show
  // up in the calls.
  f.gateway.failing = {QStringLiteral("addProvider"), QStringLiteral("updateProvider"),
                       QStringLiteral("removeProvider"), QStringLiteral("testProvider"),
                       QStringLiteral("setDefaultModel")};
  f.gateway.calls.clear();
  LogCapture log;
  // Turns the thrown kind into a value that can be compared. No exception gives nullopt, and an
  // exception of another type escapes and fails the test.
  const auto thrown = [](auto task) -> std::optional<ProviderSettingsFailure> {
    try {
      (void)blockingWait(std::move(task));
    } catch (const ProviderSettingsException& e) {
      return e.failure();
    }
    return std::nullopt;
  };
  EXPECT_EQ(thrown(f.settings().addProvider({})), ProviderSettingsFailure::createProvider);
  EXPECT_EQ(thrown(f.settings().updateProvider({.providerId = "chat"})), ProviderSettingsFailure::updateProvider);
  EXPECT_EQ(thrown(f.settings().testProvider("chat")), ProviderSettingsFailure::validateProvider);
  // Removing and setting a default return their failure, where the three calls above throw it.
  EXPECT_EQ(blockingWait(f.settings().removeProvider("chat")), ProviderSettingsFailure::removeProvider);
  EXPECT_EQ(blockingWait(f.defaults().setDefault(ProviderCapability::llm, "chat")), ProviderSettingsFailure::setDefault);
  EXPECT_FALSE(f.gateway.calls.contains(QStringLiteral("listProviders")));
  EXPECT_EQ(f.state(), before);
  for (const char* kind : {"createProvider", "updateProvider", "validateProvider", "removeProvider", "setDefault"}) {
    EXPECT_EQ(log.containing(QStringLiteral("failure=%1, errorType=").arg(QLatin1String(kind))).size(), 1) << kind;
  }
  // The error's own text must stay out of the log. The fragment starts with a space, so the
  // expected "failure=" does not match it.
  for (const auto& line : log.lines()) EXPECT_FALSE(line.contains(QStringLiteral(" failed"))) << line.toStdString();
  EXPECT_STREQ(ProviderSettingsException(ProviderSettingsFailure::updateProvider).what(),
               "ProviderSettingsException(updateProvider)");
}

TEST(ProviderSettingsState, ATestAppliesItsReportInPlaceWithoutReading) {
  Holders f;
  blockingWait(f.settings().refresh());
  (void)f.listCallsForSharedRead();
  f.gateway.calls.clear();
  f.gateway.testReport.status = ProviderValidationStatus::stale;
  f.gateway.testReport.totalLatencyMs = 42;
  EXPECT_EQ(blockingWait(f.settings().testProvider("embed")).totalLatencyMs, 42);
  // Comparing the whole call list shows that the test was the only request and no list was read.
  EXPECT_EQ(f.gateway.calls, QStringList{"testProvider"});
  const auto state = f.state();
  // Index 1 is "embed", the provider tested; its neighbour keeps the report it had.
  EXPECT_EQ(state.providers[1].validationReport, f.gateway.testReport);
  EXPECT_EQ(state.providers[0].validationReport.status, ProviderValidationStatus::passed);
  EXPECT_EQ(f.listCallsForSharedRead(), 1);

  // An unknown id changes nothing but still makes the shared views load again.
  const auto before = f.state();
  f.settings().applyValidationReport("missing", ProviderValidationReport{});
  EXPECT_EQ(f.state(), before);
  // The count above cached the shared view again, so this load is owed to the unknown id alone.
  EXPECT_EQ(f.listCallsForSharedRead(), 1);
}

TEST(ProviderSettingsState, DefaultsReplaceInPlaceAndAFailedLoadForgetsThem) {
  Holders f;
  f.gateway.defaults = {{ProviderCapability::llm, "chat"}, {ProviderCapability::textEmbedding, "embed"}};
  blockingWait(f.defaults().load());
  // Only the llm entry moves from "chat" to "other"; the textEmbedding default has to survive.
  EXPECT_EQ(blockingWait(f.defaults().setDefault(ProviderCapability::llm, "other")), std::nullopt);
  const DefaultModels expected{{ProviderCapability::llm, "other"}, {ProviderCapability::textEmbedding, "embed"}};
  EXPECT_EQ(f.container.read(defaultModelsProvider), expected);

  f.gateway.failing = {QStringLiteral("getAllDefaultModels")};
  blockingWait(f.defaults().load());
  // Unlike the provider list, which keeps its last content when a load fails, the defaults are
  // emptied.
  EXPECT_TRUE(f.container.read(defaultModelsProvider).empty());
}

TEST(ProviderSettingsState, LoggedTracesHoldNoLocalDirectoriesAndAtMost24Lines) {
  QStringList lines;
  for (int i = 0; i < 40; ++i) {
    // `arg` fills both `%1` places, so each frame carries its index twice.
    lines.append(QStringLiteral("#%1 frame at file:///home/alice/src/app/lib/page.cpp:%1").arg(i));
  }
  const QString shortened = shortenProviderSettingsTrace(lines.join(u'\n'));
  EXPECT_EQ(shortened.split(u'\n').size(), 24);
  EXPECT_FALSE(shortened.contains(QStringLiteral("alice")));
  // The directories go, while the file name and line number stay; the cut to 24 lines keeps the
  // first frame.
  EXPECT_TRUE(shortened.startsWith(QStringLiteral("#0 frame at file:///<local>/page.cpp:0")));
}

}  // namespace
}  // namespace features::agent
