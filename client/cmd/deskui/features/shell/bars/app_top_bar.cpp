/*
 * Lays out a header with a centred page title, optional buttons and the user menu. The title comes
 * from the router's location and the translation table and is refreshed in updateView(); sizes
 * depend on the width and are set in applyLayout(), which the constructor and each resize call.
 * The router is not a watched provider, so a location change has to reach the title through
 * scheduleUpdate().
 */
#include "features/shell/bars/app_top_bar.h"

#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "features/shell/bars/user_menu_button.h"
#include "features/shell/domain/navigation_items.h"

#include <QHBoxLayout>
#include <QPainter>

namespace features::shell {

// The first match in list order wins. The added slash lets a route "/files" match "/files/a" but
// not "/filesystem", and the root route matches only itself.
QString appTopBarPageTitle(const QString& path, const std::optional<core::i18n::I18nService>& table) {
  for (const auto& item : getNavigationItems()) {
    if (item.route == path || (item.route != QLatin1String("/") && path.startsWith(item.route + QLatin1Char('/')))) {
      return core::i18n::tr(table, item.labelKey, item.label);
    }
  }
  if (table && table->table().contains(QStringLiteral("app.title"))) {
    return table->tr(QStringLiteral("app.title"));
  }
  return QStringLiteral("Corvane");
}

// The button's limit of 520 lies inside the band from 360 to 599: a width of 500 gives padding 12
// and a compact button, 550 gives padding 12 and a full one.
TopBarLayout topBarLayoutFor(int width) {
  TopBarLayout layout;
  if (width < 360) {
    layout.horizontalPadding = 8;
    layout.gap = 8;
  } else if (width < 600) {
    layout.horizontalPadding = 12;
    layout.gap = 12;
  }
  layout.showsTitle = width >= 900;
  layout.compactUserButton = width < 520;
  return layout;
}

AppTopBar::AppTopBar(core::router::Router* router, QWidget* parent) : AppTopBar(router, AppTopBarParts{}, parent) {}

AppTopBar::AppTopBar(core::router::Router* router, AppTopBarParts parts, QWidget* parent)
    : ConsumerWidget(parent), router_(router) {
  setObjectName(QStringLiteral("app_top_bar"));
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_TranslucentBackground);

  // Kept out of row_ and placed by applyLayout(); inside the row it would be centred in the space
  // the buttons leave.
  title_ = new core::widgets::ElidedText(QString(), this);
  title_->setObjectName(QStringLiteral("top_bar_page_title"));
  title_->setTextRole(core::theme::TextRole::titleMedium);
  title_->setMaxLines(1);
  title_->setAlignment(Qt::AlignCenter);
  // The title spans the bar, so mouse events must pass through it to the bar.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  title_->setColorOf([](const QWidget* w) {
    return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).onSurface);
  });

  row_ = new QHBoxLayout(this);
  row_->addStretch(1);
  for (const auto& build : parts.trailingButtons) {
    // An empty builder, or one that returns null, adds no button.
    if (auto* button = build ? build(this) : nullptr) {
      row_->addWidget(button);
    }
  }
  userMenu_ = new UserMenuButton(router, false, this);
  userMenu_->setLoginDialogOpener(std::move(parts.openLogin));
  userMenu_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The user button takes the flexible slot, so it shrinks before anything overflows.
  row_->addWidget(userMenu_, 0, Qt::AlignRight | Qt::AlignVCenter);

  if (router_) {
    connect(router_, &core::router::Router::locationChanged, this, [this] { scheduleUpdate(); });
  }
  applyLayout();
}

QString AppTopBar::currentPath() const {
  if (!router_) {
    return QStringLiteral("/");
  }
  const auto& location = router_->location();
  // The sign-in page stands in for the page the user asked for: the bar names that page.
  const QString path = navigationPathOf(location.path(), location.queryParameter(u"returnTo", QString()));
  return path.isEmpty() ? QStringLiteral("/") : path;
}

QString AppTopBar::title() const { return title_->text(); }

// isHidden() reads the title's own flag, so the answer holds even before the window is shown, when
// isVisible() would still be false.
bool AppTopBar::isTitleShown() const { return !title_->isHidden(); }

void AppTopBar::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  title_->setText(appTopBarPageTitle(currentPath(), table));
}

void AppTopBar::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  applyLayout();
}

void AppTopBar::applyLayout() {
  layout_ = topBarLayoutFor(width());
  row_->setContentsMargins(layout_.horizontalPadding, 0, layout_.horizontalPadding, 0);
  row_->setSpacing(layout_.gap);
  userMenu_->setCompact(layout_.compactUserButton);
  title_->setVisible(layout_.showsTitle);
  // Centred across the whole bar, under the trailing controls.
  title_->setGeometry(layout_.horizontalPadding, 0, std::max(0, width() - 2 * layout_.horizontalPadding), height());
  title_->lower();
}

void AppTopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor line = core::theme::toQColor(core::theme::ThemeContextX::visual(this).hairline);
  // Scales the theme's alpha instead of replacing it: 0.5 becomes 0.3.
  line.setAlphaF(line.alphaF() * 0.6);
  painter.setPen(QPen(line, 1));
  painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

}  // namespace features::shell
