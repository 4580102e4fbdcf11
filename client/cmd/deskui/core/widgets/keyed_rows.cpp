/*
 * Turns an ordered list of keys into live widgets in a layout, reusing the widget of a key that
 * stays. The keys are made unique first, then each one takes its widget out of the old map, so
 * what is left in that map is what has to go. New state is stored and the rows placed before the
 * focus moves, and the leaving rows are announced and deleted last.
 */
#include "core/widgets/keyed_rows.h"

#include "core/widgets/leaving.h"
#include "core/widgets/wrap_layout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLayout>

namespace core::widgets {

namespace {

// The occurrence mark of a repeated key: a control character no shown key holds.
constexpr QChar kRepeat(0x1f);

bool holds(const QWidget* row, const QWidget* focus) {
  return row != nullptr && focus != nullptr && (row == focus || row->isAncestorOf(focus));
}

}  // namespace

QStringList uniqueRowKeys(const QStringList& given) {
  QStringList keys;
  keys.reserve(given.size());
  QHash<QString, int> seen;
  seen.reserve(given.size());
  for (const QString& key : given) {
    // n is the number of earlier occurrences: in a, b, a the second a finds n == 1 and gets the
    // suffix 2.
    const int n = seen[key]++;
    keys.append(n == 0 ? key : key + kRepeat + QString::number(n + 1));
  }
  return keys;
}

QWidget* firstFocusableIn(QWidget* row) {
  const auto takes = [](const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && !w->isHidden();
  };
  if (takes(row)) return row;
  for (QWidget* child : row->findChildren<QWidget*>()) {
    // isVisibleTo() also rules out a child inside a hidden panel of the row, and it works while
    // the list itself is not on screen yet.
    if (takes(child) && child->isVisibleTo(row)) return child;
  }
  return nullptr;
}

KeyedRows::KeyedRows(QLayout* layout, int first) : layout_(layout), first_(first < 0 && layout ? layout->count() : first) {
  first_ = std::max(first_, 0);
}

QWidget* KeyedRows::row(const QString& key) const { return byKey_.value(key).data(); }

bool KeyedRows::setKeys(const QStringList& given, const Make& make) {
  if (layout_ == nullptr) return false;
  // A row destroyed elsewhere leaves a null pointer here, so even an unchanged list goes through
  // the full pass and has that row made again.
  const auto allAlive = [this] {
    for (const auto& row : rows_) {
      if (row.isNull()) return false;
    }
    return true;
  };
  if (given == given_ && allAlive()) return false;
  given_ = given;
  QStringList keys = uniqueRowKeys(given);
  if (keys == keys_ && allAlive()) return false;

  QHash<QString, QPointer<QWidget>> next;
  next.reserve(keys.size());
  QList<QPointer<QWidget>> ordered;
  ordered.reserve(keys.size());
  for (qsizetype i = 0; i < keys.size(); ++i) {
    QPointer<QWidget> row = byKey_.take(keys[i]);
    // A null from make still fills its slot, so indexes keep matching the keys given; allAlive()
    // then fails and the next call tries again.
    if (row.isNull() && make) row = make(i);
    next.insert(keys[i], row);
    ordered.append(row);
  }

  // What is left has lost its key. A row holding the focus hands it on before it goes.
  QWidget* focus = QApplication::focusWidget();
  qsizetype lostFocusAt = -1;
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    const QWidget* old = rows_[i].data();
    // keys_ and rows_ still describe the old list here and run in parallel, so this has to come
    // before they are replaced.
    if (holds(old, focus) && !next.contains(keys_.value(i))) lostFocusAt = i;
  }
  const QList<QPointer<QWidget>> gone = byKey_.values();
  // Replaced before any focus handler or leaving hook runs, so that one asking for rows or keys
  // gets the new list.
  byKey_ = std::move(next);
  keys_ = std::move(keys);
  rows_ = std::move(ordered);

  int position = first_;
  for (const auto& row : rows_) {
    if (row.isNull()) continue;
    place(row, position++);
  }
  if (lostFocusAt >= 0 && !rows_.isEmpty()) {
    // With b focused in a, b, c and b gone, the search starts at index 1, now c. If the last row
    // went, the start is clamped to the new last one.
    const qsizetype start = std::min(lostFocusAt, rows_.size() - 1);
    QWidget* target = nullptr;
    for (qsizetype i = start; target == nullptr && i < rows_.size(); ++i) {
      if (rows_[i]) target = firstFocusableIn(rows_[i]);
    }
    for (qsizetype i = start - 1; target == nullptr && i >= 0; --i) {
      if (rows_[i]) target = firstFocusableIn(rows_[i]);
    }
    if (target != nullptr) target->setFocus(Qt::OtherFocusReason);
  }
  // All are told before any is removed. A hook may delete a row, so the next loop checks for null
  // again.
  for (const auto& row : gone) {
    if (row) announceLeaving(row);
  }
  for (const auto& row : gone) {
    if (row.isNull()) continue;
    layout_->removeWidget(row);
    row->hide();
    row->deleteLater();
  }
  return true;
}

// Called with rising indexes, so the places before index are settled and row can only sit at or
// after it; taking it out does not shift the target. After a header, a, b, c becomes c, b, a by
// moving c to 1 and b to 2, which leaves a at 3 untouched. Leaving rows and a stretch are pushed
// behind.
void KeyedRows::place(QWidget* row, int index) {
  QLayoutItem* item = layout_->itemAt(index);
  if (item != nullptr && item->widget() == row) return;
  if (layout_->indexOf(row) >= 0) layout_->removeWidget(row);
  if (auto* box = qobject_cast<QBoxLayout*>(layout_.data())) {
    box->insertWidget(index, row);
  } else if (auto* wrap = dynamic_cast<WrapLayout*>(layout_.data())) {
    wrap->insertWidget(index, row);
  } else {
    layout_->addWidget(row);
  }
}

}  // namespace core::widgets
