#include "features/plugins/domain/model_lifecycle_contract.h"

#include "core/utils/number_text.h"

#include <cmath>

namespace features::plugin_manager {

namespace {

constexpr std::int64_t kMiB = 1048576;
constexpr std::int64_t kGiB = 1073741824;

using R = ModelCompatibilityReason;
using S = ModelRuntimeStatus;

ModelText text(const char* key, const char* fallback, QMap<QString, QString> args = {}) {
  return {key == nullptr ? QString() : QString::fromLatin1(key), QString::fromUtf8(fallback), std::move(args)};
}
ModelText fixed(const char* value) { return text(nullptr, value); }
ModelText unspecified() { return text("plugin_manager.model.unspecified", "未指定"); }

ModelText resourceAdvice(std::int64_t available, std::int64_t required, const char* withKey, const char* withText,
                         const char* withoutKey, const char* withoutText) {
  if (required <= 0) {
    return text(withoutKey, withoutText);
  }
  return text(withKey, withText, {{QStringLiteral("required"), modelBytes(required)},
                                  {QStringLiteral("available"), modelBytes(available)}});
}

bool isErrorFailure(const CommonErrorReport& error) {
  return (error.code != 0 && error.code != 1) || error.hasMessage || error.hasDetails;
}

}  // namespace

std::optional<QString> ModelLifecycleContract::errorMessage(const std::optional<CommonErrorReport>& error) {
  if (!error || !isErrorFailure(*error)) {
    return std::nullopt;
  }
  return error->publicMessage;
}

std::optional<QString> ModelLifecycleContract::unaryFailure(const std::optional<CommonErrorReport>& error,
                                                            const QString& fallback, bool success) {
  if (auto message = errorMessage(error)) {
    return message;
  }
  if (success) {
    return std::nullopt;
  }
  return fallback;
}

std::optional<QString> ModelLifecycleContract::streamFailure(const std::optional<CommonErrorReport>& error,
                                                             const QString& fallback) {
  auto message = errorMessage(error);
  if (!message) {
    return std::nullopt;
  }
  return message->isEmpty() ? fallback : *message;
}

QString modelRequestId(WorkerType workerType, const QString& action, const QString& modelId, std::int64_t nowMicros,
                       std::int64_t counter) {
  return QString::number(static_cast<int>(workerType)) + QLatin1Char('-') + action + QLatin1Char('-') + modelId +
         QLatin1Char('-') + QString::number(nowMicros) + QLatin1Char('-') + QString::number(counter);
}

QString modelBytes(std::int64_t bytes) {
  if (bytes < kGiB) {
    return QString::number(static_cast<std::int64_t>(std::llround(double(bytes) / double(kMiB)))) +
           QStringLiteral(" MB");
  }
  return core::utils::formatFixed(double(bytes) / double(kGiB), 1) + QStringLiteral(" GB");
}

void ModelOperationTracker::track(const QString& modelId, const ModelStatusEvent& event) {
  if (event.terminal) {
    operations_.remove(modelId);
  } else if (!event.operationId.isEmpty()) {
    operations_.insert(modelId, event.operationId);
  }
}

std::optional<QString> ModelOperationTracker::operationOf(const QString& modelId) const {
  const auto found = operations_.constFind(modelId);
  if (found == operations_.constEnd() || found->isEmpty()) {
    return std::nullopt;
  }
  return *found;
}

QList<ModelSnapshot> withReplacedRuntime(const QList<ModelSnapshot>& models, const QString& modelId,
                                        const ModelRuntimeState& runtime) {
  QList<ModelSnapshot> next = models;
  for (auto& snapshot : next) {
    if (snapshot.definition.modelId == modelId) {
      snapshot.runtime = runtime;
    }
  }
  return next;
}

std::optional<QList<ModelSnapshot>> modelsAfterStatusEvent(const QList<ModelSnapshot>& models, const QString& modelId,
                                                           const ModelStatusEvent& event) {
  if (!event.snapshot.isEmpty()) {
    return event.snapshot;
  }
  if (event.runtime && !modelId.isEmpty()) {
    return withReplacedRuntime(models, modelId, *event.runtime);
  }
  return std::nullopt;
}

ModelActions modelActionsFor(const ModelSnapshot& snapshot, bool hasOperation) {
  using Kind = ModelActions::Kind;
  const auto status = snapshot.runtime.status;
  if (status == S::MODEL_RUNTIME_STATUS_NOT_INSTALLED || status == S::MODEL_RUNTIME_STATUS_ERROR) {
    return {Kind::install, canInstallModel(snapshot.compatibility), false};
  }
  if (status == S::MODEL_RUNTIME_STATUS_DOWNLOADING) {
    return {hasOperation ? Kind::cancel : Kind::installing, false, false};
  }
  if (snapshot.runtime.isActive) {
    return {Kind::disable, false, false};
  }
  return {Kind::enableAndUninstall, false, snapshot.definition.selectable && snapshot.compatibility.compatible};
}

bool canInstallModel(const ModelCompatibility& compatibility) {
  if (compatibility.compatible) {
    return true;
  }
  if (compatibility.reasons.isEmpty()) {
    return false;
  }
  for (const auto reason : compatibility.reasons) {
    switch (reason) {
      case R::MODEL_COMPATIBILITY_REASON_COMPATIBLE:
      case R::MODEL_COMPATIBILITY_REASON_RUNTIME_MISSING:
      case R::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT:
      case R::MODEL_COMPATIBILITY_REASON_VRAM_INSUFFICIENT:
      case R::MODEL_COMPATIBILITY_REASON_DEPENDENCY_MISSING:
        break;
      default:
        return false;
    }
  }
  return true;
}

std::optional<ModelText> compatibilityReasonAdvice(ModelCompatibilityReason reason, const ModelCompatibility& c) {
  switch (reason) {
    case R::MODEL_COMPATIBILITY_REASON_COMPATIBLE:
      return std::nullopt;
    case R::MODEL_COMPATIBILITY_REASON_OS_UNSUPPORTED:
      return text("plugin_manager.model.compatibility.os", "该模型不支持当前操作系统，请选择标记为兼容的模型。");
    case R::MODEL_COMPATIBILITY_REASON_ARCH_UNSUPPORTED:
      return text("plugin_manager.model.compatibility.arch", "该模型不支持当前处理器架构，请选择兼容模型。");
    case R::MODEL_COMPATIBILITY_REASON_DEVICE_UNAVAILABLE:
      return text("plugin_manager.model.compatibility.device", "所需计算设备不可用，请选择支持 CPU 或当前 GPU 的模型。");
    case R::MODEL_COMPATIBILITY_REASON_RUNTIME_MISSING:
      if (c.missingRuntimes.isEmpty()) {
        return text("plugin_manager.model.compatibility.runtime_unknown", "缺少模型运行环境，请先安装所需运行时。");
      }
      return text("plugin_manager.model.compatibility.runtime", "缺少运行环境：{runtimes}。安装后刷新检查。",
                  {{QStringLiteral("runtimes"), c.missingRuntimes.join(QStringLiteral("、"))}});
    case R::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT:
      return resourceAdvice(
          c.availableRamBytes, c.requiredRamBytes, "plugin_manager.model.compatibility.ram",
          "可用内存不足：需要 {required}，当前 {available}。关闭占用内存的应用，或选择更小、量化程度更高的模型。",
          "plugin_manager.model.compatibility.ram_unknown",
          "可用内存不足。关闭占用内存的应用，或选择更小、量化程度更高的模型。");
    case R::MODEL_COMPATIBILITY_REASON_VRAM_INSUFFICIENT:
      return resourceAdvice(c.availableVramBytes, c.requiredVramBytes, "plugin_manager.model.compatibility.vram",
                            "可用显存不足：需要 {required}，当前 {available}。请选择支持 CPU 的模型或更小的量化模型。",
                            "plugin_manager.model.compatibility.vram_unknown",
                            "可用显存不足。请选择支持 CPU 的模型或更小的量化模型。");
    case R::MODEL_COMPATIBILITY_REASON_DISK_INSUFFICIENT:
      return resourceAdvice(c.availableDiskBytes, c.requiredDiskBytes, "plugin_manager.model.compatibility.disk",
                            "磁盘空间不足：需要 {required}，当前可用 {available}。请清理磁盘或更换数据目录。",
                            "plugin_manager.model.compatibility.disk_unknown", "磁盘空间不足。请清理磁盘或更换数据目录。");
    case R::MODEL_COMPATIBILITY_REASON_AUXILIARY_NOT_SELECTABLE:
      return text("plugin_manager.model.compatibility.auxiliary", "这是随主模型管理的辅助模型，不能单独安装或启用。");
    case R::MODEL_COMPATIBILITY_REASON_DEPENDENCY_MISSING:
      return text("plugin_manager.model.compatibility.dependency", "必需的依赖模型尚未就绪，请先安装并启用依赖。");
    default:
      return text("plugin_manager.model.compatibility.generic", "兼容性检查未完成，请刷新后重试或选择其他模型。");
  }
}

QList<ModelText> compatibilityAdvice(const ModelCompatibility& compatibility) {
  QList<ModelText> lines;
  for (const auto reason : compatibility.reasons) {
    auto advice = compatibilityReasonAdvice(reason, compatibility);
    if (advice && !lines.contains(*advice)) {
      lines.append(*advice);
    }
  }
  if (lines.isEmpty()) {
    lines.append(text("plugin_manager.model.compatibility.generic", "兼容性检查未完成，请刷新后重试或选择其他模型。"));
  }
  return lines;
}

int cpuFallbackScore(const ModelSnapshot& snapshot) {
  int score = 0;
  if (snapshot.runtime.isActive) {
    score += 100;
  }
  if (snapshot.runtime.status == S::MODEL_RUNTIME_STATUS_INSTALLED) {
    score += 50;
  }
  if (snapshot.compatibility.recommendation == ModelRecommendation::MODEL_RECOMMENDATION_RECOMMENDED) {
    score += 20;
  }
  if (snapshot.definition.recommended) {
    score += 10;
  }
  return score;
}

std::optional<ModelSnapshot> cpuFallbackFor(const ModelSnapshot& incompatible, const QList<ModelSnapshot>& models) {
  const auto& reasons = incompatible.compatibility.reasons;
  if (!reasons.contains(R::MODEL_COMPATIBILITY_REASON_DEVICE_UNAVAILABLE) &&
      !reasons.contains(R::MODEL_COMPATIBILITY_REASON_VRAM_INSUFFICIENT)) {
    return std::nullopt;
  }
  const auto& wanted = incompatible.definition;
  std::optional<ModelSnapshot> best;
  int bestScore = -1;
  for (const auto& candidate : models) {
    const auto& d = candidate.definition;
    if (d.modelId == wanted.modelId || !d.selectable || !candidate.compatibility.compatible ||
        !d.supportedDevices.contains(ModelDevice::MODEL_DEVICE_CPU)) {
      continue;
    }
    if ((wanted.family != ModelFamily::MODEL_FAMILY_UNSPECIFIED && d.family != wanted.family) ||
        (wanted.role != ModelRole::MODEL_ROLE_UNSPECIFIED && d.role != wanted.role) ||
        (wanted.category != ModelCategory::MODEL_CATEGORY_UNSPECIFIED && d.category != wanted.category)) {
      continue;
    }
    const int score = cpuFallbackScore(candidate);
    // Strictly higher: among equal scores the earlier model stays.
    if (score > bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  return best;
}

CpuFallbackAction cpuFallbackActionFor(const ModelSnapshot& fallback) {
  if (fallback.runtime.isActive) {
    return CpuFallbackAction::inUse;
  }
  switch (fallback.runtime.status) {
    case S::MODEL_RUNTIME_STATUS_DOWNLOADING:
      return CpuFallbackAction::installing;
    case S::MODEL_RUNTIME_STATUS_NOT_INSTALLED:
    case S::MODEL_RUNTIME_STATUS_ERROR:
      return CpuFallbackAction::install;
    default:
      return CpuFallbackAction::enable;
  }
}

ModelText modelFamilyLabel(ModelFamily value) {
  using F = ModelFamily;
  switch (value) {
    case F::MODEL_FAMILY_ASR:
      return text("plugin_manager.model.family.asr", "语音识别");
    case F::MODEL_FAMILY_TTS:
      return text("plugin_manager.model.family.tts", "语音合成");
    case F::MODEL_FAMILY_TEXT_EMBEDDING:
      return text("plugin_manager.model.family.text_embedding", "文本向量");
    case F::MODEL_FAMILY_IMAGE_EMBEDDING:
      return text("plugin_manager.model.family.image_embedding", "图像向量");
    case F::MODEL_FAMILY_RERANK:
      return text("plugin_manager.model.family.rerank", "结果重排");
    case F::MODEL_FAMILY_TRANSLATION:
      return text("plugin_manager.model.family.translation", "翻译");
    case F::MODEL_FAMILY_DIARIZATION:
      return text("plugin_manager.model.family.diarization", "说话人分离");
    case F::MODEL_FAMILY_IMAGE_OCR:
      return text("plugin_manager.model.family.image_ocr", "图片文字识别");
    case F::MODEL_FAMILY_ANALYSIS:
      return text("plugin_manager.model.family.analysis", "文本分析");
    case F::MODEL_FAMILY_LLM:
      return fixed("LLM");
    case F::MODEL_FAMILY_VLM:
      return fixed("VLM");
    default:
      return unspecified();
  }
}

ModelText modelRoleLabel(ModelRole value) {
  switch (value) {
    case ModelRole::MODEL_ROLE_PRIMARY:
      return text("plugin_manager.model.role.primary", "主模型");
    case ModelRole::MODEL_ROLE_AUXILIARY:
      return text("plugin_manager.model.role.auxiliary", "辅助模型");
    default:
      return unspecified();
  }
}

ModelText modelCategoryLabel(ModelCategory value) {
  using C = ModelCategory;
  switch (value) {
    case C::MODEL_CATEGORY_GENERAL:
      return text("plugin_manager.model.category.general", "通用");
    case C::MODEL_CATEGORY_OCR_DETECTION:
      return text("plugin_manager.model.category.ocr_detection", "文字区域检测");
    case C::MODEL_CATEGORY_OCR_RECOGNITION:
      return text("plugin_manager.model.category.ocr_recognition", "文字识别");
    case C::MODEL_CATEGORY_OCR_CLASSIFICATION:
      return text("plugin_manager.model.category.ocr_classification", "文字方向识别");
    case C::MODEL_CATEGORY_FORCED_ALIGNMENT:
      return text("plugin_manager.model.category.forced_alignment", "音频文字对齐");
    default:
      return unspecified();
  }
}

ModelText modelPrecisionLabel(ModelPrecision value) {
  using P = ModelPrecision;
  switch (value) {
    case P::MODEL_PRECISION_FP32:
      return fixed("FP32");
    case P::MODEL_PRECISION_FP16:
      return fixed("FP16");
    case P::MODEL_PRECISION_BF16:
      return fixed("BF16");
    case P::MODEL_PRECISION_INT8:
      return fixed("INT8");
    case P::MODEL_PRECISION_INT4:
      return fixed("INT4");
    case P::MODEL_PRECISION_MIXED:
      return text("plugin_manager.model.precision.mixed", "混合精度");
    default:
      return unspecified();
  }
}

ModelText modelQuantizationLabel(ModelQuantization value) {
  using Q = ModelQuantization;
  switch (value) {
    case Q::MODEL_QUANTIZATION_NONE:
      return text("plugin_manager.model.quantization.none", "未量化");
    case Q::MODEL_QUANTIZATION_DYNAMIC_INT8:
      return text("plugin_manager.model.quantization.dynamic_int8", "动态 INT8");
    case Q::MODEL_QUANTIZATION_STATIC_INT8:
      return text("plugin_manager.model.quantization.static_int8", "静态 INT8");
    case Q::MODEL_QUANTIZATION_GPTQ:
      return fixed("GPTQ");
    case Q::MODEL_QUANTIZATION_AWQ:
      return fixed("AWQ");
    case Q::MODEL_QUANTIZATION_GGUF:
      return fixed("GGUF");
    case Q::MODEL_QUANTIZATION_BITSANDBYTES:
      return fixed("bitsandbytes");
    case Q::MODEL_QUANTIZATION_OTHER:
      return text("plugin_manager.model.quantization.other", "其他量化");
    default:
      return unspecified();
  }
}

ModelText modelDeviceLabel(ModelDevice value) {
  using D = ModelDevice;
  switch (value) {
    case D::MODEL_DEVICE_CPU:
      return fixed("CPU");
    case D::MODEL_DEVICE_CUDA:
      return fixed("NVIDIA CUDA");
    case D::MODEL_DEVICE_ROCM:
      return fixed("AMD ROCm");
    case D::MODEL_DEVICE_METAL:
      return fixed("Apple Metal");
    case D::MODEL_DEVICE_MPS:
      return fixed("Apple MPS");
    case D::MODEL_DEVICE_ONEAPI:
      return fixed("Intel oneAPI");
    case D::MODEL_DEVICE_DIRECTML:
      return fixed("Windows DirectML");
    default:
      return unspecified();
  }
}

ModelText modelRecommendationLabel(ModelRecommendation value) {
  using M = ModelRecommendation;
  switch (value) {
    case M::MODEL_RECOMMENDATION_RECOMMENDED:
      return text("plugin_manager.model.recommendation.recommended", "推荐");
    case M::MODEL_RECOMMENDATION_SUPPORTED:
      return text("plugin_manager.model.recommendation.supported", "可用");
    case M::MODEL_RECOMMENDATION_NOT_RECOMMENDED:
      return text("plugin_manager.model.recommendation.not_recommended", "不建议使用");
    default:
      return unspecified();
  }
}

ModelText modelRuntimeStatusLabel(ModelRuntimeStatus value) {
  switch (value) {
    case S::MODEL_RUNTIME_STATUS_NOT_INSTALLED:
      return text("plugin_manager.model.status.not_installed", "未安装");
    case S::MODEL_RUNTIME_STATUS_DOWNLOADING:
      return text("plugin_manager.model.status.downloading", "下载中");
    case S::MODEL_RUNTIME_STATUS_INSTALLED:
      return text("plugin_manager.model.status.installed", "已安装");
    case S::MODEL_RUNTIME_STATUS_ACTIVATING:
      return text("plugin_manager.model.status.activating", "启用中");
    case S::MODEL_RUNTIME_STATUS_ACTIVE:
      return text("plugin_manager.model.status.active", "使用中");
    case S::MODEL_RUNTIME_STATUS_DEACTIVATING:
      return text("plugin_manager.model.status.deactivating", "停用中");
    case S::MODEL_RUNTIME_STATUS_ERROR:
      return text("plugin_manager.model.status.error", "异常");
    case S::MODEL_RUNTIME_STATUS_UNINSTALLING:
      return text("plugin_manager.model.status.uninstalling", "卸载中");
    default:
      return text("plugin_manager.model.status.unknown", "状态未知");
  }
}

QList<ModelText> modelChips(const ModelSnapshot& snapshot) {
  const auto& d = snapshot.definition;
  QList<ModelText> chips;
  chips.append(modelFamilyLabel(d.family));
  chips.append(modelRoleLabel(d.role));
  if (d.category != ModelCategory::MODEL_CATEGORY_UNSPECIFIED) {
    chips.append(modelCategoryLabel(d.category));
  }
  if (!d.parameterSizeLabel.isEmpty()) {
    chips.append({QString(), d.parameterSizeLabel, {}});
  }
  if (d.artifactSizeBytes > 0) {
    chips.append({QString(), modelBytes(d.artifactSizeBytes), {}});
  }
  chips.append(modelPrecisionLabel(d.precision));
  chips.append(d.quantizationLabel.isEmpty() ? modelQuantizationLabel(d.quantization)
                                             : ModelText{QString(), d.quantizationLabel, {}});
  for (const auto device : d.supportedDevices) {
    chips.append(modelDeviceLabel(device));
  }
  if (!d.license.isEmpty()) {
    chips.append({QString(), d.license, {}});
  }
  const auto sized = [&](const char* key, const char* fallback, std::int64_t bytes) {
    if (bytes > 0) {
      chips.append(text(key, fallback, {{QStringLiteral("size"), modelBytes(bytes)}}));
    }
  };
  sized("plugin_manager.model.resource.ram", "内存 {size}", d.resources.ramBytes);
  sized("plugin_manager.model.resource.vram", "显存 {size}", d.resources.vramBytes);
  sized("plugin_manager.model.resource.disk", "磁盘 {size}", d.resources.diskBytes);
  chips.append(modelRecommendationLabel(snapshot.compatibility.recommendation));
  for (const auto& language : d.languages) {
    chips.append({QString(), language, {}});
  }
  return chips;
}

}  // namespace features::plugin_manager
