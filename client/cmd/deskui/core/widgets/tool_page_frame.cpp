#include "core/widgets/tool_page_frame.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

QFrame* frameDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("surface", QStringLiteral("divider"));
  return line;
}

}  // namespace

ToolPageAppBar::ToolPageAppBar(const QString& name, QMargins margins, int backIconSize, QWidget* parent)
    : QWidget(parent) {
  setObjectName(name + QStringLiteral("_app_bar"));
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(margins);
  row_->setSpacing(Spacing::md);
  back_ = new QToolButton(this);
  back_->setObjectName(name + QStringLiteral("_back"));
  core::theme::setVariant(back_, "variant", "icon");
  back_->setCursor(Qt::PointingHandCursor);
  if (backIconSize > 0) back_->setIconSize(QSize(backIconSize, backIconSize));
  const auto showIcon = [this] {
    back_->setIcon(core::theme::MaterialIcons::icon(
        QStringLiteral("arrow_back"), core::theme::toQColor(core::theme::ThemeContextX::scheme(back_).onSurface), 22));
  };
  core::theme::onThemeChange(back_, showIcon);
  showIcon();
  connect(back_, &QToolButton::clicked, this, &ToolPageAppBar::backRequested);
  row_->addWidget(back_);
  title_ = new QLabel(this);
  title_->setObjectName(name + QStringLiteral("_title"));
  title_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  setAccessibleRole(title_, QAccessible::Heading);
  row_->addWidget(title_, 1);
}

void ToolPageAppBar::setTitle(const QString& title, const QString& backText) {
  title_->setText(title);
  back_->setToolTip(backText.toHtmlEscaped());
  back_->setAccessibleName(backText);
}

void ToolPageAppBar::addAction(QWidget* action) { row_->addWidget(action); }

ToolPageFrame::ToolPageFrame(const ToolPageFrameOptions& options, QWidget* page) : QObject(page), page_(page) {
  Q_ASSERT(page->layout() == nullptr);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  appBar_ = new ToolPageAppBar(options.name, options.barMargins, options.backIconSize, page);
  column->addWidget(appBar_);
  column->addWidget(frameDivider(page));
  body_ = new QVBoxLayout();
  body_->setContentsMargins(Insets::none);
  body_->setSpacing(Spacing::none);
  column->addLayout(body_, 1);
  bottom_ = new QVBoxLayout();
  bottom_->setContentsMargins(Insets::none);
  column->addLayout(bottom_);
}

void ToolPageFrame::setBottomBar(QWidget* bar) {
  Q_ASSERT(bottomBar_ == nullptr);
  bottomBar_ = bar;
  if (bar->parentWidget() != page_) bar->setParent(page_);
  bottom_->addWidget(frameDivider(page_));
  bottom_->addWidget(bar);
}

}  // namespace core::widgets
