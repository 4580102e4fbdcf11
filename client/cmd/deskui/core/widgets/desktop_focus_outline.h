#pragma once

// The keyboard focus ring of desktop controls. Only themes with desktop focus styling
// (the AI-core family) draw it; the space for it is always kept, so the layout never
// moves when focus does.

#include <QPointer>
#include <QWidget>

namespace core::widgets {

class DesktopFocusOutline final : public QWidget {
  Q_OBJECT

 public:
  // focusNode: the widget whose focus (or a descendant's) lights the ring; null means any
  // widget inside the outline.
  DesktopFocusOutline(QWidget* child, QWidget* focusNode = nullptr, double radius = 8, QWidget* parent = nullptr);
  ~DesktopFocusOutline() override;

  void setFocusNode(QWidget* node);
  [[nodiscard]] bool isFocused() const { return focused_; }
  // Whether the current theme draws the ring at all.
  [[nodiscard]] bool isStyled() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void applyTheme();

  QPointer<QWidget> child_;
  QPointer<QWidget> node_;
  double radius_;
  bool focused_ = false;
  QMetaObject::Connection focusWatch_;
};

}  // namespace core::widgets
