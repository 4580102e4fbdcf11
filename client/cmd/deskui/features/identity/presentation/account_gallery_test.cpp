// Renders the sign-in dialog (both tabs, with a validation error), the password reset dialog
// and the profile page at 1280 x 850 in Chinese and English, light and dark, to PNG
// (<build>/profile_gallery/), so that their look can be checked by eye; each render must show
// a drawn scene, not a blank.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/auth_login_dialog.h"
#include "features/auth/presentation/auth_required_page.h"
#include "features/auth/presentation/login_page.h"
#include "features/auth/presentation/password_reset_dialog.h"
#include "features/auth/testing/fake_auth_gateway.h"
#include "features/identity/presentation/profile_edit_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

using features::auth::AuthStatus;

inline const core::state::StateProvider<std::optional<core::i18n::I18nService>> galleryTable(
    [](core::state::Ref&) { return std::optional<core::i18n::I18nService>(); });

bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) {
      colours.insert(image.pixel(x, y));
    }
  }
  return colours.size() > 20;
}

// A captcha as the node agent draws one: four letters on a light, noisy box.
QByteArray captchaPng(const QString& text) {
  QImage image(120, 40, QImage::Format_RGB32);
  image.fill(QColor(238, 242, 248));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(170, 185, 215), 1.5));
  p.drawLine(0, 30, 120, 8);
  p.drawLine(0, 12, 120, 34);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(26);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(40, 62, 140));
  p.drawText(image.rect(), Qt::AlignCenter, text);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

struct Look {
  bool dark;
  vantrel::common::Language language;
  const char* tag;
};

class AccountGalleryTest : public ::testing::TestWithParam<Look> {
 protected:
  AccountGalleryTest() {
    const auto look = GetParam();
    gateway_->status = AuthStatus{.loggedIn = true,
                                  .userId = "u1",
                                  .email = "lin.an@example.com",
                                  .displayName = QString::fromUtf8("林安"),
                                  .validCertCount = 2,
                                  .nearestExpiry = QDateTime(QDate(2027, 6, 30), QTime(0, 0)),
                                  .activeProfileId = "profile-demo",
                                  .profileRuntimeState = features::auth::ProfileRuntimeState::ready,
                                  .profileGeneration = 3};
    gateway_->profile = features::auth::UserProfile{QString::fromUtf8("林安"), "lin.an@example.com"};
    gateway_->captchas = {{"c1", captchaPng("K7M2")}, {"c2", captchaPng("R4WX")}, {"c3", captchaPng("9HPT")}};
    theme_ = std::make_shared<const core::theme::ThemeData>(
        look.dark ? core::theme::AppTheme::darkThemeFor(core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)
                  : core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::aiCore,
                                                         core::theme::kDefaultSeedColor));
    core::theme::ThemeScope::set(&window_, theme_);
    auto load = core::i18n::I18nService::load(look.language);
    container_.read(galleryTable.notifier()).setState(core::async::blockingWait(load));
    core::state::attachScope(window_, container_);
    window_.resize(1280, 850);
    window_.setAutoFillBackground(true);
    QPalette palette = window_.palette();
    palette.setColor(QPalette::Window, core::theme::toQColor(core::theme::ThemeContextX::visual(&window_).contentPanelFill));
    window_.setPalette(palette);
  }
  ~AccountGalleryTest() override {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
      }
    }
    core::async::drainEvents();
  }
  void settle() {
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
    }
  }
  // The sign-in page's view behind a dialog: what a signed-out user meets on a guarded page.
  void mountRequiredPage() {
    auto* column = new QVBoxLayout(&window_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new features::auth::AuthRequiredPage("/llm", QString::fromUtf8("AI 工作台"), nullptr, &window_));
    window_.show();
    settle();
  }
  QImage render(QWidget* top) {
    settle();
    QImage image(QSize(1280, 850) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(core::theme::toQColor(core::theme::ThemeContextX::visual(&window_).contentPanelFill));
    QPainter painter(&image);
    top->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
  }
  void save(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(PROFILE_GALLERY_DIR);
    QDir().mkpath(dir);
    const auto look = GetParam();
    ASSERT_TRUE(image.save(dir + "/" + name + "_" + look.tag + (look.dark ? "_dark.png" : "_light.png")));
    EXPECT_TRUE(looksDrawn(image));
  }
  void type(QWidget* root, const char* name, const QString& text) {
    auto* edit = root->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
  }

  std::shared_ptr<features::auth::testing::FakeAuthGateway> gateway_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  core::state::ProviderContainer container_{
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(gateway_)),
       core::i18n::effectiveI18nProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(galleryTable); })}};
  std::shared_ptr<const core::theme::ThemeData> theme_;
  QWidget window_;
};

TEST_P(AccountGalleryTest, SignInDialogBothTabsWithAValidationError) {
  gateway_->status = AuthStatus::signedOut();
  mountRequiredPage();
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
  gateway_->requestResetResult = {{.success = true, .message = GetParam().language == vantrel::common::LANGUAGE_EN_US
                                                                   ? QStringLiteral("A reset code was sent to your inbox.")
                                                                   : QString::fromUtf8("重置代码已发送到邮箱")}};
  mountRequiredPage();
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

TEST_P(AccountGalleryTest, ProfilePage) {
  auto* column = new QVBoxLayout(&window_);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new features::identity::ProfileEditPage(&window_));
  window_.show();
  settle();
  save(render(&window_), "profile");
}

INSTANTIATE_TEST_SUITE_P(Looks, AccountGalleryTest,
                         ::testing::Values(Look{false, vantrel::common::LANGUAGE_ZH_CN, "zh_CN"},
                                           Look{true, vantrel::common::LANGUAGE_ZH_CN, "zh_CN"},
                                           Look{false, vantrel::common::LANGUAGE_EN_US, "en_US"},
                                           Look{true, vantrel::common::LANGUAGE_EN_US, "en_US"}),
                         [](const auto& info) {
                           return std::string(info.param.tag) + (info.param.dark ? "_dark" : "_light");
                         });

}  // namespace
