/*
 * Drives a drop target and an app bar action through real Qt events and clicks, then checks what
 * their callbacks received. One helper builds the drag and drop events; each callback writes to a
 * local of its test, so the assertions read plain values.
 */
#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

namespace features::image_tools {
namespace {

// Both events hit the centre of the target and offer a left-button copy.
void send(QWidget* target, QEvent::Type type, QMimeData* mime) {
  const QPoint at = target->rect().center();
  if (type == QEvent::DragEnter) {
    QDragEnterEvent event(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  } else {
    QDropEvent event(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // QWidget::event is protected but QObject::event is public, so the cast makes the call legal
    // while virtual dispatch still reaches the widget's own handler.
    static_cast<QObject*>(target)->event(&event);
  }
}

TEST(ImageToolDropTarget, TakesDragsOfAddressesAndHandsOnOnlyLocalPathsInOrder) {
  QList<QStringList> dropped;
  ImageToolDropTarget target([&](const QStringList& paths) { dropped << paths; });
  target.resize(200, 100);

  // Plain text carries no addresses, so the drag must not start.
  QMimeData text;
  text.setText("not a file");
  send(&target, QEvent::DragEnter, &text);
  EXPECT_FALSE(target.isDragging());

  QMimeData mixed;
  // The names are deliberately out of alphabetical order, so a sorted result would fail the check
  // below.
  mixed.setUrls({QUrl::fromLocalFile("/tmp/b.png"), QUrl("https://example.com/a.png"), QUrl::fromLocalFile("/tmp/a.png")});
  send(&target, QEvent::DragEnter, &mixed);
  EXPECT_TRUE(target.isDragging());
  send(&target, QEvent::Drop, &mixed);
  EXPECT_FALSE(target.isDragging());
  // ASSERT stops the test here, since front() on an empty list is undefined.
  ASSERT_EQ(dropped.size(), 1);
  EXPECT_EQ(dropped.front(), QStringList({"/tmp/b.png", "/tmp/a.png"}));

  // A drop of web addresses alone reaches nobody.
  QMimeData web;
  web.setUrls({QUrl("https://example.com/a.png")});
  send(&target, QEvent::DragEnter, &web);
  send(&target, QEvent::Drop, &web);
  EXPECT_EQ(dropped.size(), 1);
}

TEST(ImageToolAppBarAction, RunsItsActionUnnamedWithItsTip) {
  int pressed = 0;
  ImageToolLayout layout({.title = "T", .content = new QWidget});
  QToolButton* reset = addImageToolAppBarAction(&layout, "refresh", "Reset", [&] { ++pressed; });
  ASSERT_NE(reset, nullptr);
  EXPECT_TRUE(reset->objectName().isEmpty());
  EXPECT_EQ(reset->toolTip(), "Reset");
  EXPECT_EQ(reset->accessibleName(), "Reset");
  reset->click();
  EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace features::image_tools
