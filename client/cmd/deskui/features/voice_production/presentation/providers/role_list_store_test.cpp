#include "features/voice_production/presentation/providers/role_list_store.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/testing/fake_voice_production_gateway.h"

#include <gtest/gtest.h>

#include <memory>

namespace features::voice_production {
namespace {

using core::state::RecordRefusal;
using testing::FakeVoiceProductionGateway;

RoleInfo listedRole(const char* name, const char* voice) {
  RoleInfo r;
  r.role = QString::fromLatin1(name);
  r.voiceId = QString::fromLatin1(voice);
  r.description = QStringLiteral("kept as the node agent has it");
  return r;
}

// The roles of project "p", with the calls a test names held until it lets them go.
struct RoleScope {
  FakeVoiceProductionGateway gateway;
  QMap<QString, std::shared_ptr<core::async::Completer<void>>> held;
  core::state::ProviderContainer container{
      {voiceProductionGatewayProvider.overrideWithValue(static_cast<VoiceProductionGateway*>(&gateway)),
       ttsWorkerRunningProvider.overrideWithValue(false), core::connection::isConnectedProvider.overrideWithValue(true)}};
  core::state::ProviderSubscription watching =
      container.listen(roleListStoreProvider(QStringLiteral("p")), [](const core::state::RecordState<QList<RoleInfo>>&) {});

  RoleScope() {
    gateway.roles[QStringLiteral("p")] = {listedRole("narrator", "v-old"), listedRole("hero", "")};
    gateway.before = core::async::bindFrame(
        [](auto* self, QString op) -> QCoro::Task<void> {
          if (auto gate = self->held.value(op)) co_await gate->future();
        },
        this);
  }
  void hold(const char* op) { held[QString::fromLatin1(op)] = std::make_shared<core::async::Completer<void>>(); }
  void release(const char* op) {
    if (auto gate = held.take(QString::fromLatin1(op))) gate->complete();
    core::async::drainEvents();
  }
  // The list as the role panel reads it, which the store is offered.
  void list() {
    container.invalidate(roleListProvider(QStringLiteral("p")));
    (void)container.read(roleListProvider(QStringLiteral("p")).future());
    core::async::drainEvents();
  }
  QCoro::Task<core::state::RecordChange<QList<RoleInfo>>> pick(const char* name, const char* voice) {
    return bindRoleVoice(container, QStringLiteral("p"), QString::fromLatin1(name), QString::fromLatin1(voice));
  }
  QString shownVoice(const char* name) {
    for (const auto& r : container.read(roleListStoreProvider(QStringLiteral("p"))).shown().value_or(QList<RoleInfo>{})) {
      if (r.role == QLatin1String(name)) return r.voiceId;
    }
    return QStringLiteral("<none>");
  }
};

TEST(RoleVoices, APickIsSentAloneOnTheRolesAsReadAndAnEarlierReadNeverLandsOverIt) {
  RoleScope r;
  r.list();
  r.hold("upsertRole");
  auto pick = r.pick("hero", "v-new");
  core::async::drainEvents();
  EXPECT_EQ(r.shownVoice("hero"), QStringLiteral("v-new")) << "the pick shows while it is written";
  // Only the voice goes: the rest of the role stays the node agent's.
  EXPECT_EQ(r.gateway.lastRoleChanges.voiceId, QStringLiteral("v-new"));
  EXPECT_FALSE(r.gateway.lastRoleChanges.description);
  EXPECT_EQ(r.gateway.count(QStringLiteral("upsertRole")), 1);

  // A list read that starts before the answer and brings the role as it was.
  r.hold("listRoles");
  r.list();
  r.release("upsertRole");
  EXPECT_TRUE(core::async::blockingWait(pick).saved());
  r.release("listRoles");
  EXPECT_EQ(r.shownVoice("hero"), QStringLiteral("v-new"));
  EXPECT_EQ(r.shownVoice("narrator"), QStringLiteral("v-old"));
}

TEST(RoleVoices, AFailedPickShowsTheStoredVoiceAgainAndSaysWhatWasNotKept) {
  const struct {
    const char* name;
    bool read;          // the list was read before the pick
    int failingWrites;  // upsertRole calls that fail
    RecordRefusal refusal;
  } cases[] = {
      {"the write fails", true, 1, RecordRefusal::failed},
      {"the roles cannot be read to build it on", false, 0, RecordRefusal::notRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoleScope r;
    if (c.read) r.list();
    if (c.failingWrites > 0) r.gateway.failing[QStringLiteral("upsertRole")] = c.failingWrites;
    if (!c.read) r.gateway.failing[QStringLiteral("listRoles")] = 1;
    const auto change = core::async::blockingWait(r.pick("hero", "v-new"));
    EXPECT_EQ(change.refusal, c.refusal);
    EXPECT_TRUE(change.error);
    const auto state = r.container.read(roleListStoreProvider(QStringLiteral("p")));
    EXPECT_EQ(state.refusal, c.refusal);
    if (c.read) {
      EXPECT_EQ(r.shownVoice("hero"), QString()) << "the stored voice shows again";
      ASSERT_TRUE(state.notKept);
      EXPECT_EQ(state.notKept->at(1).voiceId, QStringLiteral("v-new"));
    } else {
      EXPECT_EQ(r.gateway.count(QStringLiteral("upsertRole")), 0) << "nothing is written on roles nobody read";
    }
  }
}

}  // namespace
}  // namespace features::voice_production
