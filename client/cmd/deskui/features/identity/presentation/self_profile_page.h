#pragma once

#include <QWidget>

namespace features::identity {

// The self profile page; until the area is built it shows what the area will do.
class SelfProfilePage final : public QWidget {
  Q_OBJECT

 public:
  explicit SelfProfilePage(QWidget* parent = nullptr);
};

}  // namespace features::identity
