/*
 * Turns failed calls, error responses and caught exceptions into public failures and the text a
 * page shows. A transport status goes through grpcPublicFailureFromError, a response error through
 * commonPublicFailureFromError and classifyCommon, and an exception_ptr is rethrown and sent to
 * one of the two or to its own fallback text. The two failure classes build their text while being
 * constructed, from fixed sentences chosen by kind and flags, so a server's message does not enter
 * it; identifiers from the wire are kept only if safeIdentifier accepts them. Nothing here logs,
 * raises events or repeats a call.
 */
#include "core/services/public_failure.h"

#include "core/services/public_failure_wire.h"

#include "core/connection/message_limits.h"
#include "core/connection/node_agent_gone.h"
#include "core/connection/proto_helpers.h"
#include "core/connection/rpc_status.h"
#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"
#include "core/paging/stream_ended.h"
#include "core/state/session.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

#include <grpcpp/support/status.h>

#include <QRegularExpression>

namespace core::services {

namespace common = vantrel::client::common;

namespace {

// The data line has three forms. A transport failure picks between unknown and kept by
// completionUnknown_, a response failure between unknown and unchanged by its kind.
const QString kDataUnknown = QStringLiteral("数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。");
const QString kDataKept = QStringLiteral("数据状态：本次请求没有未确认的远端提交，已有结果保持不变。");
const QString kDataUnchanged = QStringLiteral("数据状态：本次操作未完成，原有数据保持不变。");
// Both retry lines say that nothing is resent automatically; they differ in whether a manual retry
// is offered. The retryable flag picks this line together with kNextRetryable, and kRetryNone
// together with kNextFix, so the advice stays consistent.
const QString kRetryManual = QStringLiteral("自动重试：不会自动重复提交；确认当前状态后可以手动重试。");
const QString kRetryNone = QStringLiteral("自动重试：不会自动重复提交本次操作。");
const QString kNextRetryable = QStringLiteral("下一步：先刷新状态，再决定是否重试或联系支持。");
const QString kNextFix = QStringLiteral("下一步：按上方提示修正条件；问题持续时携带诊断编号联系支持。");
const QString kInternalSentence = QStringLiteral("服务未能完成请求，无法确认操作是否完成。请刷新状态；若问题持续，请联系支持");

QString closingId(const QString& diagnosticId) {
  return QStringLiteral("（诊断编号：") + diagnosticId + QStringLiteral("）");
}

// The sentences here and in commonSentence end without a full stop, since a line break follows
// each. There is no default label, so a compiler that checks switches over enums can point out a
// new kind; internal, and a value outside the enum, reach the return at the end.
QString grpcSentence(GrpcPublicFailureKind kind) {
  switch (kind) {
    case GrpcPublicFailureKind::authentication:
      return QStringLiteral("登录状态已失效，本次操作未获授权。请重新登录后再试");
    case GrpcPublicFailureKind::authorization:
      return QStringLiteral("当前账号无权执行此操作，本次操作未执行。请检查权限或积分");
    case GrpcPublicFailureKind::cancelled:
      return QStringLiteral("操作已取消，已经完成的结果会保留。如状态未更新，请刷新确认");
    case GrpcPublicFailureKind::connection:
      return QStringLiteral("暂时无法连接本地服务，当前页面不会继续提交操作。请稍后重试或打开连接诊断");
    case GrpcPublicFailureKind::timeout:
      // Its advice is the next-step line's, said once.
      return QStringLiteral("请求超时，无法确认操作是否已经完成");
    case GrpcPublicFailureKind::invalidRequest:
      return QStringLiteral("提交的信息无效，本次操作未执行。请检查输入后重试");
    case GrpcPublicFailureKind::notFound:
      return QStringLiteral("请求的内容不存在或已被移除。请刷新页面后重试");
    case GrpcPublicFailureKind::conflict:
      return QStringLiteral("当前状态已经发生变化，本次操作未完成。请刷新后重试");
    case GrpcPublicFailureKind::precondition:
      return QStringLiteral("当前条件不满足，本次操作未执行。请检查页面提示后重试");
    case GrpcPublicFailureKind::resourceExhausted:
      return QStringLiteral("当前资源不足或服务繁忙，本次操作未完成。请稍后重试");
    case GrpcPublicFailureKind::unsupported:
      return QStringLiteral("当前版本暂不支持此操作。请检查版本范围说明");
    case GrpcPublicFailureKind::internal:
      break;
  }
  return kInternalSentence;
}

// Kept apart from grpcSentence because kinds of the same name are worded differently:
// resourceExhausted names quota and credits here, a busy service there.
QString commonSentence(CommonPublicFailureKind kind) {
  switch (kind) {
    case CommonPublicFailureKind::authentication:
      return QStringLiteral("登录状态已失效，本次操作未执行。请重新登录后再试");
    case CommonPublicFailureKind::authorization:
      return QStringLiteral("当前账号无权执行此操作，本次操作未执行。请检查权限或积分");
    case CommonPublicFailureKind::invalidRequest:
      return QStringLiteral("提交的信息无效，本次操作未执行。请检查输入后重试");
    case CommonPublicFailureKind::notFound:
      return QStringLiteral("请求的内容不存在或已被移除。请刷新页面后重试");
    case CommonPublicFailureKind::conflict:
      return QStringLiteral("当前状态已经发生变化，本次操作未完成。请刷新后重试");
    case CommonPublicFailureKind::timeout:
      return QStringLiteral("请求超时，无法确认操作是否已经完成");
    case CommonPublicFailureKind::connection:
      return QStringLiteral("暂时无法连接本地服务，本次操作未继续提交。请稍后重试或打开连接诊断");
    case CommonPublicFailureKind::resourceExhausted:
      return QStringLiteral("当前资源、配额或积分不足，本次操作未完成。请检查资源状态后重试");
    case CommonPublicFailureKind::security:
      return QStringLiteral("安全校验未通过，本次操作未执行。请检查证书或登录状态");
    case CommonPublicFailureKind::plugin:
      return QStringLiteral("所需组件当前不可用，本次操作未完成。请检查组件健康状态");
    case CommonPublicFailureKind::internal:
      break;
  }
  return kInternalSentence;
}

// What classifyCommon decides for a code. The flag selects the advice lines and does not start a
// retry.
struct CommonClass {
  CommonPublicFailureKind kind;
  bool retryable;
};

// Takes an int because the wire may carry a number this enum does not have; such a number becomes
// internal and not retryable. Conflict, timeout, connection, resourceExhausted and plugin are
// retryable, the other kinds are not.
CommonClass classifyCommon(int code) {
  using K = CommonPublicFailureKind;
  switch (code) {
    case common::ERROR_CODE_UNAUTHORIZED:
    case common::ERROR_CODE_AUTHENTICATION_FAILED:
    case common::ERROR_CODE_TOKEN_EXPIRED:
      return {K::authentication, false};
    case common::ERROR_CODE_FORBIDDEN:
    case common::ERROR_CODE_PERMISSION_DENIED:
      return {K::authorization, false};
    case common::ERROR_CODE_INVALID_REQUEST:
    case common::ERROR_CODE_MISSING_FIELD:
    case common::ERROR_CODE_INVALID_FORMAT:
    case common::ERROR_CODE_INVALID_PARAMETER:
    case common::ERROR_CODE_VALIDATION_FAILED:
    // A failed business rule counts as invalidRequest here, while a FAILED_PRECONDITION status
    // carries this same code with the kind precondition. The kind therefore cannot be worked out
    // from the code alone.
    case common::ERROR_CODE_BUSINESS_RULE_FAILED:
      return {K::invalidRequest, false};
    case common::ERROR_CODE_NOT_FOUND:
    case common::ERROR_CODE_RESOURCE_NOT_FOUND:
    case common::ERROR_CODE_TASK_NOT_FOUND:
    case common::ERROR_CODE_FILE_NOT_FOUND:
    case common::ERROR_CODE_DIR_NOT_FOUND:
    // Grouped with the missing things and so not retryable, unlike the plugin codes further down,
    // where the component may become ready later.
    case common::ERROR_CODE_PLUGIN_NOT_FOUND:
      return {K::notFound, false};
    case common::ERROR_CODE_CONFLICT:
    case common::ERROR_CODE_RESOURCE_ALREADY_EXISTS:
    case common::ERROR_CODE_RESOURCE_LOCKED:
    case common::ERROR_CODE_TASK_ALREADY_TERMINAL:
    case common::ERROR_CODE_FILE_ALREADY_SUBMITTED:
    case common::ERROR_CODE_DIR_ALREADY_WATCHED:
      return {K::conflict, true};
    case common::ERROR_CODE_TIMEOUT:
    case common::ERROR_CODE_CONNECTION_TIMEOUT:
      return {K::timeout, true};
    case common::ERROR_CODE_NETWORK_ERROR:
    case common::ERROR_CODE_CONNECTION_FAILED:
    case common::ERROR_CODE_CONNECTION_CLOSED:
    case common::ERROR_CODE_DNS_RESOLUTION_FAILED:
    case common::ERROR_CODE_PEER_UNREACHABLE:
    case common::ERROR_CODE_SERVICE_UNAVAILABLE:
      return {K::connection, true};
    case common::ERROR_CODE_TOO_MANY_REQUESTS:
    case common::ERROR_CODE_RESOURCE_EXHAUSTED:
    case common::ERROR_CODE_INSUFFICIENT_STORAGE:
    case common::ERROR_CODE_QUOTA_EXCEEDED:
      return {K::resourceExhausted, true};
    case common::ERROR_CODE_INVALID_SIGNATURE:
    case common::ERROR_CODE_INVALID_CERTIFICATE:
    case common::ERROR_CODE_CERTIFICATE_EXPIRED:
    case common::ERROR_CODE_CERTIFICATE_REVOKED:
    case common::ERROR_CODE_ENCRYPTION_FAILED:
    case common::ERROR_CODE_DECRYPTION_FAILED:
      return {K::security, false};
    case common::ERROR_CODE_PLUGIN_NOT_READY:
    case common::ERROR_CODE_PLUGIN_START_FAILED:
    case common::ERROR_CODE_PLUGIN_STOP_FAILED:
    case common::ERROR_CODE_PLUGIN_DEPENDENCY_MISSING:
    case common::ERROR_CODE_PLUGIN_VERSION_MISMATCH:
    case common::ERROR_CODE_PLUGIN_UNHEALTHY:
      return {K::plugin, true};
    default:
      return {K::internal, false};
  }
}

// Matched against the end of a type URL, so the host before the slash does not matter. The leading
// slash makes the full type name match: a longer name that merely ends in the same words is
// refused.
const char kAccessDetailSuffix[] = "/vantrel.client.common.GrpcAccessFailureDetail";

// Quotes the server's message as it came, so this is the text of GrpcStatusError and not the one
// for pages. Code 14 with the message "gone" starts with "gRPC Error (code: 14" and ends with
// "message: gone)".
std::string buildStatusText(int code, const std::string& message) {
  return "gRPC Error (code: " + std::to_string(code) + ", codeName: " +
         std::string(connection::statusCodeName(code)) + ", message: " + message + ")";
}

// A metadata value read as a count; anything but a non-negative whole number is 0.
qint64 countValue(const google::protobuf::Map<std::string, std::string>& metadata, const char* key) {
  const auto it = metadata.find(key);
  if (it == metadata.end()) {
    return 0;
  }
  const auto value = utils::parseInt(QString::fromStdString(it->second));
  return value && *value >= 0 ? *value : 0;
}

// Strict on purpose of the flags it reads: "True", "1" or a missing key all count as false, so no
// replay is offered on an unclear value.
bool isExactlyTrue(const google::protobuf::Map<std::string, std::string>& metadata, const char* key) {
  const auto it = metadata.find(key);
  return it != metadata.end() && it->second == "true";
}

// A missing key and a value refused by safeIdentifier both come back empty; callers cannot tell
// them apart and need not.
QString safeValue(const google::protobuf::Map<std::string, std::string>& metadata, const char* key) {
  const auto it = metadata.find(key);
  return it == metadata.end() ? QString() : safeIdentifier(QString::fromStdString(it->second));
}

}  // namespace

// The number is padded to four digits and never cut: 42 gives VT-0042, 12345 gives VT-12345. An
// unspecified code borrows the number of the internal error, so both show the same identifier.
QString stableDiagnosticId(int code) {
  const int number = code == common::ERROR_CODE_UNSPECIFIED ? common::ERROR_CODE_INTERNAL_ERROR : code;
  return QStringLiteral("VT-") + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// The validity check comes before the cast, so a number without a name in the enum is returned as
// its decimal digits.
QString errorCodeName(int code) {
  if (common::ErrorCode_IsValid(code)) {
    return QString::fromStdString(common::ErrorCode_Name(static_cast<common::ErrorCode>(code)));
  }
  return QString::number(code);
}

// Accepts 1 to 128 characters after trimming, the first a letter or digit. Text that does not fit
// is dropped whole and not repaired: "a b" gives an empty string, not "ab".
QString safeIdentifier(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.:-]{0,127}$"));
  const QString candidate = utils::trimmed(text);
  return pattern.match(candidate).hasMatch() ? candidate : QString();
}

// The text is built from code_ and message_, not from the parameter, which has been moved from by
// then. Members are initialised in declaration order, so both must be declared before text_.
GrpcStatusError::GrpcStatusError(int code, std::string message, std::string details)
    : code_(code), message_(std::move(message)), details_(std::move(details)), text_(buildStatusText(code_, message_)) {}

GrpcStatusError::GrpcStatusError(const grpc::Status& status)
    : GrpcStatusError(static_cast<int>(status.error_code()), status.error_message(), status.error_details()) {}

// Carries the details along with code and message, so that accessFailureDetail can still find the
// access detail after the status has travelled as an exception.
grpc::Status GrpcStatusError::status() const {
  return grpc::Status(static_cast<grpc::StatusCode>(code_), message_, details_);
}

// The text is made by a method that reads the other members, so those, answerTooLarge_ included,
// must be declared before text_.
GrpcPublicFailure::GrpcPublicFailure(int code, GrpcPublicFailureKind kind, bool retryable, bool completionUnknown,
                                     QString featureId, QString permissionId, QString spaceId)
    : code_(code),
      kind_(kind),
      retryable_(retryable),
      completionUnknown_(completionUnknown),
      featureId_(std::move(featureId)),
      permissionId_(std::move(permissionId)),
      spaceId_(std::move(spaceId)),
      text_(safeFallbackMessage().toUtf8()) {}

GrpcPublicFailure GrpcPublicFailure::tooLargeAnswer() {
  GrpcPublicFailure failure(common::ERROR_CODE_RESOURCE_EXHAUSTED, GrpcPublicFailureKind::resourceExhausted, false, false);
  // The constructor has already built the ordinary resourceExhausted text. Setting the flag
  // changes what safeFallbackMessage returns, so the text has to be built again afterwards.
  failure.answerTooLarge_ = true;
  failure.text_ = failure.safeFallbackMessage().toUtf8();
  return failure;
}

// Gives four lines: what happened, the state of the data, the retry rule and the next step with
// the diagnostic number at its end. ABORTED, for example, is retryable with a known outcome, so it
// reads kDataKept, kRetryManual and kNextRetryable.
QString GrpcPublicFailure::safeFallbackMessage() const {
  if (answerTooLarge_) {
    // The limit is shown in whole units of 1024 * 1024 bytes; the integer division drops a
    // remainder.
    return QStringLiteral("本地服务的回答超过了客户端能接收的上限（%1 MB），未能接收。请缩小范围后重试")
               .arg(connection::kMaxReceiveMessageBytes / (1024 * 1024)) +
           QLatin1Char('\n') + kDataKept + QLatin1Char('\n') + kRetryNone + QLatin1Char('\n') + kNextFix +
           closingId(diagnosticId());
  }
  return grpcSentence(kind_) + QLatin1Char('\n') + (completionUnknown_ ? kDataUnknown : kDataKept) +
         QLatin1Char('\n') + (retryable_ ? kRetryManual : kRetryNone) + QLatin1Char('\n') +
         (retryable_ ? kNextRetryable : kNextFix) + closingId(diagnosticId());
}

// Takes the identifiers only when the detail names the very code the status was mapped to, else
// returns an unchanged copy. PERMISSION_DENIED maps to ERROR_CODE_PERMISSION_DENIED, so a detail
// with ERROR_CODE_FORBIDDEN is ignored although both mean authorization. The copy goes through the
// constructor, which builds its text anew.
GrpcPublicFailure GrpcPublicFailure::withAccessDetail(const common::GrpcAccessFailureDetail& detail) const {
  if (detail.code() == common::ERROR_CODE_UNSPECIFIED || detail.code() != code_) {
    return *this;
  }
  return GrpcPublicFailure(code_, kind_, retryable_, completionUnknown_,
                           safeIdentifier(QString::fromStdString(detail.feature_id())),
                           safeIdentifier(QString::fromStdString(detail.permission_id())),
                           safeIdentifier(QString::fromStdString(detail.space_id())));
}

CommonPublicFailure::CommonPublicFailure(int code, CommonPublicFailureKind kind, bool retryable, QString featureId,
                                         QString permissionId, QString spaceId, CommonStreamInterruption stream)
    : code_(code),
      kind_(kind),
      retryable_(retryable),
      featureId_(std::move(featureId)),
      permissionId_(std::move(permissionId)),
      spaceId_(std::move(spaceId)),
      stream_(stream) {
  // Counts and replay flags mean something only for an interrupted stream, so they are cleared
  // otherwise. The text is built last because it reads stream_.
  if (!stream_.interrupted) {
    stream_ = {};
  }
  text_ = safeFallbackMessage().toUtf8();
}

QString CommonPublicFailure::safeFallbackMessage() const {
  using K = CommonPublicFailureKind;
  // The kind alone decides the data line here. Conflict, timeout, plugin and internal are left out
  // and ask for a refresh, as the operation may have got partly through.
  const bool unchanged = kind_ == K::authentication || kind_ == K::authorization || kind_ == K::invalidRequest ||
                         kind_ == K::notFound || kind_ == K::connection || kind_ == K::resourceExhausted ||
                         kind_ == K::security;
  QString text = commonSentence(kind_) + QLatin1Char('\n') + (unchanged ? kDataUnchanged : kDataUnknown) +
                 QLatin1Char('\n') + (retryable_ ? kRetryManual : kRetryNone) + QLatin1Char('\n') +
                 (retryable_ ? kNextRetryable : kNextFix);
  if (stream_.interrupted) {
    text += QLatin1Char('\n');
    // The order matters: results already returned outrank any replay flag, so 3 received messages
    // are reported as 3 even if a replay is possible. A replay from the start is offered only with
    // both flags set and nothing sent; one sent message is enough to fall to the last text, which
    // promises nothing.
    if (stream_.receivedMessages > 0) {
      text += QStringLiteral("流状态：组件在返回 ") + QString::number(stream_.receivedMessages) +
              QStringLiteral(" 段结果后中断；已返回内容不会自动重复，未完成部分需要重新提交。");
    } else if (stream_.replayFromStart && stream_.replayRequestAvailable && stream_.sentMessages == 0) {
      text += QStringLiteral("流状态：组件在返回结果前中断；保留了安全的请求快照，可以从头手动重试。");
    } else {
      text += QStringLiteral("流状态：组件流已中断，无法确认远端处理进度；不会自动重复提交。");
    }
  }
  return text + closingId(diagnosticId());
}

// The first detail of the right type with a non-empty value decides. If its bytes do not parse the
// answer is nullopt, and later entries are not tried.
std::optional<common::GrpcAccessFailureDetail> accessFailureDetail(const grpc::Status& status) {
  const auto details = connection::statusDetails(status);
  if (!details) {
    return std::nullopt;
  }
  for (const auto& any : details->details()) {
    const std::string& url = any.type_url();
    if (url.empty() || any.value().empty() || !url.ends_with(kAccessDetailSuffix)) {
      continue;
    }
    common::GrpcAccessFailureDetail detail;
    if (!detail.ParseFromString(any.value())) {
      return std::nullopt;
    }
    return detail;
  }
  return std::nullopt;
}

GrpcPublicFailure grpcPublicFailureFromError(const grpc::Status& status) {
  using K = GrpcPublicFailureKind;
  // gRPC's own refusal of an answer over the channel's receive limit.
  if (status.error_code() == grpc::RESOURCE_EXHAUSTED &&
      status.error_message().starts_with("Received message larger than max")) {
    // Returned ahead of the switch, which would call RESOURCE_EXHAUSTED retryable: the same
    // request would meet the same limit again, so the advice is to narrow it.
    return GrpcPublicFailure::tooLargeAnswer();
  }
  const auto failure = [&]() -> GrpcPublicFailure {
    // The two flags in each answer are retryable and completionUnknown, in that order. The second
    // is true where the server may have done the work though no answer came, as with
    // DEADLINE_EXCEEDED and UNAVAILABLE.
    switch (static_cast<int>(status.error_code())) {
      case grpc::CANCELLED:
        return {common::ERROR_CODE_CONNECTION_CLOSED, K::cancelled, false, false};
      case grpc::INVALID_ARGUMENT:
      case grpc::OUT_OF_RANGE:
        return {common::ERROR_CODE_INVALID_PARAMETER, K::invalidRequest, false, false};
      case grpc::DEADLINE_EXCEEDED:
        return {common::ERROR_CODE_CONNECTION_TIMEOUT, K::timeout, true, true};
      case grpc::NOT_FOUND:
        return {common::ERROR_CODE_NOT_FOUND, K::notFound, false, false};
      case grpc::ALREADY_EXISTS:
      case grpc::ABORTED:
        return {common::ERROR_CODE_CONFLICT, K::conflict, true, false};
      case grpc::PERMISSION_DENIED:
        return {common::ERROR_CODE_PERMISSION_DENIED, K::authorization, false, false};
      case grpc::RESOURCE_EXHAUSTED:
        return {common::ERROR_CODE_RESOURCE_EXHAUSTED, K::resourceExhausted, true, false};
      case grpc::FAILED_PRECONDITION:
        return {common::ERROR_CODE_BUSINESS_RULE_FAILED, K::precondition, false, false};
      case grpc::UNIMPLEMENTED:
        return {common::ERROR_CODE_NOT_IMPLEMENTED, K::unsupported, false, false};
      case grpc::UNAVAILABLE:
        return {common::ERROR_CODE_CONNECTION_FAILED, K::connection, true, true};
      case grpc::UNAUTHENTICATED:
        return {common::ERROR_CODE_AUTHENTICATION_FAILED, K::authentication, false, false};
      // Takes UNKNOWN, INTERNAL, DATA_LOSS and numbers outside gRPC's enum. The outcome is unknown
      // yet no retry is offered, so the text pairs kDataUnknown with kRetryNone.
      default:
        return {common::ERROR_CODE_INTERNAL_ERROR, K::internal, false, true};
    }
  }();
  // Looked up for every status that gets here, not just refusals; the code comparison in
  // withAccessDetail discards a detail that does not belong.
  if (const auto detail = accessFailureDetail(status)) {
    return failure.withAccessDetail(*detail);
  }
  return failure;
}

GrpcPublicFailure grpcPublicFailureFromError(const GrpcStatusError& error) {
  return grpcPublicFailureFromError(error.status());
}

CommonPublicFailure commonPublicFailureFromError(const common::Error* error) {
  // Stays in force when there is no error object or when isFailureCode rejects its code, so the
  // caller gets a failure in every case.
  int code = common::ERROR_CODE_INTERNAL_ERROR;
  if (error != nullptr && protocol::common::isFailureCode(*error)) {
    code = error->code();
  }
  const auto [kind, retryable] = classifyCommon(code);
  if (error == nullptr) {
    return {code, kind, retryable};
  }
  const auto& metadata = error->metadata();
  QString featureId = safeValue(metadata, "feature_id");
  // The second key is tried when the first is missing and also when its value was refused as an
  // identifier.
  if (featureId.isEmpty()) {
    featureId = safeValue(metadata, "ability_id");
  }
  CommonStreamInterruption stream;
  stream.interrupted = isExactlyTrue(metadata, "plugin_stream_interrupted");
  if (stream.interrupted) {
    stream.replayFromStart = isExactlyTrue(metadata, "replay_from_start");
    stream.replayRequestAvailable = isExactlyTrue(metadata, "replay_request_available");
    stream.sentMessages = countValue(metadata, "sent_messages");
    stream.receivedMessages = countValue(metadata, "received_messages");
  }
  return {code, kind, retryable, featureId, safeValue(metadata, "permission_id"), safeValue(metadata, "space_id"),
          stream};
}

QString publicErrorMessage(const grpc::Status& status) { return grpcPublicFailureFromError(status).safeFallbackMessage(); }

QString publicErrorMessage(const common::Error& error) { return commonPublicFailureFromError(&error).safeFallbackMessage(); }

QString safePublicMessage(const common::Error& error) { return publicErrorMessage(error); }

// Tells a refusal from an outage. Raw status codes are compared directly and agree with the
// mapping in grpcPublicFailureFromError; a wire error is classified first, so
// ERROR_CODE_TOKEN_EXPIRED counts as a refusal and ERROR_CODE_TIMEOUT does not. A null pointer is
// no refusal.
bool refusesTheSession(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const GrpcStatusError& e) {
    return e.code() == grpc::StatusCode::UNAUTHENTICATED || e.code() == grpc::StatusCode::PERMISSION_DENIED;
  } catch (const GrpcPublicFailure& e) {
    return e.kind() == GrpcPublicFailureKind::authentication || e.kind() == GrpcPublicFailureKind::authorization;
  } catch (const CommonPublicFailure& e) {
    return e.kind() == CommonPublicFailureKind::authentication || e.kind() == CommonPublicFailureKind::authorization;
  } catch (const common::Error& e) {
    const CommonPublicFailureKind kind = commonPublicFailureFromError(e).kind();
    return kind == CommonPublicFailureKind::authentication || kind == CommonPublicFailureKind::authorization;
  } catch (const core::state::SessionEnded&) {
    return true;
  } catch (...) {
    // Any other failure is no refusal of the session: the caller reopens as after an outage.
    return false;
  }
}

