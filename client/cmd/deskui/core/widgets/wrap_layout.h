#pragma once

// Lays items out left to right and wraps them into rows, like text.

#include <QLayout>
#include <QList>

namespace core::widgets {

class WrapLayout final : public QLayout {
 public:
  explicit WrapLayout(QWidget* parent = nullptr, int hSpacing = 16, int vSpacing = 16);
  ~WrapLayout() override;

  void addItem(QLayoutItem* item) override;
  // Puts widget at index (clamped), as QBoxLayout::insertWidget does.
  void insertWidget(int index, QWidget* widget);
  [[nodiscard]] int count() const override { return static_cast<int>(items_.size()); }
  [[nodiscard]] QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override;
  [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
  [[nodiscard]] QSize minimumSize() const override;

 private:
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int hSpacing_;
  int vSpacing_;
};

}  // namespace core::widgets
