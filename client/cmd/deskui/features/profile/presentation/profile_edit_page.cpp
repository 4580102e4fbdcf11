/*
 * Builds the account page once from plain widgets and then keeps it current by rewriting their
 * texts and states in updateView, so a field keeps its text and cursor when a provider changes.
 * Two sources feed the page: the watched auth status, which picks the spinner, failure or content
 * view, and the stored profile, which loadProfile reads by itself to fill the two fields.
 * loadProfile and saveProfile are coroutines, so after each wait they check that the page still
 * exists. The flags set by the read decide in updateView whether saving is possible and whether a
 * retry is offered. A change of session empties the fields and starts over.
 */
#include "features/profile/presentation/profile_edit_page.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/profile/presentation/identity_page_frame.h"

#include "core/async/clock.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/progress_ring.h"
#include "core/services/session_scope.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/profile/presentation/profile_edit_actions.h"
#include "features/profile/presentation/profile_edit_content.h"
#include "features/profile/presentation/profile_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The keys are ASCII, so Latin-1 is enough for them, while the fallbacks hold Chinese text and
// must be decoded as UTF-8. Without a table, as in the page's tests, the fallback is what the user
// sees.
QString text(const std::optional<core::i18n::I18nService>& table, const char* key, const char* fallback) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Used twice, as the content's maximum width and in relayout's sum for the title bar. Both must
// use the same value or the title no longer lines up with the content.
constexpr int kContentMaxWidth = 1180;

}  // namespace

// Creates the widgets without their visible texts, which updateView sets. No data is read here:
// the first read starts in attachedToScope, because loadProfile needs the scope's container.
ProfileEditPage::ProfileEditPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("profile_edit_page"));
  auto* column = pageColumn(this);
  setupAppBar(column);
  setupBody(column);
}

void ProfileEditPage::setupAppBar(QBoxLayout* column) {
  const auto bar = addPageTitleBar(this, column);
  bar.bar->setObjectName(QStringLiteral("auth_profile_app_bar"));
  appBar_ = bar.bar;
  title_ = bar.title;
  // Stays hidden until updateView finds the auth notifier busy, so it marks a running account
  // action and not the read of the stored profile.
  busy_ = new core::widgets::ProgressRing(20, false, bar.bar);
  busy_->hide();
  bar.row->addWidget(busy_);
}

// The order in which the views are added fixes their index: 0 spinner, 1 failure, 2 content.
// updateView and bodyState use these numbers directly, so a view added in between would shift
// both.
void ProfileEditPage::setupBody(QBoxLayout* column) {
  body_ = new QStackedWidget(this);
  body_->addWidget(centred(new core::widgets::ProgressRing(32)));

  auto* failure = new QWidget();
  auto* failureColumn = new QVBoxLayout(failure);
  failureColumn->setSpacing(Spacing::mdPlus);
  auto* icon = new QLabel(failure);
  // The icon is set inside the theme callback so that its error colour follows a switch of theme
  // instead of keeping the colour from construction.
  core::theme::onThemeChange(icon, [icon] {
    core::theme::MaterialIcons::setOn(icon, QStringLiteral("error_outline"), 48,
                                      toQColor(ThemeContextX::statusVisual(icon).error));
  });
  errorTitle_ = new QLabel(failure);
  errorTitle_->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(errorTitle_, core::theme::TextRole::titleMedium);
  errorMessage_ = new QLabel(failure);
  errorMessage_->setObjectName(QStringLiteral("auth_profile_load_error"));
  errorMessage_->setAlignment(Qt::AlignCenter);
  errorMessage_->setWordWrap(true);
  errorMessage_->setProperty("tone", QStringLiteral("secondary"));
  failureColumn->addWidget(icon, 0, Qt::AlignHCenter);
  failureColumn->addWidget(errorTitle_);
  failureColumn->addWidget(errorMessage_);
  body_->addWidget(centred(failure));

  addScrolledState(body_, setupContent());
  column->addWidget(body_, 1);
}

