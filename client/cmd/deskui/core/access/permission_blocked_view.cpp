/*
 * Builds a centred column of icon, title, message and retry button inside a scroll area, and fills
 * it from the current block and text table. A new block or a language change runs applyTexts
 * again, and showing or resizing runs applyWidth. A click goes through startRetry, which marks the
 * view busy and starts the runRetry coroutine; that clears the busy state and hands on a failure.
 * The coroutine may outlive the view, so it keeps its own copies of what it needs.
 */
#include "core/access/permission_blocked_view.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtDebug>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::access {

namespace {

struct Texts final {
  const char* titleKey;
  const char* titleFallback;
  const char* messageKey;
  const char* messageFallback;
  const char* icon;
};

// The connection texts sit after the switch, so the function returns a value on every path while
// the switch still names each reason.
Texts textsFor(AccessBlockReason reason) {
  switch (reason) {
    case AccessBlockReason::unauthenticated:
      return {"permission_blocked.unauthenticated.title", "需要登录", "permission_blocked.unauthenticated.message",
              "请先登录账号，然后重新加载当前页面。", "lock"};
    case AccessBlockReason::nodeAgentUnavailable:
      break;
  }
  return {"permission_blocked.node_agent_unavailable.title", "后台服务未连接",
          "permission_blocked.node_agent_unavailable.message", "请确认本地处理服务已启动后重试。", "cloud_off"};
}

constexpr int kIconSize = 48;
constexpr int kIconCircle = 96;

}  // namespace

// The members are created in declaration order, so column_ exists before the labels and the button
// that take it as parent, and button_ before the indicator placed inside it.
PermissionBlockedView::PermissionBlockedView(AccessBlock block, Retry retry, QWidget* parent)
    : QWidget(parent),
      block_(std::move(block)),
      retry_(std::move(retry)),
      scroll_(new QScrollArea(this)),
      column_(new QWidget),
      icon_(new QLabel(column_)),
      title_(new QLabel(column_)),
      message_(new QLabel(column_)),
      button_(new QPushButton(column_)),
      indicator_(new QProgressBar(button_)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  // The holder follows the viewport's width, which gives the stretches room to centre the column
  // and makes the labels wrap instead of scrolling sideways.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll_);

  auto* holder = new QWidget;
  auto* centring = new QHBoxLayout(holder);
  centring->addStretch();
  // column_ was created without a parent; adding it to this layout hands it to holder, which
  // setWidget then gives to the scroll area.
  centring->addWidget(column_);
  centring->addStretch();
  scroll_->setWidget(holder);

  auto* layout = new QVBoxLayout(column_);
  layout->setSpacing(Spacing::xl);
  layout->addStretch();
  icon_->setFixedSize(kIconCircle, kIconCircle);
  icon_->setAlignment(Qt::AlignCenter);
  const QColor accent = palette().color(QPalette::Highlight);
  // A radius of half the side turns the square label into a circle: 96 / 2 = 48.
  icon_->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                           .arg(accent.lighter(170).name())
                           .arg(kIconCircle / 2));
  applyIcon();
  layout->addWidget(icon_, 0, Qt::AlignHCenter);

  QFont bold = title_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title_->setFont(bold);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  layout->addWidget(title_);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  layout->addWidget(message_);

  button_->setObjectName(QStringLiteral("permission_blocked_retry"));
  button_->setFlat(false);
  button_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"), accent, 18));
  // An equal minimum and maximum of 0 makes the bar show endless activity instead of a percentage.
  indicator_->setRange(0, 0);
  indicator_->setTextVisible(false);
  indicator_->setFixedSize(kIndicatorSize, kIndicatorSize);
  indicator_->hide();
  layout->addWidget(button_, 0, Qt::AlignHCenter);
  layout->addStretch();
  connect(button_, &QPushButton::clicked, this, [this] { startRetry(); });

  // The table is only known once the view sits in its page; it follows language changes.
  core::i18n::followTexts(this, [this](const std::optional<core::i18n::I18nService>& table) {
    // Kept so that setBlock can redraw the texts without waiting for the next language change.
    table_ = table;
    applyTexts(table);
  });
}

