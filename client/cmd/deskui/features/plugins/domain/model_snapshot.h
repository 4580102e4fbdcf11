/*
 * Plain value types that nest into one snapshot per model, with the definition, the runtime state
 * and the compatibility verdict held side by side. The enumerations reserve zero for unspecified,
 * and the fields start from that, zero, false or empty, so a default-built snapshot makes no claim
 * about a model. Equality runs from the snapshot down through the nested structs and lists, so a
 * reader can compare two snapshots to see whether anything changed. Nothing here checks one part
 * against another: the model id stands in both the definition and the runtime state, and whoever
 * fills them keeps the two equal.
 */
#pragma once

// One model of a local plugin as the model screens read it: what it is, its state on this
// machine and whether this machine can run it. The enumerations keep the protocol's numbers.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace features::plugin_manager {

enum class ModelFamily : int {
  MODEL_FAMILY_UNSPECIFIED = 0,
  MODEL_FAMILY_ASR = 1,
  MODEL_FAMILY_TTS = 2,
  MODEL_FAMILY_TEXT_EMBEDDING = 3,
  MODEL_FAMILY_IMAGE_EMBEDDING = 4,
  MODEL_FAMILY_RERANK = 5,
  MODEL_FAMILY_TRANSLATION = 6,
  MODEL_FAMILY_DIARIZATION = 7,
  MODEL_FAMILY_IMAGE_OCR = 8,
  MODEL_FAMILY_ANALYSIS = 9,
  MODEL_FAMILY_LLM = 10,
  MODEL_FAMILY_VLM = 11,
};
enum class ModelRole : int { MODEL_ROLE_UNSPECIFIED = 0, MODEL_ROLE_PRIMARY = 1, MODEL_ROLE_AUXILIARY = 2 };
enum class ModelPrecision : int {
  MODEL_PRECISION_UNSPECIFIED = 0,
  MODEL_PRECISION_FP32 = 1,
  MODEL_PRECISION_FP16 = 2,
  MODEL_PRECISION_BF16 = 3,
  MODEL_PRECISION_INT8 = 4,
  MODEL_PRECISION_INT4 = 5,
  MODEL_PRECISION_MIXED = 6,
};
enum class ModelQuantization : int {
  MODEL_QUANTIZATION_UNSPECIFIED = 0,
  MODEL_QUANTIZATION_NONE = 1,
  MODEL_QUANTIZATION_DYNAMIC_INT8 = 2,
  MODEL_QUANTIZATION_STATIC_INT8 = 3,
  MODEL_QUANTIZATION_GPTQ = 4,
  MODEL_QUANTIZATION_AWQ = 5,
  MODEL_QUANTIZATION_GGUF = 6,
  MODEL_QUANTIZATION_BITSANDBYTES = 7,
  MODEL_QUANTIZATION_OTHER = 8,
};
enum class ModelDevice : int {
  MODEL_DEVICE_UNSPECIFIED = 0,
  MODEL_DEVICE_CPU = 1,
  MODEL_DEVICE_CUDA = 2,
  MODEL_DEVICE_ROCM = 3,
  MODEL_DEVICE_METAL = 4,
  MODEL_DEVICE_MPS = 5,
  MODEL_DEVICE_ONEAPI = 6,
  MODEL_DEVICE_DIRECTML = 7,
};
enum class ModelCategory : int {
  MODEL_CATEGORY_UNSPECIFIED = 0,
  MODEL_CATEGORY_GENERAL = 1,
  MODEL_CATEGORY_OCR_DETECTION = 2,
  MODEL_CATEGORY_OCR_RECOGNITION = 3,
  MODEL_CATEGORY_OCR_CLASSIFICATION = 4,
  MODEL_CATEGORY_FORCED_ALIGNMENT = 5,
};
// The numbers are not a scale of progress: ERROR (7) lies between DEACTIVATING and UNINSTALLING,
// so compare for equality and not by range.
enum class ModelRuntimeStatus : int {
  MODEL_RUNTIME_STATUS_UNSPECIFIED = 0,
  MODEL_RUNTIME_STATUS_NOT_INSTALLED = 1,
  MODEL_RUNTIME_STATUS_DOWNLOADING = 2,
  MODEL_RUNTIME_STATUS_INSTALLED = 3,
  MODEL_RUNTIME_STATUS_ACTIVATING = 4,
  MODEL_RUNTIME_STATUS_ACTIVE = 5,
  MODEL_RUNTIME_STATUS_DEACTIVATING = 6,
  MODEL_RUNTIME_STATUS_ERROR = 7,
  MODEL_RUNTIME_STATUS_UNINSTALLING = 8,
};
enum class ModelRecommendation : int {
  MODEL_RECOMMENDATION_UNSPECIFIED = 0,
  MODEL_RECOMMENDATION_NOT_RECOMMENDED = 1,
  MODEL_RECOMMENDATION_SUPPORTED = 2,
  MODEL_RECOMMENDATION_RECOMMENDED = 3,
};
// COMPATIBLE is itself a reason, so a list with entries does not by itself mean that the model
// cannot run.
enum class ModelCompatibilityReason : int {
  MODEL_COMPATIBILITY_REASON_UNSPECIFIED = 0,
  MODEL_COMPATIBILITY_REASON_COMPATIBLE = 1,
  MODEL_COMPATIBILITY_REASON_OS_UNSUPPORTED = 2,
  MODEL_COMPATIBILITY_REASON_ARCH_UNSUPPORTED = 3,
  MODEL_COMPATIBILITY_REASON_DEVICE_UNAVAILABLE = 4,
  MODEL_COMPATIBILITY_REASON_RUNTIME_MISSING = 5,
  MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT = 6,
  MODEL_COMPATIBILITY_REASON_VRAM_INSUFFICIENT = 7,
  MODEL_COMPATIBILITY_REASON_DISK_INSUFFICIENT = 8,
  MODEL_COMPATIBILITY_REASON_AUXILIARY_NOT_SELECTABLE = 9,
  MODEL_COMPATIBILITY_REASON_DEPENDENCY_MISSING = 10,
};

