#pragma once

#include <QLabel>

#include "sample_base.h"

// A free function whose definition the checker does not see.
QLabel* sampleNote(QWidget* parent);

class SampleView : public SampleBase {
 public:
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] QLabel* statusLabel() const { return status_; }
  // Another class's heading() is no label: a call of it is not followed.
  [[nodiscard]] QLabel* heading() const { return status_; }

 private:
  QLabel* title_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* hint_ = nullptr;
};

class SampleCard {
 public:
  [[nodiscard]] QWidget* heading() const;
};
