#pragma once

// The pieces of the image tools hub: a tool card, a quick-action card and a category block with
// its header and card grid.

#include "core/widgets/tool_hub.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace core::widgets {
class ElidedText;
}

namespace features::image_tools {

class FullImageToolCard final : public QAbstractButton {
  Q_OBJECT

 public:
  FullImageToolCard(core::widgets::ToolHubTool tool, QColor color, std::function<void(const QString&)> onTap,
                    QWidget* parent = nullptr);
  [[nodiscard]] const core::widgets::ToolHubTool& tool() const { return tool_; }
  [[nodiscard]] QSize sizeHint() const override { return {220, 113}; }
  // A new language or theme: the same card, focus and all.
  void show(const core::widgets::ToolHubTool& tool, const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void showTexts();
  void placeTexts();
  [[nodiscard]] QFont badgeFont() const;
  [[nodiscard]] QRectF badgeRect() const;

  core::widgets::ToolHubTool tool_;
  QColor color_;
  bool hovered_ = false;
  core::widgets::ElidedText* title_ = nullptr;
  core::widgets::ElidedText* subtitle_ = nullptr;
};

class ImageToolQuickActionCard final : public QAbstractButton {
  Q_OBJECT

 public:
  ImageToolQuickActionCard(const QString& actionId, const QString& label, const QString& icon, QColor color,
                           std::function<void(const QString&)> onTap, QWidget* parent = nullptr);
  void setCardWidth(int width);
  void show(const QString& label, const QColor& color);
  [[nodiscard]] QSize sizeHint() const override { return {width_, 56}; }
  // Whether the label is drawn shortened with an ellipsis at the card's width.
  [[nodiscard]] bool labelElided() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  [[nodiscard]] double labelRoom() const;
  [[nodiscard]] QFont labelFont() const;

  QString icon_;
  QColor color_;
  int width_ = 180;
  bool hovered_ = false;
};

// Cards in columns of at most maxTileWidth (+ spacing), each width ÷ height = aspectRatio.
class ImageToolCardGrid final : public QWidget {
  Q_OBJECT

 public:
  explicit ImageToolCardGrid(QWidget* parent = nullptr);
  void setCards(const QList<QWidget*>& cards);
  void setRules(double maxTileWidth, double aspectRatio);
  [[nodiscard]] int columnsFor(int width) const;
  [[nodiscard]] QSizeF tileSizeFor(int width) const;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QWidget*> cards_;
  double maxTileWidth_ = 220;
  double aspectRatio_ = 1.95;
};

// One category: icon tile, title over description, the count of its shown tools, and their grid.
// A card is made once per tool and hidden while its tool is filtered out.
class ImageToolCategorySection final : public core::widgets::ToolHubSection {
  Q_OBJECT

 public:
  ImageToolCategorySection(const core::widgets::ToolHubCategory& category, std::function<void(const QString&)> onTap,
                           QWidget* parent = nullptr);
  [[nodiscard]] ImageToolCardGrid* grid() const { return grid_; }
  [[nodiscard]] QString countText() const;
  // Applies the side padding and the grid rules of the offered width (wide: tiles up to 240, else
  // 220; compact ratio 1.65).
  void adaptTo(double offeredWidth);
  void showCategory(const core::widgets::ToolHubCategory& category) override;
  void filter(const QString& query) override;

 private:
  void showCards();
  [[nodiscard]] QColor color() const;

  core::widgets::ToolHubCategory category_;
  QString query_;
  qsizetype shown_ = 0;
  std::function<void(const QString&)> onTap_;
  QLabel* tile_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* count_ = nullptr;
  ImageToolCardGrid* grid_ = nullptr;
  QHash<QString, FullImageToolCard*> cards_;
};

// buildFullImageToolsQuickActionCard: one quick-action card.
[[nodiscard]] ImageToolQuickActionCard* buildFullImageToolsQuickActionCard(
    QWidget* parent, QColor color, const QString& icon, std::function<void(const QString&)> onTap,
    const QString& actionId, const QString& label, int width);

}  // namespace features::image_tools
