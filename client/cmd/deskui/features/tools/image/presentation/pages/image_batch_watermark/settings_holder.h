#pragma once

// Where a page's settings panel stands. A change of which controls the panel holds (a mode tab,
// a row that appears) puts a new panel in place of the old one; the holder keeps the panel's
// scroll position and gives the focus back to the control of the same name, so the user's place
// survives the change.

#include "features/tools/image/presentation/widgets/image_tool_layout.h"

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

}  // namespace features::image_tools
