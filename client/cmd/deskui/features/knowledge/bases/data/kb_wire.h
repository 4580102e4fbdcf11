#pragma once

// Small readings shared by the knowledge converters.

#include <google/protobuf/timestamp.pb.h>

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

namespace features::knowledge_base::wire {

// Client enumerations that list the wire values 0..last in order: a known number is the member's
// position, anything else the fallback.
template <class E>
[[nodiscard]] E inOrder(int wire, int last, E fallback = static_cast<E>(0)) {
  return wire >= 0 && wire <= last ? static_cast<E>(wire) : fallback;
}

// A protocol time as local time (to the millisecond); none when the message does not carry it.
[[nodiscard]] inline std::optional<QDateTime> optionalLocalTime(bool present, const google::protobuf::Timestamp& t) {
  if (!present) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(t.seconds() * 1000 + t.nanos() / 1000000).toLocalTime();
}

}  // namespace features::knowledge_base::wire
