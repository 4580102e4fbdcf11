#include "features/environment/data/environment_mappings.h"

#include "vantrel/facade/environment/cpu.pb.h"
#include "vantrel/facade/environment/disk.pb.h"
#include "vantrel/facade/environment/gpu.pb.h"
#include "vantrel/facade/environment/os.pb.h"
#include "vantrel/facade/environment/software.pb.h"

#include "features/environment/data/memory_environment_pb.h"
namespace features::environment {

namespace pb = vantrel::facade::environment;

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

template <class Repeated>
QStringList texts(const Repeated& values) {
  QStringList out;
  out.reserve(values.size());
  for (const auto& v : values) {
    out.append(text(v));
  }
  return out;
}

GpuVendor vendorOf(int wire) {
  switch (wire) {
    case pb::GPU_VENDOR_NVIDIA: return GpuVendor::nvidia;
    case pb::GPU_VENDOR_AMD: return GpuVendor::amd;
    case pb::GPU_VENDOR_INTEL: return GpuVendor::intel;
    case pb::GPU_VENDOR_APPLE: return GpuVendor::apple;
    default: return GpuVendor::unknown;
  }
}

SoftwareItem itemOf(const pb::SoftwareInfo& s) {
  SoftwareItem item;
  item.componentId = text(s.component_id());
  item.kind = softwareComponentKindOf(s.component_kind());
  item.name = text(s.name());
  item.detected = s.detected();
  item.version = text(s.version());
  item.execPath = text(s.exec_path());
  item.installUrl = text(s.install_url());
  item.installGuideLinux = text(s.install_guide_linux());
  item.installGuideDarwin = text(s.install_guide_darwin());
  item.installGuideWindows = text(s.install_guide_windows());
  item.minRecommendedVersion = text(s.min_recommended_version());
  item.versionOutdated = s.version_outdated();
  item.licenseExpression = text(s.license_expression());
  item.officialSourceUrl = text(s.official_source_url());
  item.packageManager = text(s.package_manager());
  item.packageIdentifier = text(s.package_identifier());
  item.dependencyComponentIds = texts(s.dependency_component_ids());
  item.runtimeDependenciesVerified = s.runtime_dependencies_verified();
  item.distributionPolicy = text(s.distribution_policy());
  for (const auto& source : s.package_sources()) {
    item.packageSources.append({text(source.name()), text(source.url())});
  }
  return item;
}

SoftwareInstallStep stepOf(const pb::SoftwareInstallStep& s) {
  SoftwareInstallStep step;
  step.stepId = text(s.step_id());
  step.title = text(s.title());
  step.description = text(s.description());
  step.kind = softwareInstallStepKindOf(s.kind());
  step.command = text(s.command());
  step.args = texts(s.args());
  step.registryType = text(s.registry_type());
  return step;
}

}  // namespace

OsInfo osInfoFromResponse(const pb::OsEnvironmentResponse& r) {
  OsInfo info;
  info.os = text(r.os());
  info.distroVersion = text(r.distro_version());
  info.distroPretty = text(r.distro_pretty());
  info.kernelVersion = text(r.kernel_version());
  info.hostname = text(r.hostname());
  info.arch = text(r.arch());
  info.uptimeSeconds = r.uptime_seconds();
  info.timezone = text(r.timezone());
  info.timezoneOffsetSeconds = r.timezone_offset_seconds();
  info.loggedInUsers = r.logged_in_users();
  info.locale = text(r.locale());
  info.errorMessage = text(r.error_message());
  return info;
}

CpuInfo cpuInfoFromResponse(const pb::CpuEnvironmentResponse& r) {
  CpuInfo info;
  info.model = text(r.model());
  info.arch = text(r.arch());
  info.physicalCores = r.physical_cores();
  info.logicalCores = r.logical_cores();
  info.baseFreqMhz = r.base_freq_mhz();
  info.maxFreqMhz = r.max_freq_mhz();
  info.l1dCacheBytes = r.l1d_cache_bytes();
  info.l1iCacheBytes = r.l1i_cache_bytes();
  info.l2CacheBytes = r.l2_cache_bytes();
  info.l3CacheBytes = r.l3_cache_bytes();
  info.features = texts(r.features());
  info.errorMessage = text(r.error_message());
  return info;
}

MemoryInfo memoryInfoFromResponse(const pb::MemoryEnvironmentResponse& r) {
  MemoryInfo info;
  info.totalBytes = r.total_bytes();
  info.usedBytes = r.used_bytes();
  info.availableBytes = r.available_bytes();
  info.usagePercent = r.usage_percent();
  info.swapTotalBytes = r.swap_total_bytes();
  info.swapUsedBytes = r.swap_used_bytes();
  for (const auto& s : r.slots()) {
    info.memorySlots.append({text(s.slot()), s.size_bytes(), text(s.memory_type()), s.speed_mhz(), text(s.manufacturer())});
  }
  info.errorMessage = text(r.error_message());
  return info;
}

