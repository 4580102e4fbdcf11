#pragma once

// A small indeterminate progress ring in a colour of the theme, and a button that shows one in
// place of its label while its action runs. The angle comes from the app clock.

#include <QPushButton>
#include <QWidget>

class QVariantAnimation;

namespace core::widgets {

class ProgressRing final : public QWidget {
  Q_OBJECT

 public:
  // onPrimary: drawn in the on-primary colour (inside filled buttons), else in primary.
  explicit ProgressRing(int size, bool onPrimary = false, QWidget* parent = nullptr);
  ~ProgressRing() override;
  // The line's width; by default it grows with the ring (at least 2).
  void setStroke(qreal width);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool onPrimary_;
  qreal stroke_ = 0;
  QVariantAnimation* frames_;
};

class BusyButton final : public QPushButton {
  Q_OBJECT

 public:
  explicit BusyButton(const QString& text = {}, QWidget* parent = nullptr);

  // The label; also the accessible name, which stays while the ring shows.
  void setLabel(const QString& text);
  [[nodiscard]] const QString& label() const { return label_; }
  // Busy: the ring instead of the label. Independent of the enabled state.
  void setBusy(bool busy);
  [[nodiscard]] bool isBusy() const { return busy_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString label_;
  bool busy_ = false;
  int restMinimumWidth_ = 0;
  ProgressRing* ring_ = nullptr;
};

}  // namespace core::widgets
