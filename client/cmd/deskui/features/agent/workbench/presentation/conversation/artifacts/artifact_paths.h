#pragma once

// Where an artifact is opened from, and whether the app previews it itself. Paths may come from
// Windows peers, so "\" counts as a separator.

#include "features/agent/domain/models/stream_event.h"

#include <QString>

namespace features::agent::conversation {

// The first non-empty of absPath, draftAbsPath, path, draftPath.
[[nodiscard]] QString artifactOpenPath(const ArtifactInfo& artifact);
// dirAbsPath, else the folder of the open path.
[[nodiscard]] QString artifactOpenDirPath(const ArtifactInfo& artifact);
// The text before the last "/" ("\" read as "/"); empty when that slash is the first character.
[[nodiscard]] QString artifactDirname(const QString& path);
[[nodiscard]] QString artifactBaseName(const QString& path);
// Lower-cased, from the base name's last "." on; empty without one.
[[nodiscard]] QString artifactExtension(const QString& path);
[[nodiscard]] bool canPreviewArtifact(const ArtifactInfo& artifact);
[[nodiscard]] bool previewsAsMarkdown(const QString& path);
// The artifact at the path the node agent resolved: it exists there, and no draft stands in.
[[nodiscard]] ArtifactInfo artifactWithResolvedPath(const ArtifactInfo& artifact, const QString& resolvedPath);

}  // namespace features::agent::conversation
