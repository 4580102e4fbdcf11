#include "features/plugins/domain/model_lifecycle_contract.h"

#include "features/plugins/domain/analysis_models.h"
#include "features/plugins/domain/hardware_metrics.h"

#include <gtest/gtest.h>

namespace features::plugin_manager {
namespace {

using R = ModelCompatibilityReason;
using S = ModelRuntimeStatus;

ModelSnapshot snapshot(const QString& id, S status, bool active = false, bool compatible = true) {
  ModelSnapshot s;
  s.definition.modelId = id;
  s.definition.displayName = id;
  s.definition.selectable = true;
  s.definition.family = ModelFamily::MODEL_FAMILY_TEXT_EMBEDDING;
  s.definition.supportedDevices = {ModelDevice::MODEL_DEVICE_CPU};
  s.runtime.modelId = id;
  s.runtime.status = status;
  s.runtime.isActive = active;
  s.compatibility.compatible = compatible;
  return s;
}

TEST(ModelLifecycleContract, WhichErrorsCountAndWhatTheyShow) {
  const CommonErrorReport success{1, false, false, "safe"};
  const CommonErrorReport quietFailure{1000, false, false, "safe failure"};
  const CommonErrorReport successWithText{1, true, false, "safe text"};
  EXPECT_EQ(ModelLifecycleContract::errorMessage(std::nullopt), std::nullopt);
  EXPECT_EQ(ModelLifecycleContract::errorMessage(success), std::nullopt);
  EXPECT_EQ(ModelLifecycleContract::errorMessage(quietFailure), "safe failure");
  EXPECT_EQ(ModelLifecycleContract::errorMessage(successWithText), "safe text");
  EXPECT_EQ(ModelLifecycleContract::unaryFailure(std::nullopt, "fallback", false), "fallback");
  EXPECT_EQ(ModelLifecycleContract::unaryFailure(std::nullopt, "fallback", true), std::nullopt);
  EXPECT_EQ(ModelLifecycleContract::unaryFailure(quietFailure, "fallback", true), "safe failure");
  EXPECT_EQ(ModelLifecycleContract::streamFailure(std::nullopt, "fallback"), std::nullopt);
  EXPECT_EQ(ModelLifecycleContract::streamFailure(CommonErrorReport{1000, false, false, ""}, "fallback"), "fallback");
}

TEST(ModelLifecycleContract, RequestIdsSizesAndTracking) {
  EXPECT_EQ(modelRequestId(WorkerType::WORKER_TYPE_ASR, "install", "m1", 123, 1), "40-install-m1-123-1");
  const std::pair<std::int64_t, const char*> sizes[] = {
      {0, "0 MB"}, {1073741823, "1024 MB"}, {1073741824, "1.0 GB"}, {1610612736, "1.5 GB"}, {1572864, "2 MB"}};
  for (const auto& [bytes, text] : sizes) {
    EXPECT_EQ(modelBytes(bytes), QString::fromLatin1(text)) << bytes;
  }
  ModelOperationTracker tracker;
  ModelStatusEvent named;
  named.operationId = "op-1";
  tracker.track("m1", named);
  EXPECT_EQ(tracker.operationOf("m1"), "op-1");
  tracker.track("m1", ModelStatusEvent{});
  EXPECT_EQ(tracker.operationOf("m1"), "op-1");
  ModelStatusEvent terminal;
  terminal.operationId = "op-1";
  terminal.terminal = true;
  tracker.track("m1", terminal);
  EXPECT_EQ(tracker.operationOf("m1"), std::nullopt);
}

TEST(ModelLifecycleContract, TheActionTable) {
  using K = ModelActions::Kind;
  auto errorButActive = snapshot("a", S::MODEL_RUNTIME_STATUS_ERROR, true);
  auto auxiliary = snapshot("b", S::MODEL_RUNTIME_STATUS_INSTALLED);
  auxiliary.definition.selectable = false;
  auto runtimeMissing = snapshot("c", S::MODEL_RUNTIME_STATUS_NOT_INSTALLED, false, false);
  runtimeMissing.compatibility.reasons = {R::MODEL_COMPATIBILITY_REASON_RUNTIME_MISSING};
  auto noReasons = snapshot("d", S::MODEL_RUNTIME_STATUS_NOT_INSTALLED, false, false);
  struct Case {
    const char* name;
    ModelSnapshot model;
    bool hasOperation;
    ModelActions expected;
  };
  const Case cases[] = {
      {"error even when active: install", errorButActive, false, {K::install, true, false}},
      {"downloading without operation", snapshot("e", S::MODEL_RUNTIME_STATUS_DOWNLOADING), false, {K::installing}},
      {"downloading with operation", snapshot("e", S::MODEL_RUNTIME_STATUS_DOWNLOADING), true, {K::cancel}},
      {"auxiliary installed", auxiliary, false, {K::enableAndUninstall, false, false}},
      {"installed, selectable, compatible", snapshot("f", S::MODEL_RUNTIME_STATUS_INSTALLED), false,
       {K::enableAndUninstall, false, true}},
      {"active flag decides for other states", snapshot("g", S::MODEL_RUNTIME_STATUS_UNSPECIFIED, true), false,
       {K::disable}},
      {"runtime missing: installable", runtimeMissing, false, {K::install, true, false}},
      {"incompatible without reasons", noReasons, false, {K::install, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modelActionsFor(c.model, c.hasOperation), c.expected) << c.name;
  }
  // Missing runtime can be installed but not enabled once installed.
  runtimeMissing.runtime.status = S::MODEL_RUNTIME_STATUS_INSTALLED;
  EXPECT_FALSE(modelActionsFor(runtimeMissing, false).enableEnabled);
  ModelCompatibility disk;
  disk.reasons = {R::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT, R::MODEL_COMPATIBILITY_REASON_DISK_INSUFFICIENT};
  EXPECT_FALSE(canInstallModel(disk));
}

TEST(ModelLifecycleContract, CompatibilityAdvice) {
  ModelCompatibility c;
  EXPECT_EQ(compatibilityAdvice(c).size(), 1);
  EXPECT_EQ(compatibilityAdvice(c).front().key, "plugin_manager.model.compatibility.generic");
  c.reasons = {R::MODEL_COMPATIBILITY_REASON_COMPATIBLE, R::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT,
               R::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT, R::MODEL_COMPATIBILITY_REASON_UNSPECIFIED,
               static_cast<R>(99), R::MODEL_COMPATIBILITY_REASON_RUNTIME_MISSING};
  c.requiredRamBytes = 2147483648;
  c.missingRuntimes = {"cuda", "onnx"};
  const auto advice = compatibilityAdvice(c);
  ASSERT_EQ(advice.size(), 3);
  EXPECT_EQ(advice[0].key, "plugin_manager.model.compatibility.ram");
  EXPECT_EQ(advice[0].args.value("required"), "2.0 GB");
  EXPECT_EQ(advice[0].args.value("available"), "0 MB");
  EXPECT_EQ(advice[1].key, "plugin_manager.model.compatibility.generic");
  EXPECT_EQ(advice[2].args.value("runtimes"), "cuda、onnx");
  EXPECT_EQ(compatibilityReasonAdvice(R::MODEL_COMPATIBILITY_REASON_VRAM_INSUFFICIENT, {})->key,
            "plugin_manager.model.compatibility.vram_unknown");
  EXPECT_EQ(compatibilityReasonAdvice(R::MODEL_COMPATIBILITY_REASON_RUNTIME_MISSING, {})->key,
            "plugin_manager.model.compatibility.runtime_unknown");
}

TEST(ModelLifecycleContract, CpuFallbackOffer) {
  auto gpuOnly = snapshot("big", S::MODEL_RUNTIME_STATUS_NOT_INSTALLED, false, false);
  gpuOnly.definition.supportedDevices = {ModelDevice::MODEL_DEVICE_CUDA};
  gpuOnly.compatibility.reasons = {R::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT};
  auto first = snapshot("first", S::MODEL_RUNTIME_STATUS_NOT_INSTALLED);
  auto second = snapshot("second", S::MODEL_RUNTIME_STATUS_NOT_INSTALLED);
  auto otherFamily = snapshot("other", S::MODEL_RUNTIME_STATUS_INSTALLED, true);
  otherFamily.definition.family = ModelFamily::MODEL_FAMILY_RERANK;
  const QList<ModelSnapshot> models{gpuOnly, first, second, otherFamily};
  // Memory alone is no reason to offer another device.
  EXPECT_EQ(cpuFallbackFor(gpuOnly, models), std::nullopt);
  gpuOnly.compatibility.reasons = {R::MODEL_COMPATIBILITY_REASON_VRAM_INSUFFICIENT};
  EXPECT_EQ(cpuFallbackFor(gpuOnly, models)->definition.modelId, "first");
  auto installedSecond = second;
  installedSecond.runtime.status = S::MODEL_RUNTIME_STATUS_INSTALLED;
  EXPECT_EQ(cpuFallbackFor(gpuOnly, {gpuOnly, first, installedSecond})->definition.modelId, "second");
  EXPECT_EQ(cpuFallbackScore(otherFamily), 150);
  auto recommended = first;
  recommended.compatibility.recommendation = ModelRecommendation::MODEL_RECOMMENDATION_RECOMMENDED;
  recommended.definition.recommended = true;
  EXPECT_EQ(cpuFallbackScore(recommended), 30);
  EXPECT_EQ(cpuFallbackActionFor(otherFamily), CpuFallbackAction::inUse);
  EXPECT_EQ(cpuFallbackActionFor(snapshot("x", S::MODEL_RUNTIME_STATUS_DOWNLOADING)), CpuFallbackAction::installing);
  EXPECT_EQ(cpuFallbackActionFor(snapshot("x", S::MODEL_RUNTIME_STATUS_ERROR)), CpuFallbackAction::install);
  EXPECT_EQ(cpuFallbackActionFor(snapshot("x", S::MODEL_RUNTIME_STATUS_INSTALLED)), CpuFallbackAction::enable);
}

TEST(ModelLifecycleContract, ChipsAndLabels) {
  auto s = snapshot("m", S::MODEL_RUNTIME_STATUS_INSTALLED);
  s.definition.quantization = ModelQuantization::MODEL_QUANTIZATION_GGUF;
  s.definition.quantizationLabel = "Q4_K_M";
  s.definition.resources.vramBytes = 1073741824;
  s.definition.languages = {"zh"};
  QStringList shown;
  for (const auto& chip : modelChips(s)) {
    shown << chip.fallback;
  }
  EXPECT_EQ(shown, (QStringList{"文本向量", "未指定", "未指定", "Q4_K_M", "CPU", "显存 {size}", "未指定", "zh"}));
  EXPECT_EQ(modelRuntimeStatusLabel(static_cast<S>(42)).fallback, "状态未知");
  EXPECT_EQ(modelDeviceLabel(ModelDevice::MODEL_DEVICE_DIRECTML).fallback, "Windows DirectML");
  EXPECT_TRUE(modelFamilyLabel(ModelFamily::MODEL_FAMILY_LLM).key.isEmpty());
}

// Which models an event that did not fail changes, for the model it concerns.
TEST(ModelLifecycleContract, StatusEventsChangeTheirModelsList) {
  const QList<ModelSnapshot> models{snapshot("m1", S::MODEL_RUNTIME_STATUS_NOT_INSTALLED),
                                    snapshot("m2", S::MODEL_RUNTIME_STATUS_INSTALLED)};
  const ModelRuntimeState downloading{"m1", S::MODEL_RUNTIME_STATUS_DOWNLOADING, 0.4};
  ModelRuntimeState unnamed = downloading;
  unnamed.modelId.clear();
  ModelRuntimeState otherName = downloading;
  otherName.modelId = "m2";
  struct Case {
    const char* name;
    QString modelId;
    std::optional<ModelRuntimeState> runtime;
    QList<ModelSnapshot> snapshot;
    std::optional<QList<S>> statuses;  // of m1 and m2 after the event; none: no change
  } const cases[] = {
      {"runtime only", "m1", downloading, {}, QList<S>{S::MODEL_RUNTIME_STATUS_DOWNLOADING, S::MODEL_RUNTIME_STATUS_INSTALLED}},
      {"runtime without its model id", "m1", unnamed, {},
       QList<S>{S::MODEL_RUNTIME_STATUS_DOWNLOADING, S::MODEL_RUNTIME_STATUS_INSTALLED}},
      {"runtime naming another model", "m1", otherName, {},
       QList<S>{S::MODEL_RUNTIME_STATUS_DOWNLOADING, S::MODEL_RUNTIME_STATUS_INSTALLED}},
      {"snapshot before runtime", "m1", downloading, {snapshot("m9", S::MODEL_RUNTIME_STATUS_ACTIVE)},
       QList<S>{S::MODEL_RUNTIME_STATUS_ACTIVE}},
      {"runtime of no single model", "", downloading, {}, std::nullopt},
      {"neither", "m1", std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    ModelStatusEvent event;
    event.targetModelId = c.modelId;
    event.runtime = c.runtime;
    event.snapshot = c.snapshot;
    const auto next = modelsAfterStatusEvent(models, c.modelId, event);
    ASSERT_EQ(next.has_value(), c.statuses.has_value()) << c.name;
    if (!next) continue;
    QList<S> statuses;
    for (const auto& m : *next) statuses << m.runtime.status;
    EXPECT_EQ(statuses, *c.statuses) << c.name;
  }
}

TEST(HardwareMetricsFormat, NumbersAndLevels) {
  EXPECT_EQ(formatMetricBytes(1023), "1023 B");
  EXPECT_EQ(formatMetricBytes(1073741823), "1024.0 MB");
  EXPECT_EQ(formatMetricBytes(1073741824), "1.0 GB");
  EXPECT_EQ(formatMetricBytes(-3), "-3 B");
  const std::pair<std::int64_t, const char*> durations[] = {
      {0, "0s"}, {59, "59s"}, {60, "1m 0s"}, {3599, "59m 59s"}, {3600, "1h 0m"}, {3661, "1h 1m"}};
  for (const auto& [seconds, text] : durations) {
    EXPECT_EQ(formatMetricDuration(seconds), QString::fromLatin1(text));
  }
  EXPECT_EQ(formatMetricPercent(0), "0.0%");
  EXPECT_EQ(formatMetricTemperature(61.4), QString::fromUtf8("61°C"));
  EXPECT_EQ(formatMetricPower(48.55), "48.5W");
  EXPECT_EQ(headerFigureLevel(80), MetricLevel::success);
  EXPECT_EQ(headerFigureLevel(80.1), MetricLevel::error);
  EXPECT_EQ(barLevel(0.8), MetricLevel::warning);
  EXPECT_EQ(barLevel(0.6), MetricLevel::success);
  EXPECT_EQ(barLevel(0.81), MetricLevel::error);
  EXPECT_EQ(clampedBarValue(1.7), 1.0);
  EXPECT_EQ(clampedBarValue(-0.2), 0.0);
}

TEST(AnalysisModels, GroupingStatsAndInstalledState) {
  AnalysisModel zh1{.modelId = "zh2", .name = "zh2", .language = "zh", .sortOrder = 5};
  AnalysisModel zh0{.modelId = "zh1", .name = "zh1", .language = "zh", .status = AnalysisModelStatus::active,
                    .sizeBytes = 100, .isActive = true, .sortOrder = 1};
  AnalysisModel en{.modelId = "en", .name = "en", .language = "en", .languageName = "English",
                   .status = AnalysisModelStatus::downloaded, .sizeBytes = 50, .sortOrder = 0};
  const auto groups = groupAnalysisModels({zh1, zh0, en});
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].key, "English");
  EXPECT_EQ(groups[1].key, "ZH");
  EXPECT_EQ(groups[1].models.front().modelId, "zh1");
  const auto stats = analysisModelStats({zh1, zh0, en});
  EXPECT_EQ(stats.available, 3);
  EXPECT_EQ(stats.downloaded, 2);
  EXPECT_EQ(stats.active, 1);
  EXPECT_EQ(stats.downloadedBytes, 150);
  // An override of false hides an active model's installed state; the downloaded rule still counts it.
  EXPECT_FALSE(analysisModelShownInstalled(zh0, false));
  EXPECT_TRUE(zh0.isDownloaded());
  EXPECT_EQ((AnalysisModel{.sizeBytes = 1073741824, .sizeMb = 0}).formattedSize(), "1.00 GB");
  EXPECT_EQ((AnalysisModel{.sizeMb = 46}).formattedSize(), "46 MB");
  EXPECT_EQ((AnalysisModel{.hasVectors = true, .isTransformer = true}).featureTags(), (QStringList{"词向量", "深度学习"}));
  const auto start = ModelDownloadProgress::starting("m");
  EXPECT_EQ(start.message, "准备下载...");
  EXPECT_TRUE(start.isRunning());
}

}  // namespace
}  // namespace features::plugin_manager
