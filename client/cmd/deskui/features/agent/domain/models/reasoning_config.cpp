/*
 * Turns wire numbers into reasoning efforts and builds the efforts a model supports, so that a
 * chosen effort can be checked against them. The factory of() keeps the default effort within the
 * supported list, or answers the fallback.
 */
#include "features/agent/domain/models/reasoning_config.h"

namespace features::agent {

RunReasoningEffort reasoningEffortFromWire(int wireEffort) {
  switch (wireEffort) {
    case 1: return RunReasoningEffort::disabled;
    case 2: return RunReasoningEffort::low;
    case 3: return RunReasoningEffort::medium;
    case 4: return RunReasoningEffort::high;
    default: return RunReasoningEffort::automatic;
  }
}

ModelReasoningCapabilities ModelReasoningCapabilities::fallback() {
  return ModelReasoningCapabilities{{RunReasoningEffort::disabled}, RunReasoningEffort::disabled, 0};
}

ModelReasoningCapabilities ModelReasoningCapabilities::of(const QList<RunReasoningEffort>& efforts,
                                                         RunReasoningEffort defaultEffort, int minimumOutputTokens) {
  // Keeps the order of first appearance: automatic, low, low, high becomes low, high.
  QList<RunReasoningEffort> supported;
  for (const auto effort : efforts) {
    if (effort != RunReasoningEffort::automatic && !supported.contains(effort)) {
      supported.append(effort);
    }
  }
  // A default of automatic also ends here, since the loop has dropped it. The given
  // minimumOutputTokens is then replaced by 0.
  if (supported.isEmpty() || !supported.contains(defaultEffort)) {
    return fallback();
  }
  return ModelReasoningCapabilities{supported, defaultEffort, minimumOutputTokens};
}

bool ModelReasoningCapabilities::supports(RunReasoningEffort effort) const {
  // Automatic is accepted though the list never names it.
  return effort == RunReasoningEffort::automatic || supportedEfforts.contains(effort);
}

RunReasoningEffort ModelReasoningCapabilities::effectiveEffort(RunReasoningEffort chosen) const {
  return supports(chosen) ? chosen : RunReasoningEffort::automatic;
}

}  // namespace features::agent
