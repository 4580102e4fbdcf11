#pragma once

// Where a video tool asks the node agent to write. The node agent writes where it is told, so
// every proposed path is a free name: never an existing file, never the input.

#include "core/file/local_failure.h"
#include "features/tools/video/domain/video_gateway.h"

#include <QString>

#include <optional>

namespace features::video_tools {

// <folder>/<input name without its last extension><suffix><extension>; the folder is the given
// one, else the input's; the extension is the given one (with or without its point), else the
// input's own with its point (none when it has none).
[[nodiscard]] QString videoOutputPath(const QString& inputPath, const QString& suffix,
                                      const std::optional<QString>& folder = std::nullopt,
                                      const std::optional<QString>& extension = std::nullopt);

// The path itself when nothing is there, else the first free "<stem>_<n><extension>" (n from 1 to
// 9999); a folder path counts as a name without extension. Creates nothing.
[[nodiscard]] QString freeVideoOutputPath(const QString& path);

// The problem of where a job writes (its file, or the folder of a split or of frames).
[[nodiscard]] std::optional<core::file::LocalFileError> localJobOutputProblem(const VideoJob& job);

}  // namespace features::video_tools
