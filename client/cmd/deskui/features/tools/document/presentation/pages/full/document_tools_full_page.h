#pragma once

// The document tools catalogue: a search field over eight sections of tool cards. A card opens its
// tool above the catalogue; the search text lives while the catalogue does.

#include "core/state/consumer.h"
#include "core/state/provider.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QLabel;
class QVBoxLayout;

namespace core::widgets {
class ToolCard;
class ToolSection;
class ToolCatalogSearchField;
class ToolCatalogSearchScope;
}  // namespace core::widgets

namespace features::document_tools {

struct DocumentToolCardEntry;

// The search text as typed (not trimmed); dropped with the catalogue.
extern const core::state::StateProvider<QString> documentToolSearchProvider;

// Where a tool id opens: "/document-tools/tool?id=<id>".
[[nodiscard]] QString documentToolLocation(const QString& toolId);

class DocumentToolsFullPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // navigate: opens a location; absent: the router of the shell around the page.
  explicit DocumentToolsFullPage(std::function<void(const QString&)> navigate = {}, QWidget* parent = nullptr);

  // Opens the tool, or warns "未实现的工具：{tool}" when no table knows the id.
  void openTool(const QString& toolId);
  [[nodiscard]] core::widgets::ToolCatalogSearchField* searchField() const { return search_; }

 protected:
  void updateView() override;

 private:
  void buildDocumentToolsPage();

  std::function<void(const QString&)> navigate_;
  QLabel* title_ = nullptr;
  core::widgets::ToolCatalogSearchScope* scope_ = nullptr;
  core::widgets::ToolCatalogSearchField* search_ = nullptr;
  QVBoxLayout* sections_ = nullptr;
  QList<std::pair<core::widgets::ToolCard*, const DocumentToolCardEntry*>> cards_;
  QList<core::widgets::ToolSection*> views_;
};

}  // namespace features::document_tools
