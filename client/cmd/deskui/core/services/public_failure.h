#pragma once

// The two public forms of a failure that crosses from the node agent into the client. Nothing of
// the node agent's own error text reaches them: codes, flags and safe identifiers only. What reads
// the wire's error messages is in core/services/public_failure_wire.h, for the data layer.

#include <QByteArray>
#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace grpc {
class Status;
}

namespace vantrel::client::common {
class GrpcAccessFailureDetail;
}

namespace core::services {

// "VT-" and the code's number padded to four digits; the unspecified code reads as 2000.
[[nodiscard]] QString stableDiagnosticId(int code);
// The enumeration name of a code ("ERROR_CODE_CONNECTION_FAILED"); the number for unknown ones.
[[nodiscard]] QString errorCodeName(int code);

// The text trimmed when it is an identifier of 1..128 characters (a letter or digit first, then
// letters, digits, "_", ".", ":" or "-"); otherwise the empty text.
[[nodiscard]] QString safeIdentifier(const QString& text);

// A call that ended with a gRPC status other than OK, thrown by wrappers that do not map failures.
class GrpcStatusError final : public std::exception {
 public:
  GrpcStatusError(int code, std::string message, std::string details = {});
  explicit GrpcStatusError(const grpc::Status& status);

  [[nodiscard]] int code() const { return code_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  // The serialised google.rpc.Status of the "grpc-status-details-bin" trailer, if any.
  [[nodiscard]] const std::string& details() const { return details_; }
  [[nodiscard]] grpc::Status status() const;
  // "gRPC Error (code: 14, codeName: UNAVAILABLE, message: ...)".
  [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }

 private:
  int code_;
  std::string message_;
  std::string details_;
  std::string text_;
};

enum class GrpcPublicFailureKind {
  authentication,
  authorization,
  cancelled,
  connection,
  timeout,
  invalidRequest,
  notFound,
  conflict,
  precondition,
  resourceExhausted,
  unsupported,
  internal,
};

class GrpcPublicFailure final : public std::exception {
 public:
  GrpcPublicFailure(int code, GrpcPublicFailureKind kind, bool retryable, bool completionUnknown,
                    QString featureId = {}, QString permissionId = {}, QString spaceId = {});

  [[nodiscard]] int code() const { return code_; }
  [[nodiscard]] GrpcPublicFailureKind kind() const { return kind_; }
  [[nodiscard]] bool retryable() const { return retryable_; }
  [[nodiscard]] bool completionUnknown() const { return completionUnknown_; }
  [[nodiscard]] const QString& featureId() const { return featureId_; }
  [[nodiscard]] const QString& permissionId() const { return permissionId_; }
  [[nodiscard]] const QString& spaceId() const { return spaceId_; }
  [[nodiscard]] QString diagnosticId() const { return stableDiagnosticId(code_); }
  [[nodiscard]] QString safeFallbackMessage() const;
  // The text form is the safe message.
  [[nodiscard]] const char* what() const noexcept override { return text_.constData(); }

  // A copy with the detail's identifiers, when the detail repeats this failure's code.
  [[nodiscard]] GrpcPublicFailure withAccessDetail(const vantrel::client::common::GrpcAccessFailureDetail& detail) const;

  // An answer larger than the client takes (core/connection/message_limits.h): its message says so
  // instead of blaming the node agent's resources.
  [[nodiscard]] bool answerTooLarge() const { return answerTooLarge_; }
  [[nodiscard]] static GrpcPublicFailure tooLargeAnswer();

 private:
  int code_;
  GrpcPublicFailureKind kind_;
  bool retryable_;
  bool completionUnknown_;
  QString featureId_;
  QString permissionId_;
  QString spaceId_;
  bool answerTooLarge_ = false;
  QByteArray text_;
};

enum class CommonPublicFailureKind {
  authentication,
  authorization,
  invalidRequest,
  notFound,
  conflict,
  timeout,
  connection,
  resourceExhausted,
  security,
  plugin,
  internal,
};

struct CommonStreamInterruption final {
  bool interrupted = false;
  bool replayFromStart = false;
  bool replayRequestAvailable = false;
  qint64 sentMessages = 0;
  qint64 receivedMessages = 0;
};

class CommonPublicFailure final : public std::exception {
 public:
  CommonPublicFailure(int code, CommonPublicFailureKind kind, bool retryable, QString featureId = {},
                      QString permissionId = {}, QString spaceId = {}, CommonStreamInterruption stream = {});

  [[nodiscard]] int code() const { return code_; }
  [[nodiscard]] CommonPublicFailureKind kind() const { return kind_; }
  [[nodiscard]] bool retryable() const { return retryable_; }
  [[nodiscard]] const QString& featureId() const { return featureId_; }
  [[nodiscard]] const QString& permissionId() const { return permissionId_; }
  [[nodiscard]] const QString& spaceId() const { return spaceId_; }
  [[nodiscard]] bool pluginStreamInterrupted() const { return stream_.interrupted; }
  [[nodiscard]] bool replayFromStart() const { return stream_.replayFromStart; }
  [[nodiscard]] bool replayRequestAvailable() const { return stream_.replayRequestAvailable; }
  [[nodiscard]] qint64 sentMessages() const { return stream_.sentMessages; }
  [[nodiscard]] qint64 receivedMessages() const { return stream_.receivedMessages; }
  [[nodiscard]] QString diagnosticId() const { return stableDiagnosticId(code_); }
  [[nodiscard]] QString safeFallbackMessage() const;
  [[nodiscard]] const char* what() const noexcept override { return text_.constData(); }

 private:
  int code_;
  CommonPublicFailureKind kind_;
  bool retryable_;
  QString featureId_;
  QString permissionId_;
  QString spaceId_;
  CommonStreamInterruption stream_;
  QByteArray text_;
};

// Maps the status code (the table of public failures), then applies the access failure detail
// found among the status details.
[[nodiscard]] GrpcPublicFailure grpcPublicFailureFromError(const grpc::Status& status);
[[nodiscard]] GrpcPublicFailure grpcPublicFailureFromError(const GrpcStatusError& error);

// The user-facing text of any caught failure; never the failure's own text.
[[nodiscard]] QString publicErrorMessage(const std::exception_ptr& error);

// A refusal of the session or of its permission (UNAUTHENTICATED, PERMISSION_DENIED), raised or
// mapped: each new call would only repeat it until the next sign-in.
[[nodiscard]] bool refusesTheSession(const std::exception_ptr& error);
[[nodiscard]] QString publicErrorMessage(const grpc::Status& status);

}  // namespace core::services
