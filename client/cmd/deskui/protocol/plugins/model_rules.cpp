/*
 * Turns raw enum numbers from model messages into typed values and drops those that are not
 * defined. The two list readers pass each number through the matching lookup, so an unknown one
 * vanishes without disturbing its neighbours.
 */
#include "protocol/plugins/model_rules.h"

namespace protocol::plugins {

namespace pc = vantrel::client::plugins::common;

std::optional<pc::ModelDevice> modelDeviceValueOf(int number) {
  // Proto3 enum fields can hold numbers the schema doesn't define, so the range is checked before
  // the cast. Zero passes, since UNSPECIFIED is a defined value.
  if (number < 0 || number > pc::ModelDevice_MAX || !pc::ModelDevice_IsValid(number)) {
    return std::nullopt;
  }
  return static_cast<pc::ModelDevice>(number);
}

std::optional<pc::ModelCompatibilityReason> compatibilityReasonValueOf(int number) {
  if (number < 0 || number > pc::ModelCompatibilityReason_MAX || !pc::ModelCompatibilityReason_IsValid(number)) {
    return std::nullopt;
  }
  return static_cast<pc::ModelCompatibilityReason>(number);
}

std::vector<pc::ModelDevice> supportedDevices(const pc::ModelDescriptor& descriptor) {
  std::vector<pc::ModelDevice> devices;
  for (const int number : descriptor.supported_devices()) {
    if (const auto device = modelDeviceValueOf(number)) {
      devices.push_back(*device);
    }
  }
  return devices;
}

std::vector<pc::ModelCompatibilityReason> compatibilityReasons(const pc::ModelCompatibility& compatibility) {
  std::vector<pc::ModelCompatibilityReason> reasons;
  for (const int number : compatibility.reasons()) {
    if (const auto reason = compatibilityReasonValueOf(number)) {
      reasons.push_back(*reason);
    }
  }
  return reasons;
}

}  // namespace protocol::plugins
