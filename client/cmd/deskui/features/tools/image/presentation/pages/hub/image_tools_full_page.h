#pragma once

// The image tools hub: the tool hub with its own search field, five quick actions (while the
// query is empty) and the catalogue's category blocks, filtered by the query. A card or quick
// action opens its tool: a page pushed above the hub, or, for "convert", the format conversion
// tools.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace core::widgets {
class ToolHub;
}  // namespace core::widgets

class QLabel;
class QLineEdit;
class QAction;

namespace features::image_tools {

class ImageToolQuickActionCard;

class ImageToolsFullPage final : public QWidget {
  Q_OBJECT

 public:
  // navigate: how a tool id is opened (by default navigateToImageTool on this page).
  explicit ImageToolsFullPage(std::function<void(const QString&)> navigate = {}, QWidget* parent = nullptr);

  [[nodiscard]] const QString& searchQuery() const { return searchQuery_; }
  void setSearchQuery(const QString& query);
  [[nodiscard]] QLineEdit* searchField() const { return searchField_; }
  [[nodiscard]] QAction* clearAction() const { return clear_; }
  // The quick actions block (hidden while a query is typed).
  [[nodiscard]] QWidget* quickActions() const { return quick_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void setupSearch();
  void setupQuickActions();
  void applySearchLook();
  void showTexts();
  void applyWidths();
  void openTool(const QString& id);

  std::function<void(const QString&)> navigate_;
  QString searchQuery_;
  core::widgets::ToolHub* hub_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QAction* clear_ = nullptr;
  QAction* searchIcon_ = nullptr;  // the leading search icon
  QWidget* searchRow_ = nullptr;
  QWidget* quick_ = nullptr;
  QLabel* quickHeading_ = nullptr;
  QList<ImageToolQuickActionCard*> quickCards_;
};

// Opens a tool for the hub that holds context: "convert" changes the router's location to
// "/convert"; a known id pushes its page; an unknown id writes the debug line
// "未注册的图片工具路由: " + id and opens nothing. Answers whether something was opened.
bool navigateToImageTool(const QWidget* context, const QString& toolId);

}  // namespace features::image_tools
