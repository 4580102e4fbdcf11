#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace google::protobuf {
class MessageLite;
}

namespace vantrel::client::common {
class Error;
}

namespace protocol::common {

// The deterministic binary encoding (map entries sorted): the form in which two messages are
// compared byte for byte.
[[nodiscard]] QByteArray deterministicBytes(const google::protobuf::MessageLite& message);
[[nodiscard]] bool sameEncoding(const google::protobuf::MessageLite& a, const google::protobuf::MessageLite& b);

// A response error is a failure when its code is neither unspecified nor success.
[[nodiscard]] bool isFailureCode(const vantrel::client::common::Error& error);

[[nodiscard]] inline QString fromStd(const std::string& text) { return QString::fromStdString(text); }
[[nodiscard]] inline std::string toStd(const QString& text) { return text.toStdString(); }

}  // namespace protocol::common
