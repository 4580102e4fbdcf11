#include "core/theme/text_box_fit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>

namespace core::theme {

namespace {

constexpr const char* kTextBoxNaturalHeight = "tightTextBoxNatural";
constexpr const char* kTextBoxRecheckPending = "tightTextBoxRecheck";

bool isFittedTextBox(const QObject* object) {
  if (!object->isWidgetType()) {
    return false;
  }
  if (qobject_cast<const QLineEdit*>(object) != nullptr) {
    // The editor inside a drop-down or spin box is sized by its box.
    const QObject* parent = object->parent();
    return parent == nullptr ||
           (qobject_cast<const QComboBox*>(parent) == nullptr && qobject_cast<const QAbstractSpinBox*>(parent) == nullptr);
  }
  return qobject_cast<const QComboBox*>(object) != nullptr || qobject_cast<const QAbstractSpinBox*>(object) != nullptr ||
         qobject_cast<const QPushButton*>(object) != nullptr;
}

void restyleTextBox(QWidget* box, bool tight, int naturalHeight) {
  box->setProperty(kTextBoxNaturalHeight, tight ? QVariant(naturalHeight) : QVariant());
  box->setProperty(kTightTextBoxProperty, tight);
  box->style()->unpolish(box);
  box->style()->polish(box);
  box->update();
}

// Only a height the page fixed (a maximum below the natural one) counts: a box squeezed for a
// moment while its window is laid out must not stay tight once it has room again.
void judgeTextBox(QWidget* box, bool afresh) {
  static bool busy = false;
  if (busy) {
    return;
  }
  const QScopedValueRollback guard(busy, true);
  bool tight = box->property(kTightTextBoxProperty).toBool();
  if (tight && afresh) {
    // The style or font changed: measure the natural height with the theme's padding again.
    restyleTextBox(box, false, 0);
    tight = false;
  }
  const int natural = tight ? box->property(kTextBoxNaturalHeight).toInt() : box->sizeHint().height();
  if (natural <= 0) {
    return;
  }
  const bool wantTight = box->maximumHeight() < natural;
  if (wantTight != tight) {
    restyleTextBox(box, wantTight, natural);
  }
}

class TextBoxFitFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Resize && type != QEvent::StyleChange && type != QEvent::FontChange) {
      return false;
    }
    if (isFittedTextBox(watched)) {
      auto* box = static_cast<QWidget*>(watched);
      judgeTextBox(box, type == QEvent::StyleChange || type == QEvent::FontChange);
      if (type == QEvent::Resize && !box->property(kTextBoxRecheckPending).toBool()) {
        // A fixed height is set as a minimum, then a maximum: the second step resizes nothing, so
        // the box is judged once more when the change is complete.
        box->setProperty(kTextBoxRecheckPending, true);
        QMetaObject::invokeMethod(
            box,
            [guarded = QPointer<QWidget>(box)] {
              if (guarded) {
                guarded->setProperty(kTextBoxRecheckPending, QVariant());
                judgeTextBox(guarded, false);
              }
            },
            Qt::QueuedConnection);
      }
    }
    return false;
  }
};

}  // namespace

void fitTextBoxesToHeight() {
  static QObject* filter = nullptr;
  if (filter != nullptr || qApp == nullptr) {
    return;
  }
  filter = new TextBoxFitFilter(qApp);
  qApp->installEventFilter(filter);
}

void refitTextBox(QWidget* box) {
  if (box != nullptr && isFittedTextBox(box)) {
    judgeTextBox(box, false);
  }
}

bool isTightTextBox(const QWidget* box) { return box != nullptr && box->property(kTightTextBoxProperty).toBool(); }

}  // namespace core::theme
