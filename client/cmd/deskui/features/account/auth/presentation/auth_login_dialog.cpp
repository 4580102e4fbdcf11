#include "features/account/auth/presentation/auth_login_dialog.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/consumer.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/presentation/login_page.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace features::auth {

namespace {

struct Registry {
  QPointer<core::widgets::ResponsiveDialog> dialog;
  QPointer<LoginPage> page;
};

Registry& registry() {
  static Registry open;
  return open;
}

}  // namespace

bool isAuthLoginDialogOpen() { return !registry().dialog.isNull(); }

core::widgets::ResponsiveDialog* openAuthLoginDialog() { return registry().dialog.data(); }

LoginPage* openLoginPage() { return registry().page.data(); }

QCoro::Task<> showAuthLoginDialog(QWidget* context, AuthLoginDialogOptions options) {
  if (isAuthLoginDialogOpen() || context == nullptr) {
    co_return;
  }
  auto* scope = core::state::findScope(context);
  const auto liveness = scope != nullptr ? scope->liveness() : std::weak_ptr<const bool>();
  // A dialog opened again starts clean: the outcome of an earlier sign-in is not news.
  if (scope != nullptr) {
    scope->read(authNotifierProvider.notifier()).clearError();
  }
  auto succeeded = std::make_shared<bool>(false);
  auto* page = new LoginPage([succeeded] {
    *succeeded = true;
    if (auto* open = registry().dialog.data()) {
      open->done(core::widgets::AppDialog::kConfirmed);
    }
  });
  const int height = std::min(kAuthLoginContentHeight, core::widgets::responsiveDialogMaxHeight(
                                                            context, 360, kAuthLoginDialogMaxHeight - 140));
  page->setFixedHeight(height);

  core::widgets::ResponsiveDialog::Options o;
  o.content = page;
  o.cornerRadius = 20;
  o.barrierDismissible = false;
  o.semanticLabel = core::i18n::tr(context, QStringLiteral("auth.login_title"), QString::fromUtf8("登录账号"));
  // Opened as often to end one session (switching accounts, an expired one) as to start the next.
  o.outlivesSession = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("auth_login_dialog"));
  dialog->setWindowTitle(dialog->accessibleName());
  core::widgets::shareScope(dialog, context);
  QObject::connect(page, &LoginPage::closeRequested, dialog,
                   [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  registry() = Registry{dialog, page};
  dialog->open();
  co_await core::widgets::dialogFinished(dialog);
  if (registry().dialog.data() == dialog || registry().dialog.isNull()) {
    registry() = Registry{};
  }
  if (!*succeeded) {
    co_return;
  }
  if (options.onSuccess) {
    options.onSuccess();
  }
  if (options.announceSuccess && scope != nullptr && !liveness.expired()) {
    // Said only once App shows the account signed in.
    const auto notShown = co_await signInNotShown(*scope);
    if (liveness.expired()) {
      co_return;
    }
    auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
    if (notShown) {
      feedback.error(*notShown);
    } else {
      const auto table = scope->read(core::i18n::effectiveI18nProvider);
      feedback.success(core::i18n::tr(table, QStringLiteral("auth.login_success"), QString::fromUtf8("登录成功")));
    }
  }
}

}  // namespace features::auth
