// A provider's switch through the store of the provider list: written on the list as read, never
// overtaken by a read that started before its answer, and a refused one shows the stored switch
// again with what was not kept.

#include "features/agent/settings/presentation/providers/provider_settings_state.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "features/agent/settings/presentation/providers/testing/scripted_provider_gateway.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace features::agent {
namespace {

using core::async::blockingWait;
using core::state::RecordRefusal;

// The validation has passed here, so a refusal in these tests comes from what the gateway is told
// to answer.
ProviderDetail switchedProvider(const char* id, bool active) {
  ProviderDetail p;
  p.providerId = QString::fromLatin1(id);
  p.name = p.providerId;
  p.capabilities = {ProviderCapability::llm};
  p.isActive = active;
  p.validationReport.status = ProviderValidationStatus::passed;
  return p;
}

// Member order matters: the fake clock is in place before the container is built and until after
// it is gone, and the subscription, declared last, is released first. It keeps the provider list
// listened to during the whole test.
struct SwitchScope {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  testing::ScriptedProviderGateway gateway;
  core::state::ProviderContainer container{{providerGatewayProvider.overrideWithValue(&gateway)}};
  core::state::ProviderSubscription watching = container.listen(providerSettingsProvider, [](const ProviderListState&) {});

  SwitchScope() {
    gateway.providers = {switchedProvider("chat", true), switchedProvider("vision", false)};
    gateway.mutationResult.validationPassed = true;
  }
  ProviderSettingsNotifier& settings() { return container.read(providerSettingsProvider.notifier()); }
  // Nullopt means the provider is not in the list, which keeps a missing one apart from one
  // switched off.
  std::optional<bool> shownActive(const char* id) {
    for (const auto& p : container.read(providerSettingsProvider).providers) {
      if (p.providerId == QLatin1String(id)) return p.isActive;
    }
    return std::nullopt;
  }
  // The step of zero lets work that is due without delay run, and the second drain handles what
  // that work queued. No time passes on the clock.
  void settle() {
    core::async::drainEvents();
    clock.advance(core::async::Duration(0));
    core::async::drainEvents();
  }
};

TEST(ProviderSwitches, ASwitchGoesOnTheListAsReadAndAReadStartedBeforeItsAnswerNeverLandsOverIt) {
  SwitchScope s;
  blockingWait(s.settings().refresh());
  // Holds back the answer to the write until the test completes it. The switch below must
  // therefore not be awaited before then.
  s.gateway.saveGate = std::make_shared<core::async::Completer<void>>();
  auto off = s.settings().setProviderActive(QStringLiteral("chat"), false);
  s.settle();
  EXPECT_EQ(s.shownActive("chat"), false) << "the card shows the switch while it is written";
  ASSERT_EQ(s.gateway.updates.size(), 1);
  EXPECT_EQ(s.gateway.updates[0].isActive, std::optional<bool>(false));
  EXPECT_FALSE(s.gateway.updates[0].name || s.gateway.updates[0].apiKey) << "only the flag is sent";

  // A refresh that starts before the answer and brings the switch as it was.
  s.gateway.listGate = std::make_shared<core::async::Completer<void>>();
  // The test keeps its own handle, so it completes the very gate this read was given.
  const auto lateGate = s.gateway.listGate;
  auto late = s.settings().refresh();
  s.settle();
  // The write is answered while the older read is still held; that read finishes only after the
  // switch has been reported as kept.
  s.gateway.saveGate->complete();
  s.settle();
  EXPECT_EQ(blockingWait(off), std::nullopt);
  lateGate->complete();
  blockingWait(late);
  EXPECT_EQ(s.shownActive("chat"), false);
  EXPECT_EQ(s.shownActive("vision"), false);
}

// A switch made while another is on its way goes next with only its own provider, whatever the
// list read after the first brought from elsewhere.
TEST(ProviderSwitches, ASwitchWaitingBehindAnotherSendsOnlyItsProviderWhateverTheListMoved) {
  const struct {
    const char* name;
    // Edits the gateway's own list, as a change made elsewhere would.
    std::function<void(QList<ProviderDetail>&)> elsewhere;
  } cases[] = {
      {"a provider new at the top", [](QList<ProviderDetail>& l) { l.prepend(switchedProvider("fresh", true)); }},
      {"another switched elsewhere", [](QList<ProviderDetail>& l) { l[2].isActive = false; }},
      {"one removed elsewhere", [](QList<ProviderDetail>& l) { l.removeAt(2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchScope s;
    // Lands at index 2, behind "chat" and "vision", which is the entry two of the cases change.
    s.gateway.providers.append(switchedProvider("embed", true));
    blockingWait(s.settings().refresh());
    s.gateway.saveGate = std::make_shared<core::async::Completer<void>>();
    auto off = s.settings().setProviderActive(QStringLiteral("chat"), false);
    auto on = s.settings().setProviderActive(QStringLiteral("vision"), true);
    s.settle();
    // The first switch has been sent but not answered, so the list read after it already holds the
    // foreign change when the second switch is built.
    c.elsewhere(s.gateway.providers);
    s.gateway.saveGate->complete();
    s.settle();
    EXPECT_EQ(blockingWait(off), std::nullopt);
    EXPECT_EQ(blockingWait(on), std::nullopt);
    QStringList sent;
    for (const auto& u : s.gateway.updates) sent << u.providerId + (u.isActive.value_or(false) ? "+" : "-");
    // Exactly two writes, in the order asked. If the waiting switch were sent as a difference by
    // position or against the old list, "fresh" or "embed" would turn up here too.
    EXPECT_EQ(sent, (QStringList{"chat-", "vision+"}));
    // The foreign change has to show next to both switches, so the whole lists are compared.
    EXPECT_EQ(s.container.read(providerSettingsProvider).providers, s.gateway.providers);
  }
}

TEST(ProviderSwitches, ARefusedSwitchShowsTheStoredOneAgainAndSaysWhy) {
  const struct {
    const char* name;
    bool read;
    bool writeFails;
    bool validationPassed;
    RecordRefusal refusal;
    const char* said;
  } cases[] = {
      {"the write fails", true, true, true, RecordRefusal::failed, "settings.provider.failure.update"},
      {"the node agent asks for a validation first", true, false, false, RecordRefusal::keptOther,
       "settings.provider.validation.must_pass_first"},
      {"the list cannot be read to build it on", false, false, true, RecordRefusal::notRead,
       "settings.provider.failure.load_providers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchScope s;
    // Comes before the failures are set, so the stored list is known in the first two cases. In
    // the third nothing has been read, and the switch needs a read that then fails.
    if (c.read) blockingWait(s.settings().refresh());
    if (c.writeFails) s.gateway.failing.insert(QStringLiteral("updateProvider"));
    if (!c.read) s.gateway.failing.insert(QStringLiteral("listProviders"));
    s.gateway.mutationResult.validationPassed = c.validationPassed;
    s.gateway.mutationResult.validationReport.status =
        c.validationPassed ? ProviderValidationStatus::passed : ProviderValidationStatus::failed;
    // The returned text key differs per cause: the failed write, the validation to pass first, or
    // the failed read.
    EXPECT_EQ(blockingWait(s.settings().setProviderActive(QStringLiteral("vision"), true)), QString::fromLatin1(c.said));
    s.settle();
    const auto record = s.settings().record();
    EXPECT_EQ(record.refusal, c.refusal);
    if (c.read) {
      EXPECT_EQ(s.shownActive("vision"), false) << "the stored switch shows again";
      // `notKept` holds the list as the user asked for it: index 1 is "vision", still switched on
      // there while the shown list is back to off.
      ASSERT_TRUE(record.notKept);
      EXPECT_TRUE(record.notKept->at(1).isActive);
    } else {
      EXPECT_TRUE(s.gateway.updates.isEmpty()) << "nothing is written on a list nobody read";
    }
  }
}

}  // namespace
}  // namespace features::agent
