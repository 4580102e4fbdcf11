#pragma once

// What a write of a list store names: the items the user acted on, and nothing else. A list
// store's change is run on the list as the node agent last answered it (core/state/record_store.h);
// its write is the difference between that list (the basis) and it with the user's changes.
// An item the basis does not hold is none the user acted on: a write never names it.

#include <QList>

#include <utility>

namespace core::state {

// The items of asked that differ from the same item (by id) of basis in what the user sets.
template <class Item, class IdOf, class Same>
[[nodiscard]] QList<Item> changedItems(const QList<Item>& basis, const QList<Item>& asked, IdOf idOf, Same same) {
  QList<Item> changed;
  for (const auto& item : asked) {
    for (const auto& before : basis) {
      if (idOf(before) != idOf(item)) continue;
      if (!same(before, item)) changed.append(item);
      break;
    }
  }
  return changed;
}

// The items the user changed that the answer does not hold as asked; one the answer no longer
// holds at all is gone, not refused.
template <class Item, class IdOf, class Same>
[[nodiscard]] QList<Item> refusedItems(const QList<Item>& basis, const QList<Item>& asked, const QList<Item>& answer,
                                       IdOf idOf, Same same) {
  QList<Item> refused;
  for (const auto& item : changedItems(basis, asked, idOf, same)) {
    for (const auto& now : answer) {
      if (idOf(now) != idOf(item)) continue;
      if (!same(now, item)) refused.append(item);
      break;
    }
  }
  return refused;
}

}  // namespace core::state
