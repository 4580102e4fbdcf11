/*
 * Checks the path helpers on artifacts built in memory, so no file needs to exist. The cases cover
 * the fallback between path fields, both separators, extensions in mixed case and the fields a
 * resolved path leaves alone.
 */
#include "features/agent/workbench/presentation/conversation/artifacts/artifact_paths.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

ArtifactInfo at(QString absPath, QString draftAbsPath = {}, QString dirAbsPath = {}) {
  ArtifactInfo a;
  a.absPath = std::move(absPath);
  a.draftAbsPath = std::move(draftAbsPath);
  a.dirAbsPath = std::move(dirAbsPath);
  return a;
}

TEST(ArtifactPaths, OpenPathsAndFolders) {
  const auto draft = at({}, QStringLiteral("/w/draft.md"));
  EXPECT_EQ(artifactOpenPath(draft), QStringLiteral("/w/draft.md"));
  EXPECT_EQ(artifactOpenDirPath(draft), QStringLiteral("/w"));

  // The folder comes back with forward slashes, while the open path itself keeps its backslashes.
  const auto windows = at(QStringLiteral("C:\\work\\out\\report.md"));
  EXPECT_EQ(artifactOpenDirPath(windows), QStringLiteral("C:/work/out"));
  EXPECT_EQ(artifactBaseName(artifactOpenPath(windows)), QStringLiteral("report.md"));
  EXPECT_EQ(artifactExtension(artifactOpenPath(windows)), QStringLiteral(".md"));

  // A file directly under the root has no folder, since its only slash is the first character.
  EXPECT_TRUE(artifactOpenDirPath(at(QStringLiteral("/report.md"))).isEmpty());
  EXPECT_EQ(artifactOpenDirPath(at(QStringLiteral("/a/b.txt"), {}, QStringLiteral("/given"))), QStringLiteral("/given"));
  EXPECT_TRUE(artifactOpenPath(ArtifactInfo{}).isEmpty());
}

TEST(ArtifactPaths, PreviewableByLowerCasedExtension) {
  const struct {
    const char* path;
    bool previewable;
  } cases[] = {{"NOTES.MD", true}, {"a/b.markdown", true}, {"x.mmd", true}, {"c.yml", true},
               {"README", false},  {"archive.tar.gz", false}, {"dir.md/file", false}, {"", false}};
  // Each path goes in as absPath, so the open path is that text. "archive.tar.gz" counts as ".gz",
  // and "dir.md/file" fails because only the base name is searched for a dot.
  for (const auto& c : cases) EXPECT_EQ(canPreviewArtifact(at(QString::fromLatin1(c.path))), c.previewable) << c.path;
  EXPECT_FALSE(previewsAsMarkdown(QStringLiteral("flow.mermaid")));
  EXPECT_TRUE(previewsAsMarkdown(QStringLiteral("x.MarkDown")));
}

TEST(ArtifactPaths, ResolvedPathReplacesOnlyTheLocation) {
  // Starts with a draft and no absPath, so the test sees the draft cleared as well as the new path
  // filled in.
  ArtifactInfo a = at({}, QStringLiteral("/drafts/a.txt"));
  a.title = QStringLiteral("T");
  a.path = QStringLiteral("rel/a.txt");
  a.draftPath = QStringLiteral("d/a.txt");
  const auto r = artifactWithResolvedPath(a, QStringLiteral("/tmp/x/a.txt"));
  EXPECT_EQ(r.absPath, QStringLiteral("/tmp/x/a.txt"));
  EXPECT_EQ(r.dirAbsPath, QStringLiteral("/tmp/x"));
  EXPECT_TRUE(r.draftAbsPath.isEmpty());
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.title, a.title);
  EXPECT_EQ(r.path, a.path);
  EXPECT_EQ(r.draftPath, a.draftPath);
}

}  // namespace
}  // namespace features::agent::conversation
