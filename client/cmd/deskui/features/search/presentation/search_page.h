#pragma once

#include <QWidget>

namespace features::search {

// The file search page; until the area is built it shows what the area will do.
class SearchPage final : public QWidget {
  Q_OBJECT

 public:
  explicit SearchPage(QWidget* parent = nullptr);
};

}  // namespace features::search
