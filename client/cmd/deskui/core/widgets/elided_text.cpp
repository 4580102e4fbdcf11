#include "core/widgets/elided_text.h"

#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/outside_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace core::widgets {

namespace {

// More characters than any line of the widest window holds.
constexpr int kLineChars = 1000;

}  // namespace

ElidedText::ElidedText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleRole(this, QAccessible::StaticText);
  setAccessibleName(text);
}

void ElidedText::setText(const QString& text) {
  // The same text again moves nothing: no layout pass for a list's unchanged rows.
  if (text == text_ && accessibleName() == text) return;
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

void ElidedText::setMaxLines(int lines) {
  maxLines_ = lines;
  updateGeometry();
  update();
}

void ElidedText::setTextRole(core::theme::TextRole role) { core::theme::setTextRole(this, role); }

void ElidedText::setColorOf(ColorOf colorOf) {
  colorOf_ = std::move(colorOf);
  update();
}

void ElidedText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void ElidedText::setLineHeight(double factor) {
  lineHeight_ = factor;
  lineHeightOfSize_ = 0;
  updateGeometry();
}

void ElidedText::setLineHeightOfFontSize(double factor) {
  lineHeightOfSize_ = factor;
  lineHeight_ = 1.0;
  updateGeometry();
}

double ElidedText::lineStep() const {
  const QFontMetricsF fm(font());
  const double size = font().pixelSize() > 0 ? font().pixelSize() : font().pointSizeF() * logicalDpiY() / 72.0;
  return std::ceil(std::max(fm.height() * lineHeight_, lineHeightOfSize_ * size));
}

ElidedText::Laid ElidedText::layoutFor(int width) const {
  Laid laid;
  const QFontMetricsF fm(font());
  const double step = lineStep();
  if (width <= 0 || text_.isEmpty()) {
    laid.height = text_.isEmpty() ? 0 : static_cast<int>(step);
    return laid;
  }
  // A few lines show no more than their start: outside text of any length costs the lines shown.
  const QString laidText = maxLines_ > 0 ? textStart(text_, maxLines_ * kLineChars, maxLines_ + 1).text : text_;
  const QStringList paragraphs = laidText.split(QLatin1Char('\n'));
  bool cut = false;
  for (qsizetype index = 0; index < paragraphs.size(); ++index) {
    const QString& paragraph = paragraphs.at(index);
    QTextLayout layout(paragraph, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) {
        break;
      }
      line.setLineWidth(width);
      if (maxLines_ > 0 && laid.lines.size() == maxLines_ - 1) {
        // The last allowed line takes the rest of the text, cut to fit.
        const QString rest = paragraph.mid(line.textStart());
        const bool more = index < paragraphs.size() - 1;
        const QString shown = fm.elidedText(rest + (more ? QStringLiteral("…") : QString()), Qt::ElideRight, width);
        laid.lines.append(shown);
        laid.elided = shown != rest;
        cut = true;
        break;
      }
      laid.lines.append(paragraph.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (cut) {
      break;
    }
  }
  if (laidText.size() != text_.size()) laid.elided = true;
  laid.height = static_cast<int>(step * laid.lines.size());
  return laid;
}

int ElidedText::lineCountForWidth(int width) const { return static_cast<int>(layoutFor(width).lines.size()); }

int ElidedText::heightForWidth(int width) const { return layoutFor(width).height; }

bool ElidedText::isElided() const {
  const Laid laid = layoutFor(width());
  return laid.elided || height() < laid.height;
}

QSize ElidedText::sizeHint() const {
  const QFontMetricsF fm(font());
  // Its start is enough to know whether it is wider than the widest hint.
  const int natural = static_cast<int>(std::ceil(fm.horizontalAdvance(text_.left(kLineChars)))) + 2;
  const int width = std::min(natural, 480);
  return {width, heightForWidth(width)};
}

QSize ElidedText::minimumSizeHint() const {
  const QFontMetricsF fm(font());
  return {static_cast<int>(fm.averageCharWidth() * 4), static_cast<int>(std::ceil(fm.height()))};
}

void ElidedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font());
  painter.setPen(colorOf_ ? colorOf_(this)
                          : core::theme::toQColor(core::theme::ThemeContextX::semantic(this).textPrimary));
  const QFontMetricsF fm(font());
  const double step = lineStep();
  const Laid laid = layoutFor(width());
  // The block of lines keeps to the top unless the alignment asks for the middle or bottom of
  // a box taller than the text (a title laid over a whole bar).
  const double block = step * static_cast<double>(laid.lines.size());
  double y = (step - fm.height()) / 2;
  if (alignment_ & Qt::AlignVCenter) {
    y += std::max(0.0, (height() - block) / 2);
  } else if (alignment_ & Qt::AlignBottom) {
    y += std::max(0.0, height() - block);
  }
  const auto horizontal = alignment_ & Qt::AlignHorizontal_Mask;
  for (const QString& line : laid.lines) {
    painter.drawText(QRectF(0, y, width(), fm.height()), static_cast<int>(horizontal | Qt::AlignVCenter), line);
    y += step;
  }
}

void ElidedText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

}  // namespace core::widgets
