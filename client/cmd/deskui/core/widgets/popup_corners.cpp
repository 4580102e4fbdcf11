/*
 * Gives a pop-up round corners in one of two ways: a translucent background where windows can be
 * blended, or else a CornerShape that masks the window and cuts the mask anew at each resize.
 */
#include "core/widgets/popup_corners.h"

#include "core/theme/window_compositing.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace core::widgets {

namespace {

// Keeps the window shape in step with the pop-up's size.
class CornerShape final : public QObject {
 public:
  // The pop-up is the parent, so the filter lives exactly as long as it needs.
  CornerShape(QWidget* popup, double radius) : QObject(popup), radius_(radius) {
    popup->installEventFilter(this);
    reshape(popup);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      reshape(static_cast<QWidget*>(watched));
    }
    return false;
  }

 private:
  void reshape(QWidget* popup) const {
    // There is nothing to cut yet; the resize that gives a real size shapes it.
    if (popup->size().isEmpty()) {
      return;
    }
    // Pixels left at color0 are cut away, those painted color1 stay.
    QBitmap shape(popup->size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(popup->rect()), radius_, radius_);
    painter.end();
    popup->setMask(shape);
  }

  double radius_;
};

}  // namespace

void applyPopupCorners(QWidget* popup, double radius) {
  const bool translucent = core::theme::translucentWindowsAvailable();
  popup->setAttribute(Qt::WA_TranslucentBackground, translucent);
  if (!translucent) {
    new CornerShape(popup, radius);
  }
}

}  // namespace core::widgets
