/*
 * Builds the sign-in and registration form and runs its requests through authNotifierProvider. The
 * constructor lays out empty widgets; updateView fills in the texts and copies the notifier's
 * loading flag and messages. Each tab has its own captcha, which loadCaptcha replaces after an
 * attempt. The request methods are coroutines started from button clicks and not awaited there, so
 * they hold a QPointer to the page and test it after a wait. Messages come from two places, the
 * page's own localMessage_ and the notifier, and refreshBanners merges them into the two banners.
 */
#include "features/account/auth/presentation/login_page.h"

#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/field_enter.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_input_rules.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/presentation/auth_captcha_field.h"
#include "features/account/auth/presentation/password_reset_dialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::auth {

namespace {

using core::theme::ThemeContextX;
using core::theme::cssColor;
using core::theme::toQColor;

QString text(const std::optional<core::i18n::I18nService>& table, const char* key, const char* fallback) {
  // Keys are plain ASCII, but the fallbacks contain Chinese text and have to be decoded as UTF-8.
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

QWidget* scrollable(QWidget* content) {
  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership of the content, which is why the tabs can be made without a
  // parent. The content follows the width of the view, so it needs no horizontal bar.
  scroll->setWidget(content);
  return scroll;
}

QPushButton* linkButton(QWidget* parent, const QString& key) {
  auto* button = new QPushButton(parent);
  button->setObjectName(key);
  button->setProperty("variant", QStringLiteral("text"));
  button->setCursor(Qt::PointingHandCursor);
  // In a dialog, a QPushButton is an auto-default button unless told otherwise and could be
  // pressed by Enter from elsewhere in the form.
  button->setAutoDefault(false);
  return button;
}

// A full-width line in a status colour with its icon.
QWidget* banner(QWidget* parent, bool error, QLabel*& textOut) {
  auto* box = new QFrame(parent);
  // The name is set before the theme callback is registered, because the style sheet below uses it
  // as its selector.
  box->setObjectName(error ? QStringLiteral("auth_message_banner") : QStringLiteral("auth_message_banner_success"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::mdPlus);
  auto* icon = new QLabel(box);
  auto* label = new QLabel(box);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(label, core::theme::TextRole::bodyMedium);
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(label, 1);
  core::theme::onThemeChange(box, [box, icon, label, error] {
    const auto& status = ThemeContextX::statusVisual(box);
    const auto fg = error ? status.error : status.success;
    const auto bg = error ? status.errorBackground : status.successBackground;
    const auto edge = error ? status.errorBorder : status.successBorder;
    // The rule names this one box. QLabel is a QFrame too, so a rule for plain QFrame would draw
    // the border around the icon and the text as well.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(box->objectName(), cssColor(bg), cssColor(edge)));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(fg)));
    core::theme::MaterialIcons::setOn(icon, error ? QStringLiteral("error_outline") : QStringLiteral("check_circle"), 20,
                                      toQColor(fg));
  });
  // Hidden until refreshBanners has a message to show.
  box->hide();
  textOut = label;
  return box;
}

// The small dialog that asks for the address of a new verification mail.
QCoro::Task<std::optional<QString>> askResendAddress(QWidget* context, const QString& initialEmail) {
  // Resolves to the trimmed address when a well-formed one is sent. Cancelling or dismissing the
  // dialog leaves the answer empty, and the caller reads that as a wish to do nothing.
  const QString title = core::i18n::tr(context, QStringLiteral("auth.resend_verification_dialog_title"),
                                       QString::fromUtf8("重新发送验证邮件"));
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  auto* email = new core::widgets::AppTextField(content);
  email->setKey(QStringLiteral("auth_resend_verification_email"));
  email->setLeadingIcon(QStringLiteral("email"));
  email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  email->setLabel(core::i18n::tr(context, QStringLiteral("auth.email"), QString::fromUtf8("邮箱")));
  email->setSupportingText(core::i18n::tr(context, QStringLiteral("auth.resend_verification_dialog_hint"),
                                          QString::fromUtf8("输入注册邮箱，我们会发送一封新的验证邮件。")));
  email->setText(initialEmail);
  column->addWidget(email);
  auto* cancel = new QPushButton(core::i18n::tr(context, QStringLiteral("common.cancel"), QString::fromUtf8("取消")));
  cancel->setProperty("variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  auto* send = new QPushButton(
      core::i18n::tr(context, QStringLiteral("auth.resend_verification"), QString::fromUtf8("重新发送验证邮件")));
  send->setObjectName(QStringLiteral("auth_resend_verification"));
  send->setProperty("variant", QStringLiteral("filled"));
  send->setAutoDefault(false);
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(QStringLiteral("mark_email_unread"), title);
  o.content = content;
  o.actions = {cancel, send};
  o.barrierDismissible = true;
  o.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("auth_resend_verification_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself on close, and its field with it. The answer is therefore kept in
  // shared storage that outlives both and can still be read after the wait.
  auto chosen = std::make_shared<std::optional<QString>>();
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  const auto submit = [dialog, email, chosen] {
    const QString value = core::utils::trimmed(email->text());
    // A malformed address leaves the dialog as it is, without a message.
    if (isValidEmail(value)) {
      *chosen = value;
      dialog->accept();
    }
  };
  QObject::connect(send, &QPushButton::clicked, dialog, submit);
  // Enter in the field has the same effect as the send button, through the returnPressed
  // connection below.
  core::widgets::keepEnterInField(email->lineEdit());
  QObject::connect(email, &core::widgets::AppTextField::returnPressed, dialog, submit);
  dialog->open();
  email->lineEdit()->setFocus(Qt::OtherFocusReason);
  co_await core::widgets::dialogFinished(dialog);
  const auto answer = *chosen;
  co_return answer;
}

}  // namespace

// The order of the calls is the order on screen: header, tab bar, banners, form, close button. No
// texts are set here; labels stay empty until updateView runs, so they can follow the language.
LoginPage::LoginPage(std::function<void()> onLoginSuccess, QWidget* parent)
    : ConsumerWidget(parent), onLoginSuccess_(std::move(onLoginSuccess)) {
  setObjectName(QStringLiteral("auth_login_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  setupHeader(column);
  setupTabs(column);
  setupBanners(column);
  tabs_ = new QStackedWidget(this);
  tabs_->addWidget(scrollable(setupLoginTab()));
  tabs_->addWidget(scrollable(setupRegisterTab()));
  column->addWidget(tabs_, 1);
  setupFooter(column);
}

void LoginPage::setupHeader(QVBoxLayout* column) {
  auto* row = new QHBoxLayout();
  row->setSpacing(Spacing::lg);
  row->addStretch(1);
  auto* icon = new QLabel(this);
  icon->setFixedSize(40, 40);
  icon->setAlignment(Qt::AlignCenter);
  core::theme::onThemeChange(icon, [icon] {
    const auto& scheme = ThemeContextX::scheme(icon);
    icon->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("cloud"), 24, toQColor(scheme.onPrimaryContainer),
                                                       icon->devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(cssColor(scheme.primaryContainer)));
  });
  title_ = new QLabel(this);
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  // Bold is added to a copy of the font the label has after the text role was set, so the role has
  // to come first.
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  row->addWidget(icon);
  row->addWidget(title_);
  row->addStretch(1);
  column->addLayout(row);
}

void LoginPage::setupTabs(QVBoxLayout* column) {
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("auth_login_tab_bar"));
  // Read as the tabs they are, the open one selected (not as two check boxes).
  core::widgets::setAccessibleRole(box, QAccessible::PageTabList);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::all(Spacing::xs));
  row->setSpacing(Spacing::xs);
  auto* group = new QButtonGroup(box);
  // The index does three jobs that must agree: the button's id in the group, the page number in
  // tabs_ and the value of tab_. 0 is sign-in, 1 is registration.
  for (int index = 0; index < 2; ++index) {
    auto* tab = new QPushButton(box);
    tab->setObjectName(index == 0 ? QStringLiteral("auth_login_tab") : QStringLiteral("auth_register_tab"));
    tab->setCheckable(true);
    tab->setChecked(index == 0);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setAutoDefault(false);
    tab->setProperty("variant", QStringLiteral("segment"));
    core::widgets::setAccessibleRole(tab, QAccessible::PageTab);
    group->addButton(tab, index);
    row->addWidget(tab, 1);
    (index == 0 ? loginTab_ : registerTab_) = tab;
  }
  // idClicked follows a click and not setChecked, so selectTab can set the checked state of both
  // buttons without being called again.
  connect(group, &QButtonGroup::idClicked, this, [this](int index) { selectTab(index); });
  core::theme::onThemeChange(box, [box] {
    const auto& scheme = ThemeContextX::scheme(box);
    // The arguments follow the numbers and not their place in the text: %3 is the background of
    // the checked tab, %4 that of a hovered one. The checked rule comes last because the two are
    // equally specific; the later one wins, so the open tab keeps its look under the mouse.
    box->setStyleSheet(
        QStringLiteral("QFrame#auth_login_tab_bar { background: %1; border-radius: 12px; }"
                       "QPushButton[variant=\"segment\"] { background: transparent; color: %2; border: none;"
                       " border-radius: 9px; padding: 8px 12px; font-weight: 600; min-height: 20px; }"
                       "QPushButton[variant=\"segment\"]:hover { background: %4; }"
                       "QPushButton[variant=\"segment\"]:checked { background: %3; color: %5; }")
            .arg(cssColor(scheme.surfaceContainerHigh), cssColor(scheme.onSurfaceVariant), cssColor(scheme.surface),
                 cssColor(scheme.surfaceContainerHighest), cssColor(scheme.primary)));
  });
  column->addWidget(box);
}

void LoginPage::setupBanners(QVBoxLayout* column) {
  errorBanner_ = banner(this, true, errorText_);
  successBanner_ = banner(this, false, successText_);
  column->addWidget(errorBanner_);
  column->addWidget(successBanner_);
}

core::widgets::AppTextField* LoginPage::textField(QWidget* parent, const QString& key, const QString& icon) {
  // The clearing is tied to textEdited because the page also changes fields itself. doRegister
  // shows its message and then fills in the sign-in address, which must not wipe that message
  // again.
  auto* field = new core::widgets::AppTextField(parent);
  field->setKey(key);
  field->setLeadingIcon(icon);
  // Editing a field of the page clears the page's own message, not the notifier's.
  connect(field, &core::widgets::AppTextField::textEdited, this, [this] { clearLocalMessage(); });
  return field;
}

QWidget* LoginPage::setupLoginTab() {
  auto* tab = new QWidget();
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(Spacing::none, Spacing::xxs, Spacing::sm, Spacing::xxs);
  column->setSpacing(Spacing::mdPlus);
  loginEmail_ = textField(tab, QStringLiteral("auth_login_email"), QStringLiteral("email"));
  loginEmail_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  loginPassword_ = textField(tab, QStringLiteral("auth_login_password"), QStringLiteral("lock_outline"));
  loginPassword_->setSecret(true);
  // The three names become keys of the answer field, the image and the refresh button. The
  // callback asks for a new captcha for this tab's purpose and leaves the other tab's alone.
  loginCaptchaField_ = new AuthCaptchaField(
      {QStringLiteral("auth_login_captcha_answer"), QStringLiteral("auth_login_captcha_image"),
       QStringLiteral("auth_login_captcha_refresh")},
      [this] { loadCaptcha(AuthCaptchaPurpose::login); }, tab);
  loginSubmit_ = new core::widgets::BusyButton(QString(), tab);
  loginSubmit_->setObjectName(QStringLiteral("auth_login_submit"));
  loginSubmit_->setProperty("variant", QStringLiteral("filled"));
  loginSubmit_->setCursor(Qt::PointingHandCursor);
  loginSubmit_->setMinimumHeight(42);
  forgotPassword_ = linkButton(tab, QStringLiteral("auth_open_password_reset"));
  resendLink_ = linkButton(tab, QStringLiteral("auth_open_resend_verification"));
  column->addWidget(loginEmail_);
  column->addWidget(loginPassword_);
  column->addWidget(loginCaptchaField_);
  column->addSpacing(2);
  column->addWidget(loginSubmit_);
  auto* links = new QHBoxLayout();
  links->setSpacing(Spacing::xs);
  links->addStretch(1);
  links->addWidget(forgotPassword_);
  links->addWidget(resendLink_);
  links->addStretch(1);
  column->addLayout(links);
  column->addStretch(1);

  // The handlers start coroutines and drop the returned tasks, so nobody waits for them and each
  // has to cope by itself with the page going away.
  connect(loginSubmit_, &QPushButton::clicked, this, [this] { doLogin(); });
  connect(forgotPassword_, &QPushButton::clicked, this, [this] { openPasswordResetDialog(); });
  connect(resendLink_, &QPushButton::clicked, this, [this] { openResendVerificationDialog(); });
  return tab;
}

QWidget* LoginPage::setupRegisterTab() {
  auto* tab = new QWidget();
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(Spacing::none, Spacing::xxs, Spacing::sm, Spacing::xxs);
  column->setSpacing(Spacing::mdPlus);
  registerEmail_ = textField(tab, QStringLiteral("auth_register_email"), QStringLiteral("email"));
  registerEmail_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  registerPassword_ = textField(tab, QStringLiteral("auth_register_password"), QStringLiteral("lock_outline"));
  registerPassword_->setSecret(true);
  registerConfirm_ = textField(tab, QStringLiteral("auth_register_confirm_password"), QStringLiteral("lock_outline"));
  registerConfirm_->setSecret(true);
  registerDisplayName_ = textField(tab, QStringLiteral("auth_register_display_name"), QStringLiteral("badge"));
  registerCaptchaField_ = new AuthCaptchaField(
      {QStringLiteral("auth_register_captcha_answer"), QStringLiteral("auth_register_captcha_image"),
       QStringLiteral("auth_register_captcha_refresh")},
      [this] { loadCaptcha(AuthCaptchaPurpose::register_); }, tab);
  registerSubmit_ = new core::widgets::BusyButton(QString(), tab);
  registerSubmit_->setObjectName(QStringLiteral("auth_register_submit"));
  registerSubmit_->setProperty("variant", QStringLiteral("filled"));
  registerSubmit_->setCursor(Qt::PointingHandCursor);
  registerSubmit_->setMinimumHeight(42);
  resendAfterRegister_ = linkButton(tab, QStringLiteral("auth_resend_verification_after_registration"));
  // Stays hidden until there is an address to send to; updateView shows it once
  // lastRegisteredEmail_ is set.
  resendAfterRegister_->hide();
  core::theme::onThemeChange(resendAfterRegister_, [this] {
    resendAfterRegister_->setIcon(core::theme::MaterialIcons::icon(
        QStringLiteral("mail_outline"), toQColor(ThemeContextX::scheme(resendAfterRegister_).primary), 18));
  });
  for (QWidget* w : std::initializer_list<QWidget*>{registerEmail_, registerPassword_, registerConfirm_,
                                                   registerDisplayName_, registerCaptchaField_}) {
    column->addWidget(w);
  }
  column->addSpacing(4);
  column->addWidget(registerSubmit_);
  column->addWidget(resendAfterRegister_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  connect(registerSubmit_, &QPushButton::clicked, this, [this] { doRegister(); });
  // Called without an address, so the mail goes to lastRegisteredEmail_.
  connect(resendAfterRegister_, &QPushButton::clicked, this, [this] { resendVerification(); });
  return tab;
}

void LoginPage::setupFooter(QVBoxLayout* column) {
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  close_ = linkButton(this, QStringLiteral("auth_login_close"));
  row->addWidget(close_);
  column->addLayout(row);
  // The page does not close anything itself. It passes the click on as a signal, and whoever holds
  // the page decides what closing means.
  connect(close_, &QPushButton::clicked, this, &LoginPage::closeRequested);
}

void LoginPage::keyPressEvent(QKeyEvent* event) {
  // The Enter key of the number pad carries KeypadModifier, so that flag is masked out before the
  // test. With Shift, Ctrl or Alt held, the key goes to the base class and submits nothing.
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || mods != Qt::NoModifier) {
    ConsumerWidget::keyPressEvent(event);
    return;
  }
  // Enter stays in the form, so the dialog never takes it for its own close: on one of the page's
  // buttons it presses that button, anywhere else it submits the open tab as its button does.
  event->accept();
  auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
  if (focused != nullptr && isAncestorOf(focused)) {
    if (focused->isEnabled()) focused->click();
    return;
  }
  auto* submit = tab_ == 0 ? loginSubmit_ : registerSubmit_;
  // The submit buttons are disabled while a request runs, so pressing Enter again cannot start a
  // second one.
  if (submit->isEnabled()) submit->click();
}

void LoginPage::attachedToScope() {
  // Right after the page is set up, outside the build.
  QPointer<LoginPage> self(this);
  // Only the sign-in captcha is fetched up front. The one for registration is requested by
  // selectTab when that tab is opened without one.
  core::async::post(this, [self] {
    if (self) {
      self->loadCaptcha(AuthCaptchaPurpose::login);
    }
  });
}

// Takes the language table and the notifier's state and brings the widgets in line with them. The
// page's own message is left untouched here, so a language or loading change does not lose it.
void LoginPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(authNotifierProvider);
  loading_ = state.isLoading;
  notifierError_ = state.errorMessage;
  notifierSuccess_ = state.successMessage;

  title_->setText(text(table, "app.title", "Corvane"));
  loginTab_->setText(text(table, "auth.sign_in", "登录"));
  registerTab_->setText(text(table, "auth.register", "注册"));
  loginEmail_->setLabel(text(table, "auth.email", "邮箱"));
  loginPassword_->setLabel(text(table, "auth.password", "密码"));
  const QString toggleTip = text(table, "auth.toggle_password_visibility", "切换密码显示");
  for (auto* field : {loginPassword_, registerPassword_, registerConfirm_}) {
    field->visibilityToggle()->setToolTip(toggleTip);
    field->visibilityToggle()->setText(toggleTip);
  }
  registerEmail_->setLabel(text(table, "auth.email", "邮箱"));
  registerPassword_->setLabel(text(table, "auth.password_with_min_length", "密码（至少 8 位）"));
  registerConfirm_->setLabel(text(table, "auth.confirm_password", "确认密码"));
  registerDisplayName_->setLabel(text(table, "auth.display_name_optional", "显示名称（可选）"));
  for (auto* field : {loginCaptchaField_, registerCaptchaField_}) {
    field->setTexts(text(table, "auth.captcha", "验证码"), text(table, "auth.captcha_load_failed", "加载失败"),
                    text(table, "auth.captcha_refresh", "刷新验证码"));
  }
  loginSubmit_->setLabel(text(table, "auth.sign_in", "登录"));
  registerSubmit_->setLabel(text(table, "auth.register", "注册"));
  forgotPassword_->setText(text(table, "auth.forgot_password", "忘记密码？"));
  resendLink_->setText(text(table, "auth.resend_verification_question", "验证邮件已过期或未收到？"));
  resendAfterRegister_->setText(text(table, "auth.resend_verification", "重新发送验证邮件"));
  close_->setText(text(table, "common.close", "关闭"));

  // The notifier's loading flag holds both submit buttons, both links and the resend button;
  // only the current tab's button shows the spinner.
  loginSubmit_->setEnabled(!loading_);
  registerSubmit_->setEnabled(!loading_);
  // The spinner depends on tab_ as well as on loading_, which is why selectTab schedules an update
  // after changing the tab.
  loginSubmit_->setBusy(loading_ && tab_ == 0);
  registerSubmit_->setBusy(loading_ && tab_ == 1);
  forgotPassword_->setEnabled(!loading_);
  resendLink_->setEnabled(!loading_);
  resendAfterRegister_->setEnabled(!loading_);
  // The address is set by a successful registration or by the resend dialog, so the button appears
  // after either of them.
  resendAfterRegister_->setVisible(lastRegisteredEmail_.has_value());
  showCaptcha(AuthCaptchaPurpose::login);
  showCaptcha(AuthCaptchaPurpose::register_);
  refreshBanners();
}

void LoginPage::refreshBanners() {
  // A local message replaces the notifier's message of its own kind and leaves the other kind
  // alone. With a local success and a notifier error, both banners show; with a local error and a
  // notifier error, only the local one does.
  const std::optional<QString> error = localMessage_ && localIsError_ ? localMessage_ : notifierError_;
  const std::optional<QString> success = localMessage_ && !localIsError_ ? localMessage_ : notifierSuccess_;
  core::widgets::setPlainText(errorText_, error.value_or(QString()));
  // An empty message hides the banner just as a missing one does, so no blank coloured box
  // appears.
  errorBanner_->setVisible(error && !error->isEmpty());
  core::widgets::setPlainText(successText_, success.value_or(QString()));
  successBanner_->setVisible(success && !success->isEmpty());
}

// isHidden looks at the banner's own flag. isVisible would also be false while the page around it
// is not on screen, and the text would then read as empty.
QString LoginPage::errorBannerText() const { return errorBanner_->isHidden() ? QString() : errorText_->text(); }
QString LoginPage::successBannerText() const { return successBanner_->isHidden() ? QString() : successText_->text(); }

const std::optional<AuthCaptcha>& LoginPage::captcha(AuthCaptchaPurpose purpose) const {
  return purpose == AuthCaptchaPurpose::login ? loginCaptcha_ : registerCaptcha_;
}

void LoginPage::showCaptcha(AuthCaptchaPurpose purpose) {
  if (purpose == AuthCaptchaPurpose::login) {
    loginCaptchaField_->setCaptcha(loginCaptcha_, loginCaptchaLoading_);
  } else {
    registerCaptchaField_->setCaptcha(registerCaptcha_, registerCaptchaLoading_);
  }
}

void LoginPage::selectTab(int index) {
  // Anything other than 0 counts as the registration tab, so tab_ is 0 or 1 and fits the two pages
  // of tabs_.
  tab_ = index == 0 ? 0 : 1;
  loginTab_->setChecked(tab_ == 0);
  registerTab_->setChecked(tab_ == 1);
  tabs_->setCurrentIndex(tab_);
  clearMessages();
  const auto purpose = tab_ == 0 ? AuthCaptchaPurpose::login : AuthCaptchaPurpose::register_;
  // A captcha that is already held is kept, so going back and forth between the tabs does not
  // fetch a new one each time.
  if (!captcha(purpose)) {
    loadCaptcha(purpose);
  }
  scheduleUpdate();
}

void LoginPage::clearLocalMessage() {
  localMessage_.reset();
  localIsError_ = false;
  refreshBanners();
}

void LoginPage::clearMessages() {
  // Clears the local message first and then the notifier's error. The first half works without a
  // scope, the second needs one.
  clearLocalMessage();
  if (auto* container = scope()) {
    container->read(authNotifierProvider.notifier()).clearError();
  }
}

void LoginPage::showError(const QString& message) {
  localMessage_ = message;
  localIsError_ = true;
  refreshBanners();
}

void LoginPage::showSuccess(const QString& message) {
  localMessage_ = message;
  localIsError_ = false;
  refreshBanners();
}

// Replaces the captcha of one purpose and leaves the other's state alone. The typed answer is
// cleared at once, because it belongs to the old image. When the request fails, the empty result
// still overwrites the old captcha, so selectTab will ask for a new one the next time the tab is
// chosen.
QCoro::Task<> LoginPage::loadCaptcha(AuthCaptchaPurpose purpose) {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const bool login = purpose == AuthCaptchaPurpose::login;
  (login ? loginCaptchaLoading_ : registerCaptchaLoading_) = true;
  (login ? loginCaptchaField_ : registerCaptchaField_)->answer()->clear();
  // Shown before the request so that the field reflects the loading flag during the wait, and
  // again afterwards with the result.
  showCaptcha(purpose);
  QPointer<LoginPage> self(this);
  std::optional<AuthCaptcha> loaded;
  try {
    loaded = co_await container->read(authNotifierProvider.notifier()).createAuthCaptcha(purpose);
  } catch (...) {
    // No message: the image box reads "failed" and the refresh button tries again.
  }
  if (!self) {
    co_return;
  }
  (login ? loginCaptcha_ : registerCaptcha_) = loaded;
  (login ? loginCaptchaLoading_ : registerCaptchaLoading_) = false;
  showCaptcha(purpose);
}

QCoro::Task<> LoginPage::doLogin() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  clearMessages();
  const auto table = read(core::i18n::effectiveI18nProvider);
  const QString email = core::utils::trimmed(loginEmail_->text());
  const QString answer = core::utils::trimmed(loginCaptchaField_->answer()->text());
  // The input is checked before anything is hashed or sent. The challenge id is read further down
  // without another test, so the check has to report a missing captcha as a failure.
  if (const auto failure = loginInputFailure(email, loginPassword_->text(), loginCaptcha_.has_value(), answer)) {
    showError(core::i18n::tr(table, failure->key, failure->fallback));
    co_return;
  }
  // The password leaves the page as a hash, and the field is emptied before the request goes out.
  // After a failed attempt the user has to type it again.
  const QString hash = hashPassword(loginPassword_->text());
  loginPassword_->clear();
  // Copied before the wait, since a refresh in the meantime would replace loginCaptcha_.
  const QString challenge = loginCaptcha_->challengeId;
  QPointer<LoginPage> self(this);
  const bool ok = co_await container->read(authNotifierProvider.notifier()).login(email, hash, challenge, answer);
  if (!self) {
    co_return;
  }
  // A captcha is good for one attempt, whatever its outcome.
  co_await loadCaptcha(AuthCaptchaPurpose::login);
  // Tested again because loading the captcha was another wait. A failed sign-in ends here without
  // a local message; what the banner shows then comes from the notifier's state.
  if (!self || !ok) {
    co_return;
  }
  // Comes last, after the captcha was renewed, because the callback may close the page and nothing
  // here touches the page afterwards.
  if (onLoginSuccess_) {
    onLoginSuccess_();
  }
}

