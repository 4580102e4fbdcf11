/*
 * Builds a scrolling page of tool sections from catalogue data and keeps it in step with a search
 * query. The constructor lays out the fixed parts; setCatalog then fills in the texts and either
 * updates the present sections or rebuilds them, depending on sameStructure. The query lives in
 * the search scope, which is also the scrolled content widget, so typed text and setQuery take the
 * same path to the sections. structure_ records the keys last built and must match the section
 * lists index for index.
 */
#include "core/widgets/tool_hub.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/tool_catalog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

constexpr int kSectionGap = 32;

}  // namespace

// Both setup methods read frame_ and append to the column, so the header has to come first. Title,
// hint and sections stay empty until setCatalog.
ToolHub::ToolHub(ToolHubFrame frame, QWidget* parent) : QWidget(parent), frame_(std::move(frame)) {
  setObjectName(frame_.name + QStringLiteral("_hub"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  setupHeader(column);
  setupBody(column);
}

void ToolHub::setupHeader(QVBoxLayout* column) {
  auto* bar = new QWidget(this);
  bar->setObjectName(frame_.name + QStringLiteral("_app_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(frame_.headerMargins);
  title_ = new QLabel(bar);
  title_->setObjectName(frame_.name + QStringLiteral("_title"));
  title_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  row->addWidget(title_, 1);
  column->addWidget(bar);
}

void ToolHub::setupBody(QVBoxLayout* column) {
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(frame_.name + QStringLiteral("_scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(frame_.verticalScrollBar);
  scope_ = new ToolCatalogSearchScope(scroll_);
  // Views made by frame_.section get the query from here, while ToolSection follows the scope by
  // itself. The list is read at each signal, so rebuilt views need no new connection.
  connect(scope_, &ToolCatalogSearchScope::queryChanged, this, [this](const QString& query) {
    showNoMatch();
    for (ToolHubSection* view : ownViews_) view->filter(query);
  });
  scope_->setObjectName(frame_.name + QStringLiteral("_content"));
  auto* body = new QVBoxLayout(scope_);
  body->setContentsMargins(frame_.bodyMargins);
  body->setSpacing(Spacing::none);
  if (frame_.search) {
    search_ = new ToolCatalogSearchField(
        QString(),
        [this](const QString& text) {
          scope_->setQuery(text);
          emit queryEdited(text);
        },
        scope_);
    search_->field()->setObjectName(frame_.searchName);
    body->addWidget(search_);
    if (frame_.searchGap > 0) body->addSpacing(frame_.searchGap);
  }
  // Leads have a layout of their own, so rebuilding sections_ leaves them in place above the
  // sections.
  leads_ = new QVBoxLayout();
  leads_->setContentsMargins(Insets::none);
  leads_->setSpacing(Spacing::none);
  body->addLayout(leads_);
  sections_ = new QVBoxLayout();
  sections_->setContentsMargins(Insets::none);
  // A layout's spacing stands only between shown widgets.
  sections_->setSpacing(frame_.hiddenSectionsKeepGap ? 0 : kSectionGap);
  body->addLayout(sections_);
  noMatch_ = EmptyState::search(QString(), std::nullopt, scope_);
  noMatch_->setObjectName(frame_.name + QStringLiteral("_no_match"));
  noMatch_->hide();
  body->addWidget(noMatch_);
  // Takes up the spare height, so a few sections stay at the top instead of spreading out.
  body->addStretch(1);
  scroll_->setWidget(scope_);
  column->addWidget(scroll_, 1);
}

// The scope is set first and does the filtering, so this also works in a hub without a search
// field.
void ToolHub::setQuery(const QString& query) {
  scope_->setQuery(query);
  if (search_ != nullptr && search_->field()->text() != query) search_->field()->setText(query);
}

void ToolHub::addLead(QWidget* lead) {
  lead->setParent(scope_);
  leads_->addWidget(lead);
}

// Reads the stored catalogue rather than the widgets, so the result does not depend on which
// sections have already filtered themselves. An empty or blank query counts as a match, even with
// no tools at all.
void ToolHub::showNoMatch() {
  const QString q = scope_->query().trimmed().toLower();
  bool any = q.isEmpty();
  for (const ToolHubCategory& category : catalog_.categories) {
    for (const ToolHubTool& tool : category.tools) {
      any = any || toolMatchesQuery(q, category.title, tool.title, tool.description);
    }
  }
  if (!any) {
    noMatch_->setTexts(core::i18n::tr(this, QStringLiteral("common.tool_search.no_match"), QStringLiteral("没有找到匹配的工具")),
                       core::i18n::tr(this, QStringLiteral("common.empty.search_hint"), QStringLiteral("请尝试其他关键词")));
  }
  noMatch_->setVisible(!any);
}

void ToolHub::setCatalog(const ToolHubCatalog& catalog) {
  // Stored before showNoMatch, which reads catalog_, and kept for query changes that arrive later.
  catalog_ = catalog;
  showNoMatch();
  title_->setText(catalog.title);
  if (search_ != nullptr) {
    QLineEdit* field = search_->field();
    field->setPlaceholderText(catalog.searchHint);
    field->setAccessibleName(catalog.searchHint);
    // The field's leading and trailing icons are buttons to a screen reader: they carry its name.
    for (QAction* action : field->actions()) action->setText(escapeMnemonics(catalog.searchHint));
  }
  if (!sameStructure(catalog)) {
    if (structure_.isEmpty()) {
      buildSections(catalog);
    } else {
      rebuildKeepingPlace(sections_, [this, &catalog] { buildSections(catalog); });
    }
    return;
  }
  for (qsizetype i = 0; i < catalog.categories.size(); ++i) {
    const ToolHubCategory& category = catalog.categories[i];
    // sameStructure has confirmed the order and the sizes, so index i means the same category in
    // the catalogue and in the view lists. Only one of the two lists is ever filled, as
    // frame_.section decides for the whole hub.
    if (!ownViews_.isEmpty()) {
      ownViews_[i]->showCategory(category);
      ownViews_[i]->filter(scope_->query());
      continue;
    }
    // With the structure matched, buildSections has stored a card under this key, so the lookup is
    // not null.
    for (const ToolHubTool& tool : category.tools) showTool(*cards_.value(tool.key), tool);
    views_[i]->setTitle(category.title);
    views_[i]->setAccent(category.accent);
    // New texts may match the query differently.
    views_[i]->refilter();
  }
}

bool ToolHub::sameStructure(const ToolHubCatalog& catalog) const {
  if (catalog.categories.size() != structure_.size() || views_.size() + ownViews_.size() != structure_.size()) {
    return false;
  }
  for (qsizetype i = 0; i < structure_.size(); ++i) {
    const ToolHubCategory& category = catalog.categories[i];
    const QStringList& built = structure_[i];
    // The category key sits at index 0: a category with three tools has four strings, and tool t
    // is at t + 1. Reordered tools therefore count as a new structure.
    if (built.size() != category.tools.size() + 1 || built.front() != category.key) return false;
    for (qsizetype t = 0; t < category.tools.size(); ++t) {
      if (built[t + 1] != category.tools[t].key) return false;
    }
  }
  return true;
}

void ToolHub::buildSections(const ToolHubCatalog& catalog) {
  // A tool that stays keeps its card: the new section takes it over before the old one goes.
  const QHash<QString, ToolCard*> kept = std::exchange(cards_, {});
  // These lists hold plain pointers, so clearing them deletes no widget.
  structure_.clear();
  views_.clear();
  ownViews_.clear();
  for (qsizetype i = 0; i < catalog.categories.size(); ++i) {
    const ToolHubCategory& category = catalog.categories[i];
    // The gap is a fixed spacer that stays when its section hides: three sections get two spacers
    // of 32. Otherwise the layout's own spacing does this.
    if (i > 0 && frame_.hiddenSectionsKeepGap) sections_->addSpacing(kSectionGap);
    QStringList keys{category.key};
    for (const ToolHubTool& tool : category.tools) keys.append(tool.key);
    structure_.append(keys);
    const QString name = frame_.name + QStringLiteral("_section_") + QString::number(i + 1);
    if (frame_.section) {
      ToolHubSection* view = frame_.section(category, scope_);
      view->setObjectName(name);
      // A new view has not seen earlier query changes, so it is given the current query at once.
      view->filter(scope_->query());
      ownViews_.append(view);
      sections_->addWidget(view);
      continue;
    }
    QList<QWidget*> cards;
    for (const ToolHubTool& tool : category.tools) {
      const QString key = tool.key;
      // A key repeated within one build gets a fresh card, because one widget cannot sit in two
      // places.
      ToolCard* card = cards_.contains(key) ? nullptr : kept.value(key);
      if (card == nullptr) {
        // The handler captures the key by value, as the tool belongs to the caller's catalogue. A
        // kept card's handler stays right because its key is unchanged.
        card = new ToolCard(tool.icon, tool.title, tool.description, [this, key] { emit toolActivated(key); },
                            tool.badge, frame_.cardWidth);
      }
      // Needed for new cards too: the constructor takes neither the accessible description nor the
      // object name.
      showTool(*card, tool);
      cards_.insert(key, card);
      cards.append(card);
    }
    auto* view = new ToolSection(category.title, category.icon, category.accent, cards, scope_);
    view->setObjectName(name);
    views_.append(view);
    sections_->addWidget(view);
  }
}

void ToolHub::showTool(ToolCard& card, const ToolHubTool& tool) const {
  card.setTexts(tool.title, tool.description);
  card.setBadge(tool.badge);
  if (card.accessibleDescription() != tool.accessibleDescription) card.setAccessibleDescription(tool.accessibleDescription);
  if (card.objectName() != tool.objectName) card.setObjectName(tool.objectName);
}

}  // namespace core::widgets
