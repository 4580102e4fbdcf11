// The plain-text checker's fixture for mnemonics: outside text on a button, menu or tab keeps "&".
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "core/widgets/plain_text.h"

using core::widgets::escapeMnemonics;

class ChipButton : public QPushButton {};

void showNames(QWidget* parent, const Answer& answer, QTabWidget* tabs, QGroupBox* group, bool busy) {
  auto* button = new QPushButton(parent);
  button->setText(answer.name);  // expect: mnemonic
  button->setText(escapeMnemonics(answer.name));
  button->setText(tr(parent, "sample.open", "打开"));
  button->setText(tr(parent, "sample.open_named", "打开 {name}", {{QStringLiteral("name"), answer.name}}));  // expect: mnemonic
  button->setText(busy ? tr(parent, "sample.busy", "忙") : tr(parent, "sample.idle", "空闲"));
  button->setText(QStringLiteral("  ") + button->text());
  auto* chip = new ChipButton;
  chip->setText(answer.name);  // expect: mnemonic
  auto* check = new QCheckBox(answer.name, parent);  // expect: mnemonic
  auto* kept = new QCheckBox(escapeMnemonics(answer.name), parent);
  QMenu menu(parent);
  menu.addAction(answer.name, parent, [] {});  // expect: mnemonic
  menu.addAction(QIcon(), escapeMnemonics(answer.name));
  menu.addAction(core::theme::icon(answer.icon), tr(parent, "sample.copy", "复制"));
  menu.addMenu(answer.title);  // expect: mnemonic
  QMenu titled(answer.title, parent);  // expect: mnemonic
  auto* action = new QAction(answer.name, parent);  // expect: mnemonic
  action->setText(answer.other);  // expect: mnemonic
  tabs->addTab(parent, answer.title);  // expect: mnemonic
  tabs->setTabText(answer.index, escapeMnemonics(answer.title));
  group->setTitle(answer.title);  // expect: mnemonic
  QButtonGroup choices;
  choices.addButton(check, 1);
  parts.sync(answer.items, [](QPushButton& row, const Item& item) { row.setText(item.name); });  // expect: mnemonic
}

// A label with a buddy reads "&" as a mnemonic even as plain text; one without reads it as it is.
void showCaptions(QWidget* parent, const Answer& answer, QLineEdit* field) {
  auto* caption = new QLabel(parent);
  caption->setTextFormat(Qt::PlainText);
  caption->setText(answer.name);  // expect: mnemonic
  caption->setText(escapeMnemonics(answer.name));
  caption->setText(tr(parent, "sample.name", "名称"));
  caption->setBuddy(field);
  core::widgets::setPlainText(caption, answer.title);  // expect: mnemonic
  auto* named = new QLabel(answer.title, parent);  // expect: mnemonic
  named->setTextFormat(Qt::PlainText);
  named->setBuddy(field);
  auto* loose = new QLabel(parent);
  loose->setTextFormat(Qt::PlainText);
  loose->setText(answer.name);
}