// The outer widget takes the full width and content_ inside it stops growing at kContentMaxWidth.
// relayout later sets the margins of content_ and the direction of columns_, so both have to exist
// before the first resize.
QWidget* ProfileEditPage::setupContent() {
  auto* viewport = new QWidget();
  auto* centre = new QHBoxLayout(viewport);
  centre->setContentsMargins(Insets::none);
  content_ = new QWidget(viewport);
  content_->setMaximumWidth(kContentMaxWidth);
  centre->addWidget(content_, 1, Qt::AlignTop);
  auto* column = new QVBoxLayout(content_);
  column->setSpacing(Spacing::xxl);
  header_ = new ProfileHeader(content_);
  column->addWidget(header_);
  columns_ = new QBoxLayout(QBoxLayout::TopToBottom);
  columns_->setSpacing(Spacing::xxl);
  // The basic section must be built before the security column: both append to sectionTitles_, and
  // updateView assigns the titles by position.
  basicInfo_ = setupBasicInfo();
  security_ = setupSecurityColumn();
  // The stretch factors share the width 3 to 1 when the columns stand side by side, so 800 free
  // pixels go about 600 to 200 as far as the minimum sizes allow.
  columns_->addWidget(basicInfo_, 3, Qt::AlignTop);
  columns_->addWidget(security_, 1, Qt::AlignTop);
  column->addLayout(columns_);
  column->addStretch(1);
  return viewport;
}

QWidget* ProfileEditPage::setupBasicInfo() {
  auto* form = new QWidget();
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xl);
  displayName_ = new core::widgets::AppTextField(form);
  displayName_->setKey(QStringLiteral("auth_profile_display_name"));
  displayName_->setLeadingIcon(QStringLiteral("badge"));
  email_ = new core::widgets::AppTextField(form);
  email_->setKey(QStringLiteral("auth_profile_email"));
  email_->setLeadingIcon(QStringLiteral("email"));
  email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  connect(displayName_, &core::widgets::AppTextField::returnPressed, this,
          [this] { email_->lineEdit()->setFocus(Qt::TabFocusReason); });
  // QLineEdit emits textEdited for the user's input but not for setText. Filling a field from code
  // therefore does not count as typing, and a later read may still replace that text.
  connect(displayName_->lineEdit(), &QLineEdit::textEdited, this, [this] { nameTyped_ = true; });
  connect(email_->lineEdit(), &QLineEdit::textEdited, this, [this] { emailTyped_ = true; });
  save_ = new core::widgets::BusyButton(QString(), form);
  save_->setObjectName(QStringLiteral("auth_profile_save"));
  styleIconButton(save_, QStringLiteral("save"), true);
  // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on without
  // it. It can thus outlive the page, hence the QPointer inside saveProfile.
  connect(save_, &QPushButton::clicked, this, [this] { saveProfile(); });
  // A stored profile that cannot be read is said, with a retry; until it is read nothing is saved,
  // so that an empty e-mail field never replaces the stored address.
  readFailure_ = core::widgets::plainLabel(QString(), form);
  readFailure_->setObjectName(QStringLiteral("auth_profile_read_failure"));
  readFailure_->setWordWrap(true);
  readFailure_->setProperty("tone", QStringLiteral("error"));
  readFailure_->hide();
  readRetry_ = new QPushButton(form);
  readRetry_->setObjectName(QStringLiteral("auth_profile_read_retry"));
  readRetry_->setProperty("variant", QStringLiteral("text"));
  readRetry_->hide();
  // The button disappears with the next updateView and not at the moment a read starts, so a
  // second click could still arrive. The flag keeps it from starting another read.
  connect(readRetry_, &QPushButton::clicked, this, [this] {
    if (!profileReading_) {
      loadProfile();
    }
  });
  column->addWidget(displayName_);
  column->addWidget(email_);
  column->addWidget(readFailure_);
  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  actions->addWidget(readRetry_);
  actions->addWidget(save_);
  column->addLayout(actions);
  auto* section = profileSection(QStringLiteral("auth_profile_basic_info"), QStringLiteral("person"), QString(), form);
  // Relies on profileSection naming its title label after the section with "_title" added. Were
  // the label not found, a null entry would keep the later titles in their places, and updateView
  // skips it.
  sectionTitles_ << section->findChild<QLabel*>(QStringLiteral("auth_profile_basic_info_title"));
  return section;
}

