#pragma once

// Where a page's settings panel stands. A change of which controls the panel holds (a mode tab,
// a row that appears) puts a new panel in place of the old one; the holder keeps the panel's
// scroll position and gives the focus back to the control of the same name, so the user's place
// survives the change.

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>

namespace features::image_tools {

class ImageToolSettingsHolder final : public QWidget {
  Q_OBJECT

 public:
  explicit ImageToolSettingsHolder(QWidget* panel, QWidget* parent = nullptr);
  void setPanel(QWidget* panel);
  [[nodiscard]] QWidget* panel() const { return panel_; }

 private:
  QPointer<QWidget> panel_;
  // The place a new panel takes once laid out; set until its restore ran.
  std::optional<int> pendingScroll_;
  QString pendingFocus_;
};

// A page's main area that scrolls only once it gets less height than `minimumHeight` (a small
// window, with the settings stacked below it): its rows then keep their size and scroll instead of
// being squeezed over each other.
// With 0 the content's own layout minimum is the height below which it scrolls.
inline QScrollArea* scrollWhenShort(QWidget* content, int minimumHeight) {
  auto* scroller = new QScrollArea;
  scroller->setObjectName(QStringLiteral("image_tool_short_scroll"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setStyleSheet(QStringLiteral("QScrollArea#image_tool_short_scroll, QScrollArea#image_tool_short_scroll > QWidget > "
                                         "QWidget#qt_scrollarea_viewport { background: transparent; }"));
  scroller->viewport()->setAutoFillBackground(false);
  if (minimumHeight > 0) content->setMinimumHeight(minimumHeight);
  scroller->setWidget(content);
  return scroller;
}

}  // namespace features::image_tools
