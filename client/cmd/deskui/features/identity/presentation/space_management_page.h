#pragma once

#include <QWidget>

namespace features::identity {

// The space management page; until the area is built it shows what the area will do.
class SpaceManagementPage final : public QWidget {
  Q_OBJECT

 public:
  explicit SpaceManagementPage(QWidget* parent = nullptr);
};

}  // namespace features::identity
