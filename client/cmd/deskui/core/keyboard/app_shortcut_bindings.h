#pragma once

// The window-wide keyboard shortcuts. Ctrl is the platform's command key: Control on Linux,
// Command on macOS (Qt maps Qt::CTRL so). Holding the keys repeats the action.

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class QShortcut;
class QWidget;

namespace core::keyboard {

struct SearchIntent {
  bool operator==(const SearchIntent&) const = default;
};
struct SettingsIntent {
  bool operator==(const SettingsIntent&) const = default;
};
// Shows the branch with this index.
struct GoBranchIntent {
  int index = 0;
  bool operator==(const GoBranchIntent&) const = default;
};
using ShortcutIntent = std::variant<SearchIntent, SettingsIntent, GoBranchIntent>;

struct ShortcutBinding final {
  QKeySequence keys;
  ShortcutIntent intent;
};

class AppShortcutBindings final {
 public:
  // Asked to open a location; it goes through the router's redirect like any navigation.
  // A navigation that throws is ignored.
  using Navigate = std::function<void(const QString& location)>;

  // Ctrl+F, Ctrl+, and Ctrl+1 to Ctrl+9, in this order.
  [[nodiscard]] static const QList<ShortcutBinding>& shortcuts();
  // Where an intent goes; none for a branch index outside 0 to 8.
  [[nodiscard]] static std::optional<QString> locationFor(const ShortcutIntent& intent);
  // Runs the intent's handler.
  static void invoke(const ShortcutIntent& intent, const Navigate& navigate);

  // Installs the table on window (active anywhere inside it); the shortcuts are children of
  // window and live as long as it.
  static QList<QShortcut*> install(QWidget* window, Navigate navigate);
};

}  // namespace core::keyboard
