/*
 * Connects the hub widget to the search state and to navigation. Typed text goes from the hub into
 * the search provider, and the watch in updateView() brings it back to the hub as the query. An
 * activated card goes through openTool(), which checks the id, builds the location and passes it
 * to the given callback or else to the router of the surrounding shell. A language or theme change
 * converts the catalogue again and sets it on the same hub.
 */
#include "features/tools/document/presentation/pages/hub/document_tools_full_page.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/tool_hub.h"
#include "features/tools/document/presentation/pages/hub/document_tool_table.h"
#include "features/tools/document/presentation/pages/hub/document_tools_catalog.h"

#include <QUrl>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// Starts at the widget itself and climbs its parents to the nearest shell. Without a shell the
// result is null, and openTool() then navigates nowhere.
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

// Percent encoding keeps an id within its one query parameter: merge_pdf stays as it is, while a&b
// would become a%26b.
QString documentToolLocation(const QString& toolId) {
  return QStringLiteral("/document-tools/tool?id=") + QString::fromLatin1(QUrl::toPercentEncoding(toolId));
}

DocumentToolsFullPage::DocumentToolsFullPage(std::function<void(const QString&)> navigate, QWidget* parent)
    : ConsumerWidget(parent), navigate_(std::move(navigate)) {
  setObjectName(QStringLiteral("document_tools_full_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  hub_ = new core::widgets::ToolHub(
      {.name = QStringLiteral("document_tools"), .searchName = QStringLiteral("document.tool_search"), .cardWidth = 220},
      this);
  column->addWidget(hub_);
  // The handler writes the text to the provider and leaves the query to updateView(). Outside a
  // scope there is no container, and the text is not stored.
  connect(hub_, &core::widgets::ToolHub::queryEdited, this, [this](const QString& text) {
    if (auto* container = scope()) container->read(documentToolSearchProvider.notifier()).setState(text);
  });
  connect(hub_, &core::widgets::ToolHub::toolActivated, this, &DocumentToolsFullPage::openTool);
  // A new language or theme sets texts and colours on the cards already shown.
  core::i18n::followTexts(this, [this](const auto&) { hub_->setCatalog(documentToolHubCatalog(this)); });
  core::theme::onThemeChange(this, [this] { hub_->setCatalog(documentToolHubCatalog(this)); });
  hub_->setCatalog(documentToolHubCatalog(this));
  scheduleUpdate();  // watches the search text once the page stands in a scope
}

core::widgets::ToolCatalogSearchField* DocumentToolsFullPage::searchField() const { return hub_->searchField(); }

// The watch reads the text and also subscribes the page, so a later change to the provider runs
// this again.
void DocumentToolsFullPage::updateView() { hub_->setQuery(watch(documentToolSearchProvider)); }

void DocumentToolsFullPage::openTool(const QString& toolId) {
  // The check comes before any navigation, so an unknown id ends in a warning and never reaches
  // the callback or the router.
  if (!documentToolKnown(toolId)) {
    if (auto* container = scope()) {
      container->read(core::feedback::appFeedbackProvider.notifier())
          .warning(catalogueText(this, QStringLiteral("document_tools.full.unimplemented_tool"),
                                 QStringLiteral("未实现的工具：{tool}"), {{QStringLiteral("tool"), toolId}}));
    }
    return;
  }
  const QString location = documentToolLocation(toolId);
  // A given callback takes precedence; the shell is searched for just when there is none.
  if (navigate_) {
    navigate_(location);
  } else if (auto* router = catalogueRouterOf(this)) {
    router->push(location);
  }
}

}  // namespace features::document_tools

namespace features::document_tools {

// With autoDispose the text is dropped once nobody watches it, so a catalogue opened later starts
// from the empty string again.
const core::state::StateProvider<QString> documentToolSearchProvider([](core::state::Ref&) { return QString(); },
                                                                     {.name = "documentToolSearchProvider",
                                                                      .autoDispose = true});

}  // namespace features::document_tools
