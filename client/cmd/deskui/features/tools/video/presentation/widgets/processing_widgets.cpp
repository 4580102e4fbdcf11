/*
 * Draws the controls that show a video operation's state: the button that starts it, the card
 * shown while it runs and a line marked open or done. The button and the status line keep their
 * state in fields and redraw from them in apply(), so a setter stores first and applies
 * afterwards. The card gets its texts and cancel action once, at construction, and later changes
 * its colours with the theme and its size through fitTo().
 */
#include "features/tools/video/presentation/widgets/processing_widgets.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/themed_parts.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

}  // namespace

ProcessButton::ProcessButton(QString label, QString icon, std::function<void()> onPress, bool processing,
                             QColor color, QWidget* parent)
    : QPushButton(parent) {
  setObjectName(QStringLiteral("video_full_process_button"));
  setAutoDefault(false);
  setFixedHeight(52);
  setIconSize(QSize(20, 20));
  setCursor(Qt::PointingHandCursor);
  ring_ = new core::widgets::ProgressRing(20, true, this);
  // The ring lies over the button, so mouse events have to pass through it to reach the button.
  ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
  ring_->hide();
  // The handler is read from the field at the time of the click, so setState() can replace it
  // without connecting again.
  connect(this, &QPushButton::clicked, this, [this] {
    if (!processing_ && onPress_) onPress_();
  });
  label_ = std::move(label);
  icon_ = std::move(icon);
  onPress_ = std::move(onPress);
  processing_ = processing;
  color_ = color;
  // Comes after the fields are filled, because the callback runs apply(), which reads all of them.
  followVideoTheme(this, [this] { apply(); });
}

void ProcessButton::setState(QString label, QString icon, std::function<void()> onPress, bool processing,
                             QColor color) {
  label_ = std::move(label);
  icon_ = std::move(icon);
  onPress_ = std::move(onPress);
  processing_ = processing;
  color_ = color;
  apply();
}

void ProcessButton::apply() {
  // A button without a handler is disabled just like one that is processing, so passing an empty
  // function is the way to switch it off.
  const bool enabled = !processing_ && static_cast<bool>(onPress_);
  const QString shown = processing_ ? videoText(this, "video_tools.processing", "Processing...") : label_;
  setText(shown);
  setAccessibleName(shown);
  setEnabled(enabled);
  const QColor fg = toQColor(ThemeContextX::scheme(this).onPrimary);
  QColor fill = color_.isValid() ? color_ : toQColor(ThemeContextX::scheme(this).primary);
  // setAlphaF replaces the alpha, so a disabled button has a fill of 0.4 opacity whatever alpha
  // its colour had.
  if (!enabled) fill.setAlphaF(0.4);
  setStyleSheet(QStringLiteral("QPushButton#video_full_process_button { background: %1; color: %2; border: none; "
                               "border-radius: 14px; font-size: 16px; font-weight: 600; padding: 0 20px; min-height: 52px; "
                               "max-height: 52px; }")
                    .arg(videoCss(fill), videoCss(fg)));
  if (processing_) {
    // A transparent icon keeps 20 px free beside the text, and the ring is placed over that gap.
    // With no icon the text would be centred alone and the ring would cover part of it.
    QPixmap blank(20, 20);
    blank.fill(Qt::transparent);
    setIcon(QIcon(blank));
  } else {
    setIcon(icon_.isEmpty() ? QIcon() : core::theme::MaterialIcons::icon(icon_, fg, 20));
  }
  ring_->setVisible(processing_);
  if (processing_) {
    const int text = fontMetrics().horizontalAdvance(shown);
    // Centres ring, gap and text as one group. On a button 300 wide with a text of 100, the group
    // takes 20 + 8 + 100 = 128, so the ring starts at x = 86; at the fixed height of 52 it sits at
    // y = 16. On a narrow button x does not go below 8.
    ring_->move(std::max(8, (width() - (20 + 8 + text)) / 2), (height() - 20) / 2);
    ring_->raise();
  }
}

void ProcessButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  // The ring is placed by hand, so its position has to be worked out again for the new width. When
  // idle, the button's own layout is enough.
  if (processing_) apply();
}

int ProcessingCard::cardWidthFor(int available) {
  // No usable width, or Qt's "unlimited" maximum, gives the full 560. Otherwise 40 is kept free in
  // total: 700 gives 560, 400 gives 360, and 40 or less gives 0.
  if (available <= 0 || available >= QWIDGETSIZE_MAX) return 560;
  return std::clamp(available - 40, 0, 560);
}

