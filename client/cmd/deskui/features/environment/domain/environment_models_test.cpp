/*
 * Pins the exact texts and decisions of the environment domain: formatted figures, GPU readiness,
 * the repair order of software, install guides and the mapping of wire numbers to enums. The tests
 * build plain models in memory and call their views directly, so no gateway, provider or node
 * agent takes part. Unless a table is passed, the expected words are the Chinese fallbacks.
 * Several tests change one object step by step, so their checks depend on the order of the lines.
 */
#include "features/environment/domain/environment_models.h"
#include "features/environment/domain/gpu_environment.h"
#include "features/environment/domain/software_info.h"
#include "features/environment/domain/software_install.h"

#include <gtest/gtest.h>

namespace features::environment {
namespace {

// Declared again here because the constants of the implementation sit in its unnamed namespace and
// cannot be reached.
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;
constexpr qint64 kGiB = 1024 * kMiB;

// Covers the edges where the uptime text changes shape and the sign handling of the offset.
TEST(EnvironmentFormats, UptimeAndTimezoneOffset) {
  struct Case {
    qint64 seconds;
    const char* text;
  };
  // 0 and -5 fall on the unknown side, and 59 is positive but has no full minute. The case of
  // 90061 seconds shows that the odd second is dropped; the last case has zero hours, which must
  // vanish from the middle of the text.
  for (const Case& c : {Case{0, "未知"}, Case{-5, "未知"}, Case{59, "0 分钟"}, Case{3600, "1 小时"},
                        Case{86400 + 3600 + 60 + 1, "1 天 1 小时 1 分钟"}, Case{2 * 86400 + 120, "2 天 2 分钟"}}) {
    EXPECT_EQ(OsInfo{.uptimeSeconds = c.seconds}.uptimeFormatted(), QString::fromUtf8(c.text)) << c.seconds;
  }
  EXPECT_EQ(OsInfo{.timezoneOffsetSeconds = 8 * 3600}.timezoneOffsetFormatted(), "+08:00");
  // A negative offset with a half hour shows that the minus appears once, in front, and not again
  // before the minutes.
  EXPECT_EQ(OsInfo{.timezoneOffsetSeconds = -(3 * 3600 + 1800)}.timezoneOffsetFormatted(), "-03:30");
  EXPECT_EQ(OsInfo{}.timezoneOffsetFormatted(), "+00:00");
  // A failed fetch leaves the user count unknown.
  EXPECT_EQ(OsInfo::empty(QStringLiteral("x")).loggedInUsers, -1);
}

TEST(EnvironmentFormats, FrequenciesCachesAndSizes) {
  EXPECT_EQ(CpuInfo{.baseFreqMhz = 3200}.baseFreqFormatted(), "3.20 GHz");
  EXPECT_EQ(CpuInfo{.maxFreqMhz = 800}.maxFreqFormatted(), "0.80 GHz");
  EXPECT_EQ(CpuInfo{}.baseFreqFormatted(), QString::fromUtf8("未知"));
  EXPECT_EQ(CpuInfo{.l1dCacheBytes = 32 * kKiB}.l1dFormatted(), "32 KB");
  // Exactly 1 MiB is already on the MB side of the limit, and the decimal stays even when it is
  // zero.
  EXPECT_EQ(CpuInfo{.l1iCacheBytes = kMiB}.l1iFormatted(), "1.0 MB");
  EXPECT_EQ(CpuInfo{.l3CacheBytes = 12 * kMiB}.l3Formatted(), "12.0 MB");
  EXPECT_EQ(CpuInfo{}.l2Formatted(), QString::fromUtf8("未知"));

  EXPECT_EQ(formatEnvironmentBytes(0), "0 B");
  EXPECT_EQ(formatEnvironmentBytes(512 * kMiB), "512 MB");
  EXPECT_EQ(formatEnvironmentBytes(kGiB), "1.0 GB");
  EXPECT_EQ(MemorySlotInfo{.sizeBytes = 16 * kGiB}.sizeFormatted(), "16 GB");
  EXPECT_EQ(MemorySlotInfo{}.sizeFormatted(), QString::fromUtf8("未知"));
  // 465.8 must round up to 466; cutting off the fraction would give 465.
  EXPECT_EQ(DiskDevice{.sizeBytes = static_cast<qint64>(465.8 * kGiB)}.sizeFormatted(), "466 GB");
  EXPECT_EQ(DiskDevice{.sizeBytes = 1863 * kGiB}.sizeFormatted(), "1.8 TB");
  EXPECT_EQ(DiskDevice{}.sizeFormatted(), QString::fromUtf8("未知"));

  // GPU sizes follow a format of their own: one decimal even for plain bytes, and a KB step, where
  // formatEnvironmentBytes has neither.
  EXPECT_EQ(formatGpuBytes(1536), "1.5 KB");
  EXPECT_EQ(formatGpuBytes(512), "512.0 B");
  // The product is 2^51 bytes, which is 2048 times 2^40. TB is expected to be the largest unit, so
  // the number grows instead of the unit.
  EXPECT_EQ(formatGpuBytes(2 * kGiB * 1024 * 1024), "2048.0 TB");
  EXPECT_EQ(formatGpuBytes(0), "0 B");
}

// The table holds only the two keys used. 7200 seconds are exactly two hours, so neither the day
// text nor the minute text is asked for.
TEST(EnvironmentFormats, WordsComeFromTheTable) {
  const EnvironmentTexts english = core::i18n::I18nService(
      {{"environment.unknown", "Unknown"}, {"environment.os.uptime_hours", "{count} h"}}, core::i18n::LANGUAGE_EN_US);
  EXPECT_EQ(OsInfo{.uptimeSeconds = 7200}.uptimeFormatted(english), "2 h");
  EXPECT_EQ(CpuInfo{}.maxFreqFormatted(english), "Unknown");
}

// Adds one condition at a time to the same environment, so each check shows which piece was still
// missing.
TEST(GpuEnvironmentViews, VendorsAndReadiness) {
  const GpuDeviceInfo nvidia{.name = "RTX", .vendor = GpuVendor::nvidia};
  GpuEnvironment env;
  env.gpus = {nvidia};
  // An NVIDIA device without NVML does not count as an NVIDIA GPU.
  EXPECT_TRUE(env.hasAnyGpu());
  EXPECT_FALSE(env.hasNvidiaGpu());
  EXPECT_FALSE(env.isNvidiaAccelerationAvailable());
  env.nvmlAvailable = true;
  EXPECT_TRUE(env.hasNvidiaGpu());
  EXPECT_FALSE(env.isNvidiaAccelerationAvailable());
  // Acceleration needs the CUDA version on top of the device and NVML; hasNvidiaGpu was already
  // true without it.
  env.cudaVersion = "12.2";
  EXPECT_TRUE(env.isNvidiaAccelerationAvailable());

  GpuEnvironment intel{.oneapiAvailable = true, .gpus = {GpuDeviceInfo{.vendor = GpuVendor::intel}}};
  EXPECT_FALSE(intel.isIntelGpuReady());  // oneAPI plays no part
  intel.intelGpuToolsAvailable = true;
  EXPECT_TRUE(intel.isIntelGpuReady());
  EXPECT_EQ(intel.devicesOf(GpuVendor::intel).size(), 1);
  EXPECT_TRUE(intel.devicesOf(GpuVendor::amd).isEmpty());

  EXPECT_EQ((GpuDeviceInfo{.memoryTotalBytes = 8 * kGiB, .memoryUsedBytes = 6 * kGiB}).memoryUsedPercent(), 75);
  EXPECT_EQ((GpuDeviceInfo{.memoryTotalBytes = 200, .memoryUsedBytes = 1}).memoryUsedPercent(), 1);  // 0.5 rounds up
  // With a total of 0 there is nothing to divide by, and the expected answer is 0 percent even
  // though some memory is in use.
  EXPECT_EQ((GpuDeviceInfo{.memoryUsedBytes = 5}).memoryUsedPercent(), 0);
}

// Builds an item that needs no action by default, so a test names only what differs. The id
// doubles as the name.
SoftwareItem item(QString id, bool detected = true, SoftwareComponentKind kind = SoftwareComponentKind::unspecified) {
  SoftwareItem i;
  i.componentId = id;
  i.name = id;
  i.detected = detected;
  i.kind = kind;
  return i;
}

TEST(SoftwareInfoViews, WhatNeedsActionAndInWhichOrder) {
  EXPECT_FALSE(item("x").needsAction());  // detected, current, of no particular kind
  EXPECT_TRUE(item("x", false).needsAction());
  auto outdated = item("x");
  outdated.versionOutdated = true;
  EXPECT_TRUE(outdated.needsAction());
  // For an executable, being detected is not enough: it needs action until its runtime
  // dependencies are verified. The plain item above has no such demand because its kind is
  // unspecified.
  auto unproven = item("x", true, SoftwareComponentKind::executable);
  EXPECT_TRUE(unproven.needsAction());
  unproven.runtimeDependenciesVerified = true;
  EXPECT_FALSE(unproven.needsAction());

  struct Priority {
    const char* id;
    int priority;
  };
  // Lower numbers are repaired first, so a package manager precedes the runtimes, and those
  // precede npm and pip. An empty id lands in the last group, at 40.
  for (const Priority& p : {Priority{"package-manager", 0}, Priority{"nodejs", 10}, Priority{"python", 10},
                            Priority{"npm", 20}, Priority{"pip", 20}, Priority{"ffmpeg-libavcodec", 30},
                            Priority{"ffprobe", 30}, Priority{"FFmpeg", 40}, Priority{"", 40}}) {
    EXPECT_EQ(item(p.id).repairPriority(), p.priority) << p.id;
  }

  SoftwareInfo info;
  // The input order differs from the expected one on purpose: mermaid is listed first but must
  // come last. libreoffice is detected and current, so it must drop out of the result.
  info.items = {item("mermaid", false), item("npm", false), item("libreoffice"), item("package-manager", false),
                item("ffmpeg", false), item("nodejs", false)};
  QStringList order;
  for (const auto& i : info.actionRequiredSoftware()) {
    order << i.componentId;
  }
  EXPECT_EQ(order, (QStringList{"package-manager", "nodejs", "npm", "ffmpeg", "mermaid"}));
  EXPECT_TRUE(info.hasSoftwareIssues());
  EXPECT_EQ(info.findByComponentId("npm")->componentId, "npm");
  EXPECT_FALSE(info.findByComponentId("NPM").has_value());  // ids compare exactly
}

// The guide is chosen by platform name without regard to case. An unlisted platform, an empty name
// and an empty guide each fall back to the install URL.
TEST(SoftwareInfoViews, InstallGuideForTheHost) {
  SoftwareItem i;
  i.installUrl = "https://example.org/download";
  i.installGuideLinux = "apt install x";
  i.installGuideDarwin = "brew install x";
  i.installGuideWindows = "winget install x";
  EXPECT_EQ(i.installGuideForPlatform("Linux"), "apt install x");
  EXPECT_EQ(i.installGuideForPlatform("DARWIN"), "brew install x");
  EXPECT_EQ(i.installGuideForPlatform("freebsd"), "https://example.org/download");
  EXPECT_EQ(i.installGuideForPlatform(""), "https://example.org/download");
  i.installGuideDarwin.clear();
  EXPECT_EQ(i.installGuideForPlatform("darwin"), "https://example.org/download");

  SoftwareInfo info;
  // Lookup by name ignores case, in contrast to the lookup by component id in the test before.
  SoftwareItem node;
  node.name = "node.js";
  info.items = {node};
  EXPECT_TRUE(info.findByName("Node.js").has_value());
}

TEST(SoftwareInstallSteps, RegistriesAndRunnableSteps) {
  // The kind has a default because the registry checks look only at the registry name, while the
  // later check sets only the kind.
  const auto step = [](const char* registry, SoftwareInstallStepKind kind = SoftwareInstallStepKind::pipPackage) {
    SoftwareInstallStep s;
    s.registryType = QString::fromLatin1(registry);
    s.kind = kind;
    return s;
  };
  // The second "pip" adds nothing, and the result keeps the order of first appearance.
  EXPECT_EQ(registryTypesForSteps({step("pip"), step("npm"), step("pip")}),
            (QList<SoftwareRegistryType>{SoftwareRegistryType::pip, SoftwareRegistryType::npm}));
  // An empty name, a name in capitals and an unlisted registry add no type at all, rather than an
  // unspecified one.
  EXPECT_TRUE(registryTypesForSteps({step(""), step("NPM"), step("cargo")}).isEmpty());
  // Of these three kinds just one counts as runnable.
  EXPECT_EQ(runnableSteps({step("", SoftwareInstallStepKind::skip), step("", SoftwareInstallStepKind::verify),
                           step("", SoftwareInstallStepKind::userAction)})
                .size(),
            1);

  // Numbers the client does not know read as unspecified.
  EXPECT_EQ(softwareInstallStepKindOf(9), SoftwareInstallStepKind::unspecified);
  EXPECT_EQ(softwareInstallStepKindOf(6), SoftwareInstallStepKind::userAction);
  EXPECT_EQ(softwareInstallEventTypeOf(5), SoftwareInstallEventType::completed);
  EXPECT_EQ(softwareInstallEventTypeOf(-1), SoftwareInstallEventType::unspecified);
  EXPECT_EQ(softwareRegistryTypeOf(7), SoftwareRegistryType::unspecified);
  // 3 and 4 together mark the upper edge: the first still maps to a kind, the next already reads
  // as unspecified.
  EXPECT_EQ(softwareComponentKindOf(3), SoftwareComponentKind::runtimeLibrary);
  EXPECT_EQ(softwareComponentKindOf(4), SoftwareComponentKind::unspecified);
}

}  // namespace
}  // namespace features::environment
