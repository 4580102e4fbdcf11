#pragma once

// What would stop a run at once for a local cause, found before anything is asked of the node
// agent or written: the input missing or unreadable, or the output that cannot be made where it is
// proposed (name too long, folder not writable). Blocking: for a worker.

#include "core/file/local_failure.h"

#include <QString>

#include <optional>

namespace features::document_tools {

[[nodiscard]] std::optional<core::file::LocalFileError> unreadableInput(const QString& inputPath);
// Probes by creating the output's free name and removing it again.
[[nodiscard]] std::optional<core::file::LocalFileError> unwritableOutput(const QString& outputPath);
// For an output folder that another program fills with names of its own.
[[nodiscard]] std::optional<core::file::LocalFileError> unwritableFolder(const QString& folder);

}  // namespace features::document_tools
