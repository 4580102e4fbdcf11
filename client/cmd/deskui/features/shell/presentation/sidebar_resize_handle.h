#pragma once

#include <QWidget>

namespace features::shell {

// The strip between the expanded sidebar and the content panel: dragging it or pressing
// Left/Right (Shift: larger steps), Home or End while it has focus asks for a new sidebar
// width, always within 200 to 400.
class SidebarResizeHandle final : public QWidget {
  Q_OBJECT

 public:
  explicit SidebarResizeHandle(QWidget* parent = nullptr);

  // The width the sidebar has now; the shell sets it after every change.
  void setSidebarWidth(double width);
  [[nodiscard]] double sidebarWidth() const { return width_; }
  [[nodiscard]] bool isDragging() const { return dragging_; }
  // Dragging or focused: the line is drawn thicker and in the active colour.
  [[nodiscard]] bool isActive() const { return dragging_ || hasFocus(); }

 signals:
  void widthChangeRequested(double width);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void request(double width);
  void updateTexts();

  double width_;
  bool dragging_ = false;
  double dragLastX_ = 0;
};

}  // namespace features::shell
