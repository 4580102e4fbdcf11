/*
 * Applies a widget's look again through an event filter that is a child of that widget, so the
 * filter and the callback it holds go when the widget goes; the theme variant also registers the
 * same callback for theme changes.
 */
#include "core/widgets/follow_theme.h"

#include "core/theme/app_style.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <utility>

namespace core::widgets {

namespace {

class RestyleOnShow final : public QObject {
 public:
  RestyleOnShow(QWidget* widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && apply_) {
      apply_();
    }
    // The show event is only watched; false lets the widget handle it as usual.
    return false;
  }

 private:
  std::function<void()> apply_;
};

}  // namespace

void restyleOnShow(QWidget* widget, std::function<void()> apply) { new RestyleOnShow(widget, std::move(apply)); }

void followThemeAndShow(QWidget* widget, const std::function<void()>& apply) {
  core::theme::onThemeChange(widget, apply);
  restyleOnShow(widget, apply);
}

}  // namespace core::widgets
