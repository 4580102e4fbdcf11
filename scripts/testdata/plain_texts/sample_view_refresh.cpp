// The plain-text checker's fixture: a second source of SampleView, whose labels live in the
// class's header (there is no sample_view_refresh.h).
#include "sample_view.h"

void SampleView::refresh(const Answer& answer, QWidget* parent) {
  hint_->setText(answer.hint);  // expect: label
  title_->setText(answer.title);
  caption_->setText(answer.caption);  // expect: label
  titleLabel()->setText(answer.title);
  statusLabel()->setText(answer.status);  // expect: label
  statusLabel()->setText(tr(parent, "sample.ready", "就绪"));
  heading()->setText(answer.status);
  sampleNote(parent)->setText(answer.note);  // expect: label
  static_cast<QLabel*>(parent)->setText(answer.name);  // expect: label
  parent->findChild<QLabel*>(QStringLiteral("sample_name"))->setText(answer.name);  // expect: label
  field()->setText(answer.name);
}