QWidget* ProfileEditPage::setupSecurityColumn() {
  auto* holder = new QWidget();
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxl);
  // The view stores this callback, so it captures a QPointer instead of the bare page. Once the
  // page is deleted the pointer is null and the callback does nothing.
  QPointer<ProfileEditPage> self(this);
  realName_ = new RealNameStatusView([self] {
    if (self) {
      showRealNameVerifyDialog(self);
    }
  });
  auto* realNameSection = profileSection(QStringLiteral("auth_profile_real_name"), QStringLiteral("verified_user"),
                                         QString(), realName_);
  changePassword_ = new ProfileEntryRow(QStringLiteral("lock_reset"), false);
  changePassword_->setObjectName(QStringLiteral("auth_profile_change_password"));
  auto* securitySection = profileSection(QStringLiteral("auth_profile_security"), QStringLiteral("security"), QString(),
                                         changePassword_);
  deleteAccount_ = new ProfileEntryRow(QStringLiteral("delete_forever"), true);
  deleteAccount_->setObjectName(QStringLiteral("auth_profile_delete_account"));
  auto* dangerSection = profileSection(QStringLiteral("auth_profile_danger_zone"), QStringLiteral("warning_amber"),
                                       QString(), deleteAccount_, true);
  // The order here is both the order on screen and the order of the titles in updateView: real
  // name, security, danger zone, after the basic information added earlier.
  for (auto* section : {realNameSection, securitySection, dangerSection}) {
    column->addWidget(section);
    sectionTitles_ << section->findChild<QLabel*>(section->objectName() + QStringLiteral("_title"));
  }
  connect(changePassword_, &QAbstractButton::clicked, this, [this] { showChangePasswordDialog(this); });
  connect(deleteAccount_, &QAbstractButton::clicked, this, [this] {
    // The deletion runs asynchronously and its callback may come when the page is already gone, so
    // leavePage is called through a guarded pointer.
    QPointer<ProfileEditPage> guard(this);
    showDeleteAccountDialog(this, [guard] {
      if (guard) {
        guard->leavePage();
      }
    });
  });
  return holder;
}

void ProfileEditPage::attachedToScope() {
  // What the fields hold is the session's: another session reads its own, none while signed out.
  listen(core::services::sessionScopeProvider,
         [this](const std::optional<core::services::SessionScope>* previous,
                const std::optional<core::services::SessionScope>& next) {
           // A null previous marks the first call, which the loadProfile below already serves. An
           // equal session is no change either, and clearing then would throw away what the user
           // has typed.
           if (previous == nullptr || *previous == next) return;
           // Raising the number makes a read still under way for the old session stale. If that
           // was run 1, the count goes to 2 here and the next loadProfile takes 3, so the answer
           // of run 1 is dropped. Since a dropped read leaves the flags alone, profileReading_ has
           // to be reset here too, or saving would stay disabled after signing out.
           ++profileRead_;
           profileLoaded_ = false;
           profileReading_ = false;
           profileReadFailure_.reset();
           displayName_->setText(QString());
           email_->setText(QString());
           if (next) loadProfile();
           scheduleUpdate();
         });
  loadProfile();
}

