#pragma once

// The video tools hub: a search field and the eight sections of tool cards, filtered by the query
// (a section whose title matches shows whole; a section left without cards shows nothing). A card
// opens its tool above the hub at "/video-tools/tool?id=<id>".

#include "core/state/consumer.h"
#include "core/state/state.h"
#include "features/tools/video/presentation/pages/full/video_tools_catalog.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace core::widgets {
class ToolCard;
class ToolSection;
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
  [[nodiscard]] core::widgets::ToolCatalogSearchField* searchField() const { return search_; }
  [[nodiscard]] core::widgets::ToolCatalogSearchScope* searchScope() const { return scope_; }
  void openTool(const QString& toolId);

 protected:
  void updateView() override;

 private:
  // Cards and sections are made once; a new language or theme sets their texts and colours.
  struct Card {
    core::widgets::ToolCard* view = nullptr;
    const VideoToolCardEntry* entry = nullptr;
    VideoToolBadge kind = VideoToolBadge::none;
    QString badge;
  };
  void buildSections();
  void makeSections();
  void retextSections();
  void describeCard(const Card& card) const;
  [[nodiscard]] QString text(const char* key, const char* fallback) const;
  [[nodiscard]] QString badgeText(VideoToolBadge badge) const;

  std::function<void(const QString&)> navigate_;
  QLabel* title_ = nullptr;
  core::widgets::ToolCatalogSearchScope* scope_ = nullptr;
  core::widgets::ToolCatalogSearchField* search_ = nullptr;
  QVBoxLayout* sections_ = nullptr;
  QList<Card> cards_;
  QList<core::widgets::ToolSection*> views_;
};

}  // namespace features::video_tools
