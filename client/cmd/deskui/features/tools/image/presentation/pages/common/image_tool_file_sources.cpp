/*
 * Works out which image files a page can list and why the others are left out, and holds the
 * pickers that supply the paths. A path from a picker, a folder scan or a drop is matched by its
 * extension alone; only readListedImageSizeNow opens the file and turns each failure it knows into
 * a skip reason. Both folder scans share one recursive walk and differ in how a listing failure
 * ends it and in sorting. The pickers in force sit in one process-wide slot that
 * ScopedImageToolPickers swaps and later restores, without a lock.
 */
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"

#include "core/file/file_error.h"
#include "core/file/local_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/widgets/file_pick.h"
#include "core/widgets/file_type_filter.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace features::image_tools {

// The checks run from cheapest to dearest, and the first that fails gives the reason. The pixel
// cap is tested before the memory bound, so a picture beyond both is reported as tooLarge.
ImageToolItemLoad<QSize> readListedImageSizeNow(const QString& path) {
  if (!imageInputExists(path)) {
    return {.reason = ImageToolSkipReason::missing};
  }
  // Anything else is judged by the opener, which names a folder, a pipe or a link for what it is.
  const QFileInfo info(path);
  // The isFile test matters because a pipe may also report size 0 and would be called empty
  // instead of being named by the opener.
  if (info.isFile() && info.size() == 0) {
    return {.reason = ImageToolSkipReason::empty};
  }
  try {
    // The header alone: a picture cut short after it is listed, and marked by its page.
    const ImageHeader header = readImageHeader(path);
    const core::file::PictureSource source = openImageFile(path);
    if (header.tooLarge()) {
      return {.reason = ImageToolSkipReason::tooLarge, .claimedSize = header.size};
    }
    // One whose read the memory bound refuses is left out now, not when the tool runs.
    if (const core::file::PictureMemoryNeed need = pictureRowsMemoryNeed(source, header.format); need.refused()) {
      return {.reason = ImageToolSkipReason::needsMemory, .claimedSize = header.size, .memory = need};
    }
    return {.item = header.size};
  } catch (const core::file::LocalFileError& e) {
    // A file that vanishes between the check at the top and the open gets the same reason as one
    // that was never there.
    if (e.cause() == core::file::LocalFailureCause::fileNotFound) {
      return {.reason = ImageToolSkipReason::missing, .error = QString::fromUtf8(e.what())};
    }
    return {.reason = ImageToolSkipReason::unreadable, .cause = e.cause(), .error = QString::fromUtf8(e.what())};
  } catch (const ImageReadInterruptedError& e) {
    return {.reason = ImageToolSkipReason::unreadable,
            .cause = core::file::LocalFailureCause::readInterrupted,
            .error = QString::fromUtf8(e.what())};
  } catch (const ImageIncompleteError&) {
    return {.reason = ImageToolSkipReason::incomplete};
  } catch (const ImageUnreadableError&) {
    return {.reason = ImageToolSkipReason::notImage};
  }
}

// A lookup through the window itself would find no table and read in English.
const QWidget* imageToolTextContext(QWidget* window) {
  // The null test comes first so that findScope is not asked about a null window. findChildren
  // searches the whole tree below the window, and a window without any scope is returned as it is.
  if (window == nullptr || core::state::findScope(window) != nullptr) return window;
  const auto scopes = window->findChildren<core::state::ProviderScope*>();
  return scopes.isEmpty() ? window : scopes.first();
}

QString imageToolFileFilter(const QWidget* context, const QStringList& extensions) {
  return core::widgets::fileTypeFilter(context, extensions);
}

