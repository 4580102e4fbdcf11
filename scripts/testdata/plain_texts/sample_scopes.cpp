// The plain-text checker's fixture: a variable is its declaration, not its name.
#include <QLabel>

#include "core/widgets/plain_text.h"

void showPlain(QWidget* parent, const Answer& answer) {
  auto* text = new QLabel(parent);
  text->setTextFormat(Qt::PlainText);
  text->setText(answer.name);
}

// The same name in another function is another label, and the lambda sees this one.
void showRich(QWidget* parent, const Answer& answer) {
  auto* text = new QLabel(answer.name, parent);  // expect: label
  connect(parent, &Sample::changed, parent, [text, answer] { text->setText(answer.other); });  // expect: label
}

void showBoth(QWidget* parent, const Answer& answer) {
  auto* text = core::widgets::plainLabel(QString(), parent);
  if (answer.nested) {
    auto* text = new QLabel(parent);
    text->setText(answer.name);  // expect: label
  }
  text->setText(answer.name);
}

// A parameter is whatever its callers pass, however the function changes it, even when another
// function's variable of its name holds only a literal.
void tips(QWidget* w, QString tip, const QString& note = QString()) {
  tip = tip.trimmed();
  w->setToolTip(tip);  // expect: tooltip
  w->setToolTip(note);  // expect: tooltip
}

void literalTips(QWidget* w) {
  const QString tip = tr(w, "sample.tip", "刷新");
  const QString note = tr(w, "sample.note", "备注");
  w->setToolTip(tip);
  w->setToolTip(note);
}

// Only the text of a conditional counts, not its condition.
void busyText(QLabel* label, const Answer& answer) {
  label->setText(answer.busy ? tr(label, "sample.busy", "忙") : tr(label, "sample.idle", "空闲"));
  label->setText(answer.busy ? answer.name : tr(label, "sample.idle", "空闲"));  // expect: label
}
