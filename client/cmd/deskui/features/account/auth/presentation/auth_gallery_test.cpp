// Renders the sign-in dialog (both tabs, with a validation error) and the password reset dialog
// over the guarded pages' sign-in page, in Chinese and English, light and dark, to PNG
// (<build>/profile_gallery/), so that their look can be checked by eye.

#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/presentation/auth_required_page.h"
#include "features/account/auth/presentation/login_page.h"
#include "features/account/auth/presentation/password_reset_dialog.h"
#include "features/account/auth/testing/account_gallery.h"

#include <QPushButton>

namespace features::auth::testing {

const char* AccountGalleryTest::galleryDir() { return AUTH_GALLERY_DIR; }
std::vector<core::state::Override> AccountGalleryTest::galleryOverrides() { return {}; }

namespace {

TEST_P(AccountGalleryTest, SignInDialogBothTabsWithAValidationError) {
  gateway_->status = AuthStatus::signedOut();
  mount(new features::auth::AuthRequiredPage("/llm", QString::fromUtf8("AI 工作台"), nullptr, &window_));
  auto flow = features::auth::showAuthLoginDialog(&window_);
  settle();
  auto* dialog = features::auth::openAuthLoginDialog();
  ASSERT_NE(dialog, nullptr);
  type(dialog, "auth_login_email", "lin.an@example");
  type(dialog, "auth_login_password", "secret-pass");
  dialog->findChild<QPushButton*>("auth_login_submit")->click();
  save(render(dialog), "login_sign_in");

  features::auth::openLoginPage()->selectTab(1);
  settle();
  type(dialog, "auth_register_email", "new.user@example.com");
  type(dialog, "auth_register_password", "1234567");
  type(dialog, "auth_register_confirm_password", "1234567");
  dialog->findChild<QPushButton*>("auth_register_submit")->click();
  save(render(dialog), "login_register");
  dialog->reject();
  core::async::blockingWait(flow);
}

TEST_P(AccountGalleryTest, PasswordResetDialogAfterTheCodeWasSent) {
  gateway_->status = AuthStatus::signedOut();
  gateway_->requestResetResult = {{.success = true, .message = GetParam().language == core::i18n::LANGUAGE_EN_US
                                                                   ? QStringLiteral("A reset code was sent to your inbox.")
                                                                   : QString::fromUtf8("重置代码已发送到邮箱")}};
  mount(new features::auth::AuthRequiredPage("/llm", QString::fromUtf8("AI 工作台"), nullptr, &window_));
  auto flow = features::auth::PasswordResetDialog::showDialog(&window_, "lin.an@example.com");
  settle();
  auto* form = features::auth::PasswordResetDialog::current();
  ASSERT_NE(form, nullptr);
  form->primaryButton()->click();
  settle();
  type(form, "auth_password_reset_code", "246810");
  save(render(form->window()), "password_reset");
  emit form->finished(false);
  core::async::blockingWait(flow);
}

INSTANTIATE_TEST_SUITE_P(Looks, AccountGalleryTest, kGalleryLooks, galleryLookName);

}  // namespace
}  // namespace features::auth::testing
