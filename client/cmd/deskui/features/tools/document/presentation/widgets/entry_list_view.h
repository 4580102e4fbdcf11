#pragma once

// The reorderable card list of the images-to-PDF and merge pages: each entry a card widget, moved
// by dragging; files dropped from outside are handed on. Entries are told apart by their own ids,
// so the same file can stand in the list twice.

#include <QListWidget>
#include <QStringList>

namespace features::document_tools {

class EntryListView final : public QListWidget {
  Q_OBJECT

 public:
  explicit EntryListView(const QString& objectName, QWidget* parent = nullptr);
  // Replaces the rows: one card per id, in order.
  void setCards(const QList<std::pair<quint64, QWidget*>>& cards);
  [[nodiscard]] QList<quint64> ids() const;
  // Moves the card of row `from` by `step` rows (the keyboard's way to drag it); the card stays the
  // same widget, so the focus stays on it. Emits reordered like a drag does.
  void moveCard(int from, int step);
  [[nodiscard]] int rowOf(const QWidget* card) const;

 signals:
  // A card moved from oldIndex to the insertion point newIndex (counted before its removal).
  void reordered(int oldIndex, int newIndex);
  void filesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// A card moved by keyboard: Alt+Up and Alt+Down move the card that holds the focus.
inline constexpr int kEntryMoveUp = -1;
inline constexpr int kEntryMoveDown = 1;

// Moves the element at oldIndex to newIndex, newIndex being the insertion point before removal.
template <class T>
void reorderEntries(QList<T>& list, int oldIndex, int newIndex) {
  if (oldIndex < 0 || oldIndex >= list.size()) {
    return;
  }
  if (newIndex > oldIndex) {
    --newIndex;
  }
  newIndex = std::clamp(newIndex, 0, static_cast<int>(list.size()) - 1);
  T entry = list.takeAt(oldIndex);
  list.insert(newIndex, entry);
}

}  // namespace features::document_tools
