#pragma once

// Lists that update in place. A row is found by a stable key (a file's path, a task's id): it is
// made once when its key first comes, shown anew on every change, moved when the order changes
// and deleted only when its key goes. Kept rows are the same widgets, so keyboard focus, hover,
// a text being typed, the scroll position and the screen reader's objects survive every update;
// a change costs the rows that changed, never a rebuild of the list.
//
//   // In the constructor: a layout of its own for the rows.
//   rows_ = new QVBoxLayout;  column->addLayout(rows_);
//   // In updateView():
//   cards_.sync(state.files, [](const File& f) { return f.id; },
//               [this](const File&) { return new FileCard(this); },
//               [](FileCard& card, const File& f) { card.show(f); });  // sets texts on its own widgets
//
// A row's show() compares with what it shows and touches only what differs. A list that can grow
// past a screenful (hundreds of entries, a log, a directory) uses KeyedListModel with a view
// instead. A change of structure (a mode that changes which controls exist) goes through
// rebuildKeepingPlace(). See README.md beside this file.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <QLayout>

namespace core::widgets {

// The keys of a list with each repeat made a key of its own ("key", then "key" U+001F "2"), as
// keyed rows find their rows.
[[nodiscard]] QStringList uniqueRowKeys(const QStringList& given);
// The first control of row (row itself first) that takes the keyboard focus, or null.
[[nodiscard]] QWidget* firstFocusableIn(QWidget* row);

class KeyedRows final {
 public:
  // Gets the index into the keys given to setKeys() of a row to make; the row may be parentless.
  using Make = std::function<QWidget*(qsizetype index)>;

  // The rows hold the places of layout from `first` on (by default after what it holds now):
  // items before them stay, items added after them (a stretch) follow them. A QBoxLayout or a
  // WrapLayout.
  explicit KeyedRows(QLayout* layout, int first = -1);
  KeyedRows(const KeyedRows&) = delete;
  KeyedRows& operator=(const KeyedRows&) = delete;

  // Brings the rows to keys, in order; a key given twice names a second row. A row whose key went
  // is hidden and deleted in a later turn (it may be the sender of the signal being handled); if
  // it held the focus, the row now in its place (or the one before it) takes it. Returns whether
  // any row came, went or moved.
  bool setKeys(const QStringList& keys, const Make& make);
  // Deletes every row.
  void clear() { setKeys({}, {}); }

  [[nodiscard]] QWidget* row(const QString& key) const;
  [[nodiscard]] QWidget* at(qsizetype index) const { return rows_.value(index).data(); }
  [[nodiscard]] qsizetype count() const { return rows_.size(); }
  [[nodiscard]] const QStringList& keys() const { return keys_; }
  [[nodiscard]] QLayout* layout() const { return layout_; }

 private:
  void place(QWidget* row, int index);

  QPointer<QLayout> layout_;
  int first_;
  QStringList given_;  // as last given, to find an unchanged list at the cost of one comparison
  QStringList keys_;   // unique: a repeated key carries its occurrence
  QList<QPointer<QWidget>> rows_;
  QHash<QString, QPointer<QWidget>> byKey_;
};

// The typed face: rows of one widget class, each shown from its item on every sync.
template <class Row>
class KeyedRowList final {
 public:
  explicit KeyedRowList(QLayout* layout, int first = -1) : rows_(layout, first) {}

  // keyOf(item) -> QString; make(item) -> Row*; show(Row&, item) runs for every row, new or kept.
  // Returns whether any row came, went or moved.
  template <class Items, class KeyOf, class MakeRow, class Show>
  bool sync(const Items& items, KeyOf keyOf, MakeRow make, Show show) {
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items) keys.append(keyOf(item));
    const bool changed = rows_.setKeys(keys, [&](qsizetype index) -> QWidget* { return make(items[index]); });
    for (qsizetype i = 0; i < rows_.count(); ++i) {
      if (auto* row = static_cast<Row*>(rows_.at(i))) show(*row, items[i]);
    }
    return changed;
  }

  [[nodiscard]] Row* row(const QString& key) const { return static_cast<Row*>(rows_.row(key)); }
  [[nodiscard]] Row* at(qsizetype index) const { return static_cast<Row*>(rows_.at(index)); }
  [[nodiscard]] qsizetype count() const { return rows_.count(); }
  [[nodiscard]] const QStringList& keys() const { return rows_.keys(); }
  void clear() { rows_.clear(); }

 private:
  KeyedRows rows_;
};

}  // namespace core::widgets
