#pragma once

#include <QWidget>

namespace features::translation {

// The translation page; until the area is built it shows what the area will do.
class TranslationPage final : public QWidget {
  Q_OBJECT

 public:
  explicit TranslationPage(QWidget* parent = nullptr);
};

}  // namespace features::translation
