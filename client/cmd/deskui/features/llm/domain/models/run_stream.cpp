/*
 * Checks a run's input binding: voice input needs all three ids, non-empty, without outer
 * whitespace and at most 128, 64 and 128 UTF-16 units long; other origins must leave them empty.
 */
#include "features/llm/domain/models/run_stream.h"

#include "core/utils/text_rules.h"

namespace features::llm {

bool RunInputBinding::validId(const QString& id, qsizetype limit) {
  return !id.isEmpty() && core::utils::trimmed(id) == id && id.size() <= limit;
}

bool RunInputBinding::isValid() const {
  if (origin == RunInputOrigin::voice) {
    return validId(mediaSessionId, 128) && validId(mediaSessionGeneration, 64) && validId(inputTurnId, 128);
  }
  return mediaSessionId.isEmpty() && mediaSessionGeneration.isEmpty() && inputTurnId.isEmpty();
}

}  // namespace features::llm
