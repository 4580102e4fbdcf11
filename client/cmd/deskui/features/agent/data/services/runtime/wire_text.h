#pragma once

// Protocol strings in the client's text type.

#include <google/protobuf/repeated_ptr_field.h>

#include <QString>
#include <QStringList>

#include <string>

namespace features::agent::wire {

[[nodiscard]] inline QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

[[nodiscard]] inline QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& list) {
  QStringList out;
  out.reserve(list.size());
  for (const auto& s : list) {
    out.append(text(s));
  }
  return out;
}

}  // namespace features::agent::wire
