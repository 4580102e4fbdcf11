/*
 * Builds the hub page around one ToolHub and puts a search row and a quick-action block in front
 * of its category sections. Typed text and calls from code both end in setSearchQuery, which
 * stores the query, toggles the quick actions and passes the filter to the hub. Language and theme
 * changes go through showTexts, which fetches the catalogue anew, while applyWidths derives
 * margins and card sizes from the viewport's width. Taps on cards meet in openTool, which uses the
 * callback given at construction or else navigateToImageTool.
 */
#include "features/tools/image/presentation/pages/hub/image_tools_full_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/tool_hub.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/pages/hub/image_tools_full_catalog.h"
#include "features/tools/image/presentation/pages/hub/image_tools_full_widgets.h"
#include "features/tools/image/presentation/pages/image_tool_routes.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The key is plain ASCII, but the fallback holds Chinese literals and so has to be decoded as
// UTF-8.
QString hubText(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Climbs from the context itself through its parents to the nearest NavigationShell. The answer is
// null for a null context or a widget that sits in no shell, so callers check it.
core::router::Router* hubRouterOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      return shell->router();
    }
  }
  return nullptr;
}

}  // namespace

bool navigateToImageTool(const QWidget* context, const QString& toolId) {
  auto* router = hubRouterOf(context);
  // "convert" is handled before the lookup because imageToolTarget has no entry for it and it
  // would end as an unknown id. It uses go, which changes the location, where the other tools are
  // pushed above the hub.
  if (toolId == QLatin1String("convert")) {
    if (router != nullptr) {
      router->go(QStringLiteral("/convert"));
    }
    return router != nullptr;
  }
  // The id is checked before the router, so an unknown id is logged even when the context has no
  // router.
  if (!imageToolTarget(toolId)) {
    core::log::Log::d(QStringLiteral("未注册的图片工具路由: ") + toolId);
    return false;
  }
  if (router == nullptr) {
    return false;
  }
  router->push(imageToolLocation(toolId));
  return true;
}

ImageToolsFullPage::ImageToolsFullPage(std::function<void(const QString&)> navigate, QWidget* parent)
    : QWidget(parent), navigate_(std::move(navigate)) {
  setObjectName(QStringLiteral("image_tools_full_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  // Copied into each section the hub builds. It captures the page, which is the parent of the hub.
  const auto onTap = [this](const QString& id) { openTool(id); };
  hub_ = new core::widgets::ToolHub(
      {.name = QStringLiteral("image_tools"),
       .search = false,
       .bodyMargins = {0, 8, 0, 32},
       .headerMargins = {20, 14, 20, 6},
       .verticalScrollBar = Qt::ScrollBarAlwaysOn,
       .hiddenSectionsKeepGap = false,
       .section = [onTap](const core::widgets::ToolHubCategory& category,
                          QWidget* parent) -> core::widgets::ToolHubSection* {
         return new ImageToolCategorySection(category, onTap, parent);
       }},
      this);
  column->addWidget(hub_);
  // Both set-up calls must come before showTexts, which uses the search field, the heading and the
  // quick cards without null checks. Their order is also the order in which the two blocks are
  // added to the hub.
  setupSearch();
  setupQuickActions();
  // The widths follow the viewport, which is laid out after the page's own resize.
  hub_->scrollArea()->viewport()->installEventFilter(this);
  core::i18n::followTexts(this, [this](const auto&) { showTexts(); });
  core::theme::onThemeChange(this, [this] { showTexts(); });
  showTexts();
}

void ImageToolsFullPage::setupSearch() {
  searchRow_ = new QWidget;
  auto* row = new QHBoxLayout(searchRow_);
  row->setContentsMargins(Spacing::xlPlus, Spacing::md, Spacing::xlPlus, Spacing::xl);
  searchField_ = new QLineEdit(searchRow_);
  searchField_->setObjectName(QStringLiteral("image_tools_search"));
  searchField_->setMinimumHeight(40);
  searchIcon_ = searchField_->addAction(QIcon(), QLineEdit::LeadingPosition);
  clear_ = searchField_->addAction(QIcon(), QLineEdit::TrailingPosition);
  clear_->setObjectName(QStringLiteral("image_tools_search_clear"));
  clear_->setVisible(false);
  // Clearing a filled field emits textChanged, which already runs setSearchQuery; the explicit
  // call then finds the query unchanged and returns.
  connect(clear_, &QAction::triggered, this, [this] {
    searchField_->clear();
    setSearchQuery(QString());
  });
  connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchQuery(text); });
  core::theme::onThemeChange(searchField_, [this] { applySearchLook(); });
  row->addWidget(searchField_);
  hub_->addLead(searchRow_);
}

