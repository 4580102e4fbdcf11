/*
 * Runs the activation controller against an in-memory gateway and checks the state it presents
 * after loads, confirmed changes, stale answers, malformed answers and a sign-out. Fixture puts
 * the fake gateway and a fixed profile scope into a provider container; its state() reads, lets
 * queued events run and reads again. Changes are started as tasks and finished by blocking on
 * them, so holding back the fake's answer lets a test look at the state in between.
 * voiceAssistantStateOf is also called directly where the type of the exception matters, because
 * the phase alone does not show it.
 */
#include "features/voice/domain/voice_assistant_activation.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"

#include <gtest/gtest.h>

#include <deque>

namespace features::voice {
namespace {

using core::services::StateError;
using core::services::ProfileIdentityScope;
using core::services::profileIdentityScopeProvider;

class FakeSettingsGateway final : public VoiceAssistantSettingsGateway {
 public:
  // When empty, an update is answered with the requested switches at the expected revision plus
  // one.
  std::function<VoiceAssistantSettingsResponse(bool, quint64, bool)> answerUpdate;
  VoiceAssistantSettingsResponse current = ok(false, false, 3);
  std::vector<quint64> expectedRevisions;
  // While set, an update records its expected revision and then waits here, which keeps the
  // controller in its saving phase.
  std::shared_ptr<core::async::Completer<void>> holdUpdate;

