#pragma once

// Output names of the conversion pages, and the extension rule every conversion screen shares.
// Pure, except where a name is made free against the disk.

#include <QSet>
#include <QString>

#include <optional>

namespace features::convert_tools {

// The text after the last "." of the name (or path), lower-cased; a name without a dot is its
// own extension ("README" gives "readme").
[[nodiscard]] QString lowerExtension(const QString& name);
// The text after the last "/" (the whole text without one).
[[nodiscard]] QString lastSegment(const QString& path);
// The file name without its extension (from the last dot of the last segment; a leading dot
// begins no extension).
[[nodiscard]] QString stemOf(const QString& path);
// The folder of a path, without a trailing separator.
[[nodiscard]] QString folderOf(const QString& path);
[[nodiscard]] QString joinFolder(const QString& folder, const QString& name);

// <stem>_converted.<format lower-cased> ("mp4" without a format).
[[nodiscard]] QString convertedFileName(const QString& inputPath, const std::optional<QString>& format);

// The generic page's name field made into a file name: the field's last segment (the default
// name when blank) given the format's extension unless it carries it already (any case); without
// an input "converted.<ext>".
[[nodiscard]] QString normalizedConvertFileName(const std::optional<QString>& inputPath,
                                                const std::optional<QString>& format, const QString& fieldText);

// The names a batch run proposes to the node agent: <folder>/<stem>.<format>, made free so that
// no output replaces an input of the run, an output proposed earlier in the run or a file on
// disk ("_1", "_2" … before the extension).
class BatchOutputNames final {
 public:
  BatchOutputNames(QString folder, QString format, const QSet<QString>& inputPaths);
  [[nodiscard]] QString next(const QString& inputPath);
  void addInput(const QString& inputPath);

 private:
  [[nodiscard]] bool taken(const QString& path) const;

  QString folder_;
  QString format_;
  QSet<QString> inputs_;
  QSet<QString> proposed_;
};

// Whether a path lies inside a folder (after cleaning, not following links): where the pages let
// the user open a file that the node agent reports.
[[nodiscard]] bool isInsideFolder(const QString& path, const QString& folder);

// A path at which nothing exists yet: the path itself, else <stem>_<n><ext> for n = 1 … 9999;
// none when all are taken.
[[nodiscard]] std::optional<QString> freeNumberedPath(const QString& path);

}  // namespace features::convert_tools
