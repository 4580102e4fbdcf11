/*
 * Keeps a list of images together with the size they must share, which is the size of the first
 * one. Adding and removing update the reference and the mismatch flag along with the entries, so
 * reading them costs no scan.
 */
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_models.h"

#include <algorithm>

namespace features::image_tools {

bool BatchWatermarkFileList::contains(const QString& path) const {
  return std::any_of(files_.begin(), files_.end(), [&](const BatchWatermarkFile& f) { return f.path == path; });
}

bool BatchWatermarkFileList::isMismatched(const BatchWatermarkFile& file) const {
  return reference_ && file.size() != *reference_;
}

bool BatchWatermarkFileList::add(BatchWatermarkFile file) {
  if (contains(file.path)) {
    return false;
  }
  // Taken after the duplicate check, so a refused path uses up no id. The counter is not reset by
  // clear, which keeps old ids from matching new entries.
  file.id = nextId_++;
  if (!reference_) {
    reference_ = file.size();
  }
  if (file.size() != *reference_) {
    mismatch_ = true;
  }
  files_.append(std::move(file));
  return true;
}

void BatchWatermarkFileList::removeAt(qsizetype index) {
  if (index < 0 || index >= files_.size()) {
    return;
  }
  files_.removeAt(index);
  updateSizeInfo();
}

void BatchWatermarkFileList::removeInvalid() {
  if (reference_) {
    // The image that set the reference matches it and stays, so the reference needs no update
    // here.
    files_.removeIf([this](const BatchWatermarkFile& f) { return f.size() != *reference_; });
  }
  mismatch_ = false;
}

void BatchWatermarkFileList::clear() {
  files_.clear();
  reference_.reset();
  mismatch_ = false;
}

BatchWatermarkFile* BatchWatermarkFileList::find(quint64 id) {
  const auto it = std::find_if(files_.begin(), files_.end(), [id](const BatchWatermarkFile& f) { return f.id == id; });
  return it == files_.end() ? nullptr : &*it;
}

void BatchWatermarkFileList::updateSizeInfo() {
  if (files_.isEmpty()) {
    reference_.reset();
    mismatch_ = false;
    return;
  }
  reference_ = files_.first().size();
  mismatch_ = std::any_of(files_.begin(), files_.end(), [this](const BatchWatermarkFile& f) { return f.size() != *reference_; });
}

}  // namespace features::image_tools