void ImageToolsFullPage::setupQuickActions() {
  quick_ = new QWidget;
  quick_->setObjectName(QStringLiteral("image_tools_quick_actions"));
  auto* column = new QVBoxLayout(quick_);
  column->setSpacing(Spacing::lg);
  quickHeading_ = new QLabel(quick_);
  quickHeading_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(quickHeading_, core::theme::TextRole::titleSmall);
  column->addWidget(quickHeading_);
  auto* cards = new QWidget(quick_);
  auto* wrap = new core::widgets::WrapLayout(cards, 12, 12);
  wrap->setContentsMargins(Insets::none);
  // The cards are appended in the order of imageToolQuickActions, and showTexts relies on that to
  // pair card i with action i. The width of 180 is a starting value that applyWidths replaces.
  for (const auto& action : imageToolQuickActions()) {
    auto* card = buildFullImageToolsQuickActionCard(
        cards, imageToolAccentColor(this, action.accent), action.icon, [this](const QString& id) { openTool(id); },
        action.id, core::i18n::tr(this, action.labelKey, action.labelFallback), 180);
    quickCards_.append(card);
    wrap->addWidget(card);
  }
  column->addWidget(cards);
  // This gap belongs to the block itself, so it goes away together with the cards when a query
  // hides them.
  column->addSpacing(24);
  hub_->addLead(quick_);
}

void ImageToolsFullPage::applySearchLook() {
  // The scheme is read through the field, not the page. The icons are drawn in a fixed colour and
  // have to be made again whenever the scheme changes.
  const auto& s = ThemeContextX::scheme(searchField_);
  searchIcon_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("search"), toQColor(s.onSurfaceVariant), 20));
  clear_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toQColor(s.onSurfaceVariant), 18));
  searchField_->setStyleSheet(QStringLiteral("QLineEdit#image_tools_search { background: %1; color: %2; border: none; "
                                             "border-radius: 12px; padding: 0 8px; }")
                                  .arg(toQColor(s.surfaceContainerHigh).name(QColor::HexArgb),
                                       toQColor(s.onSurface).name()));
}

void ImageToolsFullPage::showEvent(QShowEvent* event) {
  // The field may have been polished before the page reached its themed host.
  applySearchLook();
  QWidget::showEvent(event);
}

void ImageToolsFullPage::setSearchQuery(const QString& query) {
  // The query is used as typed: blanks at either end are part of it.
  if (query == searchQuery_) {
    return;
  }
  // The query is stored before the field is touched. For setSearchQuery("批量") from code, setText
  // emits textChanged and re-enters this method, which then sees an equal query and stops. The
  // comparison before setText matters for typed text: setting it again would move the cursor to
  // the end.
  searchQuery_ = query;
  if (searchField_->text() != query) {
    searchField_->setText(query);
  }
  clear_->setVisible(!searchQuery_.isEmpty());
  quick_->setVisible(searchQuery_.isEmpty());
  hub_->setQuery(searchQuery_);
  applyWidths();
}

void ImageToolsFullPage::openTool(const QString& id) {
  // A given callback replaces the default navigation entirely, including the special case for
  // "convert".
  if (navigate_) {
    navigate_(id);
    return;
  }
  navigateToImageTool(this, id);
}

void ImageToolsFullPage::showTexts() {
  const core::widgets::ToolHubCatalog catalog = imageToolHubCatalog(this);
  const QString& hint = catalog.searchHint;
  searchField_->setPlaceholderText(hint);
  searchField_->setAccessibleName(hint);
  // An action's text treats "&" as a shortcut mark, hence the escaping. The tooltip below is
  // escaped for another reason: Qt would read text that looks like HTML as rich text.
  searchIcon_->setText(core::widgets::escapeMnemonics(hint));
  const QString clearText = hubText(this, "image_tools.common.clear", "清除");
  clear_->setText(clearText);
  clear_->setToolTip(clearText.toHtmlEscaped());
  clear_->setVisible(!searchQuery_.isEmpty());
  quickHeading_->setText(hubText(this, "image_tools.full.quick_tools", "常用工具"));
  const auto& actions = imageToolQuickActions();
  for (qsizetype i = 0; i < quickCards_.size() && i < actions.size(); ++i) {
    quickCards_[i]->show(core::i18n::tr(this, actions[i].labelKey, actions[i].labelFallback),
                         imageToolAccentColor(this, actions[i].accent));
  }
  quick_->setVisible(searchQuery_.isEmpty());
  hub_->setCatalog(catalog);
  applyWidths();
}

void ImageToolsFullPage::applyWidths() {
  QWidget* viewport = hub_->scrollArea()->viewport();
  // Before the first layout the viewport can have no width, and the page's own width stands in for
  // it.
  const double offered = viewport->width() > 0 ? viewport->width() : width();
  const int pad = imageToolsSidePadding(offered);
  searchRow_->layout()->setContentsMargins(pad, 8, pad, 16);
  quick_->layout()->setContentsMargins(pad, 0, pad, 0);
  // Rounded down so that a row fits. At an offered 300 with 12 on either side, 276 remain and the
  // card width is 132.48; two cards of 132 and the gap of 12 fill exactly 276, where unrounded
  // ones would wrap.
  const int cardWidth = static_cast<int>(std::floor(quickActionCardWidth(offered)));
  for (auto* card : quickCards_) {
    card->setCardWidth(cardWidth);
  }
  // The sections are made by the hub through the factory, so they are looked up here instead of
  // being kept in a list.
  for (auto* section : hub_->findChildren<ImageToolCategorySection*>()) {
    section->adaptTo(offered);
  }
}

bool ImageToolsFullPage::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base class's answer is returned, so the viewport still handles
  // its resize.
  if (watched == hub_->scrollArea()->viewport() && event->type() == QEvent::Resize) {
    applyWidths();
  }
  return QWidget::eventFilter(watched, event);
}

void ImageToolsFullPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidths();
}

}  // namespace features::image_tools
