#pragma once

// The review's file list: one dense row per visible change with the action's icon, the file name
// (bold when selected), the full path in small muted text and the action's badge at the end, each
// cut to the width the row has now, so a resize lays the rows out again. Rows are keyed by their
// place in the changeset: a filter edit removes and inserts rows, never resets the list, and the
// view keeps its scroll position, focus, selection and the screen reader's place.

#include "features/agent/domain/models/stream_event.h"

#include <QList>
#include <QListView>

#include <functional>

namespace core::widgets {
template <class Item>
class KeyedListModel;
}  // namespace core::widgets

namespace features::agent::conversation {

struct FileReviewRow final {
  int change = 0;  // index into the changeset's changes
  QString path;
  FileChangeAction action = FileChangeAction::unspecified;

  bool operator==(const FileReviewRow&) const = default;
};

class FileReviewList final : public QListView {
 public:
  // Data roles of a row beside the display role (its file name).
  static constexpr int PathRole = Qt::UserRole + 1;
  static constexpr int ActionRole = Qt::UserRole + 2;

  explicit FileReviewList(QWidget* parent = nullptr);

  // The changes at the visible indices, in that order.
  void setRows(const QList<FileChangeItem>& changes, const QList<int>& visible);
  // Selects the row (none when out of range) without reporting it as the user's choice.
  void showSelected(int row);
  [[nodiscard]] int rowCount() const;
  // A row the user made current (click or keys).
  std::function<void(int row)> onRowChosen;

 private:
  core::widgets::KeyedListModel<FileReviewRow>* model_ = nullptr;
  bool applying_ = false;
};

}  // namespace features::agent::conversation
