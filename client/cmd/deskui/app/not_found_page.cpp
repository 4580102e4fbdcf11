/*
 * Builds a centred column with an error icon, a title, the location that was asked for and a
 * button leading to the root route. The location is fixed when the page is made, while the title
 * and the button get their words from the followTexts callback, with English ones as fallback. The
 * router is only borrowed, and a click does nothing once it is gone.
 */
#include "app/not_found_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/router/location.h"
// router.h keeps QPointers of these types; they must be complete where it is included.
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/widgets/plain_text.h"

#include <QWidget>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace app {

NotFoundPage::NotFoundPage(const core::router::Location& location, core::router::Router* router, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("not_found_page"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();

  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(64, 64));
  icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon);

  auto* title = new QLabel(this);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);

  auto* where = core::widgets::plainLabel(location.toString(), this);
  where->setObjectName(QStringLiteral("not_found_location"));
  where->setAlignment(Qt::AlignCenter);
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(where);

  auto* back = new QPushButton(this);
  back->setObjectName(QStringLiteral("not_found_back_home"));
  // A raw pointer captured here would dangle if the router were destroyed before the page; the
  // QPointer turns null instead.
  QPointer<core::router::Router> target(router);
  connect(back, &QPushButton::clicked, this, [target] {
    if (target) {
      target->go(QStringLiteral("/"));
    }
  });
  layout->addWidget(back, 0, Qt::AlignHCenter);
  layout->addStretch();
  core::i18n::followTexts(this, [title, back](const std::optional<core::i18n::I18nService>& table) {
    title->setText(core::i18n::tr(table, QStringLiteral("not_found.title"), QStringLiteral("Page not found")));
    back->setText(core::i18n::tr(table, QStringLiteral("not_found.back_home"), QStringLiteral("Back to Home")));
  });
}

}  // namespace app
