#pragma once

// The frame the identity pages share: a title bar above a body whose states sit centred (a
// failure with its retry among them), the scrolling column their forms and cards stand in, and
// the label and button styles of those forms.

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QMargins;
class QPushButton;
class QStackedWidget;
class QString;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace features::identity {

// The page's own column, edge to edge with no gaps between its parts.
[[nodiscard]] QVBoxLayout* pageColumn(QWidget* page);

struct PageTitleBar final {
  QWidget* bar = nullptr;
  QHBoxLayout* row = nullptr;  // for controls after the title
  QLabel* title = nullptr;     // a heading to screen readers
  QToolButton* back = nullptr;  // only on pages opened from another one
};

// Adds the page's title bar to column.
PageTitleBar addPageTitleBar(QWidget* page, QBoxLayout* column);
// The same with a back button before the title; name it and connect it.
PageTitleBar addBackTitleBar(QWidget* page, QBoxLayout* column);

// A holder that keeps inner in the middle of the space it is given.
[[nodiscard]] QWidget* centred(QWidget* inner);

// A centred, wrapping line that screen readers announce when it changes; fill it with setLive.
[[nodiscard]] QLabel* liveText(QWidget* parent, const QString& objectName);
void setLive(QLabel* label, const QString& text);

struct RetryState final {
  QLabel* message = nullptr;  // a live text
  QPushButton* retry = nullptr;
};

// A failure message above a filled retry button, centred, added to the body's states; connect
// the button.
RetryState addRetryState(QStackedWidget* body, const QString& messageName, const QString& retryName);

// Adds to the body's states a frameless scroll area around content that scrolls only up and down.
void addScrolledState(QStackedWidget* body, QWidget* content);

struct CentredColumn final {
  QWidget* viewport = nullptr;  // what goes into the scroll area
  QWidget* content = nullptr;   // at most the given width, at the top
  QVBoxLayout* column = nullptr;
};

// A viewport that holds content at the top, as wide as it may be up to maxWidth, with what
// is left shared by both sides.
[[nodiscard]] CentredColumn centredColumn(int maxWidth, const QMargins& margins);

// The voice guest pages' column of cards, added to the body's states in its scroll area.
CentredColumn addCardColumnState(QStackedWidget* body, int spacing);

// A section heading, a heading to screen readers.
[[nodiscard]] QLabel* sectionHeading(QWidget* parent);
// A small secondary line that explains the control above it.
[[nodiscard]] QLabel* helpLine(QWidget* parent);
// A caption above a control, styled like the text fields' own captions.
[[nodiscard]] QLabel* caption(QWidget* parent);

// A filled or outlined button with a material icon in the ink that suits its fill, redrawn when
// the theme changes.
void styleIconButton(QAbstractButton* button, const QString& icon, bool filled);

}  // namespace features::identity
