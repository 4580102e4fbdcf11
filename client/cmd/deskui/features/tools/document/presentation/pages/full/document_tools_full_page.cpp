/*
 * Builds a page with a title, a search field and sections of tool cards, and opens the tool whose
 * card is clicked. The search text is held by a provider: typing writes it there, and updateView
 * reads it back and gives it to the search scope as the query. buildDocumentToolsPage makes the
 * cards on its first run and only renews texts and colours on later runs, after a language or
 * theme change. openTool checks the id with the tool table, then uses the given navigate function
 * or the router of the surrounding shell.
 */
#include "features/tools/document/presentation/pages/full/document_tools_full_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/tool_catalog.h"
#include "features/tools/document/presentation/pages/full/document_tools_full/document_tool_table.h"
#include "features/tools/document/presentation/pages/full/document_tools_full/document_tools_catalog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace features::document_tools {

namespace {

// Starts at the widget itself and climbs its parents, so the nearest shell wins. Returns null when
// the page stands in no shell.
core::router::Router* catalogueRouterOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) return shell->router();
  }
  return nullptr;
}

QString catalogueText(const QWidget* context, const QString& key, const QString& fallback,
                      const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, key, fallback, args);
}

}  // namespace

// Percent-encoding keeps characters such as & and = from splitting the query, and its result is
// plain ASCII, so the Latin-1 conversion loses nothing: "a b" becomes "a%20b".
QString documentToolLocation(const QString& toolId) {
  return QStringLiteral("/document-tools/tool?id=") + QString::fromLatin1(QUrl::toPercentEncoding(toolId));
}

