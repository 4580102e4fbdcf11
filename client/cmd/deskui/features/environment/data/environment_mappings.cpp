/*
 * Translates the node agent's protobuf environment messages into the client's Qt-based models, and
 * the registry endpoint back into a message as well. Each public function builds a fresh result
 * from a const message and keeps nothing between calls, so the calls need no order. Incoming
 * strings pass through fromStd, repeated strings through texts, software entries through itemOf,
 * and install steps through stepOf, which serves both the install plan and the live install
 * events. The places where a value is decided rather than copied are the enum conversions, the
 * optional GPU metrics and the software state.
 */
#include "features/environment/data/environment_mappings.h"

#include "protocol/common/wire.h"
#include "vantrel/facade/environment/cpu.pb.h"
#include "vantrel/facade/environment/disk.pb.h"
#include "vantrel/facade/environment/gpu.pb.h"
#include "vantrel/facade/environment/os.pb.h"
#include "vantrel/facade/environment/software.pb.h"

#include "features/environment/data/memory_environment_pb.h"
namespace features::environment {

namespace pb = vantrel::facade::environment;

namespace {

using protocol::common::fromStd;

// Works for any repeated string field, since it asks only for size() and iteration. Duplicates are
// kept, and an empty field gives an empty list.
template <class Repeated>
QStringList texts(const Repeated& values) {
  QStringList out;
  out.reserve(values.size());
  for (const auto& v : values) {
    out.append(fromStd(v));
  }
  return out;
}

// Takes the enum as a plain int because the wire may carry a number without an enumerator here;
// the default branch catches those, so the switch must keep it.
GpuVendor vendorOf(int wire) {
  switch (wire) {
    case pb::GPU_VENDOR_NVIDIA: return GpuVendor::nvidia;
    case pb::GPU_VENDOR_AMD: return GpuVendor::amd;
    case pb::GPU_VENDOR_INTEL: return GpuVendor::intel;
    case pb::GPU_VENDOR_APPLE: return GpuVendor::apple;
    default: return GpuVendor::unknown;
  }
}

// Maps one entry for softwareInfoFromResponse. Strings the node agent left unset arrive empty, not
// null, so an entry that was not detected can still be mapped without any check.
SoftwareItem itemOf(const pb::SoftwareInfo& s) {
  SoftwareItem item;
  item.componentId = fromStd(s.component_id());
  item.kind = softwareComponentKindOf(s.component_kind());
  item.name = fromStd(s.name());
  item.detected = s.detected();
  item.version = fromStd(s.version());
  item.execPath = fromStd(s.exec_path());
  item.installUrl = fromStd(s.install_url());
  item.installGuideLinux = fromStd(s.install_guide_linux());
  item.installGuideDarwin = fromStd(s.install_guide_darwin());
  item.installGuideWindows = fromStd(s.install_guide_windows());
  item.minRecommendedVersion = fromStd(s.min_recommended_version());
  item.versionOutdated = s.version_outdated();
  item.licenseExpression = fromStd(s.license_expression());
  item.officialSourceUrl = fromStd(s.official_source_url());
  item.packageManager = fromStd(s.package_manager());
  item.packageIdentifier = fromStd(s.package_identifier());
  item.dependencyComponentIds = texts(s.dependency_component_ids());
  item.runtimeDependenciesVerified = s.runtime_dependencies_verified();
  item.distributionPolicy = fromStd(s.distribution_policy());
  for (const auto& source : s.package_sources()) {
    // Filled by position, name first and then url. Both are strings, so swapping them would still
    // compile.
    item.packageSources.append({fromStd(source.name()), fromStd(source.url())});
  }
  return item;
}

SoftwareInstallStep stepOf(const pb::SoftwareInstallStep& s) {
  SoftwareInstallStep step;
  step.stepId = fromStd(s.step_id());
  step.title = fromStd(s.title());
  step.description = fromStd(s.description());
  step.kind = softwareInstallStepKindOf(s.kind());
  step.command = fromStd(s.command());
  // The command and its arguments stay apart and are not joined into one line, so an argument
  // containing spaces remains a single list element.
  step.args = texts(s.args());
  step.registryType = fromStd(s.registry_type());
  return step;
}

}  // namespace

OsInfo osInfoFromResponse(const pb::OsEnvironmentResponse& r) {
  OsInfo info;
  info.os = fromStd(r.os());
  info.distroVersion = fromStd(r.distro_version());
  info.distroPretty = fromStd(r.distro_pretty());
  info.kernelVersion = fromStd(r.kernel_version());
  info.hostname = fromStd(r.hostname());
  info.arch = fromStd(r.arch());
  info.uptimeSeconds = r.uptime_seconds();
  info.timezone = fromStd(r.timezone());
  info.timezoneOffsetSeconds = r.timezone_offset_seconds();
  info.loggedInUsers = r.logged_in_users();
  info.locale = fromStd(r.locale());
  // Set beside the figures, not instead of them: a non-empty message does not stop the copy, so a
  // partial answer keeps what was reported. The CPU, memory, disk and GPU mappings do the same.
  info.errorMessage = fromStd(r.error_message());
  return info;
}

CpuInfo cpuInfoFromResponse(const pb::CpuEnvironmentResponse& r) {
  CpuInfo info;
  info.model = fromStd(r.model());
  info.arch = fromStd(r.arch());
  info.physicalCores = r.physical_cores();
  info.logicalCores = r.logical_cores();
  info.baseFreqMhz = r.base_freq_mhz();
  info.maxFreqMhz = r.max_freq_mhz();
  info.l1dCacheBytes = r.l1d_cache_bytes();
  info.l1iCacheBytes = r.l1i_cache_bytes();
  info.l2CacheBytes = r.l2_cache_bytes();
  info.l3CacheBytes = r.l3_cache_bytes();
  info.features = texts(r.features());
  info.errorMessage = fromStd(r.error_message());
  return info;
}

MemoryInfo memoryInfoFromResponse(const pb::MemoryEnvironmentResponse& r) {
  MemoryInfo info;
  info.totalBytes = r.total_bytes();
  info.usedBytes = r.used_bytes();
  info.availableBytes = r.available_bytes();
  // Taken as reported, not worked out from usedBytes and totalBytes, so a total of 0 needs no
  // guard against division here.
  info.usagePercent = r.usage_percent();
  info.swapTotalBytes = r.swap_total_bytes();
  info.swapUsedBytes = r.swap_used_bytes();
  for (const auto& s : r.slots()) {
    // Brace initialisation goes by position: slot, size, type, speed, manufacturer. Reordering the
    // model's members would move values into the wrong fields.
    info.memorySlots.append({fromStd(s.slot()), s.size_bytes(), fromStd(s.memory_type()), s.speed_mhz(), fromStd(s.manufacturer())});
  }
  info.errorMessage = fromStd(r.error_message());
  return info;
}

DiskInfo diskInfoFromResponse(const pb::DiskEnvironmentResponse& r) {
  DiskInfo info;
  // Partitions and devices are two independent lists; nothing here ties a partition to the disk it
  // lies on.
  for (const auto& p : r.partitions()) {
    // Also positional: the byte counts follow each other as total, used, free and have to match
    // the order of the model's members.
    info.partitions.append({fromStd(p.device()), fromStd(p.mount_point()), fromStd(p.fs_type()), p.total_bytes(),
                            p.used_bytes(), p.free_bytes(), p.usage_percent(), p.read_only()});
  }
  for (const auto& d : r.devices()) {
    info.devices.append({fromStd(d.name()), fromStd(d.model()), d.size_bytes(), fromStd(d.disk_type())});
  }
  info.errorMessage = fromStd(r.error_message());
  return info;
}

GpuEnvironment gpuEnvironmentFromResponse(const pb::GpuEnvironmentResponse& r) {
  GpuEnvironment env;
  env.nvmlAvailable = r.nvml_available();
  env.driverVersion = fromStd(r.driver_version());
  env.cudaVersion = fromStd(r.cuda_version());
  env.cudaRuntimeAvailable = r.cuda_runtime_available();
  env.cudaRuntimeVersion = fromStd(r.cuda_runtime_version());
  env.cudnnAvailable = r.cudnn_available();
  env.cudnnVersion = fromStd(r.cudnn_version());
  env.rocmAvailable = r.rocm_available();
  env.rocmVersion = fromStd(r.rocm_version());
  env.amdDriverVersion = fromStd(r.amd_driver_version());
  env.intelGpuToolsAvailable = r.intel_gpu_tools_available();
  env.intelDriverVersion = fromStd(r.intel_driver_version());
  env.oneapiAvailable = r.oneapi_available();
  env.oneapiVersion = fromStd(r.oneapi_version());
  env.metalAvailable = r.metal_available();
  env.metalGpuFamily = fromStd(r.metal_gpu_family());
  env.mpsAvailable = r.mps_available();
  env.os = fromStd(r.os());
  env.arch = fromStd(r.arch());
  env.errorMessage = fromStd(r.error_message());
  for (const auto& g : r.gpus()) {
    GpuDeviceInfo device;
    device.index = g.index();
    device.name = fromStd(g.name());
    // Memory sizes do not go through metric below, so a 0 stays a plain 0 for every vendor.
    device.memoryTotalBytes = g.memory_total_bytes();
    device.memoryUsedBytes = g.memory_used_bytes();
    device.computeCapability = fromStd(g.compute_capability());
    device.vendor = vendorOf(g.vendor());
    // Needs device.vendor from the line above, and is captured by value in the lambda, so the
    // vendor has to be set before any metric is read.
    const bool nvidia = device.vendor == GpuVendor::nvidia;
    // Separates a measured zero from an absent one. On an nvidia device a fan speed of 0 stays 0;
    // on an amd device a temperature of 0 becomes nullopt, while 45 stays 45.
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
  // Read before the state, which is derived from it: an empty message gives ready, any other text
  // gives failed.
  info.message = fromStd(r.error_message());
  info.state = info.message.isEmpty() ? SoftwareEnvironmentState::ready : SoftwareEnvironmentState::failed;
  info.os = fromStd(r.os());
  // The counts are the node agent's own figures and are not compared with the number of items
  // mapped below.
  info.detectedCount = r.detected_count();
  info.totalCount = r.total_count();
  for (const auto& s : r.software()) {
    info.items.append(itemOf(s));
  }
  return info;
}

SoftwareInstallPlan softwareInstallPlanFromResponse(const pb::SoftwareInstallPlanResponse& r) {
  SoftwareInstallPlan plan;
  // success and errorMessage are copied independently, neither derived from the other, and the
  // steps are mapped even when success is false.
  plan.success = r.success();
  plan.errorMessage = fromStd(r.error_message());
  for (const auto& s : r.steps()) {
    plan.steps.append(stepOf(s));
  }
  return plan;
}

// The type is kept as a number in the model, which lets softwareRegistryEndpointMessage hand back
// one that this client has no name for.
SoftwareRegistryEndpoint softwareRegistryEndpointFromMessage(const pb::SoftwareRegistryEndpoint& e) {
  return {e.type(), fromStd(e.name()), fromStd(e.url()), e.mirror(), e.saved()};
}

pb::SoftwareRegistryEndpoint softwareRegistryEndpointMessage(const SoftwareRegistryEndpoint& e) {
  pb::SoftwareRegistryEndpoint m;
  // The cast changes the C++ type and not the number: a 7 that came in goes out as 7, whether or
  // not the enum names it.
  m.set_type(static_cast<pb::SoftwareRegistryType>(e.typeNumber));
  m.set_name(e.name.toStdString());
  m.set_url(e.url.toStdString());
  m.set_mirror(e.mirror);
  m.set_saved(e.saved);
  return m;
}

SoftwareRegistryCheck softwareRegistryCheckFromResponse(const pb::CheckSoftwareRegistryResponse& r) {
  SoftwareRegistryCheck check;
  // Copied from the response, not computed from the results below.
  check.hasFailure = r.has_failure();
  for (const auto& result : r.results()) {
    check.results.append(
        {softwareRegistryEndpointFromMessage(result.endpoint()), result.reachable(), fromStd(result.error_message())});
  }
  return check;
}

SoftwareRegistrySaveResult softwareRegistrySaveResultFromResponse(const pb::SaveSoftwareRegistryConfigResponse& r) {
  return {r.success(), fromStd(r.error_message())};
}

SoftwareInstallEvent softwareInstallEventFromMessage(const pb::SoftwareInstallEvent& e) {
  SoftwareInstallEvent event;
  // Nothing below branches on the type; every field is copied for each event, whichever kind it
  // is.
  event.type = softwareInstallEventTypeOf(e.type());
  event.stepIndex = e.step_index();
  event.totalSteps = e.total_steps();
  // Protobuf returns a default instance for a submessage that is not set, so an event without a
  // step or a result yields empty texts here and needs no null check.
  event.step = stepOf(e.step());
  event.result = {fromStd(e.result().message()), fromStd(e.result().stdout()), fromStd(e.result().stderr())};
  event.message = fromStd(e.message());
  event.success = e.success();
  event.errorMessage = fromStd(e.error_message());
  return event;
}

}  // namespace features::environment
