/*
 * Shows the tool hub and sends a chosen card to its location. Typed text does not go straight to
 * the filter: it is written to videoToolSearchProvider, which updateView watches and passes back
 * to the hub as the query. The catalogue is set apart from the query, at construction and again on
 * a language or theme change.
 */
#include "features/tools/video/presentation/pages/hub/video_tools_full_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/tool_hub.h"
#include "features/tools/video/presentation/pages/hub/video_tools_catalog.h"

#include <QUrl>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

// Encoding keeps an id from breaking the query string: "trim" stays as it is, while "a&b" becomes
// "a%26b".
QString videoToolLocation(const QString& toolId) {
  return QStringLiteral("/video-tools/tool?id=") + QString::fromLatin1(QUrl::toPercentEncoding(toolId));
}

VideoToolsFullPage::VideoToolsFullPage(std::function<void(const QString&)> navigate, QWidget* parent)
    : ConsumerWidget(parent), navigate_(std::move(navigate)) {
  setObjectName(QStringLiteral("video_tools_full_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  hub_ = new core::widgets::ToolHub({.name = QStringLiteral("video_tools"),
                                     .searchName = QStringLiteral("video.tool_search"),
                                     .bodyMargins = {24, 24, 24, 24},
                                     .searchGap = 24},
                                    this);
  column->addWidget(hub_);
  // Without a scope there is no container to write to, and the edit does not reach the provider.
  connect(hub_, &core::widgets::ToolHub::queryEdited, this, [this](const QString& text) {
    if (auto* container = scope()) container->read(videoToolSearchProvider.notifier()).setState(text);
  });
  connect(hub_, &core::widgets::ToolHub::toolActivated, this, &VideoToolsFullPage::openTool);
  // A new language or theme sets texts and colours on the cards already shown.
  core::i18n::followTexts(this, [this](const auto&) { hub_->setCatalog(videoToolHubCatalog(this)); });
  core::theme::onThemeChange(this, [this] { hub_->setCatalog(videoToolHubCatalog(this)); });
  hub_->setCatalog(videoToolHubCatalog(this));
  scheduleUpdate();
}

core::widgets::ToolCatalogSearchField* VideoToolsFullPage::searchField() const { return hub_->searchField(); }

core::widgets::ToolCatalogSearchScope* VideoToolsFullPage::searchScope() const { return hub_->searchScope(); }

void VideoToolsFullPage::updateView() { hub_->setQuery(watch(videoToolSearchProvider)); }

void VideoToolsFullPage::openTool(const QString& toolId) {
  // An id without a card is dropped before either way of navigating is tried.
  if (!videoToolKnown(toolId)) return;
  const QString location = videoToolLocation(toolId);
  if (navigate_) {
    navigate_(location);
    return;
  }
  // Climbs from the page to the nearest NavigationShell and stops there, even if that shell has no
  // router. With no shell above, nothing happens.
  for (const QWidget* at = this; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      if (auto* router = shell->router()) router->push(location);
      return;
    }
  }
}

}  // namespace features::video_tools

namespace features::video_tools {

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this source file.
const core::state::StateProvider<QString> videoToolSearchProvider([](core::state::Ref&) { return QString(); },
                                                                  {.name = "videoToolSearchProvider",
                                                                   .autoDispose = true});

}  // namespace features::video_tools
