/*
 * Turns the number behind a model enumeration into its protocol name by table lookup. Each public
 * function holds its own constant table and passes it with the value to enumNameAt, which does the
 * range check for them all.
 */
#include "features/plugins/domain/embedding_plugins/rerank_models.h"

#include <array>

namespace features::plugin_manager {

namespace {

// Names indexed by number: every enumeration here numbers its values from zero without gaps.
template <std::size_t N>
QString enumNameAt(const std::array<const char*, N>& names, int value) {
  // The range is checked before indexing because the value may be a number with no name here: with
  // the seven precision names, 6 gives "MODEL_PRECISION_MIXED" and 7 gives the empty text.
  return value >= 0 && static_cast<std::size_t>(value) < N ? QString::fromLatin1(names[value]) : QString();
}

}  // namespace

QString modelPrecisionEnumName(ModelPrecision value) {
  // A name's position is its number, so a new name goes at the index of its enumerator; one
  // inserted earlier would shift all that follow.
  static constexpr std::array<const char*, 7> kNames{
      "MODEL_PRECISION_UNSPECIFIED", "MODEL_PRECISION_FP32", "MODEL_PRECISION_FP16", "MODEL_PRECISION_BF16",
      "MODEL_PRECISION_INT8",        "MODEL_PRECISION_INT4", "MODEL_PRECISION_MIXED"};
  return enumNameAt(kNames, static_cast<int>(value));
}

QString modelQuantizationEnumName(ModelQuantization value) {
  static constexpr std::array<const char*, 9> kNames{
      "MODEL_QUANTIZATION_UNSPECIFIED", "MODEL_QUANTIZATION_NONE",         "MODEL_QUANTIZATION_DYNAMIC_INT8",
      "MODEL_QUANTIZATION_STATIC_INT8", "MODEL_QUANTIZATION_GPTQ",         "MODEL_QUANTIZATION_AWQ",
      "MODEL_QUANTIZATION_GGUF",        "MODEL_QUANTIZATION_BITSANDBYTES", "MODEL_QUANTIZATION_OTHER"};
  return enumNameAt(kNames, static_cast<int>(value));
}

QString modelDeviceEnumName(ModelDevice value) {
  // Counted from zero, so 2 gives "MODEL_DEVICE_CUDA".
  static constexpr std::array<const char*, 8> kNames{
      "MODEL_DEVICE_UNSPECIFIED", "MODEL_DEVICE_CPU", "MODEL_DEVICE_CUDA",   "MODEL_DEVICE_ROCM",
      "MODEL_DEVICE_METAL",       "MODEL_DEVICE_MPS", "MODEL_DEVICE_ONEAPI", "MODEL_DEVICE_DIRECTML"};
  return enumNameAt(kNames, static_cast<int>(value));
}

}  // namespace features::plugin_manager
