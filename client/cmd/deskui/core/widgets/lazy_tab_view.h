#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QTabBar;
class QVBoxLayout;

namespace core::widgets {

// Tabs whose content exists only while shown: a tab's content is built when the tab
// becomes current and destroyed when another tab does, so hidden tabs hold no state,
// subscriptions or timers. State that must survive a tab switch lives outside the tab.
class LazyTabView final : public QWidget {
  Q_OBJECT

 public:
  using ContentBuilder = std::function<QWidget*()>;

  explicit LazyTabView(QWidget* parent = nullptr);

  // The first tab added becomes current (and is built) at once.
  int addTab(const QString& label, ContentBuilder builder);
  void setTabText(int index, const QString& label);

  [[nodiscard]] int count() const { return static_cast<int>(builders_.size()); }
  [[nodiscard]] int currentIndex() const { return current_; }
  // Builds the new tab's content and destroys the old one's; no-op for the current index.
  void setCurrentIndex(int index);

  [[nodiscard]] QWidget* currentContent() const { return content_; }
  [[nodiscard]] QTabBar* tabBar() const { return tabBar_; }
  // The area below the bar that holds the current content, for what must cover the content only.
  [[nodiscard]] QWidget* contentArea() const { return contentArea_; }

 signals:
  void currentChanged(int index);

 private:
  void showTab(int index);

  QTabBar* tabBar_ = nullptr;
  QWidget* contentArea_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  QList<ContentBuilder> builders_;
  QPointer<QWidget> content_;
  int current_ = -1;
};

}  // namespace core::widgets
