#pragma once

// The OCR debug tab's list of images and the settings of its next run, kept for the whole run of
// the program: leaving the page and coming back shows the same list, selection, options and flags.
// An image is its path and size: its bytes are read only when a run sends it.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/async/lifetime.h"
#include "core/state/state.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/models/image_item.h"

namespace features::plugin_manager {

// The cancel of one run: the page asks, the run hears it (at once when it listens, else when it
// next looks).
class OcrRunControl final {
 public:
  void cancel() {
    if (cancelled_) {
      return;
    }
    cancelled_ = true;
    if (auto listener = std::exchange(listener_, nullptr)) {
      listener();
    }
  }
  [[nodiscard]] bool cancelled() const { return cancelled_; }
  // Replaces the listener; called once at most, on the cancel.
  void onCancel(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  bool cancelled_ = false;
  std::function<void()> listener_;
};

struct BatchRecognitionState final {
  std::vector<ImageItemPtr> images;
  int selectedIndex = -1;
  bool isProcessing = false;
  double progress = 0.0;
  int completedCount = 0;
  ocr_debug::OcrOptions uiOptions;
  bool continueOnError = true;
  bool preserveOrder = false;
  // The running batch's cancel; none between runs and for one image.
  std::shared_ptr<OcrRunControl> run;

  [[nodiscard]] ImageItemPtr selected() const {
    return selectedIndex >= 0 && selectedIndex < static_cast<int>(images.size())
               ? images[static_cast<std::size_t>(selectedIndex)]
               : nullptr;
  }
};

// Every operation publishes a new state and is heard, also when nothing but the items' own
// fields changed; the items are shared between the old and the new state.
class BatchRecognitionNotifier final : public core::state::Notifier<BatchRecognitionState> {
 public:
  BatchRecognitionState build() override { return BatchRecognitionState{}; }
  [[nodiscard]] bool updateShouldNotify(const BatchRecognitionState&, const BatchRecognitionState&) const override {
    return true;
  }

  // Drops new items whose path is already listed (new items are not compared with each other).
  void addImages(const std::vector<ImageItemPtr>& items);
  void selectImage(int index);
  void removeImage(int index);
  void clearImages();
  void updateOptions(const ocr_debug::OcrOptions& options);
  void updateBatchParams(std::optional<bool> continueOnError, std::optional<bool> preserveOrder);
  // Also makes a batch's cancel.
  void startProcessing();
  void updateProgress(int completedCount, double progress);
  // Asks the running run to stop; nothing without one.
  void cancelProcessing();
  void endProcessing();
  void notifyStateChanged();

  // Expires with the notifier: a run that outlives its page checks it before each update.
  [[nodiscard]] core::async::LifetimeToken lifetime() const { return lifetime_.token(); }

 private:
  core::async::Lifetime lifetime_;
};

extern const core::state::NotifierProvider<BatchRecognitionNotifier> batchRecognitionProvider;

}  // namespace features::plugin_manager
