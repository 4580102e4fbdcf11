/*
 * Declares the gRPC-backed implementation of the voice identity gateway. Most operations are
 * coroutines that give one mapped answer, while the model download gives a stream of progress
 * events.
 */
#pragma once

#include "features/account/identity/data/identity_grpc_gateway_base.h"
#include "features/account/identity/domain/voice_identity_gateway.h"

namespace features::identity {

// The speech protocol's voice identity service. Answers are mapped as they came; a transport
// failure becomes the wrapper's public failure.
class VoiceIdentityGrpcGateway final : public IdentityGrpcGatewayBase, public VoiceIdentityGateway {
 public:
  // Passes the connector on by reference, so it must outlive the gateway.
  explicit VoiceIdentityGrpcGateway(core::connection::NodeAgentConnector& connector);

  QCoro::Task<ListVoiceIdentitiesResponse> list(core::services::ProfileIdentityScope scope) override;
  QCoro::Task<VoiceIdentityState> inspect(core::services::ProfileIdentityScope scope) override;
  // Parameters stand in alphabetical order, here and in the methods below. Four neighbours are
  // plain QStrings, so swapped arguments still compile; check them by name.
  QCoro::Task<VoiceIdentityEnrollmentOperation> beginEnrollment(quint64 consentRevision, QString guestId,
                                                                QString mediaSessionGeneration, QString mediaSessionId,
                                                                QString requestId,
                                                                core::services::ProfileIdentityScope scope,
                                                                VoiceIdentitySubjectKind subject) override;
  // Comes after beginEnrollment and needs the operationId from its answer.
  QCoro::Task<VoiceIdentityState> enroll(QString inputTurnId, QString mediaSessionGeneration, QString mediaSessionId,
                                         QString operationId, QString requestId,
                                         core::services::ProfileIdentityScope scope) override;
  // Gives back the record of the one template, whereas clear gives back the whole identity state.
  QCoro::Task<VoiceTemplateRecord> deleteTemplate(quint64 expectedTemplateRevision, QString requestId,
                                                  core::services::ProfileIdentityScope scope,
                                                  QString templateId) override;
  QCoro::Task<VoiceIdentityState> clear(quint64 expectedCollectionRevision, QString requestId,
                                        core::services::ProfileIdentityScope scope) override;
  QCoro::Task<VoiceIdentityProtectionState> updateProtection(bool enabled, quint64 expectedRevision, QString requestId,
                                                             core::services::ProfileIdentityScope scope) override;
  // Throws at once when there is no channel. Later failures arrive through the listener's onError.
  core::async::Stream<VoiceIdentityModelDownloadProgress> download(QString modelId, QString requestId,
                                                                   core::services::ProfileIdentityScope scope) override;
};

}  // namespace features::identity
