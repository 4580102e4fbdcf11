#pragma once

#include "protocol/common/wire.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace google::protobuf {
class MessageLite;
}

namespace protocol::llm {

// A fresh random UUID v4 in its 36-character text form.
[[nodiscard]] QString newRequestId();

// Lower-case hexadecimal, two digits per byte.
[[nodiscard]] QString lowerHex(const std::string& bytes);

// An enum value as the client reads it: a number it does not know reads as 0. The
// number itself stays in the message and is written back when it is encoded again.
template <typename Enum>
[[nodiscard]] Enum knownOrZero(int value, bool (*isValid)(int)) {
  return isValid(value) ? static_cast<Enum>(value) : static_cast<Enum>(0);
}

using protocol::common::fromStd;
using protocol::common::toStd;

// A request that the client refuses to send. name is the offending argument, when the
// rule names one; value describes the offending value.
class ArgumentError final : public std::invalid_argument {
public:
  explicit ArgumentError(const QString& message, QString name = {}, QString value = {})
      : std::invalid_argument(message.toStdString()), name_(std::move(name)), value_(std::move(value)) {}
  [[nodiscard]] const QString& name() const { return name_; }
  [[nodiscard]] const QString& value() const { return value_; }

private:
  QString name_;
  QString value_;
};

}  // namespace protocol::llm
