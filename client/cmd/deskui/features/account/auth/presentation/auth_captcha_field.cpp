#include "features/account/auth/presentation/auth_captcha_field.h"

#include "core/async/frame.h"
#include "core/async/worker.h"
#include "core/file/picture_cap.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::auth {

namespace {

constexpr int kBoxWidth = 124;
constexpr int kBoxHeight = 42;

}  // namespace

AuthCaptchaField::AuthCaptchaField(AuthCaptchaFieldKeys keys, std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent), onRefresh_(std::move(onRefresh)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  caption_ = new QLabel(this);
  caption_->setProperty("tone", QStringLiteral("variant"));
  core::theme::setTextRole(caption_, core::theme::TextRole::labelLarge);
  column->addWidget(caption_);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  column->addLayout(row);

  answer_ = new core::widgets::AppTextField(this);
  answer_->setCaptionVisible(false);
  answer_->setKey(keys.answer);
  answer_->setLeadingIcon(QStringLiteral("pin"));
  answer_->setMaxLength(kMaxAnswerLength, false);
  answer_->setNoSuggestions();
  // A hint to the keyboard only: the answer is sent as typed.
  answer_->lineEdit()->setInputMethodHints(answer_->lineEdit()->inputMethodHints() | Qt::ImhPreferUppercase);
  caption_->setBuddy(answer_->lineEdit());
  row->addWidget(answer_, 1, Qt::AlignTop);

  box_ = new QWidget(this);
  core::widgets::setAccessibleRole(box_, QAccessible::Graphic);
  box_->setObjectName(keys.image);
  box_->setFixedSize(kBoxWidth, kBoxHeight);
  box_->setAttribute(Qt::WA_StyledBackground);
  boxStack_ = new QStackedLayout(box_);
  boxStack_->setContentsMargins(1, 1, 1, 1);
  auto* spinnerHolder = new QWidget(box_);
  auto* spinnerLayout = new QHBoxLayout(spinnerHolder);
  spinnerLayout->setContentsMargins(Insets::none);
  spinner_ = new core::widgets::ProgressRing(18, false, spinnerHolder);
  spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
  boxStack_->addWidget(spinnerHolder);
  failed_ = new QLabel(box_);
  failed_->setAlignment(Qt::AlignCenter);
  failed_->setProperty("tone", QStringLiteral("error"));
  core::theme::setTextRole(failed_, core::theme::TextRole::bodySmall);
  boxStack_->addWidget(failed_);
  image_ = new QLabel(box_);
  image_->setScaledContents(true);
  boxStack_->addWidget(image_);
  row->addWidget(box_, 0, Qt::AlignTop);

  refresh_ = new QToolButton(this);
  refresh_->setObjectName(keys.refresh);
  refresh_->setProperty("variant", QStringLiteral("icon"));
  refresh_->setCursor(Qt::PointingHandCursor);
  refresh_->setAutoRaise(true);
  row->addWidget(refresh_, 0, Qt::AlignTop);

  core::theme::onThemeChange(this, [this] {
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    box_->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                            .arg(box_->objectName(), core::theme::cssColor(scheme.surfaceContainerHighest),
                                 core::theme::cssColor(scheme.outlineVariant)));
    refresh_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                       core::theme::toQColor(scheme.onSurfaceVariant), 20));
  });
  connect(refresh_, &QToolButton::clicked, this, [this] {
    if (onRefresh_) {
      onRefresh_();
    }
  });
  setCaptcha(std::nullopt, false);
}

void AuthCaptchaField::setTexts(const QString& label, const QString& loadFailed, const QString& refreshTip) {
  core::widgets::setPlainText(caption_, core::widgets::escapeMnemonics(label));
  answer_->setLabel(label);
  answer_->setCaptionVisible(false);
  core::widgets::setPlainText(failed_, loadFailed);
  core::widgets::setPlainToolTip(refresh_, refreshTip);
  refresh_->setAccessibleName(refreshTip);
  box_->setAccessibleName(label);
}

void AuthCaptchaField::setCaptcha(const std::optional<AuthCaptcha>& captcha, bool loading) {
  refresh_->setEnabled(!loading);
  ++decodes_;
  if (loading) {
    boxStack_->setCurrentIndex(0);
    return;
  }
  if (!captcha) {
    boxStack_->setCurrentIndex(1);
    return;
  }
  // A PNG from the node agent, through the one reader (the reader process, off the Qt thread):
  // checked whole and within the cap. The box shows what it showed until then.
  const std::uint64_t shown = ++decodes_;
  (void)core::async::whenDone(
      this,
      core::async::runOnWorker(
          [png = captcha->imagePng] { return core::file::decodeCheckedPicture(png, {.limits = {.formats = {"png"}}}).image; }),
      [this, shown](QImage decoded) {
        if (shown != decodes_) return;  // another captcha, or a load, came since
        // An image that does not decode, or is cut short, keeps the previous one on screen.
        if (!decoded.isNull()) image_->setPixmap(QPixmap::fromImage(decoded));
        boxStack_->setCurrentIndex(image_->pixmap().isNull() ? 1 : 2);
      });
}

QString AuthCaptchaField::imageState() const {
  switch (boxStack_->currentIndex()) {
    case 0:
      return QStringLiteral("loading");
    case 1:
      return QStringLiteral("failed");
    default:
      return QStringLiteral("image");
  }
}

}  // namespace features::auth
