#pragma once

#include <QWidget>

namespace features::identity {

// The profile editing page; until the area is built it shows what the area will do.
class ProfileEditPage final : public QWidget {
  Q_OBJECT

 public:
  explicit ProfileEditPage(QWidget* parent = nullptr);
};

}  // namespace features::identity
