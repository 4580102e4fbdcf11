/*
 * Builds a scrolling page of tool cards grouped into sections and opens the chosen tool's route.
 * The constructor lays out the fixed frame, then buildSections fills it from the static catalogue;
 * later language and theme changes come back through buildSections and only rewrite texts and
 * colours. The search text makes a round trip: typing writes it to videoToolSearchProvider, and
 * updateView reads it from there to filter the scope and sync the field. A card click goes to
 * openTool, which checks the id and hands its location to the callback or to the nearest router.
 */
#include "features/tools/video/presentation/pages/full/video_tools_full_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/widgets/tool_catalog.h"
#include "features/tools/video/presentation/pages/full/video_tools_catalog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace features::video_tools {

// Encoding keeps an id from breaking the query: "a b&c" becomes "a%20b%26c", so the "&" cannot
// start a second parameter. The encoded bytes are plain ASCII, which makes the Latin-1 conversion
// lossless.
QString videoToolLocation(const QString& toolId) {
  return QStringLiteral("/video-tools/tool?id=") + QString::fromLatin1(QUrl::toPercentEncoding(toolId));
}

VideoToolsFullPage::VideoToolsFullPage(std::function<void(const QString&)> navigate, QWidget* parent)
    : ConsumerWidget(parent), navigate_(std::move(navigate)) {
  setObjectName(QStringLiteral("video_tools_full_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("video_tools_app_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(24, 14, 24, 6);
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("video_tools_title"));
  title_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  row->addWidget(title_, 1);
  column->addWidget(bar);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("video_tools_scroll"));
  // The content takes the viewport's width, which matters because the horizontal bar is off and
  // anything wider could not be reached with one.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scope_ = new core::widgets::ToolCatalogSearchScope(scroll);
  scope_->setObjectName(QStringLiteral("video_tools_content"));
  auto* body = new QVBoxLayout(scope_);
  body->setContentsMargins(24, 24, 24, 24);
  body->setSpacing(0);
  search_ = new core::widgets::ToolCatalogSearchField(
      core::i18n::tr(this, QStringLiteral("video_tools.search_hint"), QStringLiteral("Search video tools")),
      [this](const QString& text) {
        // The callback only stores the query; filtering happens in updateView. Without a container
        // the typed text is dropped.
        if (auto* container = scope()) container->read(videoToolSearchProvider.notifier()).setState(text);
      },
      scope_);
  search_->field()->setObjectName(QStringLiteral("video.tool_search"));
  body->addWidget(search_);
  body->addSpacing(24);
  sections_ = new QVBoxLayout();
  sections_->setContentsMargins(0, 0, 0, 0);
  sections_->setSpacing(0);
  body->addLayout(sections_);
  // Takes the spare height, so the sections stay at the top when a search leaves few of them.
  body->addStretch(1);
  scroll->setWidget(scope_);
  column->addWidget(scroll, 1);
  core::i18n::followTexts(this, [this](const auto&) { buildSections(); });
  core::theme::onThemeChange(this, [this] { buildSections(); });
  // Needs title_, search_ and sections_, so it must come after the layout above.
  buildSections();
  scheduleUpdate();
}

