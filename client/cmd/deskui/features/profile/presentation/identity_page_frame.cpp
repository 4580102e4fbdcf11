/*
 * Builds the shared frame parts of the identity pages as free functions that keep no state: title
 * bars, centred messages, a retry state, a scrolling column, labels and button styles. A page
 * first calls pageColumn, adds a title bar to that column, then fills its QStackedWidget through
 * addRetryState, addScrolledState or addCardColumnState. Each of those appends one page to the
 * stack, so the order of the calls decides the index by which the caller later selects it. Texts
 * are left to the caller, so that they can follow the language.
 */
#include "features/profile/presentation/identity_page_frame.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/profile/presentation/voice_section_card.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidget>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

namespace {

// Cap for the voice guest card column in pixels; addCardColumnState hands it to centredColumn.
constexpr int kCardColumnMaxWidth = 860;

// Common part of both title bars, which differ only in margins and in the back button. Without
// withBack, parts.back stays null, so callers must not use it.
PageTitleBar titleBar(QWidget* page, QBoxLayout* column, const QMargins& margins, bool withBack) {
  PageTitleBar parts;
  parts.bar = new QWidget(page);
  parts.row = new QHBoxLayout(parts.bar);
  parts.row->setContentsMargins(margins);
  if (withBack) {
    parts.back = voiceToolButton(parts.bar, QStringLiteral("arrow_back"));
    parts.row->addWidget(parts.back);
  }
  parts.title = new QLabel(parts.bar);
  core::theme::setTextRole(parts.title, core::theme::TextRole::headlineSmall);
  core::widgets::setAccessibleRole(parts.title, QAccessible::Heading);
  // The title takes all spare width, which pushes controls added to row later to the far end.
  parts.row->addWidget(parts.title, 1);
  column->addWidget(parts.bar);
  return parts;
}

}  // namespace

QVBoxLayout* pageColumn(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  return column;
}

PageTitleBar addPageTitleBar(QWidget* page, QBoxLayout* column) {
  return titleBar(page, column, QMargins(24, 18, 24, 6), false);
}

PageTitleBar addBackTitleBar(QWidget* page, QBoxLayout* column) {
  return titleBar(page, column, QMargins(16, 14, 24, 6), true);
}

// Equal stretches above and below share the free height. The holder has no parent yet: it belongs
// to the caller until a layout or stack takes it, while inner becomes its child through the
// layout.
QWidget* centred(QWidget* inner) {
  auto* holder = new QWidget();
  auto* column = new QVBoxLayout(holder);
  column->addStretch(1);
  column->addWidget(inner, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return holder;
}

QLabel* liveText(QWidget* parent, const QString& objectName) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  core::widgets::setAccessibleRole(label, QAccessible::AlertMessage);
  return label;
}

// The accessible name does not follow later text by itself once it is set, so both are written
// together here.
void setLive(QLabel* label, const QString& text) {
  core::widgets::setPlainText(label, text);
  label->setAccessibleName(text);
}

RetryState addRetryState(QStackedWidget* body, const QString& messageName, const QString& retryName) {
  RetryState parts;
  auto* failed = new QWidget();
  auto* column = new QVBoxLayout(failed);
  column->setSpacing(Spacing::lg);
  parts.message = liveText(failed, messageName);
  parts.retry = new QPushButton(failed);
  parts.retry->setObjectName(retryName);
  styleIconButton(parts.retry, QStringLiteral("refresh"), true);
  column->addWidget(parts.message);
  column->addWidget(parts.retry, 0, Qt::AlignHCenter);
  body->addWidget(centred(failed));
  return parts;
}

void addScrolledState(QStackedWidget* body, QWidget* content) {
  auto* scroll = new QScrollArea();
  // Lets the scroll area resize content to its own width; otherwise the centring and the wrapping
  // inside would not follow the window.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  body->addWidget(scroll);
}

// Example with maxWidth 860 and side margins of 16: a viewport 1000 wide leaves 968, the content
// takes 860, and the other 108 become 54 on each side.
CentredColumn centredColumn(int maxWidth, const QMargins& margins) {
  CentredColumn parts;
  parts.viewport = new QWidget();
  auto* centre = new QHBoxLayout(parts.viewport);
  centre->setContentsMargins(margins);
  centre->addStretch(1);
  parts.content = new QWidget(parts.viewport);
  parts.content->setMaximumWidth(maxWidth);
  // The large factor lets the content grow to its maximum before the stretches get any room.
  centre->addWidget(parts.content, 100, Qt::AlignTop);
  centre->addStretch(1);
  parts.column = new QVBoxLayout(parts.content);
  parts.column->setContentsMargins(Insets::none);
  return parts;
}

CentredColumn addCardColumnState(QStackedWidget* body, int spacing) {
  const auto parts = centredColumn(kCardColumnMaxWidth, QMargins(16, 8, 16, 16));
  parts.column->setSpacing(spacing);
  addScrolledState(body, parts.viewport);
  return parts;
}

QLabel* sectionHeading(QWidget* parent) {
  auto* label = new QLabel(parent);
  core::theme::setTextRole(label, core::theme::TextRole::titleMedium);
  core::widgets::setAccessibleRole(label, QAccessible::Heading);
  return label;
}

QLabel* helpLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(label, core::theme::TextRole::bodySmall);
  return label;
}

QLabel* caption(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setProperty("tone", QStringLiteral("variant"));
  core::theme::setTextRole(label, core::theme::TextRole::labelLarge);
  return label;
}

// The icon is painted in one fixed colour, so it is made again for each theme: onPrimary on a
// filled button, primary on an outlined one.
void styleIconButton(QAbstractButton* button, const QString& icon, bool filled) {
  button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
  button->setCursor(Qt::PointingHandCursor);
  core::theme::onThemeChange(button, [button, icon, filled] {
    const auto& scheme = core::theme::ThemeContextX::scheme(button);
    button->setIcon(core::theme::MaterialIcons::icon(
        icon, core::theme::toQColor(filled ? scheme.onPrimary : scheme.primary), 18));
  });
}

}  // namespace features::identity
