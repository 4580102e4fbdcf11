#pragma once

// A frame that acts as a button: a click anywhere on it (a button inside it runs its own), Enter
// or Space while it has the focus, or a press through the accessibility tree calls onTap. Unlike a
// push button it grows with the layout inside it. Read as a button named `accessibleName`.

#include "core/widgets/pointer_tap.h"

#include <QFrame>
#include <QString>

#include <functional>

namespace core::widgets {

class TapFrame : public QFrame {
 public:
  TapFrame(const QString& accessibleName, std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onTap_;
  PointerTap pointer_;
};

}  // namespace core::widgets
