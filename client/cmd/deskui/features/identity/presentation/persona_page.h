#pragma once

#include <QWidget>

namespace features::identity {

// The persona page; until the area is built it shows what the area will do.
class PersonaPage final : public QWidget {
  Q_OBJECT

 public:
  explicit PersonaPage(QWidget* parent = nullptr);
};

}  // namespace features::identity