DiskInfo diskInfoFromResponse(const pb::DiskEnvironmentResponse& r) {
  DiskInfo info;
  for (const auto& p : r.partitions()) {
    info.partitions.append({text(p.device()), text(p.mount_point()), text(p.fs_type()), p.total_bytes(), p.used_bytes(),
                            p.free_bytes(), p.usage_percent(), p.read_only()});
  }
  for (const auto& d : r.devices()) {
    info.devices.append({text(d.name()), text(d.model()), d.size_bytes(), text(d.disk_type())});
  }
  info.errorMessage = text(r.error_message());
  return info;
}

GpuEnvironment gpuEnvironmentFromResponse(const pb::GpuEnvironmentResponse& r) {
  GpuEnvironment env;
  env.nvmlAvailable = r.nvml_available();
  env.driverVersion = text(r.driver_version());
  env.cudaVersion = text(r.cuda_version());
  env.cudaRuntimeAvailable = r.cuda_runtime_available();
  env.cudaRuntimeVersion = text(r.cuda_runtime_version());
  env.cudnnAvailable = r.cudnn_available();
  env.cudnnVersion = text(r.cudnn_version());
  env.rocmAvailable = r.rocm_available();
  env.rocmVersion = text(r.rocm_version());
  env.amdDriverVersion = text(r.amd_driver_version());
  env.intelGpuToolsAvailable = r.intel_gpu_tools_available();
  env.intelDriverVersion = text(r.intel_driver_version());
  env.oneapiAvailable = r.oneapi_available();
  env.oneapiVersion = text(r.oneapi_version());
  env.metalAvailable = r.metal_available();
  env.metalGpuFamily = text(r.metal_gpu_family());
  env.mpsAvailable = r.mps_available();
  env.os = text(r.os());
  env.arch = text(r.arch());
  env.errorMessage = text(r.error_message());
  for (const auto& g : r.gpus()) {
    GpuDeviceInfo device;
    device.index = g.index();
    device.name = text(g.name());
    device.memoryTotalBytes = g.memory_total_bytes();
    device.memoryUsedBytes = g.memory_used_bytes();
    device.computeCapability = text(g.compute_capability());
    device.vendor = vendorOf(g.vendor());
    const bool nvidia = device.vendor == GpuVendor::nvidia;
    const auto metric = [nvidia](qint64 value) -> std::optional<qint64> {
      return nvidia || value != 0 ? std::optional<qint64>(value) : std::nullopt;
    };
    device.gpuUtilization = metric(g.gpu_utilization());
    device.temperature = metric(g.temperature());
    device.powerWatts = metric(g.power_watts());
    device.powerLimitWatts = metric(g.power_limit_watts());
    device.fanSpeed = metric(g.fan_speed());
    env.gpus.append(device);
  }
  return env;
}

SoftwareInfo softwareInfoFromResponse(const pb::SoftwareEnvironmentResponse& r) {
  SoftwareInfo info;
  info.message = text(r.error_message());
  info.state = info.message.isEmpty() ? SoftwareEnvironmentState::ready : SoftwareEnvironmentState::failed;
  info.os = text(r.os());
  info.detectedCount = r.detected_count();
  info.totalCount = r.total_count();
  for (const auto& s : r.software()) {
    info.items.append(itemOf(s));
  }
  return info;
}

SoftwareInstallPlan softwareInstallPlanFromResponse(const pb::SoftwareInstallPlanResponse& r) {
  SoftwareInstallPlan plan;
  plan.success = r.success();
  plan.errorMessage = text(r.error_message());
  for (const auto& s : r.steps()) {
    plan.steps.append(stepOf(s));
  }
  return plan;
}

SoftwareRegistryEndpoint softwareRegistryEndpointFromMessage(const pb::SoftwareRegistryEndpoint& e) {
  return {e.type(), text(e.name()), text(e.url()), e.mirror(), e.saved()};
}

pb::SoftwareRegistryEndpoint softwareRegistryEndpointMessage(const SoftwareRegistryEndpoint& e) {
  pb::SoftwareRegistryEndpoint m;
  m.set_type(static_cast<pb::SoftwareRegistryType>(e.typeNumber));
  m.set_name(e.name.toStdString());
  m.set_url(e.url.toStdString());
  m.set_mirror(e.mirror);
  m.set_saved(e.saved);
  return m;
}

SoftwareRegistryCheck softwareRegistryCheckFromResponse(const pb::CheckSoftwareRegistryResponse& r) {
  SoftwareRegistryCheck check;
  check.hasFailure = r.has_failure();
  for (const auto& result : r.results()) {
    check.results.append(
        {softwareRegistryEndpointFromMessage(result.endpoint()), result.reachable(), text(result.error_message())});
  }
  return check;
}

SoftwareRegistrySaveResult softwareRegistrySaveResultFromResponse(const pb::SaveSoftwareRegistryConfigResponse& r) {
  return {r.success(), text(r.error_message())};
}

SoftwareInstallEvent softwareInstallEventFromMessage(const pb::SoftwareInstallEvent& e) {
  SoftwareInstallEvent event;
  event.type = softwareInstallEventTypeOf(e.type());
  event.stepIndex = e.step_index();
  event.totalSteps = e.total_steps();
  event.step = stepOf(e.step());
  event.result = {text(e.result().message()), text(e.result().stdout()), text(e.result().stderr())};
  event.message = text(e.message());
  event.success = e.success();
  event.errorMessage = text(e.error_message());
  return event;
}

}  // namespace features::environment