// Byte counts are signed 64-bit because model sizes pass the 2 GiB limit of a 32-bit int. Zero is
// also the default, so it cannot tell "needs none" from "not filled in".
struct ModelResourceRequirements final {
  std::int64_t diskBytes = 0;
  std::int64_t ramBytes = 0;
  std::int64_t vramBytes = 0;
  bool operator==(const ModelResourceRequirements&) const = default;
};

// Refers to the other model by id instead of holding its descriptor, so descriptors do not nest in
// themselves and the id has to be looked up.
struct ModelDependency final {
  QString modelId;
  ModelRole role = ModelRole::MODEL_ROLE_UNSPECIFIED;
  bool required = false;
  QString purpose;
  bool operator==(const ModelDependency&) const = default;
};

struct ModelDescriptor final {
  QString modelId;
  QString displayName;
  QString description;
  ModelFamily family = ModelFamily::MODEL_FAMILY_UNSPECIFIED;
  ModelRole role = ModelRole::MODEL_ROLE_UNSPECIFIED;
  bool selectable = false;
  QString parameterSizeLabel;
  std::int64_t artifactSizeBytes = 0;
  ModelPrecision precision = ModelPrecision::MODEL_PRECISION_UNSPECIFIED;
  ModelQuantization quantization = ModelQuantization::MODEL_QUANTIZATION_UNSPECIFIED;
  QString quantizationLabel;
  // Known devices only, in the order sent.
  QList<ModelDevice> supportedDevices;
  QString license;
  ModelResourceRequirements resources;
  QList<ModelDependency> dependencies;
  ModelCategory category = ModelCategory::MODEL_CATEGORY_UNSPECIFIED;
  QStringList languages;
  QStringList tags;
  bool recommended = false;
  // List comparison depends on order: the same devices, tags or languages in another order make
  // two descriptors unequal.
  bool operator==(const ModelDescriptor&) const = default;
};

struct ModelRuntimeState final {
  QString modelId;
  ModelRuntimeStatus status = ModelRuntimeStatus::MODEL_RUNTIME_STATUS_UNSPECIFIED;
  // Stored beside the byte counts, not computed from them. bytesTotal starts at 0, so test it
  // before dividing by it.
  double downloadProgress = 0;
  std::int64_t bytesDownloaded = 0;
  std::int64_t bytesTotal = 0;
  bool isActive = false;
  QString operationId;
  // Progress is compared exactly: 0.50 and 0.51 make two states differ, and a NaN would make a
  // state unequal to itself.
  bool operator==(const ModelRuntimeState&) const = default;
};

struct ModelCompatibility final {
  // Starts false, so a verdict that was not filled in reads as unable to run.
  bool compatible = false;
  // Known reasons only, in the order and with the repeats sent.
  QList<ModelCompatibilityReason> reasons;
  QStringList missingRuntimes;
  std::int64_t availableRamBytes = 0;
  std::int64_t requiredRamBytes = 0;
  std::int64_t availableVramBytes = 0;
  std::int64_t requiredVramBytes = 0;
  std::int64_t availableDiskBytes = 0;
  std::int64_t requiredDiskBytes = 0;
  ModelRecommendation recommendation = ModelRecommendation::MODEL_RECOMMENDATION_UNSPECIFIED;
  bool operator==(const ModelCompatibility&) const = default;
};

// A progress step in runtime makes whole snapshots differ; compare definition alone to learn
// whether the model itself changed.
struct ModelSnapshot final {
  ModelDescriptor definition;
  ModelRuntimeState runtime;
  ModelCompatibility compatibility;
  bool operator==(const ModelSnapshot&) const = default;
};

}  // namespace features::plugin_manager
