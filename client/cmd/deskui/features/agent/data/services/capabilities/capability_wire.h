#pragma once

// Small readings of wire fields that the capability mappers share.

#include "features/agent/data/services/runtime/llm_run_mappers.h"
#include "features/agent/domain/models/run_approval.h"
#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <google/protobuf/repeated_ptr_field.h>

#include <optional>
#include <string>

namespace features::agent::capability_wire {

[[nodiscard]] inline QStringList textsOf(const google::protobuf::RepeatedPtrField<std::string>& texts) {
  QStringList out;
  for (const auto& text : texts) {
    out.append(QString::fromStdString(text));
  }
  return out;
}

// The time of a timestamp field, only when the field is present.
template <class Timestamp>
[[nodiscard]] std::optional<QDateTime> timeIf(bool present, const Timestamp& timestamp) {
  return present ? std::optional<QDateTime>(dateTimeOf(timestamp)) : std::nullopt;
}

// A message kept unread, in the shared deterministic encoding.
template <class Message>
[[nodiscard]] WireMessageCopy copyOf(const Message& message) {
  return WireMessageCopy{protocol::common::deterministicBytes(message)};
}

template <class Message>
[[nodiscard]] QList<WireMessageCopy> copiesOf(const google::protobuf::RepeatedPtrField<Message>& messages) {
  QList<WireMessageCopy> out;
  for (const auto& message : messages) {
    out.append(copyOf(message));
  }
  return out;
}

}  // namespace features::agent::capability_wire
