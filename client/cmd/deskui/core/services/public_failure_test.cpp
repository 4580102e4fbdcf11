/*
 * Pins how a gRPC status, a common error message or a caught exception becomes a public failure,
 * with its code, kind, retry flags, identifiers and the exact text shown to the user. Status tests
 * build a `grpc::Status`, with serialised details where identifiers matter, and pass it to
 * `grpcPublicFailureFromError`; common errors take the parallel path through
 * `commonPublicFailureFromError`. Both paths end in `safeFallbackMessage`, which
 * `publicErrorMessage` also yields for exceptions that carry one of these failures. Expected texts
 * are compared word for word, so rewording a message means changing it here too. The tests share
 * no state and need no order.
 */
#include "core/services/public_failure.h"

#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"
#include "core/services/public_failure_wire.h"
#include "core/state/session.h"

#include "google/rpc/status.pb.h"
#include "vantrel/facade/settings/settings.pb.h"

#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

namespace {

namespace common = vantrel::client::common;
using core::services::CommonPublicFailureKind;
using core::services::GrpcPublicFailureKind;

// Puts a serialised `google.rpc.Status` in the third argument of the status, the place where the
// mapper looks for details. The order of `details` is kept, which matters because the first
// matching detail decides.
grpc::Status statusWithDetails(grpc::StatusCode code, const std::vector<google::protobuf::Any>& details) {
  google::rpc::Status rich;
  rich.set_code(code);
  rich.set_message("node agent text");
  for (const auto& any : details) {
    *rich.add_details() = any;
  }
  return grpc::Status(code, "node agent text", rich.SerializeAsString());
}

// `PackFrom` writes a type URL that ends in the message's full name, so the result is found by its
// suffix. `code` has to equal the code the status maps to, or the identifiers are dropped.
google::protobuf::Any packedDetail(common::ErrorCode code, const std::string& featureId, const std::string& spaceId,
                                   const std::string& permissionId = "perm.read") {
  common::GrpcAccessFailureDetail detail;
  detail.set_code(code);
  detail.set_feature_id(featureId);
  detail.set_space_id(spaceId);
  detail.set_permission_id(permissionId);
  google::protobuf::Any any;
  any.PackFrom(detail);
  return any;
}

// Four digits is a minimum width, not a limit: 1 becomes "VT-0001", while 12345 keeps all five
// digits. The unspecified code shares its id with the internal failure, 2000.
TEST(StableDiagnosticId, PadsToFourDigitsAndReadsUnspecifiedAsInternal) {
  EXPECT_EQ(core::services::stableDiagnosticId(common::ERROR_CODE_CONNECTION_TIMEOUT), "VT-4003");
  EXPECT_EQ(core::services::stableDiagnosticId(common::ERROR_CODE_SUCCESS), "VT-0001");
  EXPECT_EQ(core::services::stableDiagnosticId(common::ERROR_CODE_UNSPECIFIED), "VT-2000");
  EXPECT_EQ(core::services::stableDiagnosticId(common::ERROR_CODE_SERVICE_UNAVAILABLE), "VT-2002");
  EXPECT_EQ(core::services::stableDiagnosticId(12345), "VT-12345");
}

// Retryable and completion unknown are independent flags. A timeout (4) or a lost connection (14)
// sets both, a conflict (6) is retryable with a known outcome, and an internal failure (13) leaves
// the outcome open without being retryable.
TEST(GrpcPublicFailure, MapsEveryStatusCode) {
  struct Row {
    int status;
    int code;
    GrpcPublicFailureKind kind;
    bool retryable;
    bool completionUnknown;
  };
  using K = GrpcPublicFailureKind;
  // Status 0 is here as well: an OK status handed to the mapper still comes out as an internal
  // failure with code 2000. Row 17 lies one past the last code gRPC defines.
  const Row rows[] = {
      {0, 2000, K::internal, false, true},          {1, 4002, K::cancelled, false, false},
      {2, 2000, K::internal, false, true},          {3, 1008, K::invalidRequest, false, false},
      {4, 4003, K::timeout, true, true},            {5, 1005, K::notFound, false, false},
      {6, 1006, K::conflict, true, false},          {7, 3006, K::authorization, false, false},
      {8, 2005, K::resourceExhausted, true, false}, {9, 1010, K::precondition, false, false},
      {10, 1006, K::conflict, true, false},         {11, 1008, K::invalidRequest, false, false},
      {12, 2001, K::unsupported, false, false},     {13, 2000, K::internal, false, true},
      {14, 4001, K::connection, true, true},        {15, 2000, K::internal, false, true},
      {16, 3004, K::authentication, false, false},  {17, 2000, K::internal, false, true},
      // A code no version knows, still inside what the enumeration can hold (values -1 to 16).
      {31, 2000, K::internal, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    const auto failure =
        core::services::grpcPublicFailureFromError(grpc::Status(static_cast<grpc::StatusCode>(row.status), "x"));
    EXPECT_EQ(failure.code(), row.code);
    EXPECT_EQ(failure.kind(), row.kind);
    EXPECT_EQ(failure.retryable(), row.retryable);
    EXPECT_EQ(failure.completionUnknown(), row.completionUnknown);
    // These statuses carry no details, so no identifier may appear from the code alone.
    EXPECT_TRUE(failure.featureId().isEmpty());
  }
}

// The text has four lines: what happened, the state of the data, whether a retry happens by
// itself, and the next step, which ends with the diagnostic id. A retryable failure still tells
// the user that nothing is submitted again automatically.
TEST(GrpcPublicFailure, TimeoutMessageEndsWithRetryableStepAndId) {
  const auto failure = core::services::grpcPublicFailureFromError(grpc::Status(grpc::DEADLINE_EXCEEDED, "slow"));
  EXPECT_EQ(failure.safeFallbackMessage(),
            QStringLiteral("请求超时，无法确认操作是否已经完成\n"
                           "数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。\n"
                           "自动重试：不会自动重复提交；确认当前状态后可以手动重试。\n"
                           "下一步：先刷新状态，再决定是否重试或联系支持。（诊断编号：VT-4003）"));
  // `what()` holds the same text as UTF-8, so code that logs a caught `std::exception` sees the
  // public wording and not the status message.
  EXPECT_EQ(QString::fromUtf8(failure.what()), failure.safeFallbackMessage());
  EXPECT_FALSE(failure.safeFallbackMessage().contains("slow"));
}

// The next-step line gives the advice of a failure that may be retried; no sentence says it again.
TEST(PublicErrorMessage, EveryKindGivesItsAdviceOnce) {
  const QString advice = QStringLiteral("先刷新状态，再决定是否重试");
  QStringList messages;
  // 0 to 16 is the whole range of codes gRPC defines, OK included.
  for (int status = 0; status <= 16; ++status) {
    messages << core::services::grpcPublicFailureFromError(grpc::Status(static_cast<grpc::StatusCode>(status), "x"))
                    .safeFallbackMessage();
  }
  // One code for each of the eleven values of `CommonPublicFailureKind`, from authentication
  // (1003) to internal (2001). A new kind needs a code here to be covered.
  for (const int code : {1003, 1004, 1010, 7041, 7043, 2004, 2002, 6004, 3008, 5007, 2001}) {
    common::Error error;
    error.set_code(static_cast<common::ErrorCode>(code));
    messages << core::services::commonPublicFailureFromError(error).safeFallbackMessage();
  }
  // At most one and not exactly one, because a failure that is not retryable has another next-step
  // line, without this advice.
  for (const QString& message : messages) EXPECT_LE(message.count(advice), 1) << message.toStdString();
}

// The detail is applied identifier by identifier once its code matches: "team space" contains a
// blank and is emptied, while the feature and permission beside it are kept.
TEST(GrpcPublicFailure, AccessDetailAppliesOnlyWithTheMappedCode) {
  const auto applied = core::services::grpcPublicFailureFromError(statusWithDetails(
      grpc::PERMISSION_DENIED, {packedDetail(common::ERROR_CODE_PERMISSION_DENIED, "kb.search", "team space")}));
  EXPECT_EQ(applied.featureId(), "kb.search");
  EXPECT_EQ(applied.permissionId(), "perm.read");
  EXPECT_EQ(applied.spaceId(), "");

  // Status PERMISSION_DENIED maps to `ERROR_CODE_PERMISSION_DENIED`, so a detail that says
  // FORBIDDEN is ignored as a whole, even though each of its identifiers is well formed.
  const auto otherCode = core::services::grpcPublicFailureFromError(statusWithDetails(
      grpc::PERMISSION_DENIED, {packedDetail(common::ERROR_CODE_FORBIDDEN, "kb.search", "team")}));
  EXPECT_EQ(otherCode.featureId(), "");
  EXPECT_EQ(otherCode.permissionId(), "");
  EXPECT_EQ(otherCode.spaceId(), "");
}

TEST(GrpcPublicFailure, AccessDetailIsFoundAmongOtherDetailsAndBrokenOnesAreIgnored) {
  google::protobuf::Any unrelated;
  unrelated.set_type_url("type.googleapis.com/google.rpc.ErrorInfo");
  unrelated.set_value("abc");
  auto custom = packedDetail(common::ERROR_CODE_PERMISSION_DENIED, "f1", "s1");
  // Only the part after the last slash has to match; the host and path before it may be anything.
  // The packed bytes are unchanged and still decode.
  custom.set_type_url("example.org/x/vantrel.client.common.GrpcAccessFailureDetail");
  const auto found =
      core::services::grpcPublicFailureFromError(statusWithDetails(grpc::PERMISSION_DENIED, {unrelated, custom}));
  EXPECT_EQ(found.featureId(), "f1");
  EXPECT_EQ(found.spaceId(), "s1");

  google::protobuf::Any broken;
  broken.set_type_url("type.googleapis.com/vantrel.client.common.GrpcAccessFailureDetail");
  // Each byte has its high bit set, so the field tag never ends and the payload cannot be parsed
  // as a protobuf message.
  broken.set_value("\xff\xff\xff");
  // The search stops at the first detail with the right type URL. As that one cannot be decoded,
  // the valid detail behind it is not used, but the code mapped from the status stands.
  const auto none = core::services::grpcPublicFailureFromError(
      statusWithDetails(grpc::PERMISSION_DENIED, {broken, packedDetail(common::ERROR_CODE_PERMISSION_DENIED, "f", "s")}));
  EXPECT_EQ(none.featureId(), "");
  EXPECT_EQ(none.code(), common::ERROR_CODE_PERMISSION_DENIED);
}

// Blanks at the ends are trimmed before the check, but one inside makes the text invalid. An
// invalid or overlong text becomes empty as a whole and is never cut to fit: 129 characters give
// "".
TEST(SafeIdentifier, AcceptsUpTo128CharactersOfTheAllowedSet) {
  EXPECT_EQ(core::services::safeIdentifier(QString(128, 'a')), QString(128, 'a'));
  EXPECT_EQ(core::services::safeIdentifier(QString(129, 'a')), "");
  EXPECT_EQ(core::services::safeIdentifier("  space:1-a_b.c  "), "space:1-a_b.c");
  EXPECT_EQ(core::services::safeIdentifier("_lead"), "");
  EXPECT_EQ(core::services::safeIdentifier("a b"), "");
  EXPECT_EQ(core::services::safeIdentifier(""), "");
}

// Codes 0 (unspecified) and 1 (success) both become 2000, as neither describes a failure; the
// other codes listed pass through unchanged. The kind does not follow from the thousands digit:
// 5000 is not found, 5002 internal and 5007 plugin.
TEST(CommonPublicFailure, ClassifiesCodes) {
  struct Row {
    int code;
    int publicCode;
    CommonPublicFailureKind kind;
    bool retryable;
  };
  using K = CommonPublicFailureKind;
  const Row rows[] = {
      {0, 2000, K::internal, false},        {1, 2000, K::internal, false},      {1003, 1003, K::authentication, false},
      {3005, 3005, K::authentication, false}, {1004, 1004, K::authorization, false},
      {1010, 1010, K::invalidRequest, false}, {7041, 7041, K::notFound, false}, {5000, 5000, K::notFound, false},
      {7043, 7043, K::conflict, true},      {2004, 2004, K::timeout, true},     {2002, 2002, K::connection, true},
      {4005, 4005, K::connection, true},    {6004, 6004, K::resourceExhausted, true},
      {3008, 3008, K::security, false},     {5007, 5007, K::plugin, true},      {5002, 5002, K::internal, false},
      {7002, 7002, K::internal, false},     {2001, 2001, K::internal, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    common::Error error;
    error.set_code(static_cast<common::ErrorCode>(row.code));
    const auto failure = core::services::commonPublicFailureFromError(error);
    EXPECT_EQ(failure.code(), row.publicCode);
    EXPECT_EQ(failure.kind(), row.kind);
    EXPECT_EQ(failure.retryable(), row.retryable);
  }
  // A missing error still gives a complete failure, with the internal code, so the caller needs no
  // null check of its own.
  EXPECT_EQ(core::services::commonPublicFailureFromError(nullptr).code(), 2000);
}

// `feature_id` contains a blank and is rejected, so `ability_id` supplies the feature instead. The
// message count is ignored because nothing in the metadata says that a plugin stream was
// interrupted.
TEST(CommonPublicFailure, ReadsSafeIdentifiersFromMetadata) {
  common::Error error;
  error.set_code(common::ERROR_CODE_PERMISSION_DENIED);
  (*error.mutable_metadata())["feature_id"] = "bad id";
  (*error.mutable_metadata())["ability_id"] = "ability.one";
  (*error.mutable_metadata())["permission_id"] = "p1";
  (*error.mutable_metadata())["space_id"] = "space-7";
  (*error.mutable_metadata())["sent_messages"] = "4";
  const auto failure = core::services::commonPublicFailureFromError(error);
  EXPECT_EQ(failure.featureId(), "ability.one");
  EXPECT_EQ(failure.permissionId(), "p1");
  EXPECT_EQ(failure.spaceId(), "space-7");
  EXPECT_FALSE(failure.pluginStreamInterrupted());
  EXPECT_EQ(failure.sentMessages(), 0);
}

TEST(CommonPublicFailure, StreamLineFollowsTheInterruption) {
  // The diagnostic id closes the text, so a stream line goes between the next step and this tail.
  const QString tail = QStringLiteral("（诊断编号：VT-5007）");
  struct Row {
    std::map<std::string, std::string> metadata;
    QString line;  // empty: no stream line
  };
  // The flag is compared exactly, so "TRUE" counts as no interruption, while a count may have
  // blanks around it. A count of -2 is not reported as received results. The offer to replay from
  // the start holds with 0 sent messages and is withdrawn with 2, where the remote progress is
  // unknown.
  const Row rows[] = {
      {{{"plugin_stream_interrupted", "TRUE"}, {"received_messages", "3"}}, {}},
      {{{"plugin_stream_interrupted", "true"}, {"received_messages", " 3 "}},
       QStringLiteral("\n流状态：组件在返回 3 段结果后中断；已返回内容不会自动重复，未完成部分需要重新提交。")},
      {{{"plugin_stream_interrupted", "true"}, {"received_messages", "-2"}},
       QStringLiteral("\n流状态：组件流已中断，无法确认远端处理进度；不会自动重复提交。")},
      {{{"plugin_stream_interrupted", "true"},
        {"replay_from_start", "true"},
        {"replay_request_available", "true"},
        {"sent_messages", "0"}},
       QStringLiteral("\n流状态：组件在返回结果前中断；保留了安全的请求快照，可以从头手动重试。")},
      {{{"plugin_stream_interrupted", "true"},
        {"replay_from_start", "true"},
        {"replay_request_available", "true"},
        {"sent_messages", "2"}},
       QStringLiteral("\n流状态：组件流已中断，无法确认远端处理进度；不会自动重复提交。")},
  };
  const QString base = QStringLiteral(
      "所需组件当前不可用，本次操作未完成。请检查组件健康状态\n"
      "数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。\n"
      "自动重试：不会自动重复提交；确认当前状态后可以手动重试。\n"
      "下一步：先刷新状态，再决定是否重试或联系支持。");
  for (const auto& row : rows) {
    common::Error error;
    error.set_code(common::ERROR_CODE_PLUGIN_UNHEALTHY);
    for (const auto& [k, v] : row.metadata) {
      (*error.mutable_metadata())[k] = v;
    }
    EXPECT_EQ(core::services::commonPublicFailureFromError(error).safeFallbackMessage(), base + row.line + tail);
  }
}

// An exception of an unknown type must not leak its text: "secret path" appears nowhere in the
// expected message. A null pointer gets the same message, although rethrowing one is undefined in
// C++, so it has to be caught before any rethrow.
TEST(PublicErrorMessage, AnythingElseGivesTheGenericInternalMessage) {
  const QString generic = QStringLiteral(
      "服务未能完成请求，无法确认操作是否完成。请刷新状态；若问题持续，请联系支持\n"
      "数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。\n"
      "自动重试：不会自动重复提交本次操作。\n"
      "下一步：按上方提示修正条件；问题持续时携带诊断编号联系支持。（诊断编号：VT-2000）");
  EXPECT_EQ(core::services::publicErrorMessage(std::make_exception_ptr(std::runtime_error("secret path"))), generic);
  EXPECT_EQ(core::services::publicErrorMessage(std::exception_ptr()), generic);
  // A raw `GrpcStatusError` goes through the same mapping as a status with its code, so "down" is
  // dropped and the connection text is shown.
  EXPECT_EQ(core::services::publicErrorMessage(std::make_exception_ptr(core::services::GrpcStatusError(14, "down"))),
            core::services::grpcPublicFailureFromError(grpc::Status(grpc::UNAVAILABLE, "")).safeFallbackMessage());
  common::Error error;
  error.set_code(common::ERROR_CODE_NOT_FOUND);
  // Here the protobuf message itself is the exception object; it is mapped as a common error and
  // not treated as an unknown type.
  EXPECT_TRUE(core::services::publicErrorMessage(std::make_exception_ptr(error)).endsWith("VT-1005）"));
  // A list that could not be read to its end is a local failure: its plain text, no diagnostic id.
  const core::paging::PagingFailure paging(core::paging::PagingFailureCause::repeatedToken, "listX", 10);
  EXPECT_EQ(core::services::publicErrorMessage(std::make_exception_ptr(paging)), paging.fallbackText());
  const core::paging::ReopenFailure reopen(core::paging::ReopenCause::gap, QStringLiteral("watchX"), 10);
  EXPECT_EQ(core::services::publicErrorMessage(std::make_exception_ptr(reopen)), reopen.fallbackText());
}

// A refusal of the session, however it is carried, is told apart from an outage.
TEST(RefusesTheSession, AuthenticationOrAuthorizationInAnyFormAndTheSessionsEnd) {
  // This error is tried twice below, once mapped to a `CommonPublicFailure` and once thrown as the
  // bare message, as both forms can reach a caller.
  common::Error unauthorized;
  unauthorized.set_code(common::ERROR_CODE_UNAUTHORIZED);
  common::Error missing;
  missing.set_code(common::ERROR_CODE_NOT_FOUND);
  const std::pair<std::exception_ptr, bool> cases[] = {
      {std::make_exception_ptr(core::services::GrpcStatusError(16, "")), true},
      {std::make_exception_ptr(core::services::GrpcStatusError(7, "")), true},
      {std::make_exception_ptr(core::services::GrpcStatusError(14, "")), false},
      {std::make_exception_ptr(core::services::commonPublicFailureFromError(unauthorized)), true},
      {std::make_exception_ptr(unauthorized), true},
      {std::make_exception_ptr(missing), false},
      {std::make_exception_ptr(core::state::SessionEnded()), true},
      {std::make_exception_ptr(std::runtime_error("down")), false},
      {std::exception_ptr(), false},
  };
  // Printed when a case fails, since an exception pointer has no readable text; it is the
  // zero-based position in `cases`.
  int row = 0;
  for (const auto& [error, refuses] : cases) {
    EXPECT_EQ(core::services::refusesTheSession(error), refuses) << row++;
  }
}

// `mutable_error()` makes the error present from its first call, so the success and unspecified
// cases show that presence alone is no failure under this rule. `refusedByPresence` would report
// both as refusals.
TEST(HasFailure, OnlyCodesOtherThanUnspecifiedAndSuccess) {
  vantrel::facade::settings::SetSettingResponse response;
  response.set_success(true);
  EXPECT_FALSE(core::services::hasFailure(response));
  response.mutable_error()->set_code(common::ERROR_CODE_SUCCESS);
  EXPECT_FALSE(core::services::hasFailure(response));
  response.mutable_error()->set_code(common::ERROR_CODE_UNSPECIFIED);
  EXPECT_FALSE(core::services::hasFailure(response));
  response.mutable_error()->set_code(common::ERROR_CODE_CONFLICT);
  EXPECT_TRUE(core::services::hasFailure(response));
}

}  // namespace
