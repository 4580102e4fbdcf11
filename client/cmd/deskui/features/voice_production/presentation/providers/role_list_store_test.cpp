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
#include <stdexcept>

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

// The node agent refuses the pick of one role, or takes it and loses its answer.
struct Refusing {
  QString role;
  bool takenAnyway = false;
};

void refuseOn(RoleScope& r, std::shared_ptr<Refusing> refusing) {
  r.gateway.before = core::async::bindFrame(
      [](RoleScope* self, std::shared_ptr<Refusing> refusing, QString op) -> QCoro::Task<void> {
        if (auto gate = self->held.value(op)) co_await gate->future();
        if (op != QLatin1String("upsertRole") || !self->gateway.calls.last().endsWith(u' ' + refusing->role)) co_return;
        if (refusing->takenAnyway) {
          for (auto& held : self->gateway.roles[QStringLiteral("p")]) {
            if (held.role == refusing->role) held.voiceId = *self->gateway.lastRoleChanges.voiceId;
          }
        }
        throw std::runtime_error("past its deadline");
      },
      &r, std::move(refusing));
}

// Picks made while one is on its way go next with only their roles, whatever the answer brought;
// two picks in one write, the second refused after the first was taken: the roles are read back,
// the first is shown as the node agent holds it and only the refused one is named.
TEST(RoleVoices, APartlyRefusedWriteReadsTheRolesBackAndNamesOnlyTheRoleRefused) {
  RoleScope r;
  r.gateway.roles[QStringLiteral("p")].append(listedRole("villain", ""));
  r.list();
  r.hold("upsertRole");
  auto first = r.pick("villain", "v-dark");
  auto narrator = r.pick("narrator", "v-calm");
  auto hero = r.pick("hero", "v-bold");
  refuseOn(r, std::make_shared<Refusing>(Refusing{QStringLiteral("hero")}));
  // Another place changes the villain's description meanwhile: no refusal, and never sent.
  r.gateway.roles[QStringLiteral("p")][2].description = QStringLiteral("changed elsewhere");
  r.release("upsertRole");
  EXPECT_TRUE(core::async::blockingWait(first).saved());
  const auto refused = core::async::blockingWait(hero);
  EXPECT_EQ(refused.refusal, RecordRefusal::failed);
  EXPECT_TRUE(refused.newest);
  const auto named = refusedRoleVoices(refused);
  ASSERT_EQ(named.size(), 1);
  EXPECT_EQ(named[0].role, QStringLiteral("hero"));
  EXPECT_FALSE(core::async::blockingWait(narrator).newest);
  EXPECT_EQ(r.gateway.calls.filter(QStringLiteral("upsertRole")),
            (QStringList{"upsertRole p villain", "upsertRole p narrator", "upsertRole p hero"}));
  EXPECT_EQ(r.shownVoice("narrator"), QStringLiteral("v-calm")) << "taken: read back";
  EXPECT_EQ(r.shownVoice("hero"), QString());
  EXPECT_EQ(r.gateway.count(QStringLiteral("listRoles")), 2);
}

// A pick the node agent took but whose answer was lost: the roles read back hold it, so it is
// saved and the page shows the voice the node agent holds.
TEST(RoleVoices, APickTakenWithItsAnswerLostShowsWhatTheNodeAgentHolds) {
  RoleScope r;
  r.list();
  refuseOn(r, std::make_shared<Refusing>(Refusing{QStringLiteral("hero"), true}));
  const auto change = core::async::blockingWait(r.pick("hero", "v2"));
  EXPECT_TRUE(change.saved());
  EXPECT_EQ(r.shownVoice("hero"), QStringLiteral("v2"));
  EXPECT_FALSE(r.container.read(roleListStoreProvider(QStringLiteral("p"))).refusal);
}

}  // namespace
}  // namespace features::voice_production
