#include "core/startup/window_geometry.h"

#include "core/persistence/preferences_store.h"

// The saved geometry's reads stand apart from the geometry rules: the program's launcher places its
// window with the rules before the preferences store is loaded.
namespace core::startup {

std::optional<QSizeF> readSavedWindowSize(const persistence::PreferencesStore& store) {
  const auto width = store.getDouble(kWindowWidthKey);
  const auto height = store.getDouble(kWindowHeightKey);
  if (!width || !height) {
    return std::nullopt;
  }
  return QSizeF(*width, *height);
}

std::optional<QPointF> readSavedWindowPosition(const persistence::PreferencesStore& store) {
  const auto x = store.getDouble(kWindowXKey);
  const auto y = store.getDouble(kWindowYKey);
  if (!x || !y) {
    return std::nullopt;
  }
  return QPointF(*x, *y);
}

}  // namespace core::startup
