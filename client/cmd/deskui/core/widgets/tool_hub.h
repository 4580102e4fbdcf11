#pragma once

// A tool hub page's body: a header, an optional search field and the catalogue's categories as
// sections of tool cards. The catalogue is data; a new catalogue (a new language, a new theme's
// accents, a new badge) sets texts and colours on the cards and sections already shown. Only a
// change of which categories or tools exist builds the sections again, keeping the place; the
// tools that stay keep their cards.

#include "core/theme/hct.h"

#include <QHash>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace core::widgets {

class EmptyState;

class ToolCard;
class ToolSection;
class ToolCatalogSearchField;
class ToolCatalogSearchScope;

struct ToolHubTool final {
  QString key;  // the same in every language: the card shown for it is kept by it
  QString icon;
  QString title;
  QString description;
  QString badge;                  // empty: none
  QString accessibleDescription;  // empty: none
  QString objectName;
};

struct ToolHubCategory final {
  QString key;
  QString title;
  QString icon;
  core::theme::Argb accent = 0;
  QList<ToolHubTool> tools;
  QString description;  // shown by a hub's own section view that has room for it
};

struct ToolHubCatalog final {
  QString title;
  QString searchHint;
  QList<ToolHubCategory> categories;
};

// A hub's own view of one category, for a hub whose sections do not look like ToolSection.
class ToolHubSection : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  // A new language or theme: the same tools with new texts and colours.
  virtual void showCategory(const ToolHubCategory& category) = 0;
  // The query as typed (not trimmed): shows the tools that match it and hides itself when none does.
  virtual void filter(const QString& query) = 0;
};

// What differs between hubs but never changes while one shows.
struct ToolHubFrame final {
  // Object names: "<name>_app_bar", "<name>_title", "<name>_scroll", "<name>_content" and
  // "<name>_section_<n>" (n from 1).
  QString name;
  bool search = true;
  QString searchName;  // the search field's object name
  QMargins bodyMargins{24, 16, 24, 32};
  int searchGap = 0;  // below the search field
  int cardWidth = 180;
  QMargins headerMargins{24, 14, 24, 6};
  Qt::ScrollBarPolicy verticalScrollBar = Qt::ScrollBarAsNeeded;
  // Whether a hidden section keeps the gap before it; if not, only shown sections stand apart.
  bool hiddenSectionsKeepGap = true;
  // Makes the hub's own view of a category; empty: a ToolSection of ToolCards.
  std::function<ToolHubSection*(const ToolHubCategory&, QWidget* parent)> section;
};

class ToolHub final : public QWidget {
  Q_OBJECT

 public:
  explicit ToolHub(ToolHubFrame frame, QWidget* parent = nullptr);

  void setCatalog(const ToolHubCatalog& catalog);
  // Filters the cards and shows the text in the field (an equal text leaves the cursor alone).
  void setQuery(const QString& query);
  // Puts a block between the search field and the sections, after the blocks put there before.
  void addLead(QWidget* lead);

  [[nodiscard]] QLabel* title() const { return title_; }
  [[nodiscard]] ToolCatalogSearchField* searchField() const { return search_; }
  [[nodiscard]] ToolCatalogSearchScope* searchScope() const { return scope_; }
  [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
  // Null in a hub with its own section views.
  [[nodiscard]] ToolCard* card(const QString& key) const { return cards_.value(key); }

 signals:
  // The user typed: the hub has already filtered by it.
  void queryEdited(const QString& query);
  void toolActivated(const QString& key);

 private:
  void setupHeader(QVBoxLayout* column);
  void setupBody(QVBoxLayout* column);
  [[nodiscard]] bool sameStructure(const ToolHubCatalog& catalog) const;
  void buildSections(const ToolHubCatalog& catalog);
  void showTool(ToolCard& card, const ToolHubTool& tool) const;
  // A query that no tool matches says so instead of leaving the page blank.
  void showNoMatch();

  ToolHubFrame frame_;
  QLabel* title_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  ToolCatalogSearchScope* scope_ = nullptr;
  ToolCatalogSearchField* search_ = nullptr;
  QVBoxLayout* leads_ = nullptr;
  QVBoxLayout* sections_ = nullptr;
  QList<QStringList> structure_;  // category key, then its tool keys, as built
  QList<ToolSection*> views_;
  QList<ToolHubSection*> ownViews_;
  QHash<QString, ToolCard*> cards_;
  ToolHubCatalog catalog_;
  EmptyState* noMatch_ = nullptr;
};

}  // namespace core::widgets