void PermissionBlockedView::setBlock(AccessBlock block) {
  if (block == block_) {
    return;
  }
  // Must be compared before the move below overwrites the old reason.
  const bool reasonChanged = block.reason != block_.reason;
  block_ = std::move(block);
  if (reasonChanged) {
    applyIcon();
  }
  // Runs even when the reason stayed the same, since the message alone may differ.
  applyTexts(table_);
}

void PermissionBlockedView::applyIcon() {
  core::theme::MaterialIcons::setOn(icon_, QString::fromLatin1(textsFor(block_.reason).icon), kIconSize,
                                    palette().color(QPalette::Highlight));
}

void PermissionBlockedView::showEvent(QShowEvent* event) {
  applyWidth();
  QWidget::showEvent(event);
}

void PermissionBlockedView::resizeEvent(QResizeEvent* event) {
  applyWidth();
  QWidget::resizeEvent(event);
}

void PermissionBlockedView::applyTexts(const std::optional<core::i18n::I18nService>& table) {
  const Texts texts = textsFor(block_.reason);
  // The block's own message comes from the node agent.
  title_->setTextFormat(Qt::PlainText);
  // Keeps markup in that message from being rendered as rich text.
  message_->setTextFormat(Qt::PlainText);
  title_->setText(core::i18n::tr(table, QString::fromUtf8(texts.titleKey), QString::fromUtf8(texts.titleFallback)));
  // A message of blanks only, such as "   ", trims to nothing and gives way to the reason's
  // translated text.
  const QString own = block_.message.trimmed();
  message_->setText(!own.isEmpty() ? own
                                   : core::i18n::tr(table, QString::fromUtf8(texts.messageKey),
                                                    QString::fromUtf8(texts.messageFallback)));
  button_->setText(core::i18n::tr(table, QStringLiteral("permission_blocked.reload"), QStringLiteral("重新加载")));
}

void PermissionBlockedView::applyWidth() {
  const double available = width();
  const QMargins padding = core::layout::AppBoxConstraintsX::pagePadding(available);
  // scroll_->widget() is the holder from the constructor, so the padding lies around the centred
  // column and scrolls with it.
  scroll_->widget()->layout()->setContentsMargins(padding);
  const int limit = core::layout::AppBoxConstraintsX::isCompact(available) ? kCompactMaxWidth : kMaxWidth;
  column_->setMaximumWidth(limit);
}

void PermissionBlockedView::setBusy(bool busy) {
  busy_ = busy;
  button_->setEnabled(!busy);
  indicator_->setVisible(busy);
  if (busy) {
    button_->setIcon(QIcon());
    // Centres the indicator vertically at the button's present height: a height of 32 gives (32 -
    // 18) / 2 = 7.
    indicator_->move(8, (button_->height() - kIndicatorSize) / 2);
  } else {
    button_->setIcon(
        core::theme::MaterialIcons::icon(QStringLiteral("refresh"), palette().color(QPalette::Highlight), 18));
  }
}

void PermissionBlockedView::startRetry() {
  // One retry at a time. An empty std::function would throw when called, so a view without a retry
  // ignores the click.
  if (busy_ || !retry_) {
    return;
  }
  // Must come before runRetry: a QCoro task starts at once, and a retry that finishes without
  // suspending clears the busy state before runRetry returns. Set afterwards, the view would stay
  // busy for good.
  setBusy(true);
  runRetry(this, retry_);
}

// Static, with retry taken by value, so the callable and its captures live in the coroutine frame
// even if the view is deleted during the wait.
QCoro::Task<void> PermissionBlockedView::runRetry(PermissionBlockedView* view, Retry retry) {
  QPointer<PermissionBlockedView> self(view);
  // Copied up front so that a failure can still be reported after the view is gone.
  FailureHandler onFailure = view->onFailure_;
  std::exception_ptr failure;
  try {
    // The call sits inside the try so that a retry throwing before it returns a task is caught as
    // well.
    auto pending = retry();
    co_await pending;
  } catch (...) {
    failure = std::current_exception();
  }
  // A view removed meanwhile is left alone.
  if (self) {
    self->setBusy(false);
    // Picks up a handler that was replaced while the retry ran.
    onFailure = self->onFailure_;
  }
  // Reported last, when the view is idle again. Nothing below touches the view, so the handler may
  // delete it.
  if (failure) {
    if (onFailure) {
      onFailure(failure);
    } else {
      qWarning("permission blocked view: reload failed");
    }
  }
}

}  // namespace core::access
