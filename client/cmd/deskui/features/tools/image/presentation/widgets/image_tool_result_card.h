#pragma once

// The summary of a finished batch run of the image tools: how many files succeeded, the summed
// sizes before and after with the saving, and a button that opens the output folder.

#include <QFrame>
#include <QPushButton>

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
    // Files whose output came out larger than their input: said under the sizes.
    int grown = 0;
  };
  explicit ProcessResultCard(Options options, QWidget* parent = nullptr);

  // Shows another run's figures in place.
  void setOptions(Options options);
  // None while there is no folder to open.
  [[nodiscard]] QPushButton* openFolderButton() const {
    return openFolder_ != nullptr && !openFolder_->isHidden() ? openFolder_ : nullptr;
  }
  [[nodiscard]] QString countText() const;
  [[nodiscard]] QString savingText() const;
  // The run's output is larger than its input: the saving shows in the warning colour.
  [[nodiscard]] bool grew() const { return options_.processedSize > options_.originalSize; }
  [[nodiscard]] QLabel* grownNote() const { return grown_; }

 private:
  void applyTexts();
  void applyTones();
  void showOpenFolder();
  Options options_;
  QLabel* heading_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* originalCaption_ = nullptr;
  QLabel* originalValue_ = nullptr;
  QLabel* processedCaption_ = nullptr;
  QLabel* processedValue_ = nullptr;
  QLabel* saving_ = nullptr;
  QLabel* grown_ = nullptr;
  QPushButton* openFolder_ = nullptr;
};

}  // namespace features::image_tools
