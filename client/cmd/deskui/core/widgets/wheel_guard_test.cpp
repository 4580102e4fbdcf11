/*
 * Checks the wheel rule with real widgets and wheel events marked as coming from the window
 * system. A ScrollingPanel puts one of each value control into a scroll area taller than its
 * window, wheelDownOver sends one notch to a control, and the tests compare the control's value
 * and the scroll bar before and after. The guard is installed before the widgets are shown in each
 * test, since it adjusts the focus policy on their Show event. It stays on the application
 * afterwards, so the tests share it and run in any order.
 */
#include "core/widgets/wheel_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <functional>

namespace core::widgets {
namespace {

// One notch down over widget, delivered as the window system delivers it.
void wheelDownOver(QWidget* widget) {
  // The middle of the widget, in its own coordinates, so the event lands inside whatever size the
  // layout gave it.
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Qt gives focus by wheel only for events marked as spontaneous. Without the mark, the check
  // that a control took no focus would pass even with the guard gone.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  (void)QApplication::instance()->notify(widget, &wheel);
}

// The window is the first member because the initialisers below use it as parent. It also owns
// them, so the raw pointers need no delete.
struct ScrollingPanel {
  QWidget window;
  QScrollArea* scroll = new QScrollArea(&window);
  QComboBox* combo = nullptr;
  QSpinBox* spin = nullptr;
  QSlider* slider = nullptr;
  QWidget* other = new QWidget(&window);

  ScrollingPanel() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    combo = new QComboBox(content);
    combo->addItems({QStringLiteral("Fit"), QStringLiteral("Stretch"), QStringLiteral("Fill")});
    spin = new QSpinBox(content);
    spin->setRange(0, 10);
    spin->setValue(5);
    slider = new QSlider(Qt::Horizontal, content);
    slider->setRange(0, 10);
    slider->setValue(5);
    column->addWidget(combo);
    column->addWidget(spin);
    column->addWidget(slider);
    // Makes the content far taller than the 240 pixel window, so that the scroll bar has room to
    // move.
    column->addSpacing(2000);
    // The scroll area takes ownership of content, which had no parent until here.
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(scroll);
    layout->addWidget(other);
    other->setFocusPolicy(Qt::StrongFocus);
    window.resize(320, 240);
    window.show();
    QApplication::setActiveWindow(&window);
    // Parks the focus outside the scroll area, so each control starts without it. The window has
    // to be active first, or hasFocus would stay false even for a control that is given the focus.
    other->setFocus();
    QApplication::processEvents();
  }
};

struct ValueControl {
  const char* name;
  std::function<QWidget*(ScrollingPanel&)> widget;
  std::function<int(ScrollingPanel&)> value;
};

// Each test loop builds a fresh panel per row, so a value or scroll position left by one control
// can't affect the next.
const ValueControl kValueControls[] = {
    {"drop-down", [](ScrollingPanel& p) { return p.combo; }, [](ScrollingPanel& p) { return p.combo->currentIndex(); }},
    {"spin box", [](ScrollingPanel& p) { return p.spin; }, [](ScrollingPanel& p) { return p.spin->value(); }},
    {"slider", [](ScrollingPanel& p) { return p.slider; }, [](ScrollingPanel& p) { return p.slider->value(); }},
};

TEST(WheelGuard, AControlWithoutTheFocusLetsThePanelScroll) {
  guardWheelInScrollAreas();
  for (const auto& control : kValueControls) {
    ScrollingPanel p;
    QWidget* widget = control.widget(p);
    const int before = control.value(p);
    wheelDownOver(widget);
    EXPECT_EQ(control.value(p), before) << control.name << " changed by a wheel passing over it";
    EXPECT_GT(p.scroll->verticalScrollBar()->value(), 0) << control.name << ": the panel did not scroll";
    EXPECT_FALSE(widget->hasFocus()) << control.name << " took the focus from the wheel";
  }
}

TEST(WheelGuard, AFocusedControlTakesTheWheel) {
  guardWheelInScrollAreas();
  for (const auto& control : kValueControls) {
    ScrollingPanel p;
    QWidget* widget = control.widget(p);
    widget->setFocus();
    const int before = control.value(p);
    wheelDownOver(widget);
    EXPECT_NE(control.value(p), before) << control.name;
    EXPECT_EQ(p.scroll->verticalScrollBar()->value(), 0) << control.name;
  }
}

TEST(WheelGuard, AnEditableDropDownsFieldHandsItsWheelToThePanelToo) {
  guardWheelInScrollAreas();
  ScrollingPanel p;
  p.combo->setEditable(true);
  QApplication::processEvents();
  // The line edit is no value control to the filter. It leaves the wheel, Qt offers it to the
  // drop-down, and there the filter passes it to the panel.
  wheelDownOver(p.combo->lineEdit());
  EXPECT_EQ(p.combo->currentIndex(), 0);
  EXPECT_GT(p.scroll->verticalScrollBar()->value(), 0);
}

TEST(WheelGuard, OutsideAScrollingPanelAControlKeepsTheWheel) {
  guardWheelInScrollAreas();
  QWidget window;
  auto* combo = new QComboBox(&window);
  combo->addItems({QStringLiteral("Fit"), QStringLiteral("Stretch")});
  window.show();
  wheelDownOver(combo);
  // The first added item became current, index 0, and one notch down moves to index 1.
  EXPECT_EQ(combo->currentIndex(), 1);
}

}  // namespace
}  // namespace core::widgets
