#pragma once

#include <QWidget>

namespace features::convert_tools {

// The page of the route "/convert": the conversion catalogue and nothing else.
class ConvertPage final : public QWidget {
  Q_OBJECT

 public:
  explicit ConvertPage(QWidget* parent = nullptr);
};

}  // namespace features::convert_tools