QString publicErrorMessage(const std::exception_ptr& error) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const GrpcStatusError& e) {
      // Mapped anew because the exception's own text quotes the server's message.
      return grpcPublicFailureFromError(e).safeFallbackMessage();
    } catch (const GrpcPublicFailure& e) {
      return e.safeFallbackMessage();
    } catch (const CommonPublicFailure& e) {
      return e.safeFallbackMessage();
    } catch (const common::Error& e) {
      return publicErrorMessage(e);
    } catch (const core::paging::ReopenFailure& e) {
      return e.fallbackText();
    } catch (const core::paging::PagingFailure& e) {
      // A page without a text table still names it plainly rather than as an internal failure.
      return e.fallbackText();
    } catch (const core::paging::StreamEnded& e) {
      return e.fallbackText();
    } catch (const core::connection::NodeAgentGone& e) {
      return e.fallbackText();
    } catch (const core::state::SessionEnded&) {
      // An ended session reads like a response with an unauthorized code: the user is asked to
      // sign in again.
      return CommonPublicFailure(vantrel::client::common::ERROR_CODE_UNAUTHORIZED,
                                 CommonPublicFailureKind::authentication, false)
          .safeFallbackMessage();
    } catch (...) {
    }
  }
  // Reached by a null pointer and by an exception of a type not listed above, whose handler is
  // empty so that control falls through to the internal failure's text.
  return commonPublicFailureFromError(nullptr).safeFallbackMessage();
}

}  // namespace core::services
