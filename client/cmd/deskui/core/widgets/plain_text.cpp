#include "core/widgets/plain_text.h"

#include "core/widgets/outside_text.h"

#include <QLabel>
#include <QTextDocument>

namespace core::widgets {

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  setPlainText(label, text);
  return label;
}

void setPlainText(QLabel* label, const QString& text) {
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
}

QString plainToolTip(const QString& full) {
  // A tooltip is laid out whole each time it shows: of outside text it shows the start.
  const QString text = textStart(full, kToolTipChars, kToolTipLines).text;
  // Text that Qt would not read as markup stays as it is (a screen reader reads the tooltip too).
  if (!Qt::mightBeRichText(text)) {
    return text;
  }
  // Escaped text alone would be taken for plain and show its entities; the paragraph makes the
  // tooltip rich so that the entities read back as the characters, and pre-wrap keeps the
  // layout that plain text would have had.
  return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

void setPlainToolTip(QWidget* widget, const QString& text) {
  widget->setToolTip(plainToolTip(text));
}

QString escapeMnemonics(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace core::widgets
