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
  auto keep = container.listen(core::services::systemInfoStreamProvider, [](const Value&) {});
  EXPECT_TRUE(container.read(core::services::systemInfoStreamProvider).isLoading());

  source.add(info("p1", "ready"));
  core::async::drainEvents();
  source.close();
  core::async::drainEvents();
  const auto last = container.read(core::services::systemInfoStreamProvider);
  ASSERT_TRUE(last.hasValue());
  EXPECT_EQ(last.requireValue().activeProfileId, "p1");
  EXPECT_EQ(opened, 1);
}

TEST(ActiveSpaceProvidersTest, SpeechFolderFallsBackToTheTemporaryFolder) {
  core::state::ProviderContainer container;
  EXPECT_EQ(container.read(core::services::ttsSaveDirectoryProvider), std::nullopt);
  EXPECT_EQ(core::services::ttsOutputDirectory(std::nullopt), QDir::tempPath());
  EXPECT_EQ(core::services::ttsOutputDirectory(QString()), QDir::tempPath());
  container.read(core::services::ttsSaveDirectoryProvider.notifier()).setState(QString("/home/u/speech"));
  EXPECT_EQ(core::services::ttsOutputDirectory(container.read(core::services::ttsSaveDirectoryProvider)),
            "/home/u/speech");
}

namespace identity = features::identity;

// Answers a snapshot read under the given generation of the asked profile.
class SnapshotGateway final : public identity::ProfileSpaceGateway {
 public:
  explicit SnapshotGateway(qint64 generation) : generation_(generation) {}
  QCoro::Task<identity::ActiveSpaceSnapshot> loadSnapshot(identity::ProfileIdentityScope scope) override {
    co_return identity::ActiveSpaceSnapshot{
        .scope = {.profileId = scope.profileId, .generation = generation_}, .activeSpaceId = "s2", .revision = 9};
  }
  QCoro::Task<identity::ActiveSpaceSnapshot> setActiveSpace(QString, qint64, QString,
                                                            identity::ProfileIdentityScope) override {
    throw std::logic_error("not used");
    co_return identity::ActiveSpaceSnapshot{};
  }

 private:
  qint64 generation_;
};

TEST(ActiveSpaceProvidersTest, AnswersFollowTheCurrentScope) {
  struct Case {
    const char* name;
    std::optional<identity::ProfileIdentityScope> scope;
    SystemInfo figures;
    qint64 snapshotGeneration;
    int workspaces;
    QString spaceId;
    qint64 revision;
  };
  const identity::ProfileIdentityScope p1{.profileId = "p1", .generation = 2};
  const std::vector<Case> cases = {
      {"signed out", std::nullopt, info("p1", "ready"), 2, 0, "", 0},
      {"current scope", p1, info("p1", "ready"), 2, 2, "s2", 9},
      {"another profile's figures", p1, info("p2", "ready"), 2, 0, "s2", 9},
      {"runtime not ready", p1, info("p1", "stopping"), 2, 0, "s2", 9},
      {"snapshot of an older generation", p1, info("p1", "ready"), 1, 2, "s2", 0},
  };
  for (const auto& c : cases) {
    const auto scope = c.scope;
    core::async::BroadcastStream<SystemInfo> source;
    core::state::ProviderContainer container(
        {identity::profileIdentityScopeProvider.overrideWithValue(scope),
         identity::profileSpaceGatewayProvider.overrideWithValue(
             std::shared_ptr<identity::ProfileSpaceGateway>(std::make_shared<SnapshotGateway>(c.snapshotGeneration))),
         core::services::systemInfoStreamProvider.overrideWith(
             [&source](core::state::Ref&) { return source.stream(); })});
    auto keepId = container.listen(core::services::activeSpaceIdProvider, [](const QString&) {});
    auto keepList = container.listen(core::services::workspaceListProvider, [](const QList<WorkspaceItem>&) {});
    core::async::drainEvents();
    source.add(c.figures);
    core::async::drainEvents();
    EXPECT_EQ(container.read(core::services::workspaceListProvider).size(), c.workspaces) << c.name;
    EXPECT_EQ(container.read(core::services::activeSpaceIdProvider), c.spaceId) << c.name;
    EXPECT_EQ(container.read(core::services::activeSpaceRevisionProvider), c.revision) << c.name;
  }
}

}  // namespace
