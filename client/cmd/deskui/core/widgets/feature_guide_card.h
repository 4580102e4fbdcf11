#pragma once

// The collapsible how-to card at the top of a tool page: title, description, numbered
// steps (three per row from 720 wide) and an optional action.

#include <QList>
#include <QWidget>

#include <functional>

class QToolButton;

namespace core::widgets {

struct FeatureGuideStep {
  QString title;
  QString description;
};

struct FeatureGuideCardOptions {
  QString expandTooltip = QStringLiteral("展开");
  QString collapseTooltip = QStringLiteral("收起");
  QWidget* action = nullptr;
  std::function<void()> onDismiss;  // the close button shows only with one
  QString dismissTooltip = QStringLiteral("关闭");
  bool initiallyExpanded = true;
};

class FeatureGuideCard final : public QWidget {
  Q_OBJECT

 public:
  FeatureGuideCard(const QString& title, const QString& description, QList<FeatureGuideStep> steps,
                   FeatureGuideCardOptions options = {}, QWidget* parent = nullptr);

  [[nodiscard]] bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  // Step geometries (relative to the steps area) for an area width.
  [[nodiscard]] static QList<int> stepWidthsFor(int areaWidth, int stepCount);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* body_ = nullptr;
  QToolButton* toggle_ = nullptr;
  FeatureGuideCardOptions options_;
  bool expanded_ = true;
};

}  // namespace core::widgets
