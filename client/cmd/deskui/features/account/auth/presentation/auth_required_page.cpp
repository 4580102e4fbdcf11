#include "features/account/auth/presentation/auth_required_page.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/location.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/presentation/auth_required_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

using core::theme::Spacing;

namespace features::auth {

namespace {

const QString kAuthRequiredPath = QStringLiteral("/auth/required");

QWidget* centredColumn(QWidget* parent, QVBoxLayout*& column) {
  auto* page = new QWidget(parent);
  auto* outer = new QVBoxLayout(page);
  outer->addStretch(1);
  auto* inner = new QWidget(page);
  inner->setMaximumWidth(480);
  column = new QVBoxLayout(inner);
  column->setSpacing(Spacing::xl);
  column->setAlignment(Qt::AlignHCenter);
  outer->addWidget(inner, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  return page;
}

}  // namespace

QString normalizedAuthReturnTarget(const QString& returnTo) {
  const QString trimmed = returnTo.trimmed();
  if (trimmed.isEmpty() || !trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QStringLiteral("//"))) {
    return QStringLiteral("/");
  }
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || !url.isRelative()) {
    return QStringLiteral("/");
  }
  QString path = url.path();
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
    path.chop(1);
  }
  if (path == kAuthRequiredPath) {
    return QStringLiteral("/");
  }
  return trimmed;
}

AuthRequiredPage::AuthRequiredPage(QString returnTo, QString featureName, core::router::Router* router,
                                   QWidget* parent)
    : ConsumerWidget(parent), returnTo_(std::move(returnTo)), featureName_(std::move(featureName)), router_(router) {
  setObjectName(QStringLiteral("auth_required_page"));
  stack_ = new QStackedLayout(this);
  setupLoading();
  setupPrompt();
  stack_->setCurrentWidget(loading_);
}

void AuthRequiredPage::setupLoading() {
  QVBoxLayout* column = nullptr;
  loading_ = centredColumn(this, column);
  auto* bar = new QProgressBar(loading_);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(160, 4);
  column->addWidget(bar, 0, Qt::AlignHCenter);
  loadingText_ = new QLabel(loading_);
  loadingText_->setProperty("tone", QStringLiteral("secondary"));
  loadingText_->setAlignment(Qt::AlignCenter);
  column->addWidget(loadingText_);
  stack_->addWidget(loading_);
}

void AuthRequiredPage::setupPrompt() {
  QVBoxLayout* column = nullptr;
  prompt_ = centredColumn(this, column);
  auto* icon = lockBadge(prompt_, 48);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  title_ = new QLabel(prompt_);
  core::theme::setTextRole(title_, core::theme::TextRole::headlineSmall);
  title_->setAlignment(Qt::AlignCenter);
  column->addWidget(title_);
  message_ = new QLabel(prompt_);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  message_->setProperty("tone", QStringLiteral("secondary"));
  column->addWidget(message_);

  auto* row = new QHBoxLayout();
  row->setSpacing(Spacing::lg);
  row->addStretch(1);
  login_ = new QPushButton(prompt_);
  login_->setProperty("variant", QStringLiteral("filled"));
  login_->setCursor(Qt::PointingHandCursor);
  core::debug::applyDebugKey(login_, QStringLiteral("auth_required_login"));
  home_ = new QPushButton(prompt_);
  home_->setCursor(Qt::PointingHandCursor);
  core::debug::applyDebugKey(home_, QStringLiteral("auth_required_back_home"));
  row->addWidget(login_);
  row->addWidget(home_);
  row->addStretch(1);
  column->addLayout(row);
  stack_->addWidget(prompt_);

  connect(login_, &QPushButton::clicked, this, [this] {
    QPointer<AuthRequiredPage> self(this);
    AuthLoginDialogOptions options;
    options.onSuccess = [self] {
      if (!self) {
        return;
      }
      if (auto* container = self->scope()) {
        container->invalidate(authStatusProvider);
      }
      self->scheduleReturn();
    };
    showAuthLoginDialog(this, std::move(options));
  });
  connect(home_, &QPushButton::clicked, this, [this] { navigate(QStringLiteral("/")); });
}

void AuthRequiredPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto status = watch(authStatusProvider);
  loadingText_->setText(core::i18n::tr(table, QStringLiteral("auth.loading_status"), QString::fromUtf8("正在读取登录状态...")));
  title_->setText(core::i18n::tr(table, QStringLiteral("auth.required.title"), QString::fromUtf8("需要登录")));
  const QString feature = featureName_.trimmed().isEmpty()
                              ? core::i18n::tr(table, QStringLiteral("auth.current_feature"), QString::fromUtf8("当前功能"))
                              : featureName_.trimmed();
  core::widgets::setPlainText(message_, core::i18n::tr(table, QStringLiteral("auth.required.route_message"),
                                   QString::fromUtf8("使用「{feature}」前，请先登录账号。登录成功后会自动返回刚才的页面。"),
                                   {{QStringLiteral("feature"), feature}}));
  login_->setText(core::i18n::tr(table, QStringLiteral("auth.login_register"), QString::fromUtf8("登录 / 注册")));
  login_->setIcon(core::theme::MaterialIcons::icon(
      QStringLiteral("login"), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).onPrimary), 18));
  home_->setText(core::i18n::tr(table, QStringLiteral("common.back_home"), QString::fromUtf8("返回首页")));

  const bool signedIn = status.kind() == core::state::AsyncValue<AuthStatus>::Kind::Data && status.hasValue() &&
                        status.valueOrNone()->loggedIn;
  if (signedIn) {
    scheduleReturn();
  }
  const bool loading = status.kind() == core::state::AsyncValue<AuthStatus>::Kind::Loading && !status.hasError();
  stack_->setCurrentWidget(loading || signedIn ? loading_ : prompt_);
}

void AuthRequiredPage::scheduleReturn() {
  if (returnScheduled_) {
    return;
  }
  returnScheduled_ = true;
  core::async::afterFrame(this, [this] { navigate(returnTarget()); });
}

void AuthRequiredPage::navigate(const QString& location) {
  if (router_) {
    router_->go(location);
  }
}

}  // namespace features::auth
