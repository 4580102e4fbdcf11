#pragma once

// The reasoning effort and collaboration mode that a turn asks for.

#include <QList>

namespace features::agent {

// automatic leaves the effort to the model and is never listed as a supported effort.
enum class RunReasoningEffort { automatic, disabled, low, medium, high };

// Wire REASONING_EFFORT_DISABLED .. _HIGH (1..4) map by name; 0 and unknown numbers are automatic.
[[nodiscard]] RunReasoningEffort reasoningEffortFromWire(int wireEffort);

struct ModelReasoningCapabilities final {
  QList<RunReasoningEffort> supportedEfforts;
  RunReasoningEffort defaultEffort = RunReasoningEffort::disabled;
  int minimumOutputTokens = 0;

  bool operator==(const ModelReasoningCapabilities&) const = default;

  // Supported [disabled], default disabled, minimum 0.
  [[nodiscard]] static ModelReasoningCapabilities fallback();
  // Drops automatic and repeats; answers the fallback when no effort remains or the default is not
  // among the supported ones.
  [[nodiscard]] static ModelReasoningCapabilities of(const QList<RunReasoningEffort>& efforts,
                                                    RunReasoningEffort defaultEffort, int minimumOutputTokens);

  [[nodiscard]] bool supports(RunReasoningEffort effort) const;
  // The chosen effort when the model supports it, else automatic.
  [[nodiscard]] RunReasoningEffort effectiveEffort(RunReasoningEffort chosen) const;
};

// The chat session state starts at execute.
enum class RunCollaborationMode { execute, plan, review };

}  // namespace features::agent
