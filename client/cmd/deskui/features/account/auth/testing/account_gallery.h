#pragma once

// Test support: renders account pages and dialogs at 1280 x 850 in a given language and
// theme over a fake account service, to PNG, and checks that each render shows a drawn scene.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "testing/default_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <memory>

namespace features::auth::testing {

using features::auth::AuthStatus;

extern const core::state::StateProvider<std::optional<core::i18n::I18nService>> galleryTable;

inline bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) {
      colours.insert(image.pixel(x, y));
    }
  }
  return colours.size() > 20;
}

// A captcha as the node agent draws one: four letters on a light, noisy box.
inline QByteArray captchaPng(const QString& text) {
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
  core::i18n::Language language;
  const char* tag;
};

class AccountGalleryTest : public ::testing::TestWithParam<Look> {
 public:
  // Where the PNGs go; each test executable gives its own folder.
  static const char* galleryDir();
  // What the executable's pages need besides the account service (their own fake services).
  static std::vector<core::state::Override> galleryOverrides();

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
    theme_ = deskui_testing::defaultTheme(look.dark);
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
  // Shows page as the window's whole content.
  void mount(QWidget* page) {
    auto* column = new QVBoxLayout(&window_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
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
    const QString dir = QString::fromUtf8(galleryDir());
    QDir().mkpath(dir);
    const auto look = GetParam();
    ASSERT_TRUE(image.save(dir + "/" + name + "_" + look.tag + (look.dark ? "_dark.png" : "_light.png")));
    EXPECT_TRUE(looksDrawn(image));
  }
  static std::vector<core::state::Override> withOverrides(std::vector<core::state::Override> base) {
    for (auto& extra : galleryOverrides()) {
      base.push_back(std::move(extra));
    }
    return base;
  }
  void type(QWidget* root, const char* name, const QString& text) {
    auto* edit = root->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
  }

  std::shared_ptr<features::auth::testing::FakeAuthGateway> gateway_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  core::state::ProviderContainer container_{withOverrides(
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(gateway_)),
       core::i18n::effectiveI18nProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(galleryTable); })})};
  std::shared_ptr<const core::theme::ThemeData> theme_;
  QWidget window_;
};

inline const auto kGalleryLooks =
    ::testing::Values(Look{false, core::i18n::LANGUAGE_ZH_CN, "zh_CN"}, Look{true, core::i18n::LANGUAGE_ZH_CN, "zh_CN"},
                      Look{false, core::i18n::LANGUAGE_EN_US, "en_US"}, Look{true, core::i18n::LANGUAGE_EN_US, "en_US"});

inline std::string galleryLookName(const ::testing::TestParamInfo<Look>& info) {
  return std::string(info.param.tag) + (info.param.dark ? "_dark" : "_light");
}

}  // namespace features::auth::testing
