/*
 * Pins the bytes and readings of the shared protocol helpers. The wire tests build expected fields
 * by number with varintField and compare them with what the generated messages write or parse, so
 * a changed field number or type shows up here. The record tests check the helpers at their
 * limits.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "protocol/common/shared_records.h"
#include "protocol/common/wire.h"
#include "protocol/common/wire_fixture.h"
#include "vantrel/client/common/error.pb.h"
#include "vantrel/common/p2p_file_transfer.pb.h"
#include "vantrel/common/telemetry.pb.h"

namespace {

using namespace protocol::common;
using namespace protocol::common::testing;

TEST(CommonWire, OperationEventLeavesRouteIdOffTheWire) {
  vantrel::common::TelemetryEvent event;
  // Both values are non-zero, NONE being 1, so both fields are written; the route id appears as
  // field 9 only once it is set.
  event.set_event_type(vantrel::common::TELEMETRY_EVENT_TYPE_COMPLETED);
  event.set_error_code(vantrel::common::TELEMETRY_ERROR_CODE_NONE);
  EXPECT_EQ(deterministicBytes(event).toStdString(), varintField(6, 2) + varintField(8, 1));

  event.set_route_id(vantrel::common::TELEMETRY_ROUTE_ID_SUPPORT);
  EXPECT_EQ(deterministicBytes(event).toStdString(), varintField(6, 2) + varintField(8, 1) + varintField(9, 31));
}

TEST(CommonWire, RevisionsAreUnsignedAndAmountsSigned) {
  const std::uint64_t top = 0xFFFFFFFFFFFFFFFFull;
  vantrel::common::P2PFileTransferSessionGrantPayload grant;
  // -5 travels as the unsigned value 2^64 - 5 and must read back as -5, while the top revision
  // would read as -1 in a signed field. Field 9 stands before 7 because a parser takes fields in
  // any order.
  ASSERT_TRUE(grant.ParseFromString(varintField(9, top) + varintField(7, static_cast<std::uint64_t>(-5))));
  EXPECT_EQ(grant.session_revision(), top);
  EXPECT_EQ(grant.charged_amount(), -5);

  vantrel::common::P2PFileContentGovernanceDirectivePayload directive;
  ASSERT_TRUE(directive.ParseFromString(varintField(3, top)));
  EXPECT_EQ(directive.revision(), top);
}

TEST(CommonRecords, ErrorFailureReadings) {
  vantrel::client::common::Error error;
  EXPECT_FALSE(isFailureCode(error));
  error.set_code(vantrel::client::common::ERROR_CODE_SUCCESS);
  // A message does not make a failure; the code alone decides.
  error.set_message("done");
  EXPECT_FALSE(isFailureCode(error));
  error.Clear();
  error.set_code(vantrel::client::common::ERROR_CODE_TIMEOUT);
  EXPECT_TRUE(isFailureCode(error));
}

TEST(CommonRecords, MemoryFormatting) {
  // 1536 / 1024 gives 1.5 KB. The last case stays in GB, the largest unit: 5 * 1024 = 5120.
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"}, {-1, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"},
               {5LL * 1024 * 1024 * 1024 * 1024, "5120.0 GB"}};
  for (const auto& c : cases) {
    EXPECT_EQ(formatMemoryBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
  }
}

TEST(CommonRecords, DiagnosticBundleIntegrity) {
  const QByteArray bundle("diagnostics");
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex());
  EXPECT_TRUE(diagnosticBundleIntact(bundle, digest, bundle.size()));
  EXPECT_FALSE(diagnosticBundleIntact(bundle, digest, bundle.size() + 1));
  EXPECT_FALSE(diagnosticBundleIntact(bundle, digest.toUpper(), bundle.size()));
  EXPECT_FALSE(diagnosticBundleIntact(bundle, digest.left(63), bundle.size()));
  // Digest and size are both right here, so the emptiness alone refuses the bundle.
  const QString emptyDigest = QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex());
  EXPECT_FALSE(diagnosticBundleIntact({}, emptyDigest, 0));
}

}  // namespace
