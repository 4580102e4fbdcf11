/*
 * Feeds hand-encoded wire bytes to the model messages and checks what the readers make of them.
 * Writing the bytes directly allows numbers that have no enum name, as a peer with a newer schema
 * could send.
 */
#include <gtest/gtest.h>

#include "protocol/common/wire_fixture.h"
#include "protocol/plugins/model_rules.h"

namespace {

using namespace protocol::plugins;
using namespace protocol::common::testing;
namespace pc = vantrel::client::plugins::common;

TEST(ModelRules, UnknownDeviceAndReasonNumbersNeverBecomeElements) {
  // supported_devices (13) and reasons (2) are packed; -1 travels as a ten-byte varint.
  const std::string devices = varint(1) + varint(99) + varint(static_cast<std::uint64_t>(-1)) + varint(7) + varint(8);
  pc::ModelDescriptor descriptor;
  ASSERT_TRUE(descriptor.ParseFromString(bytesField(13, devices)));
  // Of 1, 99, -1, 7 and 8 only 1 (CPU) and 7 (DirectML) are defined; 8 lies just above the highest
  // device.
  EXPECT_EQ(supportedDevices(descriptor),
            (std::vector<pc::ModelDevice>{pc::MODEL_DEVICE_CPU, pc::MODEL_DEVICE_DIRECTML}));

  // 11 is the undefined number here; 6 comes twice on purpose.
  const std::string reasons = varint(6) + varint(11) + varint(2) + varint(6) + varint(10);
  pc::ModelCompatibility compatibility;
  ASSERT_TRUE(compatibility.ParseFromString(bytesField(2, reasons)));
  // Order and duplicates as the node agent sent them.
  EXPECT_EQ(compatibilityReasons(compatibility),
            (std::vector<pc::ModelCompatibilityReason>{pc::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT,
                                                       pc::MODEL_COMPATIBILITY_REASON_OS_UNSUPPORTED,
                                                       pc::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT,
                                                       pc::MODEL_COMPATIBILITY_REASON_DEPENDENCY_MISSING}));
  EXPECT_FALSE(modelDeviceValueOf(8).has_value());
  EXPECT_FALSE(compatibilityReasonValueOf(-1).has_value());
  // Zero is a defined value, so it is returned rather than treated as missing.
  EXPECT_EQ(modelDeviceValueOf(0), pc::MODEL_DEVICE_UNSPECIFIED);
}

TEST(ModelRules, SnapshotWithoutRuntimeOrCompatibilityReadsAsNothingKnown) {
  pc::ModelSnapshot snapshot;
  // The outer field 1 holds a message whose own field 1 is "m1"; nothing else is set.
  ASSERT_TRUE(snapshot.ParseFromString(bytesField(1, bytesField(1, "m1"))));
  EXPECT_FALSE(snapshot.has_runtime());
  // Protobuf returns the default instance for an unset submessage, so these reads need no has_
  // check first and give zero, false or empty.
  EXPECT_EQ(snapshot.runtime().status(), pc::MODEL_RUNTIME_STATUS_UNSPECIFIED);
  EXPECT_FALSE(snapshot.runtime().is_active());
  EXPECT_TRUE(snapshot.runtime().operation_id().empty());
  EXPECT_FALSE(snapshot.compatibility().compatible());
  EXPECT_TRUE(compatibilityReasons(snapshot.compatibility()).empty());
  EXPECT_EQ(snapshot.compatibility().recommendation(), pc::MODEL_RECOMMENDATION_UNSPECIFIED);
}

}  // namespace
