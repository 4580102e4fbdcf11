#include "core/startup/window_geometry.h"

#include "core/persistence/preferences_store.h"

#include <utility>

// The saved geometry's reads stand apart from the geometry rules: the program's launcher places its
// window with the rules before the preferences store is loaded.
namespace core::startup {

namespace {

// Both numbers of a saved pair, or none when either is missing.
std::optional<std::pair<double, double>> readSavedPair(const persistence::PreferencesStore& store, const QString& first,
                                                       const QString& second) {
  const auto a = store.getDouble(first);
  const auto b = store.getDouble(second);
  if (!a || !b) {
    return std::nullopt;
  }
  return std::pair{*a, *b};
}

}  // namespace

std::optional<QSizeF> readSavedWindowSize(const persistence::PreferencesStore& store) {
  const auto size = readSavedPair(store, kWindowWidthKey, kWindowHeightKey);
  return size ? std::optional(QSizeF(size->first, size->second)) : std::nullopt;
}

std::optional<QPointF> readSavedWindowPosition(const persistence::PreferencesStore& store) {
  const auto position = readSavedPair(store, kWindowXKey, kWindowYKey);
  return position ? std::optional(QPointF(position->first, position->second)) : std::nullopt;
}

}  // namespace core::startup