  // The default authority equals the scope that Fixture installs, so an answer belongs to the
  // right profile unless a test passes another one.
  static VoiceAssistantSettingsResponse ok(bool enabled, bool wake, quint64 revision,
                                           ProfileAuthority authority = {"profile-1", 2}) {
    return {std::nullopt, true, VoiceAssistantSettings{authority, enabled, wake, revision},
            VoiceAssistantSettingsFailureCode::unspecified};
  }
  QCoro::Task<VoiceAssistantSettingsResponse> get(ProfileIdentityScope) override {
    auto answer = current;
    co_return answer;
  }
  QCoro::Task<VoiceAssistantSettingsResponse> updateVoiceAssistantSettings(bool enabled, quint64 expected, QString, ProfileIdentityScope,
                                                     bool wake) override {
    expectedRevisions.push_back(expected);
    // The local copy keeps the completer alive through the wait, since a test may null holdUpdate
    // before this coroutine has resumed.
    if (auto gate = holdUpdate) {
      co_await gate->wait();
    }
    auto answer = answerUpdate ? answerUpdate(enabled, expected, wake) : ok(enabled, wake, expected + 1);
    co_return answer;
  }
};

struct Fixture {
  Fixture()
      : container({voiceAssistantSettingsGatewayProvider.overrideWithValue(gateway),
                   profileIdentityScopeProvider.overrideWithValue(ProfileIdentityScope{"profile-1", 2})}) {}
  VoiceAssistantActivationState state() {
    // The first read builds the controller, which starts loading; the answer lands only while the
    // queued events run, so the second read is the one that shows it.
    auto s = container.read(voiceAssistantActivationProvider);
    core::async::drainEvents();
    return container.read(voiceAssistantActivationProvider);
  }
  VoiceAssistantActivationController& controller() { return container.read(voiceAssistantActivationProvider.notifier()); }
  // Must stay declared before container: members are constructed in this order, and the
  // container's overrides take this pointer.
  std::shared_ptr<FakeSettingsGateway> gateway = std::make_shared<FakeSettingsGateway>();
  core::state::ProviderContainer container;
};

// Blocks until the task ends and gives its failure as text; an empty result means success. The
// speech output handler has to precede the one for std::exception, its base class, or it would
// never be reached.
std::string failureOf(QCoro::Task<void>& task) {
  try {
    core::async::blockingWait(task);
  } catch (const StateError& e) {
    return e.message().toStdString();
  } catch (const VoiceAssistantTtsUnavailable&) {
    return "tts unavailable";
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

TEST(VoiceAssistantActivation, LoadsAndSwitchesUnderTheRevision) {
  Fixture f;
  EXPECT_EQ(f.state().phase, VoiceAssistantActivationPhase::ready);
  EXPECT_EQ(f.state().revision, 3U);

  f.gateway->holdUpdate = std::make_shared<core::async::Completer<void>>();
  auto on = f.controller().setEnabled(true);
  core::async::drainEvents();
  // Switching on shows only once the node agent confirms.
  EXPECT_EQ(f.container.read(voiceAssistantActivationProvider).phase, VoiceAssistantActivationPhase::saving);
  EXPECT_FALSE(f.container.read(voiceAssistantActivationProvider).enabled);
  f.gateway->holdUpdate->complete();
  // Cleared so that the later updates in this test are answered without waiting.
  f.gateway->holdUpdate = nullptr;
  core::async::blockingWait(on);
  EXPECT_TRUE(f.state().enabled);
  EXPECT_EQ(f.state().revision, 4U);
  EXPECT_EQ(f.gateway->expectedRevisions, std::vector<quint64>{3});

  // An answer at the expected revision is stale: the change is refused, and the switches show what
  // the node agent holds, read again, never off in its place.
  f.gateway->answerUpdate = [](bool e, quint64 expected, bool w) { return FakeSettingsGateway::ok(e, w, expected); };
  // Set before the change, so that the read after the refusal finds revision 6. Its wake switch is
  // off while the refused change asked for on, which tells the stored value apart from the
  // requested one.
  f.gateway->current = FakeSettingsGateway::ok(true, false, 6);
  auto stale = f.controller().setWakeEnabled(true);
  EXPECT_EQ(failureOf(stale), "Node 返回了过期的语音助手设置");
  const auto after = f.state();
  EXPECT_EQ(after.phase, VoiceAssistantActivationPhase::ready);
  EXPECT_TRUE(after.enabled);
  EXPECT_TRUE(after.shownEnabled);
  EXPECT_FALSE(after.shownWakeEnabled);
  EXPECT_EQ(after.revision, 6U);
  // The next change is built on what was read again.
  f.gateway->answerUpdate = {};
  auto off = f.controller().setEnabled(false);
  EXPECT_EQ(failureOf(off), "");
  EXPECT_FALSE(f.state().enabled);
  // 3 was loaded, 4 was confirmed by the first change, and 6 came from the read after the refusal;
  // a controller that had kept its old record would have sent 4 again.
  EXPECT_EQ(f.gateway->expectedRevisions, (std::vector<quint64>{3, 4, 6}));
}

TEST(VoiceAssistantActivation, AnswersAreChecked) {
  struct Case {
    const char* name;
    VoiceAssistantSettingsResponse answer;
    VoiceAssistantActivationPhase phase;
  };
  auto tts = VoiceAssistantSettingsResponse{std::nullopt, false, std::nullopt,
                                            VoiceAssistantSettingsFailureCode::ttsUnavailable};
  for (const auto& c : {
           Case{"another profile's generation", FakeSettingsGateway::ok(true, true, 3, {"profile-1", 1}),
                VoiceAssistantActivationPhase::unavailable},
           Case{"revision 0", FakeSettingsGateway::ok(true, true, 0), VoiceAssistantActivationPhase::unavailable},
           Case{"speech output not ready", tts, VoiceAssistantActivationPhase::unavailable},
           Case{"valid", FakeSettingsGateway::ok(true, false, 9), VoiceAssistantActivationPhase::ready},
       }) {
    // A fresh container for each case makes the answer under test the first load, with no earlier
    // record to fall back on.
    Fixture f;
    f.gateway->current = c.answer;
    EXPECT_EQ(f.state().phase, c.phase) << c.name;
  }
  EXPECT_THROW((void)voiceAssistantStateOf(tts, ProfileIdentityScope{"profile-1", 2}), VoiceAssistantTtsUnavailable);
}

TEST(VoiceAssistantActivation, AnAnswerWithoutErrorOrSettingsFailsAsTheWireReadsNoError) {
  // Derived from a null error instead of written out, so the test follows the shared mapping if
  // its values change.
  const auto expected = core::services::commonPublicFailureFromError(nullptr);
  for (const auto& [name, answer] : {
           std::pair{"nothing sent", VoiceAssistantSettingsResponse{}},
           std::pair{"success without settings", VoiceAssistantSettingsResponse{std::nullopt, true, std::nullopt}},
       }) {
    try {
      (void)voiceAssistantStateOf(answer, ProfileIdentityScope{"profile-1", 2});
      ADD_FAILURE() << name;
    } catch (const core::services::CommonPublicFailure& e) {
      EXPECT_EQ(e.code(), expected.code()) << name;
      EXPECT_EQ(e.kind(), expected.kind()) << name;
      EXPECT_EQ(e.retryable(), expected.retryable()) << name;
      EXPECT_EQ(e.safeFallbackMessage(), expected.safeFallbackMessage()) << name;
    }
  }
}

TEST(VoiceAssistantActivation, SignedOutReadsLoadingWithBothSwitchesOff) {
  auto gateway = std::make_shared<FakeSettingsGateway>();
  core::state::ProviderContainer container(
      {voiceAssistantSettingsGatewayProvider.overrideWithValue(gateway),
       profileIdentityScopeProvider.overrideWithValue(std::optional<ProfileIdentityScope>())});
  // Taken before the events run and compared as a whole with the default state. The fake would
  // answer with revision 3, so a phase that is still loading after the drain shows that no answer
  // was taken up.
  const auto state = container.read(voiceAssistantActivationProvider);
  core::async::drainEvents();
  EXPECT_EQ(state, VoiceAssistantActivationState{});
  EXPECT_EQ(container.read(voiceAssistantActivationProvider).phase, VoiceAssistantActivationPhase::loading);
}

}  // namespace
}  // namespace features::voice
