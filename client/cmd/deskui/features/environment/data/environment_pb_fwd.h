#pragma once

// The generated environment messages that the data layer's headers name, declared without their
// headers.

namespace vantrel::facade::environment {
class OsEnvironmentResponse;
class CpuEnvironmentResponse;
class MemoryEnvironmentResponse;
class DiskEnvironmentResponse;
class GpuEnvironmentResponse;
class SoftwareEnvironmentResponse;
class SoftwareInstallPlanResponse;
class CheckSoftwareRegistryResponse;
class SaveSoftwareRegistryConfigResponse;
class SoftwareRegistryEndpoint;
class SoftwareInstallEvent;
}  // namespace vantrel::facade::environment
