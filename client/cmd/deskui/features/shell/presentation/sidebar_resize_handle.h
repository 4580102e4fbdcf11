#pragma once

#include <QWidget>

#include <memory>

namespace features::shell {

class ShellAnimation;

// The strip between the expanded sidebar and the content panel: dragging it or pressing
// Left/Right (Shift: larger steps), Home or End while it has focus asks for a new sidebar
// width, always within 200 to 400. Assistive tools see a slider whose increase and decrease
// actions step by 8.
class SidebarResizeHandle final : public QWidget {
  Q_OBJECT

 public:
  explicit SidebarResizeHandle(QWidget* parent = nullptr);
  ~SidebarResizeHandle() override;

  // The width the sidebar has now; the shell sets it after every change.
  void setSidebarWidth(double width);
  [[nodiscard]] double sidebarWidth() const { return width_; }
  [[nodiscard]] bool isDragging() const { return dragging_; }
  // Dragging or focused: the line is drawn thicker and in the active colour.
  [[nodiscard]] bool isActive() const { return dragging_ || hasFocus(); }
  // 0 at rest to 1 active; the line's colour and thickness follow it over 150 ms.
  [[nodiscard]] double activeness() const;
  // One key step up (positive) or down, as the accessibility actions ask.
  void stepBy(double delta);
  // Asks for width, clamped; nothing when it is the width already.
  void request(double width);
  // Reads the texts again (after a change of language).
  void refreshTexts() { updateTexts(); }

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
  void updateTexts();
  void followActive();

  double width_;
  bool dragging_ = false;
  double dragLastX_ = 0;
  std::unique_ptr<ShellAnimation> active_;
};

}  // namespace features::shell
