#pragma once

// The pieces settings pages and the dialogs that look like them are built from: the page header
// with its action buttons, a centred scrolling column, cards, chips, buttons, themed icons, a
// busy spinner and the return of the keyboard focus after a reload.

#include "core/theme/app_style.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace core::widgets::settings_parts {

// The colour an icon takes from the theme.
enum class IconTone { primary, variant, error, success, warning };

// A Material icon that follows theme changes.
QLabel* iconLabel(QWidget* parent, const QString& name, int size, IconTone tone = IconTone::variant);
void setIcon(QLabel* label, const QString& name, int size, IconTone tone);
// What setIcon last put on label, so that an update can skip an equal icon.
[[nodiscard]] QString iconName(const QLabel* label);
[[nodiscard]] IconTone iconTone(const QLabel* label);

// A plain-text label with a text role and, optionally, a tone of the style sheet.
QLabel* textLabel(QWidget* parent, core::theme::TextRole role, const char* tone = nullptr);
// The same label reading its text as markup: only for the client's own texts, with every piece
// from outside escaped (toHtmlEscaped).
QLabel* richTextLabel(QWidget* parent, core::theme::TextRole role, const char* tone = nullptr);

// A card surface with the given inner margin; its layout is a column.
QFrame* card(QWidget* parent, int padding, QVBoxLayout** column);

// A card that says a list has nothing in it: an icon above a centred line of text, whose label
// goes to textLabel when given (to set it again when the language changes).
QFrame* emptyCard(QWidget* parent, int padding, const QString& icon, int iconSize, int gap, const QString& text,
                  QLabel** textLabel = nullptr);

// A read-only plain-text chip.
QLabel* chip(QWidget* parent);

// An icon button of the header or a row; its tooltip and accessible name are set by the caller.
QToolButton* iconButton(QWidget* parent, const QString& icon, const QString& objectName);
// A push button with a leading icon drawn in the colour its variant puts text in.
QPushButton* button(QWidget* parent, const char* variant, const QString& icon = {});

// A page header: the plain-text title on the left, actions appended to `actions` on the right.
QWidget* header(QWidget* parent, QLabel** title, QHBoxLayout** actions);

// A scroll area whose content is a column at most maxWidth wide, centred, with margins.
QScrollArea* scrollColumn(QWidget* parent, int maxWidth, int margin, QVBoxLayout** column, QWidget** content);

// A turning arc that shows work in progress; its angle follows the client's clock.
class BusySpinner final : public QWidget {
 public:
  BusySpinner(int size, IconTone tone, QWidget* parent = nullptr);
  // Drawn in the colour text takes on a filled button.
  void setOnPrimary(bool onPrimary);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IconTone tone_;
  bool onPrimary_ = false;
  std::chrono::milliseconds start_;
};

// Gives the keyboard focus back to the control of part that held it when part was hidden for a
// while (a reload showing its progress instead), unless the focus was moved meanwhile. Call
// before() and after() around every change of part's visibility.
class FocusReturn final {
 public:
  void before(const QWidget* part);
  void after(const QWidget* part);

 private:
  QPointer<QWidget> held_;
  QPointer<QWidget> handedTo_;
  bool away_ = false;
};

}  // namespace core::widgets::settings_parts
