#pragma once

// The node agent's environment answers in the client's models: a field-by-field copy, lists in
// the node agent's order, enum numbers this client does not know read as the enum's 0.

#include "features/environment/domain/environment_models.h"
#include "features/environment/domain/gpu_environment.h"
#include "features/environment/domain/software_info.h"
#include "features/environment/domain/software_install.h"

#include "features/environment/data/environment_pb_fwd.h"

namespace features::environment {

[[nodiscard]] OsInfo osInfoFromResponse(const vantrel::facade::environment::OsEnvironmentResponse& response);
[[nodiscard]] CpuInfo cpuInfoFromResponse(const vantrel::facade::environment::CpuEnvironmentResponse& response);
[[nodiscard]] MemoryInfo memoryInfoFromResponse(const vantrel::facade::environment::MemoryEnvironmentResponse& response);
[[nodiscard]] DiskInfo diskInfoFromResponse(const vantrel::facade::environment::DiskEnvironmentResponse& response);
// Metrics of a device other than NVIDIA that read 0 were not reported.
[[nodiscard]] GpuEnvironment gpuEnvironmentFromResponse(
    const vantrel::facade::environment::GpuEnvironmentResponse& response);
// State failed when the node agent reported an error message (its items still mapped), else ready.
[[nodiscard]] SoftwareInfo softwareInfoFromResponse(
    const vantrel::facade::environment::SoftwareEnvironmentResponse& response);
[[nodiscard]] SoftwareInstallPlan softwareInstallPlanFromResponse(
    const vantrel::facade::environment::SoftwareInstallPlanResponse& response);
[[nodiscard]] SoftwareRegistryCheck softwareRegistryCheckFromResponse(
    const vantrel::facade::environment::CheckSoftwareRegistryResponse& response);
[[nodiscard]] SoftwareRegistrySaveResult softwareRegistrySaveResultFromResponse(
    const vantrel::facade::environment::SaveSoftwareRegistryConfigResponse& response);
[[nodiscard]] SoftwareInstallEvent softwareInstallEventFromMessage(
    const vantrel::facade::environment::SoftwareInstallEvent& event);
[[nodiscard]] SoftwareRegistryEndpoint softwareRegistryEndpointFromMessage(
    const vantrel::facade::environment::SoftwareRegistryEndpoint& endpoint);
// The message again, the type number as received.
[[nodiscard]] vantrel::facade::environment::SoftwareRegistryEndpoint softwareRegistryEndpointMessage(
    const SoftwareRegistryEndpoint& endpoint);

}  // namespace features::environment
