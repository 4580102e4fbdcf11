/*
 * Turns key presses in a window into navigation to fixed locations. A table pairs each key
 * sequence with an intent, install makes one QShortcut per row, and an activated shortcut passes
 * its intent to invoke, which asks locationFor for the target and hands that to the caller's
 * callback. The table and the branch list are built once, on first use.
 */
#include "core/keyboard/app_shortcut_bindings.h"

#include <QShortcut>
#include <QWidget>

#include <array>

namespace core::keyboard {

namespace {

// The first nine branches of the shell, in branch order.
const std::array<QString, 9>& branchLocations() {
  static const std::array<QString, 9> locations{
      QStringLiteral("/"),           QStringLiteral("/file-index"), QStringLiteral("/image-tools"),
      QStringLiteral("/document-tools"), QStringLiteral("/video-tools"), QStringLiteral("/convert"),
      QStringLiteral("/llm"),        QStringLiteral("/knowledge-base"), QStringLiteral("/task-monitor")};
  return locations;
}

}  // namespace

const QList<ShortcutBinding>& AppShortcutBindings::shortcuts() {
  static const QList<ShortcutBinding> table = [] {
    QList<ShortcutBinding> t{
        {QKeySequence(Qt::CTRL | Qt::Key_F), SearchIntent{}},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), SettingsIntent{}},
    };
    // Key_1 to Key_9 are consecutive codes: i = 0 gives Ctrl+1 and branch 0 ("/"), i = 8 gives
    // Ctrl+9 and branch 8 ("/task-monitor").
    for (int i = 0; i < 9; ++i) {
      t.append({QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), GoBranchIntent{i}});
    }
    return t;
  }();
  return table;
}

std::optional<QString> AppShortcutBindings::locationFor(const ShortcutIntent& intent) {
  if (std::holds_alternative<SearchIntent>(intent)) {
    return QStringLiteral("/file-index");
  }
  if (std::holds_alternative<SettingsIntent>(intent)) {
    return QStringLiteral("/settings");
  }
  const int index = std::get<GoBranchIntent>(intent).index;
  // The index is checked while still signed; -1 cast to size_t first would become a huge number.
  if (index < 0 || index >= static_cast<int>(branchLocations().size())) {
    return std::nullopt;
  }
  return branchLocations()[static_cast<size_t>(index)];
}

void AppShortcutBindings::invoke(const ShortcutIntent& intent, const Navigate& navigate) {
  const auto location = locationFor(intent);
  if (!location || !navigate) {
    return;
  }
  try {
    navigate(*location);
  } catch (...) {
    // A shortcut that cannot navigate does nothing; the user sees the page stay.
  }
}

QList<QShortcut*> AppShortcutBindings::install(QWidget* window, Navigate navigate) {
  QList<QShortcut*> installed;
  for (const auto& binding : shortcuts()) {
    auto* shortcut = new QShortcut(binding.keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(true);
    const ShortcutIntent intent = binding.intent;
    // The lambda holds copies of the intent and the callback, since it runs long after install has
    // returned. Whatever the callback captured by reference must outlive the window.
    QObject::connect(shortcut, &QShortcut::activated, window, [intent, navigate] { invoke(intent, navigate); });
    installed.append(shortcut);
  }
  return installed;
}

}  // namespace core::keyboard
