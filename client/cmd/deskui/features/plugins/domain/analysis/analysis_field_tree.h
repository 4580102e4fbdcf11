#pragma once

// A worker's answer as a plain tree of its set fields, for the debug console's raw output: each
// message lists its fields in field-number order, each named by its number.

#include <QList>
#include <QString>

namespace features::plugin_manager::analysis {

struct AnalysisFieldNode final {
  // integer: 32-bit integers and enums (their numbers); real: floats and doubles; text: strings,
  // bytes and 64-bit integers (decimal), which the raw output quotes.
  enum class Kind { integer, real, text, boolean, message, list };

  // The field number; empty for the items of a list.
  QString name;
  Kind kind = Kind::message;
  // A scalar as the printed form shows it.
  QString text;
  double number = 0;
  bool boolean = false;
  // A message's fields, or a list's items, in order.
  QList<AnalysisFieldNode> children;

  bool operator==(const AnalysisFieldNode&) const = default;
};

}  // namespace features::plugin_manager::analysis
