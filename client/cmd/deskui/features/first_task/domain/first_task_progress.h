#pragma once

// The four milestones of a new user's first knowledge task, in the order they are meant to
// be reached: import files, search them, get an AI answer on them, save a result.

namespace features::first_task {

enum class FirstTaskStage { importFiles, searchFiles, askAi, saveResult, completed };

struct FirstTaskProgress final {
  bool importSubmitted = false;
  bool searchSucceeded = false;
  bool aiAnswerSucceeded = false;
  bool resultSaved = false;

  // The first milestone not reached; a later one that is set does not move past it.
  [[nodiscard]] constexpr FirstTaskStage stage() const {
    if (!importSubmitted) return FirstTaskStage::importFiles;
    if (!searchSucceeded) return FirstTaskStage::searchFiles;
    if (!aiAnswerSucceeded) return FirstTaskStage::askAi;
    if (!resultSaved) return FirstTaskStage::saveResult;
    return FirstTaskStage::completed;
  }
  [[nodiscard]] constexpr bool completed() const { return stage() == FirstTaskStage::completed; }
  // How many flags are set, whatever their order.
  [[nodiscard]] constexpr int completedCount() const {
    return int(importSubmitted) + int(searchSucceeded) + int(aiAnswerSucceeded) + int(resultSaved);
  }
  bool operator==(const FirstTaskProgress&) const = default;
};

}  // namespace features::first_task
