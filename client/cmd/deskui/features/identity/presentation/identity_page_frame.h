#pragma once

// The frame the identity pages share: a title bar above a body whose states sit centred.

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace features::identity {

struct PageTitleBar final {
  QWidget* bar = nullptr;
  QHBoxLayout* row = nullptr;  // for controls after the title
  QLabel* title = nullptr;     // a heading to screen readers
};

// Adds the page's title bar to column.
PageTitleBar addPageTitleBar(QWidget* page, QBoxLayout* column);

// A holder that keeps inner in the middle of the space it is given.
[[nodiscard]] QWidget* centred(QWidget* inner);

}  // namespace features::identity
