/*
 * Reads and writes the voice assistant's two switches through the settings gateway and turns the
 * result into the state to show. Answers to both reads and writes pass through
 * voiceAssistantStateOf, which accepts only settings that belong to the requested profile and
 * generation. The controller supplies the record's key, read, write and presentation, while the
 * setters send their edits through update, which needs a stored record first. A write carries the
 * stored revision and must get a higher one back.
 */
#include "features/voice/domain/voice_assistant_activation.h"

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

// Returns a ready state or throws. Missing speech output is tested first, so it wins even when the
// answer also carries an error.
VoiceAssistantActivationState voiceAssistantStateOf(const VoiceAssistantSettingsResponse& response,
                                                    const ProfileIdentityScope& scope) {
  if (!response.success && response.failureCode == VoiceAssistantSettingsFailureCode::ttsUnavailable) {
    throw VoiceAssistantTtsUnavailable();
  }
  if (!response.error && response.success && response.settings) {
    const auto& settings = *response.settings;
    // An answer for generation 2 is refused when the scope is at 3. Revision 0 is refused too,
    // which leaves it free to mean "nothing stored" in writeRecord.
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
  // Reached by a success without settings or a failure without an error.
  throw noErrorFailure();
}

namespace {

VoiceAssistantSwitches switchesOf(const VoiceAssistantActivationState& state) {
  return {state.enabled, state.wakeEnabled, state.revision, state.scope.value_or(ProfileIdentityScope{})};
}

// The gateway and scope are parameters held by the coroutine itself, so the wait does not depend
// on the controller.
QCoro::Task<VoiceAssistantSwitches> readSwitches(std::shared_ptr<VoiceAssistantSettingsGateway> gateway,
                                                 ProfileIdentityScope scope) {
  const auto answer = co_await gateway->get(scope);
  co_return switchesOf(voiceAssistantStateOf(answer, scope));
}

QCoro::Task<VoiceAssistantSwitches> writeSwitches(std::shared_ptr<VoiceAssistantSettingsGateway> gateway,
                                                  VoiceAssistantSwitches asked, quint64 revision) {
  // Each call sends a new random id, so a repeated write does not reuse the earlier one.
  const auto answer = co_await gateway->updateVoiceAssistantSettings(asked.enabled, revision, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                               asked.scope, asked.wakeEnabled);
  const auto next = voiceAssistantStateOf(answer, asked.scope);
  // After sending revision 7, an answer with 7 or less is stale and 8 is accepted.
  if (next.revision <= revision) {
    throw StateError(QStringLiteral("Node 返回了过期的语音助手设置"));
  }
  co_return switchesOf(next);
}

}  // namespace

// Also sets scope_, which readRecord and present use. Profile "p" at generation 3 gives the key
// "p:3", so a new generation is a different record.
std::optional<QString> VoiceAssistantActivationController::recordScope() {
  scope_ = ref().watch(profileIdentityScopeProvider);
  if (!scope_) return std::nullopt;
  return scope_->profileId + QLatin1Char(':') + QString::number(scope_->generation);
}

QCoro::Task<VoiceAssistantSwitches> VoiceAssistantActivationController::readRecord() {
  return readSwitches(ref().read(voiceAssistantSettingsGatewayProvider), scope_.value_or(ProfileIdentityScope{}));
}

QCoro::Task<VoiceAssistantSwitches> VoiceAssistantActivationController::writeRecord(VoiceAssistantSwitches switches) {
  // The revision comes from the stored record, not from the copy inside the switches.
  const quint64 revision = record().stored ? record().stored->revision : 0;
  return writeSwitches(ref().read(voiceAssistantSettingsGatewayProvider), std::move(switches), revision);
}

VoiceAssistantActivationState VoiceAssistantActivationController::present(
    const core::state::RecordState<VoiceAssistantSwitches>& record) const {
  if (outOfScope()) return {};
  VoiceAssistantActivationState state;
  state.scope = scope_;
  if (!record.stored) {
    // Not read yet, or reading failed: both switches off until the node agent says otherwise.
    if (record.readError && !record.reading) {
      state.phase = VoiceAssistantActivationPhase::unavailable;
      state.error = core::services::publicErrorMessage(record.readError->exception);
    }
    return state;
  }
  const auto& stored = *record.stored;
  // value_or returns a temporary here, and binding it to a const reference keeps it alive to the
  // end of the function.
  const auto& shown = record.wanted.value_or(stored);
  state.phase = record.writing ? VoiceAssistantActivationPhase::saving : VoiceAssistantActivationPhase::ready;
  // Switching off counts at once, switching on only when stored. With stored off and wanted on,
  // enabled is false while shownEnabled is already true.
  state.enabled = stored.enabled && shown.enabled;
  state.wakeEnabled = stored.wakeEnabled && shown.wakeEnabled;
  state.revision = stored.revision;
  state.shownEnabled = shown.enabled;
  state.shownWakeEnabled = shown.wakeEnabled;
  if (record.writeError) state.error = core::services::publicErrorMessage(record.writeError->exception);
  return state;
}

QCoro::Task<void> VoiceAssistantActivationController::update(std::function<void(VoiceAssistantSwitches&)> edit) {
  if (!record().stored) {
    throw StateError(state().error.value_or(QStringLiteral("语音助手设置尚不可用")));
  }
  auto task = change(std::move(edit));
  const auto outcome = co_await std::move(task);
  // Ends quietly when the change was saved, is no longer the newest, or was refused as gone;
  // otherwise the caller gets the original error or the mismatch below.
  if (outcome.saved() || !outcome.newest || outcome.refusal == core::state::RecordRefusal::gone) co_return;
  if (outcome.error) std::rethrow_exception(outcome.error);
  throw StateError(QStringLiteral("Node 返回的语音助手设置与请求不一致"));
}

QCoro::Task<void> VoiceAssistantActivationController::setEnabled(bool enabled) {
  // Changes one field only, so the other switch keeps the value the edit is given.
  return update([enabled](VoiceAssistantSwitches& s) { s.enabled = enabled; });
}

QCoro::Task<void> VoiceAssistantActivationController::setWakeEnabled(bool wakeEnabled) {
  return update([wakeEnabled](VoiceAssistantSwitches& s) { s.wakeEnabled = wakeEnabled; });
}

}  // namespace features::voice

namespace features::voice {

const core::state::Provider<std::shared_ptr<VoiceAssistantSettingsGateway>> voiceAssistantSettingsGatewayProvider(
    [](core::state::Ref&) { return makeVoiceAssistantSettingsGrpcGateway(); },
    {.name = "voiceAssistantSettingsGatewayProvider"});

const core::state::NotifierProvider<VoiceAssistantActivationController> voiceAssistantActivationProvider(
    {.name = "voiceAssistantActivationProvider"});

}  // namespace features::voice
