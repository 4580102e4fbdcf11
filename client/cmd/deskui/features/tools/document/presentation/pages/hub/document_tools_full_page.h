#pragma once

// The document tools catalogue: a search field over eight sections of tool cards. A card opens its
// tool above the catalogue; the search text lives while the catalogue does.

#include "core/state/consumer.h"
#include "core/state/provider.h"

#include <QString>

#include <functional>

namespace core::widgets {
class ToolHub;
class ToolCatalogSearchField;
}  // namespace core::widgets

namespace features::document_tools {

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
  [[nodiscard]] core::widgets::ToolCatalogSearchField* searchField() const;

 protected:
  void updateView() override;

 private:
  std::function<void(const QString&)> navigate_;
  core::widgets::ToolHub* hub_ = nullptr;
};

}  // namespace features::document_tools
