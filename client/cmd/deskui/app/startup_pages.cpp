#include "app/startup_pages.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/ai_core_widget.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {
namespace {

bool systemIsDark() {
  return core::theme::ThemeManager::instance().systemBrightness() == core::theme::Brightness::dark;
}

}  // namespace

StartupBrandPanel::StartupBrandPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("startup_brand"));
  setAutoFillBackground(false);
}

void StartupBrandPanel::paintEvent(QPaintEvent*) {
  const bool dark = systemIsDark();
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, QColor::fromRgba(dark ? 0xFF171724u : 0xFFF7F7FFu));
  gradient.setColorAt(1, QColor::fromRgba(dark ? 0xFF22243Du : 0xFFECEEFFu));
  QPainter painter(this);
  painter.fillRect(rect(), gradient);
}

StartupSplashPage::StartupSplashPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("startup_splash"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new StartupBrandPanel(this);
  outer->addWidget(panel);

  auto* layout = new QVBoxLayout(panel);
  auto* mark = new core::widgets::AiCoreWidget(core::widgets::AiCoreState::executing, 0.65, 192,
                                               QStringLiteral("Corvane AI Core"), panel);
  mark->setObjectName(QStringLiteral("startup_brand_mark"));
  mark->setFixedSize(192, 192);
  mark->setAccessibleName(QStringLiteral("Corvane"));
  layout->addStretch();
  layout->addWidget(mark, 0, Qt::AlignCenter);
  layout->addStretch();
}

StartupFailurePage::StartupFailurePage(std::function<void()> retry, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("startup_failure"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);

  auto* body = new QWidget(scroll);
  scroll->setWidget(body);
  auto* centring = new QVBoxLayout(body);
  auto* column = new QWidget(body);
  column->setMaximumWidth(460);
  centring->addStretch();
  centring->addWidget(column, 0, Qt::AlignHCenter);
  centring->addStretch();

  auto* layout = new QVBoxLayout(column);
  layout->setSpacing(16);
  auto* icon = new QLabel(column);
  icon->setObjectName(QStringLiteral("startup_failure_icon"));
  icon->setAccessibleName(QString());
  icon->setAlignment(Qt::AlignCenter);
  core::theme::onThemeChange(icon, [icon] {
    core::theme::MaterialIcons::setOn(icon, QStringLiteral("error_outline"), 56,
                                      QColor::fromRgba(core::theme::ThemeContextX::scheme(icon).error));
  });
  layout->addWidget(icon, 0, Qt::AlignHCenter);

  // One announcement for both lines; the labels themselves stay out of the accessibility tree.
  auto* message = new QWidget(column);
  message->setObjectName(QStringLiteral("startup_failure_message"));
  message->setAccessibleName(QString::fromUtf8(
      "启动准备失败。启动资源加载失败，请重试。 Startup failed. Startup resources failed to load. Please try again."));
  auto* messageLayout = new QVBoxLayout(message);
  messageLayout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QString::fromUtf8("启动准备失败 / Startup failed"), message);
  title->setObjectName(QStringLiteral("startup_failure_title"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  auto* text = new QLabel(
      QString::fromUtf8("启动资源加载失败，请重试。\nStartup resources failed to load. Please try again."), message);
  text->setObjectName(QStringLiteral("startup_failure_text"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  messageLayout->addWidget(title);
  messageLayout->addWidget(text);
  layout->addWidget(message);

  retry_ = new QPushButton(QString::fromUtf8("重试 / Retry"), column);
  retry_->setObjectName(QStringLiteral("startup_retry"));
  core::theme::setVariant(retry_, "variant", "filled");
  core::theme::onThemeChange(retry_, [button = retry_] {
    button->setIcon(core::theme::MaterialIcons::icon(
        QStringLiteral("refresh"), QColor::fromRgba(core::theme::ThemeContextX::scheme(button).onPrimary)));
  });
  connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] {
    if (retry) {
      retry();
    }
  });
  layout->addWidget(retry_, 0, Qt::AlignHCenter);
}

void StartupFailurePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  retry_->setFocus(Qt::OtherFocusReason);
}

}  // namespace app