// Reads the stored profile into the fields. The result is one of three: an error with its public
// message, an answer without a profile, or a profile. While signed out it returns before touching
// any flag.
QCoro::Task<> ProfileEditPage::loadProfile() {
  auto* container = scope();
  if (container == nullptr || !container->read(core::services::sessionScopeProvider)) {
    co_return;
  }
  QPointer<ProfileEditPage> self(this);
  const int run = ++profileRead_;
  std::optional<auth::UserProfile> profile;
  std::exception_ptr failure;
  // An earlier failure is left in place while the new read runs, so its message stays on screen;
  // the retry button goes because of this flag. The typed marks start afresh, so text entered
  // before this point can be replaced by the answer.
  profileReading_ = true;
  nameTyped_ = false;
  emailTyped_ = false;
  scheduleUpdate();
  try {
    // Without this a retry, or a page opened again, could be given the result the provider already
    // holds instead of a new read.
    container->invalidate(auth::storedProfileProvider);
    profile = co_await container->read(auth::storedProfileProvider.future());
  } catch (...) {
    // The exception is only kept here, so that the check below runs before any member is touched,
    // for failures as well as for answers.
    failure = std::current_exception();
  }
  // A stale run must leave profileReading_ alone as well, because the flag now belongs to the
  // newer read or to the session change that replaced it.
  if (!self || run != profileRead_) {
    co_return;
  }
  profileReading_ = false;
  if (failure) {
    core::log::Log::e(QString::fromUtf8("读取个人资料失败"), core::log::LogError::of(failure));
    profileReadFailure_ = core::services::publicErrorMessage(failure);
  } else if (!profile) {
    // Without the stored e-mail a save would send an empty one over it.
    core::log::Log::w(QString::fromUtf8("读取个人资料未得到资料"));
    // An empty text in a set optional is a failure of its own kind: has_value() still blocks the
    // save and shows the retry, and updateView picks the wording for a missing profile.
    profileReadFailure_ = QString();
  } else {
    profileReadFailure_.reset();
    if (!nameTyped_) {
      displayName_->setText(profile->displayName);
    }
    if (!emailTyped_) {
      email_->setText(profile->email);
    }
    profileLoaded_ = true;
  }
  scheduleUpdate();
}

// Runs again whenever something watched changes or scheduleUpdate asks for it, so it must be
// repeatable. The three watches stand before the early returns, and the texts are set even while
// the spinner or the failure is shown.
void ProfileEditPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto status = watch(auth::authStatusProvider);
  const auto notifier = watch(auth::authNotifierProvider);

  title_->setText(text(table, "auth.profile.title", "个人资料"));
  busy_->setVisible(notifier.isLoading);
  errorTitle_->setText(text(table, "auth.profile.load_failed", "个人资料加载失败"));
  // Matched by index with sectionTitles_, so a new section needs its title at the same position in
  // both lists.
  const QStringList titles{text(table, "auth.profile.basic_info", "基本信息"), text(table, "auth.real_name", "实名认证"),
                           text(table, "auth.security_settings", "安全设置"), text(table, "auth.danger_zone", "危险操作")};
  for (int i = 0; i < sectionTitles_.size() && i < titles.size(); ++i) {
    if (sectionTitles_[i] != nullptr) {
      sectionTitles_[i]->setText(titles[i]);
    }
  }
  displayName_->setLabel(text(table, "auth.display_name", "显示名称"));
  email_->setLabel(text(table, "auth.email", "邮箱"));
  save_->setLabel(text(table, "auth.profile.save_changes", "保存修改"));
  // saveProfile repeats the two read conditions for callers that don't come through the button; a
  // change to one belongs in the other.
  save_->setEnabled(!notifier.isLoading && !profileReading_ && !profileReadFailure_);
  readFailure_->setVisible(profileReadFailure_.has_value());
  readRetry_->setVisible(profileReadFailure_.has_value() && !profileReading_);
  if (profileReadFailure_ && profileReadFailure_->isEmpty()) {
    core::widgets::setPlainText(readFailure_, text(table, "auth.profile.read_without_profile",
                                                   "没有读到已保存的资料，重新读取前不能保存"));
  } else if (profileReadFailure_) {
    core::widgets::setPlainText(
        readFailure_, core::i18n::tr(table, QStringLiteral("auth.profile.read_failed"),
                                     QString::fromUtf8("已保存的资料读取失败，重新读取前不能保存：{error}"),
                                     {{QStringLiteral("error"), *profileReadFailure_}}));
  }
  readRetry_->setText(text(table, "common.retry", "重试"));
  changePassword_->setTexts(text(table, "auth.change_password", "修改密码"),
                            text(table, "auth.change_password.desc", "更换登录密码"));
  deleteAccount_->setTexts(text(table, "auth.delete_account", "注销账户"),
                           text(table, "auth.delete_account.desc", "不可逆操作，将永久删除您的账户和所有数据"));

  // Only a first load shows the spinner. A reload that still has the earlier value falls through,
  // so the form with its unsaved input stays visible.
  if (status.isLoading() && !status.hasValue()) {
    body_->setCurrentIndex(0);
    return;
  }
  if (status.hasError() && !status.hasValue()) {
    core::widgets::setPlainText(errorMessage_, core::services::publicErrorMessage(status.error()->exception));
    body_->setCurrentIndex(1);
    return;
  }
  // Past the two returns above the status has a value, even if a reload is running or has failed.
  const auto& value = *status.valueOrNone();
  // Until the stored profile is read, the name comes from the status (the e-mail does not).
  if (!profileLoaded_ && displayName_->text().isEmpty()) {
    // This setText does not mark the name as typed, so the stored name replaces it once the read
    // answers. A name the user empties before then is filled again at the next update.
    displayName_->setText(value.displayName);
  }
  header_->setStatus(value, core::async::clock().now().toLocalTime(), table);
  body_->setCurrentIndex(2);
}

