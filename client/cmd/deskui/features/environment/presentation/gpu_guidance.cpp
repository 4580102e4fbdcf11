/*
 * Turns one GpuEnvironment into display data for the GPU page: a banner tone, a one-line summary
 * and a list of vendor cards with rows. The functions keep no state; each reads its arguments and
 * returns a fresh value. gpuVendorCards decides which cards appear and leaves the building to one
 * function per vendor, which emits a fixed set of rows and finishes with markLast. Texts go
 * through environmentText with a key and a Chinese wording. The provider at the end supplies the
 * function that opens links of the kind the rows carry.
 */
#include "features/environment/presentation/gpu_guidance.h"

#include "core/file/file_utils_service.h"

namespace features::environment {

namespace {

// Vendor pages of the guide links.
constexpr const char* kNvidiaDriverUrl = "https://www.nvidia.com/Download/index.aspx";
constexpr const char* kNvidiaCudnnUrl = "https://developer.nvidia.com/cudnn";
constexpr const char* kRocmQuickStartUrl = "https://rocm.docs.amd.com/projects/install-on-linux/en/latest/";
constexpr const char* kAmdSupportUrl = "https://www.amd.com/en/support";
constexpr const char* kIntelDriverUrl = "https://dgpu-docs.intel.com/driver/installation.html";
constexpr const char* kOneApiUrl =
    "https://www.intel.com/content/www/us/en/developer/tools/oneapi/base-toolkit-download.html";
constexpr const char* kPytorchUrl = "https://pytorch.org/get-started/locally/";

// Never yields the optional state, so a row whose absence is no problem has to pick its state
// itself, as the nvcc row does.
GpuInfoState availableIf(bool condition) { return condition ? GpuInfoState::available : GpuInfoState::unavailable; }

// The value, or its fallback text when empty.
QString valueOr(const QString& value, const QString& otherwise) { return value.isEmpty() ? otherwise : value; }

// Has to run after the final append: rows are built with last = false, and one added later would
// leave the flag in the middle of the card. The empty check is needed because QList::last()
// requires an element.
void markLast(QList<GpuInfoRow>& rows) {
  if (!rows.isEmpty()) {
    rows.last().last = true;
  }
}

// Rows are filled by position: label, value, state, last, guide text, guide link. Reordering the
// fields of GpuInfoRow means reordering every append in the card builders. Each row is judged on
// its own, so NVML can read as available while the driver row below it says not detected.
GpuVendorCard nvidiaCard(const GpuEnvironment& e, const EnvironmentTexts& t) {
  const QString available = environmentText(t, "environment.gpu.available", "可用");
  const QString notDetected = environmentText(t, "environment.gpu.not_detected", "未检测到");
  const QString installed = environmentText(t, "environment.gpu.installed", "已安装");
  // Shared by the NVML, driver and CUDA driver rows, whose guide texts all name the NVIDIA driver
  // as the remedy.
  const QString driverGuide = QString::fromLatin1(kNvidiaDriverUrl);
  GpuVendorCard card{GpuVendor::nvidia, environmentText(t, "environment.gpu.nvidia_title", "NVIDIA 环境"), {}};
  card.rows.append({environmentText(t, "environment.gpu.nvml", "NVML 库"),
                    e.nvmlAvailable ? available : environmentText(t, "environment.gpu.unavailable", "不可用"),
                    availableIf(e.nvmlAvailable), false,
                    environmentText(t, "environment.gpu.nvml_guide", "安装 NVIDIA 驱动后 NVML 将自动可用。"), driverGuide});
  // The version string doubles as the detection flag: "550.54" is shown as it is and marked
  // available, while an empty string becomes the not-detected text and marks the row unavailable.
  card.rows.append({environmentText(t, "environment.gpu.nvidia_driver", "NVIDIA 驱动"), valueOr(e.driverVersion, notDetected),
                    availableIf(!e.driverVersion.isEmpty()), false,
                    environmentText(t, "environment.gpu.nvidia_driver_guide",
                                    "前往 NVIDIA 官网下载并安装与您显卡匹配的驱动程序。"),
                    driverGuide});
  card.rows.append({environmentText(t, "environment.gpu.cuda_driver", "CUDA 驱动版本"), valueOr(e.cudaVersion, notDetected),
                    availableIf(!e.cudaVersion.isEmpty()), false,
                    environmentText(t, "environment.gpu.cuda_driver_guide", "更新 NVIDIA 驱动即可获得 CUDA 驱动支持。"),
                    driverGuide});
  // A missing nvcc is optional, not unavailable, because the guide text says it is needed only for
  // developing or compiling CUDA programs. showsGuide() excludes just the available state, so the
  // text still appears, without a link.
  card.rows.append({environmentText(t, "environment.gpu.nvcc", "CUDA 开发工具 (nvcc)"),
                    e.cudaRuntimeAvailable ? valueOr(e.cudaRuntimeVersion, installed)
                                           : environmentText(t, "environment.gpu.optional_missing", "未安装（可选）"),
                    e.cudaRuntimeAvailable ? GpuInfoState::available : GpuInfoState::optional, false,
                    e.cudaRuntimeAvailable ? QString()
                                           : environmentText(t, "environment.gpu.nvcc_guide",
                                                             "仅开发或编译 CUDA 程序时需要；AI 插件使用自带运行时，无需安装。"),
                    QString()});
  // The flag decides the state and the version only the wording: available with an empty version
  // reads "已安装", and without the flag a version would be ignored.
  card.rows.append({QStringLiteral("cuDNN"), e.cudnnAvailable ? valueOr(e.cudnnVersion, installed) : notDetected,
                    availableIf(e.cudnnAvailable), false,
                    environmentText(t, "environment.gpu.cudnn_guide", "cuDNN 可加速深度学习推理，安装后 AI 模型运行更快。"),
                    QString::fromLatin1(kNvidiaCudnnUrl)});
  markLast(card.rows);
  return card;
}

// ROCm is judged by its flag and the driver by its version string, so a machine with the driver
// but no ROCm gets one available row and one unavailable row.
GpuVendorCard amdCard(const GpuEnvironment& e, const EnvironmentTexts& t) {
  const QString missing = environmentText(t, "environment.gpu.not_installed", "未安装");
  GpuVendorCard card{GpuVendor::amd, environmentText(t, "environment.gpu.amd_title", "AMD 环境"), {}};
  card.rows.append({QStringLiteral("ROCm"),
                    e.rocmAvailable ? valueOr(e.rocmVersion, environmentText(t, "environment.gpu.available", "可用")) : missing,
                    availableIf(e.rocmAvailable), false,
                    environmentText(t, "environment.gpu.rocm_guide",
                                    "ROCm 仅支持部分 AMD 显卡和 Linux 发行版，请先确认设备在官方支持矩阵中。"),
                    QString::fromLatin1(kRocmQuickStartUrl)});
  card.rows.append({environmentText(t, "environment.gpu.amd_driver", "AMD 驱动"),
                    valueOr(e.amdDriverVersion, environmentText(t, "environment.gpu.not_detected", "未检测到")),
                    availableIf(!e.amdDriverVersion.isEmpty()), false,
                    environmentText(t, "environment.gpu.amd_driver_guide",
                                    "未检测到 Linux amdgpu 驱动版本；这不一定代表没有显卡，请以设备列表为准。"),
                    QString::fromLatin1(kAmdSupportUrl)});
  markLast(card.rows);
  return card;
}

// The three rows rest on separate findings: a flag for xpu-smi, a version string for the driver,
// and a flag plus version for oneAPI. None of them implies another here.
GpuVendorCard intelCard(const GpuEnvironment& e, const EnvironmentTexts& t) {
  const QString missing = environmentText(t, "environment.gpu.not_installed", "未安装");
  const QString available = environmentText(t, "environment.gpu.available", "可用");
  const QString driverGuide = QString::fromLatin1(kIntelDriverUrl);
  GpuVendorCard card{GpuVendor::intel, environmentText(t, "environment.gpu.intel_title", "Intel 环境"), {}};
  card.rows.append({QStringLiteral("xpu-smi"), e.intelGpuToolsAvailable ? available : missing,
                    availableIf(e.intelGpuToolsAvailable), false,
                    environmentText(t, "environment.gpu.xpu_smi_guide",
                                    "xpu-smi 主要面向 Intel 独显/数据中心 GPU，集显可能没有该工具。"),
                    driverGuide});
  card.rows.append({environmentText(t, "environment.gpu.intel_driver", "Intel 驱动"),
                    valueOr(e.intelDriverVersion, environmentText(t, "environment.gpu.not_detected", "未检测到")),
                    availableIf(!e.intelDriverVersion.isEmpty()), false,
                    environmentText(t, "environment.gpu.intel_driver_guide",
                                    "未检测到 xe/i915 驱动版本；这不一定代表没有 Intel GPU，请以设备列表为准。"),
                    driverGuide});
  // With the flag set and no version the value is "可用", where the cuDNN row would say "已安装".
  card.rows.append({QStringLiteral("oneAPI"), e.oneapiAvailable ? valueOr(e.oneapiVersion, available) : missing,
                    availableIf(e.oneapiAvailable), false,
                    environmentText(t, "environment.gpu.oneapi_guide",
                                    "oneAPI 是开发/运行工具链，是否能用于 GPU 推理还取决于设备型号、驱动和框架支持。"),
                    QString::fromLatin1(kOneApiUrl)});
  markLast(card.rows);
  return card;
}

GpuVendorCard appleCard(const GpuEnvironment& e, const EnvironmentTexts& t) {
  const QString available = environmentText(t, "environment.gpu.available", "可用");
  GpuVendorCard card{GpuVendor::apple, environmentText(t, "environment.gpu.apple_title", "Apple Silicon 环境"), {}};
  card.rows.append({QStringLiteral("Metal GPU"),
                    e.metalAvailable ? available : environmentText(t, "environment.gpu.unavailable", "不可用"),
                    availableIf(e.metalAvailable), false,
                    environmentText(t, "environment.gpu.metal_guide", "请确保 macOS 已更新至最新版本。"), QString()});
  // Carries neither guide text nor link, so showsGuide() stays false even when the family is
  // unknown and the row is unavailable.
  card.rows.append({QStringLiteral("GPU Family"),
                    valueOr(e.metalGpuFamily, environmentText(t, "environment.unknown", "未知")),
                    availableIf(!e.metalGpuFamily.isEmpty()), false, QString(), QString()});
  card.rows.append({QStringLiteral("PyTorch MPS"),
                    e.mpsAvailable ? available : environmentText(t, "environment.gpu.not_detected", "未检测到"),
                    availableIf(e.mpsAvailable), false,
                    environmentText(t, "environment.gpu.mps_guide", "MPS 后端需要 PyTorch ≥ 1.12 且 macOS ≥ 12.3。"),
                    QString::fromLatin1(kPytorchUrl)});
  markLast(card.rows);
  return card;
}

}  // namespace

// One ready vendor is enough for good, even if another GPU in the machine is not usable. Warning
// means a device exists but nothing is ready; error means there is no device at all.
GpuBannerTone gpuBannerTone(const GpuEnvironment& e) {
  if (e.isNvidiaAccelerationAvailable() || e.isRocmReady() || e.isIntelGpuReady() || e.isAppleGpuReady()) {
    return GpuBannerTone::good;
  }
  return e.hasAnyGpu() ? GpuBannerTone::warning : GpuBannerTone::error;
}

// Tests hardware and software fields itself, whereas gpuBannerTone asks the readiness predicates
// of GpuEnvironment. Whoever changes what counts as ready should look at both, since the banner
// shows the two results together.
QString gpuStatusSummary(const GpuEnvironment& e, const EnvironmentTexts& t) {
  QStringList ready;
  // Needs the device and a CUDA version; the nvcc flag plays no part, in line with its optional
  // row.
  if (e.hasNvidiaGpu() && !e.cudaVersion.isEmpty()) ready << QStringLiteral("NVIDIA GPU");
  if (e.rocmAvailable && e.hasAmdGpu()) ready << QStringLiteral("ROCm");
  if (e.intelGpuToolsAvailable && e.hasIntelGpu()) ready << QStringLiteral("Intel GPU");
  if (e.metalAvailable && e.hasAppleGpu()) ready << QStringLiteral("Apple Metal");
  if (!ready.isEmpty()) {
    // With NVIDIA and Intel both ready, {runtimes} stands for "NVIDIA GPU / Intel GPU".
    return environmentText(t, "environment.gpu.summary_ready", "{runtimes} 加速可用（具体取决于插件兼容性）",
                           {{QStringLiteral("runtimes"), ready.join(QStringLiteral(" / "))}});
  }
  // Reached only when nothing is ready. The first match wins, so a machine with NVIDIA and Intel
  // devices reports just the NVIDIA one.
  if (e.hasNvidiaGpu()) {
    return environmentText(t, "environment.gpu.summary_nvidia", "检测到 NVIDIA GPU，驱动加速能力需进一步确认");
  }
  // The text may say that ROCm is missing because an AMD GPU with rocmAvailable set would already
  // have returned above. The same reasoning backs the Metal wording further down.
  if (e.hasAmdGpu()) {
    return environmentText(t, "environment.gpu.summary_amd", "检测到 AMD GPU，ROCm 未安装");
  }
  if (e.hasIntelGpu()) {
    return environmentText(t, "environment.gpu.summary_intel", "检测到 Intel GPU");
  }
  if (e.hasAppleGpu()) {
    return environmentText(t, "environment.gpu.summary_apple", "检测到 Apple GPU（Metal 未就绪）");
  }
  // Catches a device that hasAnyGpu() counts but that none of the four vendor checks claimed.
  if (e.hasAnyGpu()) {
    return environmentText(t, "environment.gpu.summary_any", "检测到 GPU 设备");
  }
  return environmentText(t, "environment.gpu.summary_none", "未检测到可用 GPU（NVIDIA / AMD / Intel / Apple）");
}

QList<GpuVendorCard> gpuVendorCards(const GpuEnvironment& e, const EnvironmentTexts& t) {
  QList<GpuVendorCard> cards;
  // The last condition supplies the default card when there is no device. It does not exclude the
  // others: no device but rocmAvailable set gives NVIDIA, then AMD. A device no vendor check
  // claims, with no vendor software found, gives an empty list.
  if (e.nvmlAvailable || e.hasNvidiaGpu() || !e.driverVersion.isEmpty() || e.cudaRuntimeAvailable || !e.hasAnyGpu()) {
    cards.append(nvidiaCard(e, t));
  }
  if (e.rocmAvailable || e.hasAmdGpu() || !e.amdDriverVersion.isEmpty()) {
    cards.append(amdCard(e, t));
  }
  if (e.intelGpuToolsAvailable || e.hasIntelGpu() || e.oneapiAvailable || !e.intelDriverVersion.isEmpty()) {
    cards.append(intelCard(e, t));
  }
  if (e.metalAvailable || e.hasAppleGpu() || e.mpsAvailable) {
    cards.append(appleCard(e, t));
  }
  return cards;
}

// Brand names are not translated, so the text table is used for the unknown vendor alone. Without
// a default label, a compiler that warns about unhandled enumerators can point out a new vendor
// here.
QString gpuVendorBadgeText(GpuVendor vendor, const EnvironmentTexts& t) {
  switch (vendor) {
    case GpuVendor::nvidia: return QStringLiteral("NVIDIA");
    case GpuVendor::amd: return QStringLiteral("AMD");
    case GpuVendor::intel: return QStringLiteral("Intel");
    case GpuVendor::apple: return QStringLiteral("Apple");
    case GpuVendor::unknown: break;
  }
  return environmentText(t, "environment.unknown", "未知");
}

QString gpuCapabilityTooltip(GpuVendor vendor, const EnvironmentTexts& t) {
  switch (vendor) {
    case GpuVendor::nvidia: return environmentText(t, "environment.gpu.capability_cuda", "CUDA 计算能力");
    case GpuVendor::amd: return environmentText(t, "environment.gpu.capability_gfx", "GFX 版本");
    case GpuVendor::apple: return environmentText(t, "environment.gpu.capability_apple", "GPU 核心 / Metal");
    // Covers Intel and unknown; a vendor added to the enum also lands here unless it gets its own
    // case.
    default: return environmentText(t, "environment.gpu.capability", "计算能力");
  }
}

// The inner lambda captures nothing and fetches the service on each call, not when the provider is
// evaluated. It is no coroutine itself: it hands back the task from openUrl, whose result becomes
// the answer.
const core::state::Provider<GuideLinkOpener> gpuGuideLinkOpenerProvider(
    [](core::state::Ref&) -> GuideLinkOpener {
      return [](QString url) { return core::file::FileUtilsService::instance().openUrl(std::move(url)); };
    },
    {.name = "gpuGuideLinkOpenerProvider"});

}  // namespace features::environment
