#pragma once

// Walks a real widget tree the way a screen reader meets it and lists what a user cannot
// hear or would hear wrongly: controls without a name or a role, list and menu items without a
// name, text a widget draws that no interface exposes, automation keys or raw text-table keys
// as names, dialogs without a name, and (for an English table) Chinese texts that bypassed the
// table or were read before the widget was in its scope.

#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace deskui_testing {

struct AccessibilityRules final {
  // The keys of the text table in use: a name equal to one is a raw key.
  QSet<QString> textKeys;
  // The table is English: Chinese in a name or a shown text is a text that bypassed it.
  bool english = false;
  // Texts of the language before a change that the new one does not share: one still shown
  // was not read again.
  QSet<QString> staleTexts;
  // Items of lists, drop-downs and menus need a name, and text a widget draws must reach a screen reader.
  bool heardContent = true;
  // Controls need a name and a role, dialogs and tabs a name. Off, only the texts are judged: for
  // a walk that looks for keys and texts outside the table.
  bool namesAndRoles = true;
  // Texts the system says in its own words whatever the language (a failure's fixed lines): left
  // out of a text before its language is judged.
  QStringList sameInEveryLanguage;
};

// One line per problem, "<path>: <problem>", for every shown widget under root and in the
// shown menus and dialogs of root's window; empty when there is none.
[[nodiscard]] QStringList accessibilityProblems(QWidget* root, const AccessibilityRules& rules = {});

// The same for every shown top-level window (the main window, open dialogs and menus).
[[nodiscard]] QStringList accessibilityProblemsOfShownWindows(const AccessibilityRules& rules = {});

// Whether text reads like an automation key ("top_bar_search") or a dotted text-table key
// ("status_bar.connection_status") rather than a human text.
[[nodiscard]] bool looksLikeAutomationKey(const QString& text);
[[nodiscard]] bool looksLikeTextKey(const QString& text);

}  // namespace deskui_testing
