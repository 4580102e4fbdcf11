#pragma once

// A subtree built again when its structure truly changes (a mode that changes which controls
// exist, a tab set that appears), never on a data change: the scroll areas around it keep their
// position and the keyboard focus stays on the control of the same name. And the one move of a
// scroll place a page makes itself: a new result brought into view.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractScrollArea;
class QLayout;
class QWidget;

namespace core::widgets {

// Records the place around host when made and gives it back when destroyed: the positions of
// the scroll areas that hold host, and the focus if it was at or below host — on the control
// reached by the same object names (and places among equal names) from host down, else on one
// of that name, else on host's first control. For code that replaces host's children itself.
// With `emptied`, only a focus inside that layout's widgets is taken care of; one elsewhere is
// left alone.
class KeptPlace final {
 public:
  explicit KeptPlace(QWidget* host, const QLayout* emptied = nullptr);
  ~KeptPlace();
  KeptPlace(const KeptPlace&) = delete;
  KeptPlace& operator=(const KeptPlace&) = delete;

 private:
  struct Step {
    QString className;
    QString objectName;
    int nth = 0;  // among the siblings of the same class and name
  };
  struct Scroll {
    QPointer<QAbstractScrollArea> area;
    int horizontal = 0;
    int vertical = 0;
  };
  void restoreFocus();

  QPointer<QWidget> host_;
  QList<Scroll> scrolls_;
  QList<Step> focusPath_;
  bool hadFocus_ = false;
};

// Once the layouts that are pending have run, scrolls the scroll areas that hold widget so that it
// shows (whole, if it fits): a result that appeared below the fold.
void bringIntoView(QWidget* widget);

// Empties layout (its widgets hidden and deleted in a later turn, its spacers and inner layouts
// deleted) and runs build, which fills it again, keeping the place around the layout's widget.
void rebuildKeepingPlace(QLayout* layout, const std::function<void()>& build);

}  // namespace core::widgets