namespace {

// The demo run's sample pictures, where the pickers open first (none outside the demo run).
QString imageToolStartFolder() {
  // An unset variable must not reach QDir: an empty path means the working directory there, and an
  // "images" folder in it would be taken for the samples.
  const QString samples = qEnvironmentVariable("CORVANE_DEMO_SAMPLES");
  const QString images = samples.isEmpty() ? QString() : QDir(samples).filePath(QStringLiteral("images"));
  return !images.isEmpty() && QFileInfo(images).isDir() ? images : QString();
}

// Each dialog looks up the active window when it is called, not when the pickers are built, so it
// opens over the window in use at that moment. An empty result becomes nullopt, the one sign of a
// cancelled dialog.
ImageToolPickers nativeImageToolPickers() {
  return {
      .pickFiles = [](const QString& title, const QStringList& extensions) -> std::optional<QStringList> {
        QWidget* parent = QApplication::activeWindow();
        const QStringList picked = core::widgets::pickExistingFiles(
            parent, title, imageToolStartFolder(), imageToolFileFilter(imageToolTextContext(parent), extensions));
        if (picked.isEmpty()) {
          return std::nullopt;
        }
        return picked;
      },
      .pickFolder = [](const QString& title) -> std::optional<QString> {
        const QString folder = core::widgets::pickExistingFolder(QApplication::activeWindow(), title, imageToolStartFolder());
        if (folder.isEmpty()) {
          return std::nullopt;
        }
        return folder;
      },
  };
}

// Built on first use, so it doesn't depend on the order in which other statics are initialised.
// The reference is mutable because ScopedImageToolPickers replaces the content in place.
ImageToolPickers& imageToolPickersInForce() {
  static ImageToolPickers pickers = nativeImageToolPickers();
  return pickers;
}

// Carries a quiet scan's failure up through every level of the recursion to
// scanImageFolderQuietlyNow, the one place that catches it.
struct ImageFolderScanStopped {};

[[noreturn]] void failImageFolderScan(const std::filesystem::path& folder, bool quiet) {
  if (quiet) {
    throw ImageFolderScanStopped{};
  }
  throw core::file::FileError(QStringLiteral("cannot list ") + QString::fromStdString(folder.string()));
}

// The first folder that fails, at any depth, ends the whole walk. Paths are appended to the
// caller's list as they are met, so they outlast the unwinding.
void scanImageFolderInto(const std::filesystem::path& folder, const QStringList& extensions, QSet<QString>& visited,
                         QStringList& found, bool quiet) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
  if (error) {
    failImageFolderScan(folder, quiet);
  }
  // A link back up the tree would otherwise list the same files forever.
  const QString key = QString::fromStdString(canonical.string());
  if (visited.contains(key)) {
    return;
  }
  // Recorded before the entries are read: with a link sub/loop back to the root, the inner call
  // finds the root's key here and returns at once. Only folders are tracked, so two links to one
  // file give two paths.
  visited.insert(key);
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    failImageFolderScan(folder, quiet);
  }
  // A failed increment leaves the end iterator, which ends the loop; the check after it then
  // reports the error. The recursive calls use their own error variable and can't disturb this
  // one.
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) {
      break;
    }
    // Built from the folder as the caller spelled it, not from its canonical form, so results keep
    // the prefix that was passed in.
    const std::filesystem::path entry = it->path();
    std::error_code statError;
    const auto status = std::filesystem::status(entry, statError);  // follows links
    if (statError) {
      continue;  // a broken link
    }
    const QString path = QString::fromStdString(entry.string());
    if (std::filesystem::is_directory(status)) {
      scanImageFolderInto(entry, extensions, visited, found, quiet);
    } else if (std::filesystem::is_regular_file(status) && hasImageToolExtension(path, extensions)) {
      found << path;
    }
  }
  if (error) {
    failImageFolderScan(folder, quiet);
  }
}

}  // namespace

QString imageToolPathExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return (dot < 0 ? path : path.mid(dot + 1)).toLower();
}

// Only the path's side is lowered: "/p/A.JPEG" becomes "jpeg" and matches, while an upper-case
// entry in the list would never match.
bool hasImageToolExtension(const QString& path, const QStringList& extensions) {
  return extensions.contains(imageToolPathExtension(path));
}

// Without a slash lastIndexOf gives -1, so the text is taken from 0 and "c.png" comes back whole.
QString imageToolFileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QStringList scanImageFolderNow(const QString& folder, const QStringList& extensions) {
  QSet<QString> visited;
  QStringList found;
  scanImageFolderInto(std::filesystem::path(folder.toStdString()), extensions, visited, found, false);
  // The file system promises no order, so the sort makes the result repeatable. Capitals come
  // before small letters and digits compare one by one: IMG1.PNG, img10.png, img2.png.
  std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return found;
}

QStringList scanImageFolderQuietlyNow(const QString& folder, const QStringList& extensions) {
  QSet<QString> visited;
  QStringList found;
  try {
    scanImageFolderInto(std::filesystem::path(folder.toStdString()), extensions, visited, found, true);
  } catch (const ImageFolderScanStopped&) {
    // what was found before the failure stands
  }
  return found;
}

// Uniqueness goes by the text of the path, not by the file behind it. It spans the whole drop, so
// a file dropped beside its own folder appears once if both spellings agree.
QStringList resolveDroppedImagePathsNow(const QStringList& dropped, const QStringList& extensions, bool unique,
                                        bool quietScans) {
  QStringList result;
  QSet<QString> seen;
  const auto add = [&](const QString& path) {
    if (unique) {
      if (seen.contains(path)) {
        return;
      }
      seen.insert(path);
    }
    result << path;
  };
  for (const QString& path : dropped) {
    const QFileInfo info(path);  // follows links
    // Tested before the extension, so a folder named "x.png" is expanded rather than passed on as
    // a picture.
    if (info.isDir()) {
      const QStringList inside =
          quietScans ? scanImageFolderQuietlyNow(path, extensions) : scanImageFolderNow(path, extensions);
      for (const QString& inner : inside) {
        add(inner);
      }
    } else if (hasImageToolExtension(path, extensions)) {
      // A pipe, a device or a link that leads nowhere goes on to its load, which names it.
      add(path);
    }
  }
  return result;
}

const ImageToolPickers& imageToolPickers() { return imageToolPickersInForce(); }

std::optional<QString> pickImageToolFolder(const QString& title) {
  const auto& pickers = imageToolPickers();
  // An override may leave pickFolder unset, and calling an empty std::function throws; here it
  // counts as cancelled.
  auto folder = pickers.pickFolder ? pickers.pickFolder(title) : std::nullopt;
  return folder && !folder->isEmpty() ? folder : std::nullopt;
}

ScopedImageToolPickers::ScopedImageToolPickers(ImageToolPickers pickers)
    : previous_(std::exchange(imageToolPickersInForce(), std::move(pickers))) {}

// Overrides that overlap must end in the reverse order of their creation, since each puts back
// what it found.
ScopedImageToolPickers::~ScopedImageToolPickers() { imageToolPickersInForce() = std::move(previous_); }

}  // namespace features::image_tools
