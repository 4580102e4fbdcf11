#pragma once

#include <QLabel>

class SampleView {
  QLabel* title_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* count_ = nullptr;
};
