#pragma once

// Where the tool pages get their input files: the native pickers (replaceable, so that page
// flows are tested without dialogs), folder scans and dropped paths. The scans are plain file
// work and may run on a worker thread; the pickers run on the UI thread.

#include "core/file/local_failure.h"
#include "core/file/picture_memory.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace features::image_tools {

// The text after the last "." (the whole path when it has none), in lower case.
[[nodiscard]] QString imageToolPathExtension(const QString& path);
// The path's extension is one of the given lower-case extensions.
[[nodiscard]] bool hasImageToolExtension(const QString& path, const QStringList& extensions);
// The part of the path after its last "/".
[[nodiscard]] QString imageToolFileName(const QString& path);

// Why a picked, dropped or scanned file was left out of a page's list.
// needsMemory: within the cap, but its read would hold more memory than the bound allows.
enum class ImageToolSkipReason { missing, empty, unreadable, notImage, incomplete, tooLarge, needsMemory };

// One file offered to a page's list: its record, or why it was left out.
template <class Item>
struct ImageToolItemLoad final {
  std::optional<Item> item;
  ImageToolSkipReason reason = ImageToolSkipReason::notImage;  // when there is no item
  QSize claimedSize;  // tooLarge, needsMemory: the size its header names
  core::file::PictureMemoryNeed memory;  // needsMemory: what its read would hold
  // unreadable: the cause the opener or the reader found (a pipe, a broken link, a file changed
  // while it was read, a reader that ended), told in the opener's words.
  std::optional<core::file::LocalFailureCause> cause;
  QString error;      // the library's text of a failed read, for the debug log
};

// The size a decode of the file gives, from its header alone (no pixels are decoded); none with
// the reason when nothing stands at the path, the file is empty, the opener refuses it (with its
// cause: a folder, a pipe, a device, a socket, a broken link), its reader ended, it is no picture,
// is cut short before its header ends, names more than kMaxImagePixels or would be read past the
// memory bound.
[[nodiscard]] ImageToolItemLoad<QSize> readListedImageSizeNow(const QString& path);

// The record made from the size, or the load's reason carried over.
template <class Item, class Make>
[[nodiscard]] ImageToolItemLoad<Item> listedImageLoad(const QString& path, Make make) {
  const ImageToolItemLoad<QSize> size = readListedImageSizeNow(path);
  if (!size.item) {
    return {.reason = size.reason, .claimedSize = size.claimedSize, .memory = size.memory, .cause = size.cause,
            .error = size.error};
  }
  return {.item = make(*size.item)};
}

// Every file (links followed; directories and broken links passed over) below the folder whose
// extension is accepted, sorted by code-unit order of the full path. A folder reached twice
// through links is listed once. Raises core::file::FileError when a folder cannot be listed.
[[nodiscard]] QStringList scanImageFolderNow(const QString& folder, const QStringList& extensions);

// The same walk in the order the file system delivers the entries, unsorted; a listing error
// ends the walk quietly with what was found so far.
[[nodiscard]] QStringList scanImageFolderQuietlyNow(const QString& folder, const QStringList& extensions);

// Dropped paths in their order: folders expanded by the scan above, any other path of an accepted
// extension as it is (a pipe or a broken link too, for its load to name), anything else skipped. With `unique`, each path once (first place kept). Raises what the scan
// raises.
[[nodiscard]] QStringList resolveDroppedImagePathsNow(const QStringList& dropped, const QStringList& extensions,
                                                      bool unique, bool quietScans = false);

// The file picker's filter of the extensions: "图片 (*.jpg *.png *.JPG *.PNG)" with the label in the
// language of the context's scope; empty without extensions.
[[nodiscard]] QString imageToolFileFilter(const QWidget* context, const QStringList& extensions);
// Where a picker opened over `window` looks its texts up: App's scope inside the window (the scope
// sits below the window itself), else the window.
[[nodiscard]] const QWidget* imageToolTextContext(QWidget* window);

// The pickers the pages open. Both answer none when cancelled.
struct ImageToolPickers final {
  // Several files, filtered to the extensions; the picked paths in the picker's order.
  std::function<std::optional<QStringList>(const QString& title, const QStringList& extensions)> pickFiles;
  std::function<std::optional<QString>(const QString& title)> pickFolder;
};

// The pickers in force: the native dialogs unless a test installed others.
[[nodiscard]] const ImageToolPickers& imageToolPickers();
// A folder from the picker in force; none when cancelled or empty.
[[nodiscard]] std::optional<QString> pickImageToolFolder(const QString& title);

// Puts other pickers in force while it lives (tests and the demo's scripted flows).
class ScopedImageToolPickers final {
 public:
  explicit ScopedImageToolPickers(ImageToolPickers pickers);
  ~ScopedImageToolPickers();
  ScopedImageToolPickers(const ScopedImageToolPickers&) = delete;
  ScopedImageToolPickers& operator=(const ScopedImageToolPickers&) = delete;

 private:
  ImageToolPickers previous_;
};

}  // namespace features::image_tools
