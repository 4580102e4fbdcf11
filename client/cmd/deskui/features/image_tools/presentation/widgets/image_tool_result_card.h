#pragma once

// The summary of a finished batch run of the image tools: how many files succeeded, the summed
// sizes before and after with the saving, and a button that opens the output folder.

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace features::image_tools {

class ProcessResultCard final : public QFrame {
  Q_OBJECT

 public:
  struct Options {
    int total = 0;
    int success = 0;
    qint64 originalSize = 0;
    qint64 processedSize = 0;
    std::function<void()> onOpenFolder;  // none hides the button
  };
  explicit ProcessResultCard(Options options, QWidget* parent = nullptr);

  [[nodiscard]] QPushButton* openFolderButton() const { return openFolder_; }
  [[nodiscard]] QString countText() const;
  [[nodiscard]] QString savingText() const;

 private:
  void applyTexts();
  Options options_;
  QLabel* heading_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* originalCaption_ = nullptr;
  QLabel* originalValue_ = nullptr;
  QLabel* processedCaption_ = nullptr;
  QLabel* processedValue_ = nullptr;
  QLabel* saving_ = nullptr;
  QPushButton* openFolder_ = nullptr;
};

}  // namespace features::image_tools
