/*
 * Lays out a settings page as a fixed bar over a scroll area, and stacks opened pages above a root
 * page at index 0. A frame finds its stack by walking up its parents, so going back works only
 * once the page has been pushed. A resize recomputes the padding from the visible width, applies
 * it to bar and body, and tells subclasses the body width when that has changed. updateView sets
 * the frame's own texts and then calls updatePage, where subclasses fill in theirs.
 */
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

}  // namespace

SettingsPageFrame::SettingsPageFrame(int maxContentWidth, QWidget* parent)
    : ConsumerWidget(parent), maxContentWidth_(maxContentWidth) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->setSpacing(Spacing::none);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("settings_page_bar"));
  bar_ = new QHBoxLayout(bar);
  bar_->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::md);
  bar_->setSpacing(Spacing::md);
  back_ = new QToolButton(bar);
  back_->setObjectName(QStringLiteral("settings_page_back"));
  core::theme::setVariant(back_, "variant", "icon");
  back_->setIconSize(QSize(22, 22));
  back_->hide();
  core::theme::onThemeChange(back_, [this] {
    back_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("arrow_back"),
                                                    toQColor(ThemeContextX::scheme(back_).onSurface), 22));
  });
  // The stack is looked up at the click because a page is built before it is pushed.
  connect(back_, &QToolButton::clicked, this, [this] {
    if (auto* navigator = SettingsNavigator::of(this)) {
      navigator->pop();
    }
  });
  bar_->addWidget(back_);
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("settings_page_title"));
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  bar_->addWidget(title_, 1);
  outer->addWidget(bar);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Despite its name this is the widget inside the scroll area, not the area's own viewport(),
  // whose width applyPadding measures.
  viewport_ = new QWidget;
  auto* centre = new QHBoxLayout(viewport_);
  centre->setContentsMargins(Insets::none);
  content_ = new QWidget(viewport_);
  if (maxContentWidth_ > 0) {
    content_->setMaximumWidth(maxContentWidth_);
  }
  // The content takes the width up to its maximum and the two stretches share the rest: 800 at
  // most in 1000 leaves 100 on each side.
  centre->addStretch(0);
  centre->addWidget(content_, 1);
  centre->addStretch(0);
  body_ = new QVBoxLayout(content_);
  body_->setContentsMargins(Insets::none);
  body_->setSpacing(Spacing::none);
  scroll_->setWidget(viewport_);
  outer->addWidget(scroll_, 1);
}

void SettingsPageFrame::setBodyScrolls(bool scrolls) {
  scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void SettingsPageFrame::setPageTitle(const QString& title) {
  core::widgets::setPlainText(title_, title);
  title_->setAccessibleName(title);
}

QString SettingsPageFrame::pageTitle() const { return title_->text(); }

void SettingsPageFrame::addBarAction(QWidget* action) {
  // The title's parent is the bar widget; bar_ is only its layout.
  action->setParent(title_->parentWidget());
  bar_->addWidget(action);
}

void SettingsPageFrame::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const QString back = core::i18n::tr(table, QStringLiteral("common.back"), QStringLiteral("返回"));
  core::widgets::setPlainToolTip(back_, back);
  back_->setAccessibleName(back);
  updatePage();
}

void SettingsPageFrame::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  auto* navigator = SettingsNavigator::of(this);
  // indexOf gives 0 for the root and -1 for a frame nested deeper inside a stacked page, so only a
  // frame that is itself an opened page shows the button here.
  back_->setVisible(navigator != nullptr && navigator->indexOf(this) > 0);
}

void SettingsPageFrame::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  applyPadding();
}

void SettingsPageFrame::applyPadding() {
  const int width = scroll_->viewport()->width();
  const QMargins padding = core::layout::AppLayoutConstraints::pagePadding(width);
  viewport_->layout()->setContentsMargins(padding);
  bar_->setContentsMargins(padding.left(), 12, padding.right(), 8);
  const int available = width - padding.left() - padding.right();
  // With a width of 1000, side paddings of 24 and a maximum of 800, 952 are available and the body
  // gets 800.
  const int bodyWidth = maxContentWidth_ > 0 ? std::min(available, maxContentWidth_) : available;
  if (bodyWidth != lastWidth_) {
    // Stored before the call, so a resize caused by the subclass at the same width does not report
    // again. The starting value of -1 makes the first pass report.
    lastWidth_ = bodyWidth;
    bodyWidthChanged(bodyWidth);
  }
}

SettingsNavigator::SettingsNavigator(QWidget* root, QWidget* parent) : QStackedWidget(parent) {
  setObjectName(QStringLiteral("settings_navigator"));
  addWidget(root);
}

void SettingsNavigator::push(QWidget* page) {
  addWidget(page);
  setCurrentWidget(page);
  emit depthChanged(count());
  // The search covers the whole page, so it also finds the button when the frame is nested inside
  // the pushed widget.
  if (auto* back = page->findChild<QToolButton*>(QStringLiteral("settings_page_back"))) {
    back->setVisible(true);
    back->setFocus(Qt::OtherFocusReason);
  }
}

bool SettingsNavigator::pop() {
  // The root page is never removed.
  if (count() <= 1) {
    return false;
  }
  QWidget* page = widget(count() - 1);
  removeWidget(page);
  // removeWidget leaves the page a child of the stack, so it is hidden until it is deleted.
  page->hide();
  // pop can run from the click of this page's own back button, which must outlive its signal.
  page->deleteLater();
  setCurrentIndex(count() - 1);
  emit depthChanged(count());
  return true;
}

SettingsNavigator* SettingsNavigator::of(const QWidget* widget) {
  // The walk starts at the parent, so a navigator passed in does not find itself.
  for (QWidget* at = widget != nullptr ? widget->parentWidget() : nullptr; at != nullptr; at = at->parentWidget()) {
    if (auto* navigator = qobject_cast<SettingsNavigator*>(at)) {
      return navigator;
    }
  }
  return nullptr;
}

}  // namespace features::settings
