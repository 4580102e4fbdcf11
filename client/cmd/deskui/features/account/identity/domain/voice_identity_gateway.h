#pragma once

// The remote calls of voice identity. Answers come back as they came; the voice identity state
// holder checks them. A transport failure is thrown as a GrpcPublicFailure; without a node-agent
// channel the calls fail with the connector's state error.

#include "core/async/stream.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/account/identity/domain/voice_identity_records.h"

#include <QCoroTask>

#include <memory>

namespace features::identity {

class VoiceIdentityGateway {
 public:
  virtual ~VoiceIdentityGateway() = default;

  virtual QCoro::Task<ListVoiceIdentitiesResponse> list(core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<VoiceIdentityState> inspect(core::services::ProfileIdentityScope scope) = 0;
  // Always states that biometric capture was accepted: the caller asks for consent first.
  virtual QCoro::Task<VoiceIdentityEnrollmentOperation> beginEnrollment(
      quint64 consentRevision, QString guestId, QString mediaSessionGeneration, QString mediaSessionId,
      QString requestId, core::services::ProfileIdentityScope scope, VoiceIdentitySubjectKind subject) = 0;
  virtual QCoro::Task<VoiceIdentityState> enroll(QString inputTurnId, QString mediaSessionGeneration,
                                                 QString mediaSessionId, QString operationId, QString requestId,
                                                 core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<VoiceTemplateRecord> deleteTemplate(quint64 expectedTemplateRevision, QString requestId,
                                                          core::services::ProfileIdentityScope scope,
                                                          QString templateId) = 0;
  virtual QCoro::Task<VoiceIdentityState> clear(quint64 expectedCollectionRevision, QString requestId,
                                                core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<VoiceIdentityProtectionState> updateProtection(bool enabled, quint64 expectedRevision,
                                                                     QString requestId,
                                                                     core::services::ProfileIdentityScope scope) = 0;
  // Cancelling the subscription cancels the call.
  virtual core::async::Stream<VoiceIdentityModelDownloadProgress> download(
      QString modelId, QString requestId, core::services::ProfileIdentityScope scope) = 0;
};

// The node agent's voice identity service on the connector's channel.
[[nodiscard]] std::shared_ptr<VoiceIdentityGateway> makeVoiceIdentityGrpcGateway();

extern const core::state::Provider<std::shared_ptr<VoiceIdentityGateway>> voiceIdentityGatewayProvider;

}  // namespace features::identity