// The widgets are made in the order they depend on each other: the scope is the parent of the
// search field and later of the sections, and the scroll area takes it once its layout is filled.
DocumentToolsFullPage::DocumentToolsFullPage(std::function<void(const QString&)> navigate, QWidget* parent)
    : ConsumerWidget(parent), navigate_(std::move(navigate)) {
  setObjectName(QStringLiteral("document_tools_full_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("document_tools_app_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(24, 14, 24, 6);
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("document_tools_title"));
  title_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  row->addWidget(title_, 1);
  column->addWidget(bar);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("document_tools_scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scope_ = new core::widgets::ToolCatalogSearchScope(scroll);
  scope_->setObjectName(QStringLiteral("document_tools_content"));
  auto* body = new QVBoxLayout(scope_);
  body->setContentsMargins(24, 16, 24, 32);
  body->setSpacing(0);
  search_ = new core::widgets::ToolCatalogSearchField(
      catalogueText(this, QStringLiteral("document_tools.search_hint"), QStringLiteral("搜索文档工具")),
      [this](const QString& text) {
        // Typing changes only the provider; the filter follows when updateView runs. Without a
        // container the text is not stored.
        if (auto* container = scope()) container->read(documentToolSearchProvider.notifier()).setState(text);
      },
      scope_);
  search_->field()->setObjectName(QStringLiteral("document.tool_search"));
  body->addWidget(search_);
  // Sections get a layout of their own, so those added later stay between the search field and the
  // stretch below.
  sections_ = new QVBoxLayout();
  sections_->setContentsMargins(0, 0, 0, 0);
  sections_->setSpacing(0);
  body->addLayout(sections_);
  // Takes the spare height, so a short or heavily filtered list stays at the top.
  body->addStretch(1);
  scroll->setWidget(scope_);
  column->addWidget(scroll, 1);
  core::i18n::followTexts(this, [this](const auto&) { buildDocumentToolsPage(); });
  core::theme::onThemeChange(this, [this] { buildDocumentToolsPage(); });
  // Uses title_, search_, scope_ and sections_, so it can run only after all four are set.
  buildDocumentToolsPage();
  scheduleUpdate();  // watches the search text once the page stands in a scope
}

// The title and search texts are renewed on every call; the rest depends on whether the sections
// exist already.
void DocumentToolsFullPage::buildDocumentToolsPage() {
  const auto tx = [this](const QString& key, const QString& fallback) { return catalogueText(this, key, fallback); };
  title_->setText(tx(QStringLiteral("document_tools.title"), QStringLiteral("文档工具")));
  const QString hint = tx(QStringLiteral("document_tools.search_hint"), QStringLiteral("搜索文档工具"));
  search_->field()->setPlaceholderText(hint);
  search_->field()->setAccessibleName(hint);
  // The field's leading and trailing icons are buttons to a screen reader: they carry its name.
  for (QAction* action : search_->field()->actions()) action->setText(hint);
  // Cards and sections are made once; a new language or theme sets their texts and colours.
  const auto& catalog = documentToolCatalog();
  // A filled views_ marks that the first build is done. Without this branch each language or theme
  // change would add a second set of cards.
  if (!views_.isEmpty()) {
    for (const auto& [card, entry] : cards_) {
      card->setTexts(tx(entry->titleKey, entry->titleFallback), tx(entry->descriptionKey, entry->descriptionFallback));
    }
    // views_ was filled in catalogue order, so index i is the same section in both lists.
    for (qsizetype i = 0; i < views_.size() && i < catalog.size(); ++i) {
      views_[i]->setTitle(tx(catalog[i].titleKey, catalog[i].titleFallback));
      views_[i]->setAccent(static_cast<core::theme::Argb>(documentAccentColor(this, catalog[i].accent).rgba()));
    }
    return;
  }
  for (qsizetype i = 0; i < catalog.size(); ++i) {
    const auto& section = catalog[i];
    if (i > 0) sections_->addSpacing(32);  // stays when the section before it is hidden
    QList<QWidget*> cards;
    for (const auto& card : section.cards) {
      // The click handler outlives this loop, so it captures its own copy of the id.
      const QString id = card.toolId;
      auto* tool = new core::widgets::ToolCard(card.icon, tx(card.titleKey, card.titleFallback),
                                               tx(card.descriptionKey, card.descriptionFallback),
                                               [this, id] { openTool(id); }, QString(), 220);
      tool->setObjectName(core::debug::MCPDebugKeys::documentFullTool(card.titleKey));
      // The entry's address is kept for later renewals of the texts, so catalogue entries must
      // stay where they are as long as the page lives.
      cards_.append({tool, &card});
      cards.append(tool);
    }
    const QColor accent = documentAccentColor(this, section.accent);
    auto* view = new core::widgets::ToolSection(tx(section.titleKey, section.titleFallback), section.icon,
                                                static_cast<core::theme::Argb>(accent.rgba()), cards, scope_);
    // Names count from 1: the first section is document_tools_section_1.
    view->setObjectName(QStringLiteral("document_tools_section_") + QString::number(i + 1));
    views_.append(view);
    sections_->addWidget(view);
  }
}

// Watching the provider makes this run again whenever the search text changes, whether it was
// typed or set from elsewhere.
void DocumentToolsFullPage::updateView() {
  const QString text = watch(documentToolSearchProvider);
  scope_->setQuery(text);
  // While the user types, the field already holds this text. Setting it again would throw the
  // cursor to the end, so only a differing text is written.
  if (search_->field()->text() != text) search_->field()->setText(text);
}

// An unknown id never reaches navigation. The warning needs a container; without one the call
// returns silently.
void DocumentToolsFullPage::openTool(const QString& toolId) {
  if (!documentToolKnown(toolId)) {
    if (auto* container = scope()) {
      container->read(core::feedback::appFeedbackProvider.notifier())
          .warning(catalogueText(this, QStringLiteral("document_tools.full.unimplemented_tool"),
                                 QStringLiteral("未实现的工具：{tool}"), {{QStringLiteral("tool"), toolId}}));
    }
    return;
  }
  const QString location = documentToolLocation(toolId);
  // A given navigate function takes precedence over the router. With neither, nothing opens.
  if (navigate_) {
    navigate_(location);
  } else if (auto* router = catalogueRouterOf(this)) {
    router->push(location);
  }
}

}  // namespace features::document_tools

namespace features::document_tools {

// Starts as an empty query, which is what updateView hands to the scope before anything is typed.
const core::state::StateProvider<QString> documentToolSearchProvider([](core::state::Ref&) { return QString(); },
                                                                     {.name = "documentToolSearchProvider",
                                                                      .autoDispose = true});

}  // namespace features::document_tools
