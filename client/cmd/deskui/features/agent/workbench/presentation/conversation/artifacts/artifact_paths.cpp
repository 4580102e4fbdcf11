/*
 * Works out an artifact's location and type from its path strings alone, without touching the
 * disk. The open path is chosen first, and folder, base name, extension and previewability are
 * derived from it.
 */
#include "features/agent/workbench/presentation/conversation/artifacts/artifact_paths.h"

#include <QSet>

namespace features::agent::conversation {

QString artifactOpenPath(const ArtifactInfo& artifact) {
  for (const QString* p : {&artifact.absPath, &artifact.draftAbsPath, &artifact.path, &artifact.draftPath}) {
    if (!p->isEmpty()) return *p;
  }
  return {};
}

QString artifactDirname(const QString& path) {
  if (path.isEmpty()) return {};
  QString normal = path;
  normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
  // Covers no slash (-1) and a leading slash (0) alike: "a.md" and "/a.md" both give an empty
  // folder.
  return slash > 0 ? normal.left(slash) : QString();
}

QString artifactOpenDirPath(const ArtifactInfo& artifact) {
  // A given folder is returned untouched, backslashes included; a derived one has forward slashes.
  return artifact.dirAbsPath.isEmpty() ? artifactDirname(artifactOpenPath(artifact)) : artifact.dirAbsPath;
}

QString artifactBaseName(const QString& path) {
  QString normal = path;
  normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Without a slash, -1 + 1 is 0 and the whole text is kept.
  return normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
}

QString artifactExtension(const QString& path) {
  // Taking the base name first keeps a folder's dot out: "dir.md/file" has no extension.
  const QString base = artifactBaseName(path).toLower();
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : base.mid(dot);
}

bool canPreviewArtifact(const ArtifactInfo& artifact) {
  static const QSet<QString> previewable{QStringLiteral(".md"),  QStringLiteral(".markdown"), QStringLiteral(".txt"),
                                         QStringLiteral(".mmd"), QStringLiteral(".mermaid"),  QStringLiteral(".log"),
                                         QStringLiteral(".json"), QStringLiteral(".yaml"),    QStringLiteral(".yml")};
  return previewable.contains(artifactExtension(artifactOpenPath(artifact)));
}

bool previewsAsMarkdown(const QString& path) {
  const QString ext = artifactExtension(path);
  return ext == QLatin1String(".md") || ext == QLatin1String(".markdown");
}

ArtifactInfo artifactWithResolvedPath(const ArtifactInfo& artifact, const QString& resolvedPath) {
  ArtifactInfo copy = artifact;
  copy.absPath = resolvedPath;
  copy.dirAbsPath = artifactDirname(resolvedPath);
  // path and draftPath stay, so an empty resolvedPath would make artifactOpenPath fall back to
  // them.
  copy.draftAbsPath.clear();
  copy.exists = true;
  return copy;
}

}  // namespace features::agent::conversation
