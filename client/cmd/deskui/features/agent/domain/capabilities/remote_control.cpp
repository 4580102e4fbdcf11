/*
 * Puts the wire numbers and the optional label of a paired device into words, and holds the draft
 * of a pairing between attempts. Unknown numbers get a fallback word and never raise an error.
 */
#include "features/agent/domain/capabilities/remote_control.h"

#include "core/utils/text_rules.h"

namespace features::agent {

QString RemoteDevice::label() const {
  // Without a descriptor the label counts as empty, even if the field holds text.
  const QString trimmed = hasDescriptor ? core::utils::trimmed(displayLabel) : QString();
  return trimmed.isEmpty() ? deviceId : trimmed;
}

QString RemoteDevice::platformKey() const {
  if (!hasDescriptor) {
    return QStringLiteral("unknown");
  }
  switch (platform) {
    case 1: return QStringLiteral("android");
    case 2: return QStringLiteral("ios");
    case 3: return QStringLiteral("macos");
    case 4: return QStringLiteral("windows");
    case 5: return QStringLiteral("linux");
    case 6: return QStringLiteral("web");
    default: return QStringLiteral("unknown");
  }
}

QString RemoteDevice::presenceWord() const {
  switch (latestSessionState) {
    case 1: return QStringLiteral("online");
    case 2: return QStringLiteral("disconnected");
    case 3: return QStringLiteral("expired");
    case 4: return QStringLiteral("revoked");
    // Taken for 0, the field's default, as well as for unknown numbers.
    default: return QStringLiteral("never_connected");
  }
}

const RemotePairingDraft& RemotePairingAttempts::draftFor(const RemotePairingScope& scope,
                                                          RemoteControlGateway& gateway) {
  if (!draft_) {
    draft_ = gateway.createDraft(scope.projectId, scope.threadId, scope.runId);
  }
  // The reference points into draft_, so it must not be used after succeeded() has cleared the
  // draft.
  return *draft_;
}

}  // namespace features::agent

namespace features::agent {

// The gateway is looked up when the provider is computed, not during static initialisation.
const core::state::Provider<RemoteControlGateway*> remoteControlGatewayProvider(
    [](core::state::Ref&) { return processRemoteControlGateway(); }, {.name = "remoteControlGatewayProvider"});

}  // namespace features::agent