ProcessingCard::ProcessingCard(QColor color, std::function<void()> onCancel, QString message, bool withCancelButton,
                               QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("video_processing_card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::xxxl));
  column->setSpacing(Spacing::xl);
  column->setAlignment(Qt::AlignHCenter);
  ring_ = new core::widgets::ProgressRing(60, false, this);
  ring_->setObjectName(QStringLiteral("video_processing_ring"));
  column->addWidget(ring_, 0, Qt::AlignHCenter);
  // An empty message falls back to the translated "Processing..." text, so the label is not left
  // blank by a caller that gives none.
  const QString text = message.isEmpty() ? videoText(this, "video_tools.processing", "Processing...") : message;
  message_ = new QLabel(text, this);
  message_->setObjectName(QStringLiteral("video_processing_message"));
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  core::theme::setTextRole(message_, core::theme::TextRole::titleMedium);
  column->addWidget(message_);
  auto* note = new QLabel(videoText(this, "video_tools.progress_unavailable",
                                    "Real-time progress is not available from the backend"),
                          this);
  note->setObjectName(QStringLiteral("video_processing_note"));
  note->setTextFormat(Qt::PlainText);
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  core::theme::setTextRole(note, core::theme::TextRole::bodySmall);
  column->addWidget(note);
  if (withCancelButton) {
    cancel_ = new QPushButton(videoText(this, "video_tools.cancel_waiting", "Cancel waiting"), this);
    cancel_->setObjectName(QStringLiteral("video_full_cancel_processing"));
    cancel_->setAutoDefault(false);
    core::theme::setVariant(cancel_, "variant", "outlined");
    // A cancel button requested without an action is still shown, but disabled, so the card keeps
    // its layout.
    cancel_->setEnabled(static_cast<bool>(onCancel));
    // Keeps its own copy of the action, fixed for the life of the card, unlike the handler of
    // ProcessButton, which can be exchanged.
    connect(cancel_, &QPushButton::clicked, this, [onCancel] {
      if (onCancel) onCancel();
    });
    column->addWidget(cancel_, 0, Qt::AlignHCenter);
  }
  // Is given the object name, so the name has to be set before this call.
  core::widgets::styleBox(
      this, objectName(), [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHigh); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 20);
  // The theme colours are looked up anew in the callback, while the ring keeps the colour passed
  // in. The note is a child of the card, so the captured pointer lives as long as the card does.
  followVideoTheme(this, [this, note, color] {
    const auto& s = ThemeContextX::scheme(this);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(videoCss(videoMutedColor(this))));
    // The card may have been built without a cancel button.
    if (cancel_ != nullptr) {
      cancel_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toQColor(s.primary), 18));
    }
    ring_->setStyleSheet(QStringLiteral("color: %1;").arg(videoCss(color)));
  });
}

void ProcessingCard::fitTo(int availableWidth) {
  // Takes the room around the card, not the card's own width, and the compact check below uses
  // that same number. With 400 available the card is 360 wide, which leaves 328 for the texts at a
  // margin of 16, or 296 at 32.
  setFixedWidth(cardWidthFor(availableWidth));
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(availableWidth);
  const int margin = compact ? 16 : 32;
  layout()->setContentsMargins(margin, margin, margin, margin);
  layout()->setSpacing(compact ? 12 : 16);
  ring_->setFixedSize(compact ? 48 : 60, compact ? 48 : 60);
}

StatusIndicator::StatusIndicator(QString label, bool done, QWidget* parent)
    : QWidget(parent), done_(done), label_(std::move(label)) {
  setObjectName(QStringLiteral("video_status_indicator"));
  setMaximumWidth(300);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  // Reads done_ when it is called, not when it is created, so the icon and the text can share it
  // and both follow a later change of state.
  const auto colorOf = [this](const QWidget* w) {
    return done_ ? videoAccentColor(w, VideoAccent::success) : videoMutedColor(w);
  };
  // The unchecked icon is just a starting value; apply() at the end of the constructor sets the
  // one that fits done_.
  icon_ = new core::widgets::ThemedIcon(this, QStringLiteral("radio_button_unchecked"), 18, colorOf);
  row->addWidget(icon_);
  text_ = new core::widgets::ElidedText(label_, this);
  text_->setMaxLines(1);
  text_->setColorOf(colorOf);
  row->addWidget(text_, 1);
  apply();
}

void StatusIndicator::setDone(bool done) {
  // An unchanged value returns early, so callers can report the state repeatedly without causing a
  // restyle.
  if (done == done_) return;
  done_ = done;
  apply();
}

void StatusIndicator::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  apply();
}

void StatusIndicator::apply() {
  icon_->setIcon(done_ ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"));
  text_->setText(label_);
  text_->setTextRole(done_ ? core::theme::TextRole::labelLarge : core::theme::TextRole::bodyMedium);
  // The visible text is limited to one line and may be shortened, so the full label is given to
  // screen readers separately.
  text_->setAccessibleName(label_);
  // The colour depends on done_ as well, so a repaint is requested even if the text itself is
  // unchanged.
  text_->update();
}

}  // namespace features::video_tools
