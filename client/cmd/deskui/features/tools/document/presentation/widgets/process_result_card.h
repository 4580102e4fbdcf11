#pragma once

// The result card of a tool run: a success or failure icon, the title and the message (outside
// text, shown plain), and the open-file, open-folder and close actions that the caller gives.

#include <QFrame>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace features::document_tools {

class ProcessResultCard final : public QFrame {
  Q_OBJECT

 public:
  explicit ProcessResultCard(QWidget* parent = nullptr);
  // No action given: no button for it.
  void setResult(bool success, const QString& title, const QString& message, std::function<void()> onOpenFile,
                 std::function<void()> onOpenFolder);
  [[nodiscard]] QPushButton* openFileButton() const { return openFile_; }
  [[nodiscard]] QPushButton* openFolderButton() const { return openFolder_; }
  [[nodiscard]] QToolButton* closeButton() const { return close_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] QLabel* messageLabel() const { return message_; }

 signals:
  void closeRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyLook();
  void retranslate();

  bool success_ = true;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* openFile_ = nullptr;
  QPushButton* openFolder_ = nullptr;
  QToolButton* close_ = nullptr;
  QBoxLayout* main_ = nullptr;
  QWidget* buttons_ = nullptr;
  std::function<void()> onOpenFile_;
  std::function<void()> onOpenFolder_;
};

}  // namespace features::document_tools
