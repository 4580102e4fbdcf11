#pragma once

#include <optional>
#include <vector>

#include "vantrel/client/plugins/common/model.pb.h"

namespace protocol::plugins {

// Lookups by number over the defined values only: a negative number or one above the highest
// defined yields nothing, so such a number never becomes a device or a reason.
[[nodiscard]] std::optional<vantrel::client::plugins::common::ModelDevice> modelDeviceValueOf(int number);
[[nodiscard]] std::optional<vantrel::client::plugins::common::ModelCompatibilityReason> compatibilityReasonValueOf(int number);

// The repeated enum fields read through those lookups; order and duplicates are kept.
[[nodiscard]] std::vector<vantrel::client::plugins::common::ModelDevice> supportedDevices(
    const vantrel::client::plugins::common::ModelDescriptor& descriptor);
[[nodiscard]] std::vector<vantrel::client::plugins::common::ModelCompatibilityReason> compatibilityReasons(
    const vantrel::client::plugins::common::ModelCompatibility& compatibility);

}  // namespace protocol::plugins
