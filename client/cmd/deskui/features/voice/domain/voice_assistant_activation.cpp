#include "features/voice/domain/voice_assistant_activation.h"

#include "core/async/event_loop.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"

#include <QUuid>

namespace features::voice {

using core::services::StateError;
using core::services::ProfileIdentityScope;
using core::services::profileIdentityScopeProvider;

namespace {

// What the wire mapping makes of an answer that carries no error: the common internal error (its
// number checked against the wire's by the tests).
core::services::CommonPublicFailure noErrorFailure() {
  constexpr int internalErrorCode = 2000;
  return {internalErrorCode, core::services::CommonPublicFailureKind::internal, false};
}

}  // namespace

VoiceAssistantActivationState voiceAssistantStateOf(const VoiceAssistantSettingsResponse& response,
                                                    const ProfileIdentityScope& scope) {
  if (!response.success && response.failureCode == VoiceAssistantSettingsFailureCode::ttsUnavailable) {
    throw VoiceAssistantTtsUnavailable();
  }
  if (!response.error && response.success && response.settings) {
    const auto& settings = *response.settings;
    if (!settings.authority || settings.authority->profileId != scope.profileId ||
        settings.authority->generation != static_cast<quint64>(scope.generation) || settings.revision == 0) {
      throw StateError(QStringLiteral("Node 返回的语音助手 Profile authority 无效"));
    }
    return {VoiceAssistantActivationPhase::ready, settings.enabled, settings.wakeEnabled, settings.revision, scope,
            std::nullopt};
  }
  if (response.error) {
    throw response.error->publicFailure();
  }
  throw noErrorFailure();
}

bool VoiceAssistantActivationController::current(const ProfileIdentityScope& scope, quint64 g,
                                                 const core::state::BuildToken& token) {
  return token.isAlive() && requestGeneration_ == g && ref().read(profileIdentityScopeProvider) == scope;
}

VoiceAssistantActivationState VoiceAssistantActivationController::build() {
  gateway_ = ref().read(voiceAssistantSettingsGatewayProvider);
  const auto scope = ref().watch(profileIdentityScopeProvider);
  const quint64 g = ++requestGeneration_;
  if (!scope) {
    return {};
  }
  // The answer is taken in a later turn: the state exists only once build() returned.
  auto alive = token();
  core::async::post([this, alive, scope = *scope, g] {
    if (alive.isAlive()) {
      load(scope, g);
    }
  });
  return {VoiceAssistantActivationPhase::loading, false, false, 0, scope, std::nullopt};
}

QCoro::Task<void> VoiceAssistantActivationController::load(ProfileIdentityScope scope, quint64 g) {
  auto alive = token();
  auto gateway = gateway_;
  std::optional<VoiceAssistantActivationState> next;
  std::exception_ptr failure;
  try {
    auto asking = gateway->get(scope);
    const auto answer = co_await asking;
    if (!current(scope, g, alive)) {
      co_return;
    }
    next = voiceAssistantStateOf(answer, scope);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!current(scope, g, alive)) {
    co_return;
  }
  if (failure) {
    setState({VoiceAssistantActivationPhase::unavailable, false, false, 0, scope,
              core::services::publicErrorMessage(failure)});
  } else {
    setState(*next);
  }
}

QCoro::Task<void> VoiceAssistantActivationController::update(bool enabled, bool wakeEnabled) {
  const auto now = state();
  if (now.phase != VoiceAssistantActivationPhase::ready || !now.scope || now.revision == 0) {
    throw StateError(now.error.value_or(QStringLiteral("语音助手设置尚不可用")));
  }
  auto alive = token();
  const quint64 g = ++requestGeneration_;
  const quint64 revision = now.revision;
  const auto scope = *now.scope;
  // Switching off shows at once, switching on only once the node agent confirms.
  setState({VoiceAssistantActivationPhase::saving, now.enabled && enabled, now.wakeEnabled, revision, scope,
            std::nullopt});
  auto gateway = gateway_;
  std::exception_ptr failure;
  try {
    auto updating =
        gateway->update(enabled, revision, QUuid::createUuid().toString(QUuid::WithoutBraces), scope, wakeEnabled);
    const auto answer = co_await updating;
    if (!current(scope, g, alive)) {
      co_return;
    }
    const auto next = voiceAssistantStateOf(answer, scope);
    if (next.enabled != enabled || next.wakeEnabled != wakeEnabled) {
      throw StateError(QStringLiteral("Node 返回的语音助手设置与请求不一致"));
    }
    if (next.revision <= revision) {
      throw StateError(QStringLiteral("Node 返回了过期的语音助手设置"));
    }
    setState(next);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (current(scope, g, alive)) {
      setState({VoiceAssistantActivationPhase::unavailable, false, now.wakeEnabled, revision, scope,
                core::services::publicErrorMessage(failure)});
    }
    std::rethrow_exception(failure);
  }
}

QCoro::Task<void> VoiceAssistantActivationController::setEnabled(bool enabled) {
  auto updating = update(enabled, state().wakeEnabled);
  co_await updating;
}

QCoro::Task<void> VoiceAssistantActivationController::setWakeEnabled(bool wakeEnabled) {
  auto updating = update(state().enabled, wakeEnabled);
  co_await updating;
}

}  // namespace features::voice

namespace features::voice {

const core::state::Provider<std::shared_ptr<VoiceAssistantSettingsGateway>> voiceAssistantSettingsGatewayProvider(
    [](core::state::Ref&) { return makeVoiceAssistantSettingsGrpcGateway(); },
    {.name = "voiceAssistantSettingsGatewayProvider"});

const core::state::NotifierProvider<VoiceAssistantActivationController> voiceAssistantActivationProvider(
    {.name = "voiceAssistantActivationProvider"});

}  // namespace features::voice