QString ProfileEditPage::bodyState() const {
  switch (body_->currentIndex()) {
    case 0:
      return QStringLiteral("loading");
    case 1:
      return QStringLiteral("failed");
    default:
      return QStringLiteral("content");
  }
}

// Sends both fields, trimmed, through the auth notifier and reports the outcome as a notice. While
// it waits, the notifier's loading state disables the save button through updateView.
QCoro::Task<> ProfileEditPage::saveProfile() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  if (profileReading_ || profileReadFailure_) {
    co_return;
  }
  QPointer<ProfileEditPage> self(this);
  auto& notifier = container->read(auth::authNotifierProvider.notifier());
  const QString name = core::utils::trimmed(displayName_->text());
  const QString email = core::utils::trimmed(email_->text());
  const auto updated = co_await notifier.updateProfile(name, email);
  // If the page has gone in the meantime, the outcome is not announced.
  if (!self) {
    co_return;
  }
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  if (updated) {
    feedback.success(text(table, "auth.profile_updated", "资料已更新"));
  } else {
    core::feedback::postFailure(feedback, auth::authFailureNotice(container->read(auth::authNotifierProvider),
                                                                  text(table, "auth.profile_update_failed", "更新失败")));
  }
}

bool ProfileEditPage::columnsSideBySide() const { return columns_->direction() == QBoxLayout::LeftToRight; }

void ProfileEditPage::relayout(int width) {
  const auto padding = core::layout::AppBoxConstraintsX::pagePadding(width);
  content_->layout()->setContentsMargins(padding);
  // The title lines up with the centred content below it.
  const int side = (width - std::min(width, kContentMaxWidth)) / 2;
  appBar_->layout()->setContentsMargins(side + padding.left(), 18, side + padding.right(), 2);
  columns_->setDirection(width >= kSideBySideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// The width comes from the event, so the layout is chosen again at each resize. Until the first
// one the columns are stacked, as they were created.
void ProfileEditPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  relayout(event->size().width());
}

// Looks for the navigation shell among the page's ancestors and sends its router to the start
// page. Without such a shell, as when a test puts the page in a bare window, nothing happens.
void ProfileEditPage::leavePage() {
  // The page is the only one of its branch: the deleted account's page goes, home comes.
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* shell = qobject_cast<core::router::NavigationShell*>(w); shell != nullptr && shell->router() != nullptr) {
      shell->router()->go(QStringLiteral("/"));
      return;
    }
  }
}

}  // namespace features::identity
