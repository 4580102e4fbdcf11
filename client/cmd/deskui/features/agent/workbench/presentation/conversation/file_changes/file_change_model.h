#pragma once

// The rules behind the file-change views: how each kind of change is named and tinted, how texts
// are split into rows, the caps that keep a huge file from freezing the review, the diff made up
// for files that came without one, the commit list of the sandbox's git log and the file filter.

#include "features/agent/domain/models/stream_event.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace features::agent::conversation {

inline constexpr qsizetype kDiffCharCap = 80000;
inline constexpr int kDiffCharCapShownK = 80;
inline constexpr int kContentLineCap = 2000;
inline constexpr int kDiffRowHeight = 18;
// More files than this get a filter field in the review.
inline constexpr int kFileFilterThreshold = 50;

// Which theme token tints an action.
enum class ActionTint { warning, error, info, tertiary, secondary, neutral };

struct ActionPresentation final {
  const char* labelKey;
  const char* labelFallback;  // UTF-8
  ActionTint tint;
  const char* icon;  // Material icon ligature
};

[[nodiscard]] ActionPresentation actionPresentation(FileChangeAction action);

// No lines for an empty text; otherwise every "\n" splits (a trailing one gives a final empty line).
[[nodiscard]] QStringList safeSplit(const QString& text);

// The first cap lines of safeSplit(text), and whether more follow; the rest is not split.
struct SplitHead final {
  QStringList lines;
  bool more = false;
};
[[nodiscard]] SplitHead safeSplitHead(const QString& text, qsizetype cap);

struct CappedLines final {
  int rowCount = 0;
  bool truncated = false;
};
[[nodiscard]] CappedLines capLines(qsizetype lineCount);

struct CappedDiff final {
  QString text;
  bool truncated = false;
};
// Cut before splitting, so that a huge diff costs no more than the cap.
[[nodiscard]] CappedDiff capDiffText(const QString& text);

// A unified diff for a file that came without one; empty when there is nothing to show.
[[nodiscard]] QString fallbackDiff(const FileChangeItem& item);
// The diff the unified view shows: the item's own, else the made-up one.
[[nodiscard]] QString unifiedDiffOf(const FileChangeItem& item);

enum class DiffLineKind { header, added, removed, hunk, context };
[[nodiscard]] DiffLineKind classifyDiffLine(const QString& line);

struct GitCommit final {
  QString hash;
  QString message;

  bool operator==(const GitCommit&) const = default;
};
[[nodiscard]] QList<GitCommit> parseGitLog(const QString& gitLog);

// Indices into changes of the files whose path contains the filter, case ignored.
[[nodiscard]] QList<int> visibleChangeIndices(const QList<FileChangeItem>& changes, const QString& filterText);

// "path → destination" for a move, else the path.
[[nodiscard]] QString changeRowPath(const FileChangeItem& item);

}  // namespace features::agent::conversation
