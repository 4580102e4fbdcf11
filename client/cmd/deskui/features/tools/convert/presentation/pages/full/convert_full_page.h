#pragma once

// The conversion catalogue: a search field over five sections of tool cards. A card opens its
// tool's page as a new route; the supported-formats card opens its dialog; an unknown id warns.

#include "core/state/consumer.h"
#include "core/state/state.h"

#include <QList>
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

namespace features::convert_tools {

// The catalogue's search text; forgotten once no page shows the catalogue.
extern const core::state::StateProvider<QString> convertToolSearchProvider;

struct ConvertCatalogCard final {
  QString toolId;
  QString icon;
  QString title;
  QString description;
  bool fullBadge = false;  // "完整版": the work runs on the node agent
};

struct ConvertCatalogSection final {
  QString title;
  QString icon;
  QString accent;  // tertiary, warning, secondary, info, success
  QList<ConvertCatalogCard> cards;
};

// The five sections in order, their texts in the reader's language.
[[nodiscard]] QList<ConvertCatalogSection> convertCatalog(const QWidget* context);

class ConvertFullPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // navigate: opens a location; absent: the router of the shell around the page.
  explicit ConvertFullPage(std::function<void(const QString&)> navigate = {}, QWidget* parent = nullptr);

  void openTool(const QString& toolId);
  void showSupportedFormats();
  [[nodiscard]] core::widgets::ToolCatalogSearchField* searchField() const { return search_; }

 protected:
  void updateView() override;

 private:
  void buildCatalog();
  void makeSections(const QList<ConvertCatalogSection>& catalog, const QString& badge);
  [[nodiscard]] quint32 sectionAccent(const QString& accent) const;

  std::function<void(const QString&)> navigate_;
  QLabel* title_ = nullptr;
  core::widgets::ToolCatalogSearchScope* scope_ = nullptr;
  core::widgets::ToolCatalogSearchField* search_ = nullptr;
  QVBoxLayout* sections_ = nullptr;
  QList<core::widgets::ToolCard*> cards_;
  QList<core::widgets::ToolSection*> views_;
};

}  // namespace features::convert_tools
