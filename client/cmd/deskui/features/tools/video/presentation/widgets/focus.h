#pragma once

// Keeps keyboard focus inside the processing overlay while a page waits: entering processing
// remembers the focused control and, after the current frame, focuses the overlay; leaving gives
// the focus back after the frame when that control can still take it. Escape (repeats included,
// no modifiers) runs the cancel action while focus is inside the overlay; without an action it
// does nothing. While processing the content takes no focus and is out of the accessibility tree.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace features::video_tools {

class ProcessingOverlay;

class ProcessingFocusBoundary final : public QWidget {
  Q_OBJECT

 public:
  using OverlayBuilder = std::function<QWidget*(QWidget* parent)>;
  ProcessingFocusBoundary(QWidget* content, OverlayBuilder overlay, QWidget* parent = nullptr);

  void setProcessing(bool processing, std::function<void()> onCancel);
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] QWidget* overlay() const;
  [[nodiscard]] QWidget* content() const { return content_; }
  // What the overlay is read out as (the processing message).
  void setOverlayLabel(QString label) { label_ = std::move(label); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void enterProcessing();
  void leaveProcessing();

  QWidget* content_;
  OverlayBuilder buildOverlay_;
  QPointer<ProcessingOverlay> overlay_;
  QPointer<QWidget> remembered_;
  std::function<void()> onCancel_;
  QString label_;
  bool processing_ = false;
};

// The scrim over the body: one accessibility node (a live region labelled with the message), the
// focus holder of the boundary.
class ProcessingOverlay final : public QWidget {
  Q_OBJECT

 public:
  ProcessingOverlay(QWidget* card, QString label, QWidget* parent);
  void setCancelAction(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }
  [[nodiscard]] QWidget* card() const { return card_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget* card_;
  std::function<void()> onCancel_;
};

}  // namespace features::video_tools
