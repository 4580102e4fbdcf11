/*
 * Checks which workspaces are handed out for a profile, how the system info stream behaves once
 * its source closes, and where speech output goes. The workspace and folder rules are plain
 * functions called directly, while the providers are read through a ProviderContainer. The stream
 * provider is overridden with a local broadcast stream, so no node agent is needed.
 */
#include "core/services/active_space_providers.h"

#include "core/async/event_loop.h"
#include "core/async/stream.h"

#include <gtest/gtest.h>

#include <QDir>

#include <stdexcept>

namespace {

using core::services::SystemInfo;
using core::services::WorkspaceItem;
using Value = core::state::AsyncValue<SystemInfo>;

// Both workspaces are present for every profile and state, so an empty result comes from the
// filter and not from missing data.
SystemInfo info(const QString& profile, const QString& runtime) {
  SystemInfo s;
  s.activeProfileId = profile;
  s.profileRuntimeState = runtime;
  s.workspaces = {WorkspaceItem{.spaceId = "s1", .label = "One"}, WorkspaceItem{.spaceId = "s2", .label = "Two"}};
  return s;
}

TEST(ActiveSpaceProvidersTest, WorkspacesOnlyForTheReadyRuntimeOfTheSameProfile) {
  const auto failure = std::make_exception_ptr(std::runtime_error("stream failed"));
  struct Case {
    const char* name;
    std::optional<QString> profile;
    Value value;
    int expected;
  };
  // Each failing row breaks one condition. "Ready" shows that the state is compared with case, and
  // the last row that an error still carrying an earlier value yields that value's two workspaces.
  const std::vector<Case> cases = {
      {"signed out", std::nullopt, Value::data(info("p1", "ready")), 0},
      {"no figures yet", QString("p1"), Value::loading(), 0},
      {"error without earlier figures", QString("p1"), Value::error(failure), 0},
      {"another profile", QString("p1"), Value::data(info("p2", "ready")), 0},
      {"runtime starting", QString("p1"), Value::data(info("p1", "starting")), 0},
      {"runtime in other case", QString("p1"), Value::data(info("p1", "Ready")), 0},
      {"ready", QString("p1"), Value::data(info("p1", "ready")), 2},
      {"error keeps earlier figures", QString("p1"),
       Value::error(failure).withPreviousValue(Value::data(info("p1", "ready"))), 2},
  };
  for (const auto& c : cases) {
    // The row's name is printed on failure, as the line number is the same for all rows.
    EXPECT_EQ(core::services::workspacesForProfile(c.profile, c.value).size(), c.expected) << c.name;
  }
}

TEST(ActiveSpaceProvidersTest, SystemInfoStreamKeepsItsLastValueAfterTheEnd) {
  core::async::BroadcastStream<SystemInfo> source;
  int opened = 0;
  core::state::ProviderContainer container({core::services::systemInfoStreamProvider.overrideWith(
      [&](core::state::Ref&) {
        ++opened;
        return source.stream();
      })});
  // The subscription is held to the end of the test, so the provider stays in use throughout.
  auto keep = container.listen(core::services::systemInfoStreamProvider, [](const Value&) {});
  EXPECT_TRUE(container.read(core::services::systemInfoStreamProvider).isLoading());

  source.add(info("p1", "ready"));
  // Events are delivered from the loop. Draining before close() makes sure the value arrives ahead
  // of the end of the stream.
  core::async::drainEvents();
  source.close();
  core::async::drainEvents();
  const auto last = container.read(core::services::systemInfoStreamProvider);
  ASSERT_TRUE(last.hasValue());
  EXPECT_EQ(last.requireValue().activeProfileId, "p1");
  // Neither the repeated reads nor the end of the stream opened the source again.
  EXPECT_EQ(opened, 1);
}

TEST(ActiveSpaceProvidersTest, SpeechFolderFallsBackToTheTemporaryFolder) {
  core::state::ProviderContainer container;
  EXPECT_EQ(container.read(core::services::ttsSaveDirectoryProvider), std::nullopt);
  EXPECT_EQ(core::services::ttsOutputDirectory(std::nullopt), QDir::tempPath());
  // An empty path counts as no choice, the same as nullopt.
  EXPECT_EQ(core::services::ttsOutputDirectory(QString()), QDir::tempPath());
  container.read(core::services::ttsSaveDirectoryProvider.notifier()).setState(QString("/home/u/speech"));
  EXPECT_EQ(core::services::ttsOutputDirectory(container.read(core::services::ttsSaveDirectoryProvider)),
            "/home/u/speech");
}

}  // namespace
