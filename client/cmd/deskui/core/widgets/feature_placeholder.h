#pragma once

// The body of a page whose area is still to come: the area's icon and title, one line on
// what it will do, and the design system's empty state on a card, all in theme colours.

#include "core/state/consumer.h"

#include <QString>

class QLabel;
class QVBoxLayout;

namespace core::widgets {

struct FeaturePlaceholderContent final {
  QString icon;  // Material icon name of the area
  QString titleKey;
  QString titleFallback;
  QString descriptionKey;
  QString descriptionFallback;
  // An extra line shown as given under the empty state (for example what the page was opened with).
  QString detail;
};

class FeaturePlaceholder final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit FeaturePlaceholder(FeaturePlaceholderContent content, QWidget* parent = nullptr);

  [[nodiscard]] const FeaturePlaceholderContent& content() const { return content_; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString description() const;

 protected:
  // Follows the translation table once the page is inside a scope; before that the fallbacks show.
  void updateView() override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupBody(QVBoxLayout* column);
  void applyTexts(const QString& title, const QString& description, const QString& emptyTitle,
                  const QString& emptySubtitle);

  FeaturePlaceholderContent content_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QVBoxLayout* card_ = nullptr;
  QWidget* empty_ = nullptr;
  QString emptyTitle_;
  QString emptySubtitle_;
};

// Gives page a placeholder body filling it; answers the body.
FeaturePlaceholder* setUpFeaturePlaceholder(QWidget* page, FeaturePlaceholderContent content);

}  // namespace core::widgets
