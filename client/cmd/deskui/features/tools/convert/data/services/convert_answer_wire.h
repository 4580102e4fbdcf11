#pragma once

// The one reading of every conversion answer: they all carry a common error, a success flag and
// the written path. For the data layer.

#include "core/services/public_failure_wire.h"
#include "features/tools/convert/domain/convert_answer.h"

namespace features::convert_tools {

template <class Response>
[[nodiscard]] ConvertAnswer convertAnswerFromWire(const Response& response) {
  return {.success = response.success(),
          .outputFile = QString::fromStdString(response.output_file()),
          .error = response.has_error() ? std::optional<QString>(core::services::safePublicMessage(response.error()))
                                        : std::nullopt};
}

}  // namespace features::convert_tools
