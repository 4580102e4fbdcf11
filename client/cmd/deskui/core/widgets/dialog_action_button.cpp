/*
 * Draws a push button with a label fitted to its current width at each paint, while text() stays
 * as it was set. shownTextFor() picks the form of the label, using chrome() for the room around
 * the text and wrappedLines() for the breaks. Painting, the tooltip and heightForWidth() all go
 * through it, so they agree on what is shown. In wrap mode, resizes and font or style changes end
 * in fitHeight(), which makes the computed height the minimum.
 */
#include "core/widgets/dialog_action_button.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

#include <algorithm>

namespace core::widgets {

DialogActionButton::DialogActionButton(const QString& text, TextFit fit, QWidget* parent)
    : QPushButton(text, parent), fit_(fit) {
  QSizePolicy policy(QSizePolicy::Preferred, fit_ == TextFit::wrap ? QSizePolicy::Minimum : QSizePolicy::Fixed);
  policy.setHeightForWidth(fit_ == TextFit::wrap);
  setSizePolicy(policy);
}

QSize DialogActionButton::chrome() const {
  const QSize hint = QPushButton::sizeHint();
  const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
  return {std::max(0, hint.width() - textSize.width()), std::max(0, hint.height() - textSize.height())};
}

QStringList DialogActionButton::wrappedLines(int textWidth) const {
  QStringList lines;
  QTextLayout layout(text(), font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(1, textWidth));
    // The space at which a line was broken still belongs to that line; trimming keeps it from
    // shifting the centred text.
    lines.append(text().mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return lines;
}

QString DialogActionButton::shownTextFor(int width) const {
  const QString full = text();
  if (width >= QPushButton::sizeHint().width()) {
    return full;
  }
  // If the hint is 100 wide and the text 70, the chrome is 30. A button 80 wide then leaves 50 for
  // the text, so the label is elided or wrapped.
  const int room = std::max(1, width - chrome().width());
  if (fontMetrics().horizontalAdvance(full) <= room) {
    return full;
  }
  if (fit_ == TextFit::wrap) {
    return wrappedLines(room).join(QLatin1Char('\n'));
  }
  return fontMetrics().elidedText(full, Qt::ElideRight, room);
}

QSize DialogActionButton::minimumSizeHint() const {
  // Narrow enough to fit any dialog; the label gives way (an ellipsis, or one character a line).
  const int least = fit_ == TextFit::wrap ? fontMetrics().averageCharWidth() * 2
                                          : fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2;
  return {chrome().width() + least, QPushButton::sizeHint().height()};
}

int DialogActionButton::heightForWidth(int width) const {
  const int oneLine = QPushButton::sizeHint().height();
  if (fit_ != TextFit::wrap) {
    return oneLine;
  }
  // Measured as the style draws it, so the lines' spacing matches the font's.
  const QSize lines = fontMetrics().size(Qt::TextShowMnemonic, shownTextFor(width));
  // With a one-line hint of 32 and text 16 high, the chrome takes 16; lines measuring 48 together
  // then need 64.
  return std::max(oneLine, chrome().height() + lines.height());
}

void DialogActionButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  fitHeight();
  // Decided anew at each resize, so a button that grows wide enough loses its tooltip again.
  const bool cut = fit_ == TextFit::elide && shownText() != text();
  setToolTip(cut ? text() : QString());
}

void DialogActionButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // Either change can alter the text's measurements while the width stays the same, when no resize
  // would come to correct the height.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    fitHeight();
  }
}

void DialogActionButton::fitHeight() {
  // Nested layouts do not pass a height-for-width up to the dialog, so a wrapped label
  // claims the height of its lines itself.
  if (fit_ != TextFit::wrap) {
    return;
  }
  const int needed = heightForWidth(width());
  // A new minimum height can cause another resize, which leads back here. The needed height
  // depends on the width and not on the current height, so this comparison ends the round.
  if (needed != minimumHeight()) {
    setMinimumHeight(needed);
  }
}

void DialogActionButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text = shownText();
  painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace core::widgets
