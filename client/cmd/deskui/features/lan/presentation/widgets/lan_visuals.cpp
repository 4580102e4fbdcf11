/*
 * Turns caught exceptions into sentences for the user and draws the small controls the LAN screens
 * share. Both public failure functions end in lanErrorTextBeside, which rethrows the stored
 * exception, picks a key and fallback by its type and kind, and adds the diagnostic id if there is
 * one; lanErrorForm sorts the same exception into a message form. The widgets keep colours as
 * functions of a widget rather than as values, so restyling or painting again picks up the current
 * theme. Their callbacks are held in members and looked up when the user acts, so they can be
 * replaced later.
 */
#include "features/lan/presentation/widgets/lan_visuals.h"

#include "core/widgets/store_bound_switch.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "features/lan/domain/lan_gateways.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using core::theme::Spacing;

namespace features::lan_sharing {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The key is plain ASCII, but the fallbacks hold Chinese text in UTF-8, so reading them as Latin-1
// would garble them.
QString lanTr(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

namespace {

// Holds bare pointers and copies nothing, so both must point to string literals or other text that
// outlives the lookup.
struct LanFailureSentence {
  const char* key;
  const char* fallback;
};

// Beside a next step (a feedback message's guidance) a sentence leaves out the advice that step gives.
LanFailureSentence lanGrpcFailureSentence(core::services::GrpcPublicFailureKind kind, bool besideNextStep = false) {
  using K = core::services::GrpcPublicFailureKind;
  // There is no default label, so a compiler that warns about switches can point out a kind added
  // without a case. The internal kind, and a value outside the enumerators, reach the return at
  // the end.
  switch (kind) {
    case K::authentication:
      return {"lan.failure.authentication", "登录状态已失效，本次操作未获授权。请重新登录后再试"};
    case K::authorization:
      return {"lan.failure.authorization", "当前账号无权执行此操作，本次操作未执行。请检查权限或积分"};
    case K::cancelled:
      return {"lan.failure.cancelled", "操作已取消，已经完成的结果会保留。如状态未更新，请刷新确认"};
    case K::connection:
      return {"lan.failure.connection", "暂时无法连接本地服务，当前页面不会继续提交操作。请稍后重试或打开连接诊断"};
    case K::timeout:
      // Timeout is the one kind whose sentence depends on besideNextStep: the brief text stops
      // after saying the outcome is unknown and leaves out the advice to refresh first.
      if (besideNextStep) return {"lan.failure.timeout_brief", "请求超时，无法确认操作是否已经完成"};
      return {"lan.failure.timeout", "请求超时，无法确认操作是否已经完成。请先刷新状态，再决定是否重试"};
    case K::invalidRequest:
      return {"lan.failure.invalid", "提交的信息无效，本次操作未执行。请检查输入后重试"};
    case K::notFound:
      return {"lan.failure.not_found", "请求的内容不存在或已被移除。请刷新页面后重试"};
    case K::conflict:
      return {"lan.failure.conflict", "当前状态已经发生变化，本次操作未完成。请刷新后重试"};
    case K::precondition:
      return {"lan.failure.precondition", "当前条件不满足，本次操作未执行。请检查页面提示后重试"};
    case K::resourceExhausted:
      return {"lan.failure.busy", "当前资源不足或服务繁忙，本次操作未完成。请稍后重试"};
    case K::unsupported:
      return {"lan.failure.unsupported", "当前版本暂不支持此操作。请检查版本范围说明"};
    case K::internal:
      break;
  }
  return {"lan.failure.internal", "服务未能完成请求，无法确认操作是否完成。请刷新状态；若问题持续，请联系支持"};
}

// Reuses the gRPC sentences so that the same kind of failure reads alike whichever layer reported
// it. Security and plugin have no gRPC counterpart and bring their own keys. The flag is passed on
// for timeout alone, since the other sentences do not depend on it.
LanFailureSentence lanCommonFailureSentence(core::services::CommonPublicFailureKind kind, bool besideNextStep) {
  using K = core::services::CommonPublicFailureKind;
  using G = core::services::GrpcPublicFailureKind;
  switch (kind) {
    case K::authentication:
      return lanGrpcFailureSentence(G::authentication);
    case K::authorization:
      return lanGrpcFailureSentence(G::authorization);
    case K::invalidRequest:
      return lanGrpcFailureSentence(G::invalidRequest);
    case K::notFound:
      return lanGrpcFailureSentence(G::notFound);
    case K::conflict:
      return lanGrpcFailureSentence(G::conflict);
    case K::timeout:
      return lanGrpcFailureSentence(G::timeout, besideNextStep);
    case K::connection:
      return lanGrpcFailureSentence(G::connection);
    case K::resourceExhausted:
      return lanGrpcFailureSentence(G::resourceExhausted);
    case K::security:
      return {"lan.failure.security", "安全校验未通过，本次操作未执行。请检查证书或登录状态"};
    case K::plugin:
      return {"lan.failure.plugin", "所需组件当前不可用，本次操作未完成。请检查组件健康状态"};
    case K::internal:
      break;
  }
  return lanGrpcFailureSentence(G::internal);
}

core::feedback::AppFeedbackMessageForm lanErrorForm(const std::exception_ptr& error) {
  try {
    // Rethrowing a null exception_ptr is undefined, so a null error skips the throw and ends as
    // bare. The first handler that matches wins: a type derived from another one listed here has
    // to stand above its base. A StateError has no handler of its own here and also ends as bare,
    // although lanErrorTextBeside has a sentence for it.
    if (error) std::rethrow_exception(error);
  } catch (const LanServiceRefusal& refusal) {
    return refusal.publicText() ? core::feedback::AppFeedbackMessageForm::explainsItself
                                : core::feedback::AppFeedbackMessageForm::bare;
  } catch (const core::paging::PagingFailure&) {
    // A listing cut short is local: no service's id, only the guidance.
    return core::feedback::AppFeedbackMessageForm::namesDiagnosticId;
  } catch (const core::services::GrpcStatusError&) {
    return core::feedback::AppFeedbackMessageForm::namesDiagnosticId;
  } catch (const core::services::GrpcPublicFailure&) {
    return core::feedback::AppFeedbackMessageForm::namesDiagnosticId;
  } catch (const core::services::CommonPublicFailure&) {
    return core::feedback::AppFeedbackMessageForm::namesDiagnosticId;
  } catch (...) {
  }
  return core::feedback::AppFeedbackMessageForm::bare;
}

QString lanErrorTextBeside(const QWidget* context, const std::exception_ptr& error, bool besideNextStep) {
  // This is the answer when nothing below replaces it: a null error and an exception of an
  // unlisted type both read as the internal sentence, without an id.
  LanFailureSentence sentence = lanGrpcFailureSentence(core::services::GrpcPublicFailureKind::internal);
  QString diagnosticId;
  try {
    if (error) std::rethrow_exception(error);
  } catch (const LanServiceRefusal& refusal) {
    // The refusal's own words are returned as they are, with no lookup and no diagnostic id added.
    return refusal.message();
  } catch (const core::paging::PagingFailure& e) {
    return core::paging::pagingFailureText(context, e);
  } catch (const core::services::GrpcStatusError& e) {
    // The raw status is first converted to a public failure, so that the kind and the id come from
    // the same object.
    const auto failure = core::services::grpcPublicFailureFromError(e);
    sentence = lanGrpcFailureSentence(failure.kind(), besideNextStep);
    diagnosticId = failure.diagnosticId();
  } catch (const core::services::GrpcPublicFailure& e) {
    sentence = lanGrpcFailureSentence(e.kind(), besideNextStep);
    diagnosticId = e.diagnosticId();
  } catch (const core::services::CommonPublicFailure& e) {
    sentence = lanCommonFailureSentence(e.kind(), besideNextStep);
    diagnosticId = e.diagnosticId();
  } catch (const core::services::StateError&) {
    // No channel to the node agent yet.
    sentence = lanGrpcFailureSentence(core::services::GrpcPublicFailureKind::connection);
  } catch (...) {
  }
  // The sentence is translated first and then placed into a second translated template. A timeout
  // with the id abc gives the timeout sentence followed by （诊断编号：abc）; with no id the sentence
  // stands alone.
  const QString text = lanTr(context, sentence.key, sentence.fallback);
  return diagnosticId.isEmpty() ? text
                                : lanTr(context, "lan.failure.with_id", "{text}（诊断编号：{id}）",
                                        {{"text", text}, {"id", diagnosticId}});
}

}  // namespace

QString lanErrorText(const QWidget* context, const std::exception_ptr& error) {
  // The text stands alone here, so a timeout keeps its advice to refresh before trying again.
  return lanErrorTextBeside(context, error, false);
}

LanFeedbackFailure lanFeedbackFailure(const QWidget* context, const std::exception_ptr& error) {
  // The form has to be known before the text, because it decides whether the advice is left out. A
  // GrpcPublicFailure of kind timeout gives namesDiagnosticId, so the flag is true and the brief
  // sentence is used, still with its id.
  const auto form = lanErrorForm(error);
  // Every form but a text that explains itself gets the guidance lines, a next step among them.
  return {form, lanErrorTextBeside(context, error, form != core::feedback::AppFeedbackMessageForm::explainsItself)};
}

core::widgets::ThemedIcon* lanIcon(QWidget* parent, const QString& name, int size, LanColorOf color) {
  auto* icon = new core::widgets::ThemedIcon(parent, name, size, std::move(color));
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  return icon;
}

QColor lanAlpha(QColor color, double alpha) {
  // Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with a factor
  // of 0.12 ends at 0.06. The colour is a copy, so the caller's stays as it was.
  color.setAlphaF(color.alphaF() * alpha);
  return color;
}

QWidget* thinBusyBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // A range whose minimum and maximum are both 0 puts QProgressBar in its busy state, with no
  // percentage.
  bar->setRange(0, 0);
  core::widgets::styleTrackBar(bar, 2);
  return bar;
}

LanBadge::LanBadge(const QString& text, LanColorOf color, int maxWidth, QWidget* parent, const QString& icon, bool button)
    : QFrame(parent), label_(new core::widgets::ElidedText(text, this)), color_(std::move(color)), iconName_(icon) {
  // restyle builds its style sheet selector from this object name.
  setObjectName(QStringLiteral("lan_badge"));
  setMaximumWidth(maxWidth);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(7, 2, 7, 2);
  row->setSpacing(3);
  if (!icon.isEmpty()) {
    icon_ = new QLabel(this);
    icon_->setFixedSize(12, 12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
  }
  label_->setTextRole(core::theme::TextRole::labelSmall);
  label_->setMaxLines(1);
  // Reads color_ when the label asks for its colour, so setColor reaches the text without handing
  // the label a new function.
  label_->setColorOf([this](const QWidget*) { return color_(this); });
  label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  row->addWidget(label_, 1, Qt::AlignVCenter);
  // The flag decides only what is announced and the accessible press. Pointer, focus and keys work
  // once setOnTap has been called, and until then the press finds onTap_ empty and does nothing.
  if (button) {
    // Pressable through the accessibility tree as it is by pointer and keyboard.
    core::widgets::setAccessiblePress(this, [this] {
      if (onTap_) onTap_();
    });
  } else {
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
  }
  // Holds the full text, since the one-line label may have to cut it to fit maxWidth.
  setAccessibleName(text);
  core::theme::onThemeChange(this, [this] { restyle(); });
}

void LanBadge::setOnTap(std::function<void()> onTap) {
  // The accessible role is not changed here, so a badge meant to be tapped also needs button set
  // in the constructor.
  onTap_ = std::move(onTap);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void LanBadge::mousePressEvent(QMouseEvent* event) {
  // A badge without a tap leaves the press to the row it sits on.
  if (!onTap_ || !pointer_.press(*this, *event)) QFrame::mousePressEvent(event);
}

void LanBadge::mouseReleaseEvent(QMouseEvent* event) {
  if (!onTap_ || !pointer_.release(*this, *event)) {
    QFrame::mouseReleaseEvent(event);
    return;
  }
  onTap_();
}

void LanBadge::keyPressEvent(QKeyEvent* event) {
  // Return is the main key and Enter the one on the keypad. A handled key stops here; the rest go
  // to QFrame, which lets them travel on to the parent.
  if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    onTap_();
    return;
  }
  QFrame::keyPressEvent(event);
}

void LanBadge::setText(const QString& text) {
  label_->setText(text);
  setAccessibleName(text);
  restyle();
}

void LanBadge::setColor(LanColorOf color) {
  color_ = std::move(color);
  restyle();
}

void LanBadge::restyle() {
  const QColor c = color_(this);
  // The selector names this one object because a QLabel is a QFrame too: a plain QFrame rule would
  // draw the border and tint around the icon as well. HexArgb keeps the alpha in the colour name;
  // the default format drops it and the light tint would turn solid.
  setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 9px; }")
                    .arg(objectName(), lanAlpha(c, 0.12).name(QColor::HexArgb), lanAlpha(c, 0.45).name(QColor::HexArgb)));
  // The colour is baked into the pixmap, so it has to be made again for each new colour, and at
  // the screen's pixel ratio to stay sharp.
  if (icon_) icon_->setPixmap(core::theme::MaterialIcons::pixmap(iconName_, 12, c, devicePixelRatioF()));
  label_->update();
}

