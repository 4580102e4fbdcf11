#pragma once

// Shows that work runs: a status text with a bar, with the whole percentage done, or a running
// bar without a value.

#include <QFrame>

class QLabel;
class QProgressBar;

namespace features::document_tools {

class ProcessProgressIndicator final : public QFrame {
 public:
  explicit ProcessProgressIndicator(QWidget* parent = nullptr);
  void setState(double progress, const QString& statusText, bool indeterminate);
  // "99%" for 0.999: the whole number part; values that are not finite count as 0.
  [[nodiscard]] static QString percentText(double progress);
  [[nodiscard]] QLabel* percentLabel() const { return percent_; }
  [[nodiscard]] QProgressBar* bar() const { return bar_; }

 private:
  QLabel* status_ = nullptr;
  QLabel* percent_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

}  // namespace features::document_tools
