#pragma once

// The shared part of mapping speech and media messages to client records: common errors,
// profile authorities, unknown enum numbers and deterministic bytes.

#include "features/voice/domain/speech_records.h"

#include <google/protobuf/message_lite.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace vantrel::client::common {
class Error;
}
namespace vantrel::facade::identity {
class ProfileAuthority;
}

namespace features::voice::wire {

[[nodiscard]] inline QByteArray raw(const std::string& s) { return QByteArray::fromStdString(s); }
[[nodiscard]] inline std::string raw(const QByteArray& b) { return b.toStdString(); }

// The deterministic encoding, the one form in which messages are compared byte for byte.
[[nodiscard]] QByteArray encoded(const google::protobuf::MessageLite& message);

// A protocol enum number as the client enum of the same numbers; an unknown number reads as 0.
template <class E>
[[nodiscard]] E enumOf(int number, bool (*isValid)(int)) {
  return isValid(number) ? static_cast<E>(number) : static_cast<E>(0);
}

[[nodiscard]] NodeError nodeErrorOf(const vantrel::client::common::Error& error);
template <class M>
[[nodiscard]] std::optional<NodeError> errorOf(const M& message) {
  return message.has_error() ? std::optional(nodeErrorOf(message.error())) : std::nullopt;
}

[[nodiscard]] ProfileAuthority authorityOf(const vantrel::facade::identity::ProfileAuthority& authority);

}  // namespace features::voice::wire
