/*
 * Copies a protobuf repeated string field into a QStringList, element by element and in the same
 * order; an empty field gives an empty list.
 */
#pragma once

// Protocol strings in the client's text type.

#include "protocol/common/wire.h"

#include <google/protobuf/repeated_ptr_field.h>

#include <QString>
#include <QStringList>

#include <string>

namespace features::agent::wire {

[[nodiscard]] inline QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& list) {
  QStringList out;
  out.reserve(list.size());
  for (const auto& s : list) {
    out.append(protocol::common::fromStd(s));
  }
  return out;
}

}  // namespace features::agent::wire
