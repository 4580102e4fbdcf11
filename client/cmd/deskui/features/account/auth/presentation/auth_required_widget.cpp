/*
 * Keeps two pages in one stack: page 0 is the sign-in prompt, page 1 the feature. updateView
 * refreshes the texts for the current language and then picks the page. A feature handed over
 * ready-made stays in the stack and is shown according to isLoggedInProvider. One given as a
 * factory is built and destroyed by followSession, and its existence is what counts as signed in.
 * setupPrompt has to run before a feature is added, because showsPrompt and updateView rely on the
 * page numbers.
 */
#include "features/account/auth/presentation/auth_required_widget.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/auth/presentation/auth_login_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

using core::theme::Spacing;

namespace features::auth {

QLabel* lockBadge(QWidget* parent, int iconSize) {
  auto* badge = new QLabel(parent);
  const int side = iconSize * 2;
  // The label is square and its corner radius is half its side, which makes the circle: an icon
  // size of 32 gives a 64 by 64 label with a radius of 32.
  badge->setFixedSize(side, side);
  badge->setAlignment(Qt::AlignCenter);
  // Pixmap and colours are set nowhere else, so the badge stays blank until this callback has run.
  core::theme::onThemeChange(badge, [badge, iconSize, side] {
    const auto& scheme = core::theme::ThemeContextX::scheme(badge);
    badge->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("lock"), iconSize,
                                                        core::theme::toQColor(scheme.primary),
                                                        badge->devicePixelRatioF()));
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                             .arg(core::theme::cssColor(scheme.primaryContainer))
                             .arg(side / 2));
  });
  return badge;
}

AuthRequiredWidget::AuthRequiredWidget(QString featureName, QWidget* child, QWidget* parent)
    : ConsumerWidget(parent), featureName_(std::move(featureName)), child_(child) {
  setupPrompt();
  if (child_ != nullptr) {
    stack_->addWidget(child_);
  }
}

AuthRequiredWidget::AuthRequiredWidget(FeatureName featureName, std::function<QWidget*()> makeChild, QWidget* parent)
    : ConsumerWidget(parent), nameOf_(std::move(featureName)), makeChild_(std::move(makeChild)) {
  setupPrompt();
}

void AuthRequiredWidget::setupPrompt() {
  setObjectName(QStringLiteral("auth_required_widget"));
  stack_ = new QStackedLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  prompt_ = new QWidget();
  auto* outer = new QVBoxLayout(prompt_);
  outer->addStretch(1);
  auto* column = new QVBoxLayout();
  column->setSpacing(Spacing::xl);
  column->setAlignment(Qt::AlignHCenter);
  column->addWidget(lockBadge(prompt_, 32), 0, Qt::AlignHCenter);
  title_ = new QLabel(prompt_);
  title_->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(title_, core::theme::TextRole::headlineSmall);
  message_ = new QLabel(prompt_);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setMaximumWidth(480);
  message_->setProperty("tone", QStringLiteral("secondary"));
  login_ = new QPushButton(prompt_);
  login_->setObjectName(QStringLiteral("auth_required_login"));
  login_->setProperty("variant", QStringLiteral("filled"));
  login_->setCursor(Qt::PointingHandCursor);
  hint_ = new QLabel(prompt_);
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setProperty("tone", QStringLiteral("muted"));
  core::theme::setTextRole(hint_, core::theme::TextRole::bodySmall);
  column->addWidget(title_);
  column->addWidget(message_, 0, Qt::AlignHCenter);
  column->addWidget(login_, 0, Qt::AlignHCenter);
  column->addWidget(hint_);
  outer->addLayout(column);
  outer->addStretch(1);
  scroll->setWidget(prompt_);
  stack_->addWidget(scroll);
  connect(login_, &QPushButton::clicked, this, [this] { showAuthLoginDialog(this); });
  core::theme::onThemeChange(login_, [this] {
    login_->setIcon(core::theme::MaterialIcons::icon(
        QStringLiteral("login"), core::theme::toQColor(core::theme::ThemeContextX::scheme(login_).onPrimary), 18));
  });
}

bool AuthRequiredWidget::showsPrompt() const { return stack_->currentIndex() == 0; }

void AuthRequiredWidget::followSession(const std::optional<core::state::SessionScope>& session) {
  // An unchanged session keeps its feature, so an update for a mere language change does not
  // rebuild it. While there is no feature this test fails, so a factory that returned null is
  // asked again on the next update.
  if (child_ != nullptr && childSession_ == session) {
    return;
  }
  if (child_ != nullptr) {
    // removeWidget takes the feature out of the layout but leaves it alive, so it is deleted here.
    // std::exchange sets child_ to null before the destructor runs, so child() cannot hand out a
    // widget that is half destroyed.
    stack_->removeWidget(child_);
    delete std::exchange(child_, nullptr);
  }
  childSession_ = session;
  if (session) {
    child_ = makeChild_();
    if (child_ != nullptr) {
      stack_->addWidget(child_);
    }
  }
}

void AuthRequiredWidget::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  // Asked again with the current table on each update, so the name follows the language. The other
  // constructor leaves nameOf_ empty and its fixed name stands.
  if (nameOf_) {
    featureName_ = nameOf_(table);
  }
  if (makeChild_) {
    followSession(watch(core::state::sessionScopeProvider));
  }
  // With a factory, followSession has just brought child_ in line with the session, so the feature
  // itself is the answer and isLoggedInProvider is not watched.
  const bool signedIn = makeChild_ ? child_ != nullptr : watch(isLoggedInProvider);
  title_->setText(core::i18n::tr(table, QStringLiteral("auth.required.title"), QString::fromUtf8("需要登录")));
  core::widgets::setPlainText(message_, core::i18n::tr(table, QStringLiteral("auth.required.message"),
                                   QString::fromUtf8("使用「{feature}」功能前，请先登录您的账号"),
                                   {{QStringLiteral("feature"), featureName_}}));
  login_->setText(core::i18n::tr(table, QStringLiteral("auth.login_register"), QString::fromUtf8("登录 / 注册")));
  hint_->setText(core::i18n::tr(table, QStringLiteral("auth.login_hint"), QString::fromUtf8("登录后即可使用全部功能")));
  // A null feature leaves the stack without a page 1, so the prompt stays up even for somebody who
  // is signed in.
  stack_->setCurrentIndex(signedIn && child_ != nullptr ? 1 : 0);
}

}  // namespace features::auth
