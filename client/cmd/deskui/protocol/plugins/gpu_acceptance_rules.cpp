/*
 * Decides when a GPU plugin install needs consent, and builds the requests that confirm, list and
 * revoke acceptances. For an install, gpuInstallAllowed and gpuConfirmationFor read the same
 * binding and required flag from the plan. For existing records, offersRevocation picks those that
 * can be revoked, gpuRevokeRequest builds the request and revokeConfirmed judges the reply.
 * Nothing is stored between calls, and the time and ids come from the caller, so equal inputs give
 * equal results.
 */
#include "protocol/plugins/gpu_acceptance_rules.h"

#include "protocol/common/wire.h"

namespace protocol::plugins {

using protocol::common::isFailureCode;
using protocol::common::toStd;

QString gpuInstallRequestId(std::int64_t nowMicros, const QString& planSha256) {
  // left(12) returns the whole digest if it is shorter. The time keeps two attempts on the same
  // plan apart.
  return QStringLiteral("gpu-install-%1-%2").arg(nowMicros).arg(planSha256.left(12));
}

QString gpuRevokeRequestId(std::int64_t nowMicros, const QString& acceptanceId) {
  // The acceptance id goes in last, so a marker such as %1 inside it would stay as it is.
  return QStringLiteral("gpu-revoke-%1-%2").arg(nowMicros).arg(acceptanceId);
}

std::optional<pm::PluginGPUAcceptanceConfirmation> gpuConfirmationFor(const pm::GetPluginInstallPlanResponse& plan,
                                                                      const QString& requestId) {
  if (!plan.has_gpu_acceptance_binding()) {
    return std::nullopt;
  }
  pm::PluginGPUAcceptanceConfirmation confirmation;
  confirmation.set_user_id(plan.gpu_acceptance_binding().user_id());
  confirmation.set_plan_sha256(plan.plan_sha256());
  confirmation.set_agreement_sha256(plan.gpu_acceptance_binding().agreement().agreement_sha256());
  // False still gives a confirmation, one that reports no new agreement.
  confirmation.set_agree_and_download(plan.gpu_acceptance_required());
  confirmation.set_request_id(toStd(requestId));
  return confirmation;
}

bool gpuInstallAllowed(const pm::GetPluginInstallPlanResponse& plan, bool consentTicked) {
  return !plan.has_gpu_acceptance_binding() || !plan.gpu_acceptance_required() || consentTicked;
}

AcceptedLayerKind readAcceptedLayerKind(int number) {
  return number == pm::PLUGIN_INSTALL_LAYER_TYPE_OVERLAY ? AcceptedLayerKind::Overlay : AcceptedLayerKind::Runtime;
}

// Takes a plain int because a proto3 enum field can hold numbers that this build does not list;
// those become Unknown, and offersRevocation then returns false.
AcceptanceState readAcceptanceState(int number) {
  switch (number) {
    case pm::PLUGIN_GPU_ACCEPTANCE_STATE_ACCEPTED:
      return AcceptanceState::Accepted;
    case pm::PLUGIN_GPU_ACCEPTANCE_STATE_REVOKED:
      return AcceptanceState::Revoked;
    case pm::PLUGIN_GPU_ACCEPTANCE_STATE_INVALIDATED:
      return AcceptanceState::Invalidated;
    default:
      return AcceptanceState::Unknown;
  }
}

bool offersRevocation(const pm::PluginGPUAcceptanceRecord& record) {
  return readAcceptanceState(record.state()) == AcceptanceState::Accepted;
}

std::optional<pm::ListPluginGPUAcceptancesRequest> gpuListRequest(const QString& userId, const QString& pluginId) {
  if (userId.isEmpty()) {
    return std::nullopt;
  }
  pm::ListPluginGPUAcceptancesRequest request;
  request.set_user_id(toStd(userId));
  request.set_plugin_id(toStd(pluginId));
  // Asks for inactive records as well, so callers need offersRevocation to tell which can still be
  // revoked.
  request.set_include_inactive(true);
  return request;
}

std::optional<pm::RevokePluginGPUAcceptanceRequest> gpuRevokeRequest(const QString& userId, const QString& acceptanceId,
                                                                     const QString& requestId) {
  if (userId.isEmpty()) {
    return std::nullopt;
  }
  pm::RevokePluginGPUAcceptanceRequest request;
  request.set_user_id(toStd(userId));
  request.set_acceptance_id(toStd(acceptanceId));
  request.set_request_id(toStd(requestId));
  request.set_reason(kGpuRevokeReason);
  return request;
}

bool revokeConfirmed(const pm::RevokePluginGPUAcceptanceResponse& response) {
  // An error whose code does not count as a failure does not block, but the record is needed in
  // every case: a reply with neither error nor record is unconfirmed.
  return !(response.has_error() && isFailureCode(response.error())) && response.has_record();
}

}  // namespace protocol::plugins
