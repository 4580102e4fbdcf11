#pragma once

// What a node-agent conversion answered, as the conversion pages read it. A refusal is an
// answer: success is false and the error, when the answer carried one, is its safe public message.

#include <QString>

#include <optional>

namespace features::convert_tools {

struct ConvertAnswer final {
  bool success = false;
  QString outputFile;
  std::optional<QString> error;
};

}  // namespace features::convert_tools
