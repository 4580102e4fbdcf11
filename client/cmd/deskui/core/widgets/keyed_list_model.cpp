/*
 * Turns a new key list into row signals in three passes: removals from the bottom up, moves and
 * insertions from the top down, then data changes. Each structural step changes the derived
 * model's entries and the keys together between Qt's begin and end calls, so the two lists keep
 * the same order.
 */
#include "core/widgets/keyed_list_model.h"

#include "core/widgets/keyed_rows.h"

#include <QSet>

namespace core::widgets {

int KeyedListModelBase::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

void KeyedListModelBase::applyKeys(const QStringList& given) {
  // The sets and searches below identify a row by its key alone, so repeats must be told apart
  // first.
  const QStringList keys = uniqueRowKeys(given);
  const QSet<QString> wanted(keys.cbegin(), keys.cend());

  // Rows whose key went, bottom up, one signal per run.
  for (int row = static_cast<int>(keys_.size()) - 1; row >= 0; --row) {
    if (wanted.contains(keys_[row])) continue;
    const int last = row;
    while (row > 0 && !wanted.contains(keys_[row - 1])) --row;
    beginRemoveRows(QModelIndex(), row, last);
    for (int r = last; r >= row; --r) {
      takeEntry(r);
      keys_.removeAt(r);
    }
    endRemoveRows();
  }

  // Kept rows move into the new order; new ones come in runs.
  const QSet<QString> kept(keys_.cbegin(), keys_.cend());
  for (int i = 0; i < keys.size(); ++i) {
    if (i < keys_.size() && keys_[i] == keys[i]) continue;
    if (kept.contains(keys[i])) {
      // Rows above i are already final, so the key lies below i and the move always goes up: a b c
      // to c a b is one move from 2 to 0.
      const int from = static_cast<int>(keys_.indexOf(keys[i], i));
      beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
      moveEntry(from, i);
      keys_.move(from, i);
      endMoveRows();
      continue;
    }
    int last = i;
    while (last + 1 < keys.size() && !kept.contains(keys[last + 1])) ++last;
    beginInsertRows(QModelIndex(), i, last);
    for (int r = i; r <= last; ++r) {
      insertEntry(r, r);
      keys_.insert(r, keys[r]);
    }
    endInsertRows();
    i = last;
  }

  // Kept rows whose entry differs, one signal per run.
  int runStart = -1;
  const auto flush = [&](int end) {
    if (runStart >= 0) emit dataChanged(index(runStart), index(end));
    runStart = -1;
  };
  for (int i = 0; i < keys.size(); ++i) {
    // Inserted rows already hold the new entry; they only end the run.
    if (!kept.contains(keys[i])) {
      flush(i - 1);
      continue;
    }
    if (updateEntry(i, i)) {
      if (runStart < 0) runStart = i;
    } else {
      flush(i - 1);
    }
  }
  flush(static_cast<int>(keys.size()) - 1);
}

}  // namespace core::widgets
