#pragma once

// The small controls the video pages share: the full-width action button of the bottom bar, the
// processing card (a turning ring, "Processing...", the note that no progress is reported and
// "Cancel waiting"), and the done / not-done marker of a chosen input.

#include <QColor>
#include <QFrame>
#include <QPushButton>
#include <QString>

#include <functional>

class QLabel;

namespace core::widgets {
class ElidedText;
class ProgressRing;
class ThemedIcon;
}

namespace features::video_tools {

class ProcessButton final : public QPushButton {
  Q_OBJECT

 public:
  // No action disables the button; while processing it is disabled whatever the action.
  ProcessButton(QString label, QString icon, std::function<void()> onPress, bool processing, QColor color,
                QWidget* parent = nullptr);
  void setState(QString label, QString icon, std::function<void()> onPress, bool processing, QColor color);
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] QString label() const { return label_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();

  QString label_;
  QString icon_;
  std::function<void()> onPress_;
  bool processing_ = false;
  QColor color_;
  core::widgets::ProgressRing* ring_ = nullptr;
};

// At most 560 wide and 40 narrower than the room it gets; compact below 600.
class ProcessingCard final : public QFrame {
  Q_OBJECT

 public:
  // The cancel button is always there; without an action it is disabled.
  ProcessingCard(QColor color, std::function<void()> onCancel, QString message = {}, bool withCancelButton = true,
                 QWidget* parent = nullptr);
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
  // The width the card takes in `available` (unbounded: 560).
  [[nodiscard]] static int cardWidthFor(int available);
  void fitTo(int availableWidth);

 private:
  QPushButton* cancel_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  QLabel* message_ = nullptr;
};

class StatusIndicator final : public QWidget {
  Q_OBJECT

 public:
  StatusIndicator(QString label, bool done, QWidget* parent = nullptr);
  [[nodiscard]] bool isDone() const { return done_; }
  void setDone(bool done);
  void setLabel(const QString& label);

 private:
  void apply();

  bool done_;
  QString label_;
  core::widgets::ThemedIcon* icon_ = nullptr;
  core::widgets::ElidedText* text_ = nullptr;
};

}  // namespace features::video_tools
