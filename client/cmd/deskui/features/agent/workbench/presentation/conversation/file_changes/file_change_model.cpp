/*
 * Turns changed files into what the review views draw: labels, tints, capped rows, diff text,
 * commits and filter matches. The functions keep no state, so they can be called in any order and
 * a result depends on the arguments alone. For a diff, unifiedDiffOf picks the text, falling back
 * to one built from the old and new contents, capDiffText cuts it, and classifyDiffLine sorts a
 * single line by its prefix. Content shown as plain text goes through the splitting and line cap
 * functions instead.
 */
#include "features/agent/workbench/presentation/conversation/file_changes/file_change_model.h"

namespace features::agent::conversation {

ActionPresentation actionPresentation(FileChangeAction action) {
  switch (action) {
    case FileChangeAction::write: return {"llm.file_action.write", "修改", ActionTint::warning, "edit_note"};
    case FileChangeAction::append: return {"llm.file_action.append", "追加", ActionTint::warning, "edit_note"};
    case FileChangeAction::delete_: return {"llm.file_action.delete", "删除", ActionTint::error, "delete"};
    case FileChangeAction::move: return {"llm.file_action.move", "移动", ActionTint::info, "drive_file_move"};
    case FileChangeAction::copy: return {"llm.file_action.copy", "复制", ActionTint::tertiary, "content_copy"};
    case FileChangeAction::mkdir: return {"llm.file_action.mkdir", "创建", ActionTint::secondary, "create_new_folder"};
    // Leaves the switch for the neutral entry below, which also catches a value outside the
    // enumerators.
    case FileChangeAction::unspecified: break;
  }
  return {"common.unknown", "未知", ActionTint::neutral, "insert_drive_file"};
}

QStringList safeSplit(const QString& text) {
  if (text.isEmpty()) return {};
  return text.split(QLatin1Char('\n'));
}

// With "a\nb\n" and a cap of 2 the lines are "a" and "b" and more is true, because the empty line
// after the last line feed counts; with a cap of 3 that empty line is taken and more stays false.
SplitHead safeSplitHead(const QString& text, qsizetype cap) {
  SplitHead head;
  if (text.isEmpty()) return head;
  qsizetype start = 0;
  while (head.lines.size() < cap) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    // No line feed is left, so the rest is the final line, even when it is empty, and nothing
    // follows it.
    if (end < 0) {
      head.lines.append(text.mid(start));
      return head;
    }
    head.lines.append(text.mid(start, end - start));
    start = end + 1;
  }
  // The last line taken ended at a line feed: at least one more (maybe empty) line follows.
  head.more = true;
  return head;
}

CappedLines capLines(qsizetype lineCount) {
  // The cast cannot lose digits, as the count is at most kContentLineCap here.
  if (lineCount <= kContentLineCap) return {static_cast<int>(lineCount), false};
  return {kContentLineCap, true};
}

CappedDiff capDiffText(const QString& text) {
  if (text.size() <= kDiffCharCap) return {text, false};
  // The cut counts UTF-16 units, not lines, so the last line kept may be partial.
  return {text.left(kDiffCharCap), true};
}

namespace {

// Stops once past the cap: only the capped head is ever shown, and a large file is not walked whole.
QString prefixed(const QString& content, QChar prefix) {
  QString out;
  qsizetype start = 0;
  for (bool first = true;; first = false) {
    const qsizetype end = content.indexOf(QLatin1Char('\n'), start);
    if (!first) out.append(QLatin1Char('\n'));
    out.append(prefix);
    out.append(QStringView(content).mid(start, (end < 0 ? content.size() : end) - start));
    // The size must pass the cap, not just reach it: the text then stays longer than kDiffCharCap
    // and capDiffText still reports it as truncated. The check comes after a whole line is
    // appended, so the result can overshoot by the length of that line.
    if (end < 0 || out.size() > kDiffCharCap) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

QString fallbackDiff(const FileChangeItem& item) {
  if (item.action == FileChangeAction::delete_ && !item.oldContent.isEmpty()) {
    return QStringLiteral("--- a/") + item.path + QStringLiteral("\n+++ /dev/null\n@@ -1 +0,0 @@\n") +
           prefixed(item.oldContent, QLatin1Char('-'));
  }
  // A delete whose old content is empty gets here too, and gives no diff when the new content is
  // empty as well.
  if (item.newContent.isEmpty()) return {};
  const QString header = item.oldContent.isEmpty()
                             ? QStringLiteral("--- /dev/null\n+++ b/") + item.path
                             : QStringLiteral("--- a/") + item.path + QStringLiteral("\n+++ b/") + item.path;
  return header + QStringLiteral("\n@@ -0,0 +1 @@\n") + prefixed(item.newContent, QLatin1Char('+'));
}

QString unifiedDiffOf(const FileChangeItem& item) {
  return item.unifiedDiff.isEmpty() ? fallbackDiff(item) : item.unifiedDiff;
}

DiffLineKind classifyDiffLine(const QString& line) {
  // The three-character prefixes go first, since "+++ b/x" also starts with "+" and would
  // otherwise count as an added line.
  if (line.startsWith(QLatin1String("+++")) || line.startsWith(QLatin1String("---"))) return DiffLineKind::header;
  if (line.startsWith(QLatin1Char('+'))) return DiffLineKind::added;
  if (line.startsWith(QLatin1Char('-'))) return DiffLineKind::removed;
  if (line.startsWith(QLatin1String("@@"))) return DiffLineKind::hunk;
  return DiffLineKind::context;
}

QList<GitCommit> parseGitLog(const QString& gitLog) {
  QList<GitCommit> commits;
  if (gitLog.isEmpty()) return commits;
  for (const QString& line : gitLog.split(QLatin1Char('\n'))) {
    if (line.trimmed().isEmpty()) continue;
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    // A space at index 0 would give an empty hash, so such a line is kept whole as the hash, like
    // a line with no space. "abc123 First change" splits at index 6, and later spaces stay in the
    // message.
    if (space >= 1) {
      commits.append({line.left(space), line.mid(space + 1)});
    } else {
      commits.append({line, QString()});
    }
  }
  return commits;
}

QList<int> visibleChangeIndices(const QList<FileChangeItem>& changes, const QString& filterText) {
  QList<int> indices;
  const QString needle = filterText.toLower();
  for (int i = 0; i < changes.size(); ++i) {
    // The indices refer to the full list, not to the filtered rows, so a caller can look the item
    // up in changes. A move is matched by its source path, not its destination.
    if (needle.isEmpty() || changes[i].path.toLower().contains(needle)) indices.append(i);
  }
  return indices;
}

QString changeRowPath(const FileChangeItem& item) {
  if (item.action == FileChangeAction::move) return item.path + QStringLiteral(" → ") + item.destination;
  return item.path;
}

}  // namespace features::agent::conversation
