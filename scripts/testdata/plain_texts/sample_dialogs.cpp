// The plain-text checker's fixture for message boxes: each faulty line says what it expects.
#include <QMessageBox>

void confirmAnswer(QWidget* parent, const Answer& answer, const QString& title) {
  QMessageBox::warning(parent, tr(parent, "sample.title", "提示"), answer.message);  // expect: message
  QMessageBox::information(parent, answer.title, tr(parent, "sample.done", "完成"));
  QMessageBox box(QMessageBox::Warning, title, answer.message, QMessageBox::Ok, parent);  // expect: message
  QMessageBox plainBox(QMessageBox::Warning, title, answer.message, QMessageBox::Ok, parent);
  plainBox.setTextFormat(Qt::PlainText);
  plainBox.setInformativeText(answer.detail);  // expect: message
  QMessageBox later(parent);
  later.setInformativeText(answer.detail);
  later.setText(answer.message);
  later.setDetailedText(answer.log);
  later.setTextFormat(Qt::PlainText);
  auto* popup = new QMessageBox(QMessageBox::Critical, title, answer.message, QMessageBox::Ok, parent);  // expect: message
  popup->setText(answer.other);  // expect: message
  popup->setText(tr(parent, "sample.failed", "失败"));
}

void retryAnswer(const Answer& answer) {
  QMessageBox later;
  later.setText(answer.message);  // expect: message
}
