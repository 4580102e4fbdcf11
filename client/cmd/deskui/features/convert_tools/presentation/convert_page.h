#pragma once

#include <QWidget>

namespace features::convert_tools {

// The format conversion page; until the area is built it shows what the area will do.
class ConvertPage final : public QWidget {
  Q_OBJECT

 public:
  explicit ConvertPage(QWidget* parent = nullptr);
};

}  // namespace features::convert_tools
