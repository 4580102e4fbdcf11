#pragma once

// Read-only views of one changed file: the unified diff (cut at the character cap), the old and
// new texts side by side, one text column, the binary and folder placeholders, and the sandbox's
// commit list. Every line list is a lazily drawn list of fixed 18 px rows.

#include "features/agent/domain/models/stream_event.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_change_model.h"

#include <QStringList>
#include <QWidget>

class QListView;

namespace features::agent::conversation {

// The colour token of an action, from the theme at the widget's place.
[[nodiscard]] QColor actionColor(const QWidget* context, FileChangeAction action);

// A list of rows; numbered rows show "i + 1" in a 34 px column (line lists), plain rows show a
// diff line tinted by its prefix.
class DiffLineList final : public QWidget {
 public:
  enum class Mode { numbered, unified };
  DiffLineList(QStringList lines, int rowCount, Mode mode, QWidget* parent = nullptr);
  [[nodiscard]] int rowCount() const;
  [[nodiscard]] QListView* view() const { return view_; }

 private:
  QListView* view_ = nullptr;
};

[[nodiscard]] QWidget* buildUnifiedDiffView(const FileChangeItem& item, QWidget* parent);
[[nodiscard]] QWidget* buildSideBySideView(const FileChangeItem& item, QWidget* parent);
[[nodiscard]] QWidget* buildBinaryPlaceholder(const FileChangeItem& item, QWidget* parent);
[[nodiscard]] QWidget* buildMkdirPlaceholder(const FileChangeItem& item, QWidget* parent);
[[nodiscard]] QWidget* buildGitLogView(const QString& gitLog, QWidget* parent);
// A small tinted label, at most 120 px wide.
[[nodiscard]] QWidget* buildChip(const QString& text, const QColor& color, QWidget* parent, int maxWidth = 120);

}  // namespace features::agent::conversation
