/*
 * Checks both routes to an AccessBlock: typed failures sorted by kind and plain exceptions sorted
 * by markers in their text. Most cases go through blockOf, which packs an error into an
 * exception_ptr as a page's load failure would arrive; the rest call fromCommonError or fromText
 * directly.
 */
#include "core/access/access_block.h"

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"

#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

namespace {

using core::access::AccessBlock;
using core::access::AccessBlockReason;
namespace common = vantrel::client::common;

// E is taken by value and keeps its static type, so make_exception_ptr stores that exact type and
// fromError picks the matching handler.
template <class E>
std::optional<AccessBlock> blockOf(E error, const QString& space = QStringLiteral("given")) {
  return AccessBlock::fromError(std::make_exception_ptr(std::move(error)), QStringLiteral("知识库"), space);
}

TEST(AccessBlock, GrpcUnavailableBlocksWithTheConnectionMessage) {
  const auto block = blockOf(core::services::GrpcStatusError(grpc::UNAVAILABLE, "refused"));
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->reason, AccessBlockReason::nodeAgentUnavailable);
  EXPECT_EQ(block->spaceId, "given");
  // The expected message is built from a status with no detail, which shows that the "refused"
  // detail above does not reach the user.
  EXPECT_EQ(block->message,
            core::services::grpcPublicFailureFromError(grpc::Status(grpc::UNAVAILABLE, "")).safeFallbackMessage());
  EXPECT_EQ(blockOf(core::services::GrpcStatusError(grpc::UNAUTHENTICATED, ""))->reason,
            AccessBlockReason::unauthenticated);
  EXPECT_FALSE(blockOf(core::services::GrpcStatusError(grpc::NOT_FOUND, "")).has_value());
}

TEST(AccessBlock, CommonFailuresByKindWithTheirOwnSpace) {
  common::Error error;
  error.set_code(common::ERROR_CODE_TOKEN_EXPIRED);
  (*error.mutable_metadata())["space_id"] = "space-9";
  // The error's own "space-9" must win over the "given" that blockOf passes, and over the "x"
  // passed to fromCommonError below.
  const auto block = blockOf(core::services::commonPublicFailureFromError(error));
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->reason, AccessBlockReason::unauthenticated);
  EXPECT_EQ(block->spaceId, "space-9");
  EXPECT_EQ(AccessBlock::fromCommonError(error, "x"), block);
  // A timeout is neither an authentication nor a connection kind, so the page is not blocked even
  // though the metadata still names a space.
  error.set_code(common::ERROR_CODE_TIMEOUT);
  EXPECT_FALSE(AccessBlock::fromCommonError(error, "x").has_value());
}

TEST(AccessBlock, TextPathMatchesMarkersInOrder) {
  // "Bad state: " is stripped from the message, then SocketException selects the reason.
  const auto socket = blockOf(core::services::StateError(QStringLiteral("Bad state: SocketException: port 1")));
  ASSERT_TRUE(socket.has_value());
  EXPECT_EQ(socket->reason, AccessBlockReason::nodeAgentUnavailable);
  EXPECT_EQ(socket->message, "SocketException: port 1");
  EXPECT_EQ(blockOf(std::runtime_error("UNAUTHENTICATED and UNAVAILABLE"))->reason, AccessBlockReason::unauthenticated);
  EXPECT_EQ(AccessBlock::fromText("Exception: Bad state: 请先登录", "s")->message, "请先登录");
  // This text shares only "请先" with the marker "请先登录", so a partial match must not block.
  EXPECT_FALSE(blockOf(core::services::StateError(QStringLiteral("NodeAgentConnector 未初始化，请先调用 initialize()")))
                   .has_value());
  // A public failure as wrappers throw it carries no marker in its safe message.
  EXPECT_FALSE(blockOf(core::services::grpcPublicFailureFromError(grpc::Status(grpc::UNAVAILABLE, ""))).has_value());
  EXPECT_FALSE(blockOf(core::services::grpcPublicFailureFromError(grpc::Status(grpc::UNAUTHENTICATED, ""))).has_value());
}

}  // namespace
