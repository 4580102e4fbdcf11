#pragma once

// The small pieces every translation tab is built of: the colours of its icons, tinted cards and
// chips, the error band, and copying with a message.

#include <QColor>
#include <QString>

#include <initializer_list>

class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QLayout;
class QWidget;

namespace core::widgets {
class OutsideTextLabel;
}  // namespace core::widgets

namespace features::translation {

// The two arrangements of a tab: its panels side by side from 900 px up, one scrolling column
// below. The tab puts its panels into row or column as its width asks.
struct TranslationTabArrangement final {
  TranslationTabArrangement(QWidget* tab, QVBoxLayout* outer, const QString& compactKey);
  [[nodiscard]] static bool compactAt(int width) { return width < 900; }
  // Takes the panels out of both arrangements, and any fixed height they had.
  void release(std::initializer_list<QWidget*> panels) const;
  // Shows the one arrangement; panels go into the column before its closing stretch.
  void show(bool compact) const;

  QWidget* wide = nullptr;
  QHBoxLayout* row = nullptr;
  QWidget* narrow = nullptr;
  QVBoxLayout* column = nullptr;
};

// The ink of the tabs' icons and icon buttons; a failed item's retry takes the error colour, a
// done item with a note the warning colour.
[[nodiscard]] QColor translationPrimary(const QWidget* context);
[[nodiscard]] QColor translationError(const QWidget* context);
[[nodiscard]] QColor translationWarning(const QWidget* context);
[[nodiscard]] QFrame* translationCard(QWidget* parent, const QString& key);
// A small tinted chip holding a language code.
[[nodiscard]] QLabel* translationChip(QWidget* parent, const QString& text);
// A full-width band in the error colours, hidden until it has a message. The message may be the
// node agent's own, of any length: the band shows its start and offers the rest.
[[nodiscard]] core::widgets::OutsideTextLabel* translationErrorBand(QWidget* parent, const QString& key);
// The band in the warning colours instead: what it says was kept, not refused.
void setTranslationBandWarning(core::widgets::OutsideTextLabel* band, bool warning);
// A language's name as shown: a built-in name (the node agent's equal to the client's own) in the
// reader's language, any other name as it came.
[[nodiscard]] QString shownLanguageName(const QWidget* context, const QString& code, const QString& name);

// Puts text on the clipboard, then says so.
void copyTranslationText(QWidget* context, const QString& text, const QString& message);

}  // namespace features::translation
