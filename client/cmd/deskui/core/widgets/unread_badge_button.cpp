/*
 * Draws a tool button with a theme-coloured icon and, while the count is above zero, a small badge
 * over its top right corner. setUnreadCount() stores the number and asks for a repaint, and
 * paintEvent() looks up the badge's colours each time.
 */
#include "core/widgets/unread_badge_button.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"

#include <QPainter>
#include <QPainterPath>

namespace core::widgets {

// 99 is still written out; 100 gives "99+", which bounds the badge's width.
QString unreadBadgeText(int count) { return count > 99 ? QStringLiteral("99+") : QString::number(count); }

UnreadBadgeButton::UnreadBadgeButton(QString icon, QWidget* parent) : QToolButton(parent), icon_(std::move(icon)) {
  setProperty("variant", QStringLiteral("icon"));
  setCursor(Qt::PointingHandCursor);
  setAutoRaise(true);
  setIconSize(QSize(kIconSize, kIconSize));
  core::theme::onThemeChange(this, [this] { applyTheme(); });
}

void UnreadBadgeButton::applyTheme() {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  setIcon(core::theme::MaterialIcons::icon(icon_, core::theme::toQColor(scheme.onSurfaceVariant), kIconSize));
  update();
}

void UnreadBadgeButton::setUnreadCount(int count) {
  // An unchanged count causes no repaint.
  if (count_ == count) {
    return;
  }
  count_ = count;
  update();
}

QSize UnreadBadgeButton::sizeHint() const { return {40, 40}; }

void UnreadBadgeButton::paintEvent(QPaintEvent* event) {
  // The button is painted first, so the badge lies on top of the icon.
  QToolButton::paintEvent(event);
  if (count_ <= 0) {
    return;
  }
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const QString text = unreadBadgeText(count_);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = this->font();
  font.setPixelSize(10);
  font.setBold(true);
  painter.setFont(font);
  const int textWidth = painter.fontMetrics().horizontalAdvance(text);
  const int height = 16;
  // Never narrower than high: text 6 wide gives 16, a circle, while text 18 wide gives 26, a pill.
  const int width = std::max(height, textWidth + 8);
  const QRectF badge(this->width() - width - 2, 2, width, height);
  painter.setPen(Qt::NoPen);
  painter.setBrush(core::theme::toQColor(scheme.error));
  painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
  painter.setPen(core::theme::toQColor(scheme.onError));
  painter.drawText(badge, Qt::AlignCenter, text);
}

}  // namespace core::widgets
