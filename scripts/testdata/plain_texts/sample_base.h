/*
 * Gives derived classes a label pointer that is null until one is assigned.
 */
#pragma once

#include <QLabel>

class SampleBase {
 protected:
  QLabel* caption_ = nullptr;
};
