// The plain-text checker's fixture: two makers of one name in two namespaces; only the one that
// sets plain text makes plain labels, however its call is written.
#include <QLabel>

namespace sample::plain_parts {
QLabel* textLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}
}  // namespace sample::plain_parts

namespace sample::rich_parts {
QLabel* textLabel(QWidget* parent) { return new QLabel(parent); }
}  // namespace sample::rich_parts

namespace rich = sample::rich_parts;

namespace sample {

void showMakers(QWidget* parent, const Answer& answer) {
  plain_parts::textLabel(parent)->setText(answer.name);
  rich_parts::textLabel(parent)->setText(answer.name);  // expect: label
  rich::textLabel(parent)->setText(answer.name);  // expect: label
  auto* kept = ::sample::plain_parts::textLabel(parent);
  kept->setText(answer.name);
  auto* shown = rich::textLabel(parent);
  shown->setText(answer.name);  // expect: label
}

namespace plain_parts {
void showOwn(QWidget* parent, const Answer& answer) { textLabel(parent)->setText(answer.name); }
}  // namespace plain_parts

namespace rich_parts {
void showOwn(QWidget* parent, const Answer& answer) {
  auto* own = textLabel(parent);
  own->setText(answer.name);  // expect: label
}
}  // namespace rich_parts

}  // namespace sample