// Keys are read as Latin-1 but fallbacks as UTF-8, since a fallback may hold characters such as
// "完整版".
QString VideoToolsFullPage::text(const char* key, const char* fallback) const {
  return core::i18n::tr(this, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Both badge kinds look up the same key and differ only in the fallback they pass. A card without
// a badge gets an empty string, which describeCard tests for.
QString VideoToolsFullPage::badgeText(VideoToolBadge badge) const {
  if (badge == VideoToolBadge::full) return text("video_tools.full.badge_full", "Full");
  if (badge == VideoToolBadge::fullChinese) return text("video_tools.full.badge_full", "完整版");
  return {};
}

void VideoToolsFullPage::buildSections() {
  const QString hint = text("video_tools.search_hint", "Search video tools");
  title_->setText(text("video_tools.full.title", "Video Tools"));
  search_->field()->setPlaceholderText(hint);
  search_->field()->setAccessibleName(hint);
  // The actions inside the field carry the hint as their text, so they must follow the language
  // too.
  for (QAction* action : search_->field()->actions()) action->setText(hint);
  // An empty views_ marks the first run; making the sections again would add every card twice.
  if (views_.isEmpty()) {
    makeSections();
    return;
  }
  retextSections();
}

void VideoToolsFullPage::makeSections() {
  const auto& catalog = videoToolCatalog();
  for (qsizetype i = 0; i < catalog.size(); ++i) {
    const auto& section = catalog[i];
    if (i > 0) sections_->addSpacing(32);  // stays when the section before it is hidden
    QList<QWidget*> cards;
    for (const auto& card : section.cards) {
      const QString badge = badgeText(card.badge);
      const QString id = card.id;
      auto* tool = new core::widgets::ToolCard(card.icon, text(card.titleKey, card.titleFallback),
                                               text(card.descriptionKey, card.descriptionFallback),
                                               [this, id] { openTool(id); }, badge, 180);
      tool->setObjectName(core::debug::MCPDebugKeys::videoFullTool(card.id));
      // Keeps a pointer into the catalogue, so its entries must stay in place as long as the page
      // lives.
      cards_.append({tool, &card, card.badge, badge});
      describeCard(cards_.last());
      cards.append(tool);
    }
    // rgba() packs alpha into the top byte, so opaque red is passed on as 0xFFFF0000.
    auto* view = new core::widgets::ToolSection(text(section.titleKey, section.titleFallback), section.icon,
                                                static_cast<core::theme::Argb>(videoAccentColor(this, section.accent).rgba()),
                                                cards, scope_);
    view->setObjectName(QStringLiteral("video_tools_section_") + QString::number(i + 1));
    views_.append(view);
    sections_->addWidget(view);
  }
}

// A card described as "Cut a clip" with the badge "Full" reads "Cut a clip · Full"; without a
// badge the description is set to empty.
void VideoToolsFullPage::describeCard(const Card& card) const {
  // The corner badge is heard with the description.
  card.view->setAccessibleDescription(
      card.badge.isEmpty() ? QString()
                           : text(card.entry->descriptionKey, card.entry->descriptionFallback) +
                                 QStringLiteral(" · ") + card.badge);
}

void VideoToolsFullPage::retextSections() {
  for (Card& card : cards_) {
    card.view->setTexts(text(card.entry->titleKey, card.entry->titleFallback),
                        text(card.entry->descriptionKey, card.entry->descriptionFallback));
    // The badge has to be renewed before describeCard, which reads it from the card.
    card.badge = badgeText(card.kind);
    card.view->setBadge(card.badge);
    describeCard(card);
  }
  const auto& catalog = videoToolCatalog();
  // Views were appended in catalogue order, so index i names the same section in both lists.
  for (qsizetype i = 0; i < views_.size() && i < catalog.size(); ++i) {
    views_[i]->setTitle(text(catalog[i].titleKey, catalog[i].titleFallback));
    views_[i]->setAccent(static_cast<core::theme::Argb>(videoAccentColor(this, catalog[i].accent).rgba()));
  }
}

void VideoToolsFullPage::updateView() {
  const QString text = watch(videoToolSearchProvider);
  scope_->setQuery(text);
  // Setting a text moves the cursor to the end, so the field is left alone when it already holds
  // the query, as it does after ordinary typing.
  if (search_->field()->text() != text) search_->field()->setText(text);
}

// Unknown ids are ignored. A navigate_ callback takes precedence; otherwise the walk up the
// parents ends at the first NavigationShell, even if that has no router, and without a shell
// nothing opens.
void VideoToolsFullPage::openTool(const QString& toolId) {
  if (!videoToolKnown(toolId)) return;
  const QString location = videoToolLocation(toolId);
  if (navigate_) {
    navigate_(location);
    return;
  }
  for (const QWidget* at = this; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      if (auto* router = shell->router()) router->push(location);
      return;
    }
  }
}

}  // namespace features::video_tools

namespace features::video_tools {

const core::state::StateProvider<QString> videoToolSearchProvider([](core::state::Ref&) { return QString(); },
                                                                  {.name = "videoToolSearchProvider",
                                                                   .autoDispose = true});

}  // namespace features::video_tools
