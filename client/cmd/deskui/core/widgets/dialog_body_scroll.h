#pragma once

// The scrolling body of a dialog: as tall as its content asks (up to its maximum height), but
// it yields to a window that is too low, so that the dialog's title and buttons stay on screen
// and the content scrolls between them. Unlike a plain scroll area its preferred height is not
// capped at a few lines, and it asks a content that wraps for its height at the body's width.

#include <QScrollArea>

namespace core::widgets {

class DialogBodyScroll final : public QScrollArea {
 public:
  // Takes the content; the surface behind the dialog shows through it.
  explicit DialogBodyScroll(QWidget* content, QWidget* parent = nullptr);

  // The width the content is laid out at (the dialog's content width); 0: the viewport's.
  void setBodyWidth(int width);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

  // What the body keeps of its height at the least, however low the window.
  static constexpr int kMinimumHeight = 96;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int width_ = 0;
};

}  // namespace core::widgets
