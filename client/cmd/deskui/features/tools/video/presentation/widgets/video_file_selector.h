#pragma once

// The preview area of a video page before and after a video is picked. Empty: one card that picks
// when clicked anywhere, with the title, the hint and a browse button. Chosen: a placeholder
// preview block (never a decoded frame) with the badge in its corner, the file's text, the
// subtitle and a reselect button. It picks nothing itself: the page's action does.

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;

namespace features::video_tools {

struct VideoFileSelectorOptions final {
  std::optional<QString> selectedText;  // none: nothing chosen yet
  std::function<void()> onPick;
  QString title;  // empty: "Select video file"
  QString hint;   // empty: "Supports MP4, AVI, MKV and more"
  QString icon = QStringLiteral("movie");
  std::optional<QString> subtitle;  // as a rule the file size
  std::optional<QString> badge;     // as a rule the duration
};

class VideoFileSelector final : public QFrame {
  Q_OBJECT

 public:
  explicit VideoFileSelector(VideoFileSelectorOptions options, QWidget* parent = nullptr);
  [[nodiscard]] bool hasSelection() const { return options_.selectedText.has_value(); }
  [[nodiscard]] QPushButton* actionButton() const { return button_; }
  [[nodiscard]] bool compactRow() const { return compact_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildEmpty();
  void buildSelected();
  void arrangeSelected();

  VideoFileSelectorOptions options_;
  QPushButton* button_ = nullptr;
  QWidget* preview_ = nullptr;
  QWidget* infoRow_ = nullptr;
  class QBoxLayout* rowLayout_ = nullptr;
  class QHBoxLayout* topRow_ = nullptr;
  QWidget* top_ = nullptr;
  QWidget* icon_ = nullptr;
  bool compact_ = false;
};

}  // namespace features::video_tools