LanSwitch::LanSwitch(QWidget* parent, bool compact) : QAbstractButton(parent), compact_(compact) {
  // Without this a QAbstractButton never becomes checked and emits no toggled, so paintEvent would
  // draw the off state for good.
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  core::widgets::setAccessibleRole(this, QAccessible::CheckBox);
  bound_ = new core::widgets::StoreBoundSwitch(this);
}

void LanSwitch::setShown(bool on) {
  bound_->show(on);
  // Asks for a repaint even when the value given is the one already shown.
  update();
}

void LanSwitch::setWrite(std::function<void(bool)> write) { bound_->setWrite(std::move(write)); }

QSize LanSwitch::sizeHint() const { return compact_ ? QSize(40, 24) : QSize(48, 28); }

void LanSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  const QSizeF size = sizeHint();
  // The track keeps the size of the hint and sits in the middle however large the widget is. At 60
  // by 28 the normal switch is shifted by (60 - 48) / 2 = 6, and the inset of 1 leaves a track of
  // 46 by 26 starting at x = 7. The inset also makes room for half of the 2-wide outline.
  const QRectF track = QRectF(QPointF(0, 0), size)
                           .translated((width() - size.width()) / 2.0, (height() - size.height()) / 2.0)
                           .adjusted(1, 1, -1, -1);
  const bool on = isChecked();
  QColor fill = on ? toQColor(scheme.primary) : toQColor(scheme.surfaceContainerHighest);
  QColor outline = on ? fill : toQColor(scheme.outline);
  QColor thumb = on ? toQColor(scheme.onPrimary) : toQColor(scheme.outline);
  // Being disabled replaces the colours of both states; the size and place of the thumb still tell
  // on from off.
  if (!isEnabled()) {
    fill = lanAlpha(toQColor(scheme.onSurface), 0.12);
    outline = lanAlpha(toQColor(scheme.onSurface), 0.12);
    thumb = lanAlpha(toQColor(scheme.onSurface), 0.38);
  }
  painter.setPen(QPen(outline, 2));
  painter.setBrush(fill);
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // The thumb is larger when on: a 26-high track gives a radius of 9 on and 7 off, a compact
  // 22-high one 7 and 5. Its centre lies half the track's height from the end, which is the centre
  // of the rounded cap.
  const double r = on ? track.height() / 2 - 4 : track.height() / 2 - 6;
  const QPointF c(on ? track.right() - track.height() / 2 : track.left() + track.height() / 2, track.center().y());
  painter.setPen(Qt::NoPen);
  painter.setBrush(thumb);
  painter.drawEllipse(c, r, r);
  if (hasFocus()) {
    painter.setPen(QPen(toQColor(scheme.primary), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), track.height() / 2 + 2, track.height() / 2 + 2);
  }
}