QCoro::Task<> LoginPage::doRegister() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  // Messages of the previous attempt go first, so an old error cannot stand beside the outcome of
  // this one.
  clearMessages();
  const auto table = read(core::i18n::effectiveI18nProvider);
  const QString email = core::utils::trimmed(registerEmail_->text());
  const QString answer = core::utils::trimmed(registerCaptchaField_->answer()->text());
  // Both password fields are handed over as typed, because the comparison between them has to
  // happen before they are hashed and cleared.
  if (const auto failure = registerInputFailure(email, registerPassword_->text(), registerConfirm_->text(),
                                                registerCaptcha_.has_value(), answer)) {
    showError(core::i18n::tr(table, failure->key, failure->fallback));
    co_return;
  }
  const QString hash = hashPassword(registerPassword_->text());
  registerPassword_->clear();
  registerConfirm_->clear();
  // Optional: the input check is not given the name, and an empty one is passed on as it is.
  const QString displayName = core::utils::trimmed(registerDisplayName_->text());
  const QString challenge = registerCaptcha_->challengeId;
  QPointer<LoginPage> self(this);
  const auto result = co_await container->read(authNotifierProvider.notifier())
                          .registerAccount(email, hash, displayName, challenge, answer);
  if (!self) {
    co_return;
  }
  co_await loadCaptcha(AuthCaptchaPurpose::register_);
  // A refused registration leaves lastRegisteredEmail_ as it was, so it does not bring up the
  // resend button.
  if (!self || !result.success) {
    co_return;
  }
  // The account is activated through the mail; the signed-in state does not change.
  lastRegisteredEmail_ = email;
  // The gateway's own message is preferred. The table is read anew for the fallback, as the
  // language may have changed during the request.
  showSuccess(result.message.isEmpty() ? text(read(core::i18n::effectiveI18nProvider),
                                              "auth.register_verification_sent", "注册成功，请查收验证邮件后激活账号")
                                       : result.message);
  // Prepares the other tab for the sign-in that follows activation: the address is filled in and a
  // password typed earlier is removed.
  loginEmail_->setText(email);
  loginPassword_->clear();
  // Needed for the resend button, whose visibility updateView derives from lastRegisteredEmail_.
  scheduleUpdate();
}

