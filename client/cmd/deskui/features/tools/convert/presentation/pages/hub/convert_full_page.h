#pragma once

// The conversion catalogue: a search field over five sections of tool cards. A card opens its
// tool's page as a new route; the supported-formats card opens its dialog; an unknown id warns.

#include "core/state/consumer.h"
#include "core/state/state.h"

#include <QList>
#include <QString>

#include <functional>

namespace core::widgets {
class ToolHub;
class ToolCatalogSearchField;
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
  QString key;  // the same in every language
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
  [[nodiscard]] core::widgets::ToolCatalogSearchField* searchField() const;

 protected:
  void updateView() override;

 private:
  void showCatalog();
  [[nodiscard]] quint32 sectionAccent(const QString& accent) const;

  std::function<void(const QString&)> navigate_;
  core::widgets::ToolHub* hub_ = nullptr;
};

}  // namespace features::convert_tools
