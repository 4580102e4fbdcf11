#pragma once

// The content of the one sign-in dialog: a sign-in tab and a registration tab, each behind a
// captcha the node agent issues, with side doors to the password reset and to a new
// verification mail. Every action goes through AuthNotifier; the page checks its input first
// (the first failure shows, nothing is sent), sends passwords only as their digest and clears
// them once the digest is taken. It never navigates: a sign-in is reported to onLoginSuccess.

#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_models.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace core::widgets {
class AppTextField;
class BusyButton;
}  // namespace core::widgets

namespace features::auth {

class AuthCaptchaField;

class LoginPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit LoginPage(std::function<void()> onLoginSuccess, QWidget* parent = nullptr);

  [[nodiscard]] int currentTab() const { return tab_; }
  // As tapping the tab.
  void selectTab(int index);
  // The banner texts of the latest build (empty when hidden).
  [[nodiscard]] QString errorBannerText() const;
  [[nodiscard]] QString successBannerText() const;
  [[nodiscard]] const std::optional<QString>& lastRegisteredEmail() const { return lastRegisteredEmail_; }
  [[nodiscard]] const std::optional<AuthCaptcha>& captcha(AuthCaptchaPurpose purpose) const;

  QCoro::Task<> doLogin();
  QCoro::Task<> doRegister();
  QCoro::Task<> resendVerification(std::optional<QString> requestedEmail = std::nullopt);
  QCoro::Task<> openResendVerificationDialog();
  QCoro::Task<> openPasswordResetDialog();

 signals:
  // The close button was pressed.
  void closeRequested();

 protected:
  void attachedToScope() override;
  void updateView() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupTabs(QVBoxLayout* column);
  void setupBanners(QVBoxLayout* column);
  QWidget* setupLoginTab();
  QWidget* setupRegisterTab();
  void setupFooter(QVBoxLayout* column);
  core::widgets::AppTextField* textField(QWidget* parent, const QString& key, const QString& icon);

  QCoro::Task<> loadCaptcha(AuthCaptchaPurpose purpose);
  void showCaptcha(AuthCaptchaPurpose purpose);
  void clearMessages();
  void clearLocalMessage();
  void showError(const QString& text);
  void showSuccess(const QString& text);
  void refreshBanners();

  std::function<void()> onLoginSuccess_;
  int tab_ = 0;
  std::optional<AuthCaptcha> loginCaptcha_;
  std::optional<AuthCaptcha> registerCaptcha_;
  bool loginCaptchaLoading_ = false;
  bool registerCaptchaLoading_ = false;
  std::optional<QString> lastRegisteredEmail_;
  std::optional<QString> localMessage_;
  bool localIsError_ = false;
  std::optional<QString> notifierError_;
  std::optional<QString> notifierSuccess_;
  bool loading_ = false;

  QLabel* title_ = nullptr;
  QPushButton* loginTab_ = nullptr;
  QPushButton* registerTab_ = nullptr;
  QWidget* errorBanner_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* successBanner_ = nullptr;
  QLabel* successText_ = nullptr;
  QStackedWidget* tabs_ = nullptr;
  core::widgets::AppTextField* loginEmail_ = nullptr;
  core::widgets::AppTextField* loginPassword_ = nullptr;
  AuthCaptchaField* loginCaptchaField_ = nullptr;
  core::widgets::BusyButton* loginSubmit_ = nullptr;
  QPushButton* forgotPassword_ = nullptr;
  QPushButton* resendLink_ = nullptr;
  core::widgets::AppTextField* registerEmail_ = nullptr;
  core::widgets::AppTextField* registerPassword_ = nullptr;
  core::widgets::AppTextField* registerConfirm_ = nullptr;
  core::widgets::AppTextField* registerDisplayName_ = nullptr;
  AuthCaptchaField* registerCaptchaField_ = nullptr;
  core::widgets::BusyButton* registerSubmit_ = nullptr;
  QPushButton* resendAfterRegister_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace features::auth