LanPageBar::LanPageBar(QWidget* parent)
    : QWidget(parent),
      leading_(core::widgets::themedIconButton(
          this, QStringLiteral("lan_page_back"), QStringLiteral("arrow_back"), 22,
          [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurface); })),
      title_(core::widgets::plainLabel({}, this)),
      row_(new QHBoxLayout(this)),
      actions_(new QHBoxLayout) {
  row_->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::lg, Spacing::md);
  row_->setSpacing(Spacing::sm);
  leading_->hide();
  // Connected once and routed through onLeading_, so setLeading can swap the action as often as it
  // likes without piling up connections.
  connect(leading_, &QToolButton::clicked, this, [this] {
    if (onLeading_) onLeading_();
  });
  row_->addWidget(leading_);
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  core::widgets::setAccessibleRole(title_, QAccessible::Heading);
  // With the Ignored policy a long title does not ask for its full width and so cannot widen the
  // page. It takes what the leading control and the actions leave over, down to 40.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  title_->setMinimumWidth(40);
  row_->addWidget(title_, 1);
  actions_->setSpacing(Spacing::xxs);
  row_->addLayout(actions_);
}

void LanPageBar::setTitle(const QString& title) {
  // The title may be squeezed to its minimum width, so the accessible name and the tooltip carry
  // it whole. Both have to be set along with the text, or they would go on telling the old title.
  core::widgets::setPlainText(title_, title);
  title_->setAccessibleName(title);
  title_->setToolTip(core::widgets::plainToolTip(title));
}

QString LanPageBar::title() const { return title_->text(); }

void LanPageBar::setLeading(const QString& icon, const QString& tip, std::function<void()> onPressed) {
  // Stored before the icon is looked at, so hiding the control also replaces the previous callback
  // and releases what it captured.
  onLeading_ = std::move(onPressed);
  if (icon.isEmpty()) {
    leading_->hide();
    return;
  }
  core::widgets::setThemedIcon(
      leading_, icon, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurface); }, 22);
  core::widgets::setTipAndName(leading_, tip);
  leading_->show();
}

void LanPageBar::addAction(QWidget* action) { actions_->addWidget(action); }

// Each new widget goes directly after the title, ahead of those added before. With the leading
// control at 0 and the title at 1, the first lands at 2; a second also lands at 2 and pushes the
// first to 3.
void LanPageBar::addTrailingText(QWidget* widget) { row_->insertWidget(row_->indexOf(title_) + 1, widget); }

}  // namespace features::lan_sharing