// A given address wins over the remembered one. It does not fall back: a request for "  " trims to
// nothing and ends here, even if an address was registered before. The argument is taken by value,
// so the coroutine has its own copy.
QCoro::Task<> LoginPage::resendVerification(std::optional<QString> requestedEmail) {
  auto* container = scope();
  const QString email = requestedEmail ? core::utils::trimmed(*requestedEmail) : lastRegisteredEmail_.value_or(QString());
  if (container == nullptr || email.isEmpty()) {
    co_return;
  }
  clearMessages();
  QPointer<LoginPage> self(this);
  const auto result = co_await container->read(authNotifierProvider.notifier()).resendEmailVerification(email);
  // As with the sign-in, a refusal leaves no local message; only a success is reported from here.
  if (!self || !result.success) {
    co_return;
  }
  showSuccess(result.message.isEmpty()
                  ? text(read(core::i18n::effectiveI18nProvider), "auth.verification_resent", "验证邮件已重新发送")
                  : result.message);
}

QCoro::Task<> LoginPage::openResendVerificationDialog() {
  QPointer<LoginPage> self(this);
  const QString typed = loginEmail_->text();
  // The sign-in address typed so far is offered as a start. It is copied first, so the dialog
  // works on its own text and the field behind it is not changed.
  const auto chosen = co_await askResendAddress(this, typed);
  if (!self || !chosen) {
    co_return;
  }
  // Remembered before the request is made, so the resend button on the registration tab appears
  // and uses this address even if the request fails.
  lastRegisteredEmail_ = *chosen;
  scheduleUpdate();
  const std::optional<QString> requested = *chosen;
  co_await resendVerification(requested);
}

QCoro::Task<> LoginPage::openPasswordResetDialog() {
  QPointer<LoginPage> self(this);
  const QString typed = loginEmail_->text();
  const auto completed = co_await PasswordResetDialog::showDialog(this, typed);
  // Without a completed reset the page is left exactly as it was, including what was typed.
  if (!self || !completed) {
    co_return;
  }
  // The address that was reset may differ from the one typed, so the field takes it over. The
  // password is cleared because the old one no longer fits.
  loginEmail_->setText(completed->email);
  loginPassword_->clear();
  showSuccess(completed->message);
}

}  // namespace features::auth
