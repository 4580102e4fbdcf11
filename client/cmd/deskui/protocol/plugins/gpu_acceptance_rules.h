#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "vantrel/client/plugins/management/gpu_acceptance.pb.h"
#include "vantrel/client/plugins/management/market.pb.h"

namespace protocol::plugins {

namespace pm = vantrel::client::plugins::management;

inline constexpr const char* kGpuRevokeReason = "user_requested_from_plugin_manager";

// "gpu-install-<microseconds>-<first 12 characters of the plan digest>".
[[nodiscard]] QString gpuInstallRequestId(std::int64_t nowMicros, const QString& planSha256);
// "gpu-revoke-<microseconds>-<acceptance id>".
[[nodiscard]] QString gpuRevokeRequestId(std::int64_t nowMicros, const QString& acceptanceId);

// The confirmation an installation carries: none for a plan without GPU terms; otherwise the
// binding's user, the plan and agreement digests, and agreement only when the plan asks for it
// (false means an existing acceptance matches).
[[nodiscard]] std::optional<pm::PluginGPUAcceptanceConfirmation> gpuConfirmationFor(
    const pm::GetPluginInstallPlanResponse& plan, const QString& requestId);

// Whether the install button may be enabled: a required acceptance needs the ticked consent box.
[[nodiscard]] bool gpuInstallAllowed(const pm::GetPluginInstallPlanResponse& plan, bool consentTicked);

enum class AcceptedLayerKind { Runtime, Overlay };
[[nodiscard]] AcceptedLayerKind readAcceptedLayerKind(int number);

enum class AcceptanceState { Accepted, Revoked, Invalidated, Unknown };
[[nodiscard]] AcceptanceState readAcceptanceState(int number);
[[nodiscard]] bool offersRevocation(const pm::PluginGPUAcceptanceRecord& record);

// Requests go out only for a signed-in user.
[[nodiscard]] std::optional<pm::ListPluginGPUAcceptancesRequest> gpuListRequest(const QString& userId, const QString& pluginId);
[[nodiscard]] std::optional<pm::RevokePluginGPUAcceptanceRequest> gpuRevokeRequest(const QString& userId,
                                                                                   const QString& acceptanceId,
                                                                                   const QString& requestId);

// A revocation counts only without a failure and with the record in its new state.
[[nodiscard]] bool revokeConfirmed(const pm::RevokePluginGPUAcceptanceResponse& response);

}  // namespace protocol::plugins
