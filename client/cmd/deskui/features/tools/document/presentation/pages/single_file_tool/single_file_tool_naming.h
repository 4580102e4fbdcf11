#pragma once

// What the single-file tool page decides without its widgets: the result an operation completes
// with, the output path it proposes, the file size text and the tool icon.

#include "features/tools/document/services/pdf_types.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace features::document_tools {

// The end of one operation. On success `outputPath` is the path actually written; `errorMessage`
// is already public and safe to show. A failure that names a file to blame carries `problem`,
// which the page says in the user's language instead.
struct SingleFileToolResult final {
  bool success = false;
  QString outputPath;
  std::optional<QString> errorMessage;
  std::optional<PdfProblem> problem;
};

enum class ProcessStatus { idle, processing, completed, failed };

namespace single_file_tool {

// Trimmed, with a leading "."; absent or blank: the input's last extension (empty when none).
[[nodiscard]] QString resolveOutputExtension(const std::optional<QString>& outputExtension, const QString& inputPath);

// <folder>/<input name without its last extension>_output<extension>; the folder is the chosen one,
// else the input's.
[[nodiscard]] QString outputPathFor(const QString& inputPath, const std::optional<QString>& outputDir,
                                    const std::optional<QString>& outputExtension);

// The path the page proposes to its operation: outputPathFor made free the way SafeOutputFile
// makes it ("_1", "_2", … before the extension), so a node agent that writes where it is told
// never replaces a file, and never the input.
[[nodiscard]] QString proposedOutputPath(const QString& inputPath, const std::optional<QString>& outputDir,
                                         const std::optional<QString>& outputExtension);

// "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB"; absent counts as 0.
[[nodiscard]] QString formatToolFileSize(std::optional<qint64> bytes);

// The icon font name for the tool, from its accepted extensions (not the chosen file).
[[nodiscard]] QString fileIconNameFor(const QStringList& acceptedExtensions);

// The folder a run writes into: the chosen one, else the input's.
[[nodiscard]] QString outputFolderFor(const QString& inputPath, const std::optional<QString>& outputDir);

// Whether path lies inside folder (or is the folder), after resolving "..", links and relative
// parts, so a reported path cannot lead the open and reveal actions elsewhere.
[[nodiscard]] bool isInsideFolder(const QString& path, const QString& folder);

// A progress report kept within 0..1.
[[nodiscard]] double clampToolProgress(double value);

}  // namespace single_file_tool
}  // namespace features::document_tools
