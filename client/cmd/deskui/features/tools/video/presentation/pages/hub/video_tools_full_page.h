#pragma once

// The video tools hub: a search field and the eight sections of tool cards, filtered by the query
// (a section whose title matches shows whole; a section left without cards shows nothing). A card
// opens its tool above the hub at "/video-tools/tool?id=<id>".

#include "core/state/consumer.h"
#include "core/state/state.h"
#include "features/tools/video/presentation/pages/hub/video_tools_catalog.h"

#include <QString>

#include <functional>

namespace core::widgets {
class ToolHub;
class ToolCatalogSearchField;
class ToolCatalogSearchScope;
}  // namespace core::widgets

namespace features::video_tools {

extern const core::state::StateProvider<QString> videoToolSearchProvider;

// "/video-tools/tool?id=" and the id, percent-encoded.
[[nodiscard]] QString videoToolLocation(const QString& toolId);

class VideoToolsFullPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // navigate: where a card's location goes (by default the router above the page pushes it).
  explicit VideoToolsFullPage(std::function<void(const QString&)> navigate = {}, QWidget* parent = nullptr);
  [[nodiscard]] core::widgets::ToolCatalogSearchField* searchField() const;
  [[nodiscard]] core::widgets::ToolCatalogSearchScope* searchScope() const;
  void openTool(const QString& toolId);

 protected:
  void updateView() override;

 private:
  std::function<void(const QString&)> navigate_;
  core::widgets::ToolHub* hub_ = nullptr;
};

}  // namespace features::video_tools
