/*
 * Keeps the image list and run settings by copying the state, changing the copy and publishing it
 * with setState. The copies share the same image items, so a run's writes to an item show in every
 * state at once but are heard only after a publication. A run goes from startProcessing through
 * updateProgress to endProcessing, and cancelProcessing only signals the run's control.
 */
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/debug_providers.h"

#include <QSet>
#include <utility>

namespace features::plugin_manager {

void BatchRecognitionNotifier::addImages(const std::vector<ImageItemPtr>& items) {
  QSet<QString> listed;
  for (const auto& item : state().images) {
    listed.insert(item->path);
  }
  auto next = state();
  bool added = false;
  for (const auto& item : items) {
    if (!listed.contains(item->path)) {
      next.images.push_back(item);
      added = true;
    }
  }
  if (added) {
    setState(std::move(next));
  }
}

// The index is stored unchecked; selected() returns null for one outside the list, and -1 means no
// selection.
void BatchRecognitionNotifier::selectImage(int index) {
  auto next = state();
  next.selectedIndex = index;
  setState(std::move(next));
}

void BatchRecognitionNotifier::removeImage(int index) {
  auto next = state();
  if (index < 0 || index >= static_cast<int>(next.images.size())) {
    return;
  }
  next.images.erase(next.images.begin() + index);
  // The selection follows its image: with 3 selected, removing 1 makes it 2, removing 3 clears it
  // to -1 and removing 5 leaves it at 3.
  if (next.selectedIndex == index) {
    next.selectedIndex = -1;
  } else if (next.selectedIndex > index) {
    --next.selectedIndex;
  }
  setState(std::move(next));
}

void BatchRecognitionNotifier::clearImages() {
  auto next = state();
  next.images.clear();
  next.selectedIndex = -1;
  next.progress = 0.0;
  next.completedCount = 0;
  setState(std::move(next));
}

void BatchRecognitionNotifier::updateOptions(const ocr_debug::OcrOptions& options) {
  auto next = state();
  next.uiOptions = options;
  setState(std::move(next));
}

void BatchRecognitionNotifier::updateBatchParams(std::optional<bool> continueOnError,
                                                 std::optional<bool> preserveOrder) {
  auto next = state();
  next.continueOnError = continueOnError.value_or(next.continueOnError);
  next.preserveOrder = preserveOrder.value_or(next.preserveOrder);
  setState(std::move(next));
}

void BatchRecognitionNotifier::startProcessing() {
  auto next = state();
  // Old outcomes are cleared in the shared items themselves, so a repeated run starts with each
  // image pending.
  for (const auto& item : next.images) {
    item->status = ImageItemStatus::pending;
    item->result.reset();
    item->errorMessage.reset();
  }
  next.isProcessing = true;
  next.progress = 0.0;
  next.completedCount = 0;
  // A batch can be stopped; one image ends with its own call's deadline.
  next.run = next.images.size() > 1 ? std::make_shared<OcrRunControl>() : nullptr;
  setState(std::move(next));
}

void BatchRecognitionNotifier::cancelProcessing() {
  if (const auto run = state().run) {
    run->cancel();
    // Only the control changed, so the same state is published again to let the page show the
    // request; isProcessing stays true until endProcessing.
    setState(state());
  }
}

void BatchRecognitionNotifier::updateProgress(int completedCount, double progress) {
  auto next = state();
  next.completedCount = completedCount;
  next.progress = progress;
  setState(std::move(next));
}

void BatchRecognitionNotifier::endProcessing() {
  auto next = state();
  next.isProcessing = false;
  next.run.reset();
  setState(std::move(next));
}

// Meant for use after an item's fields were changed in place, which by itself notifies nobody.
void BatchRecognitionNotifier::notifyStateChanged() { setState(state()); }

}  // namespace features::plugin_manager

namespace features::plugin_manager {

const core::state::NotifierProvider<BatchRecognitionNotifier> batchRecognitionProvider(
    {.name = "batchRecognitionProvider"});

}  // namespace features::plugin_manager
