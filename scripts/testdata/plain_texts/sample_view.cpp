// The plain-text checker's fixture: each faulty line says what it expects.
#include "sample_view.h"

#include "core/widgets/plain_text.h"

namespace {

QLabel* captionLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* richLabel(const QString& text) {
  return new QLabel(text);  // expect: label
}

// Built on another plain factory, and on a rich one.
QLabel* centredCaption(const QString& text) {
  auto* label = captionLabel(text);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* centredRich(const QString& text) {
  auto* label = richLabel(text);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

void SampleView::build(QWidget* parent, const Answer& answer, int files) {
  title_ = new QLabel(parent);
  title_->setTextFormat(Qt::PlainText);
  title_->setText(answer.title);
  status_ = new QLabel(parent);
  status_->setText(answer.status);  // expect: label
  status_->setText(tr(parent, "sample.status", "就绪"));
  count_ = core::widgets::plainLabel();
  count_->setText(answer.countText);

  auto* name = new QLabel(answer.name, parent);  // expect: label
  auto* kept = new QLabel(answer.name, parent);
  kept->setTextFormat(Qt::PlainText);
  auto* caption = captionLabel(answer.name);
  caption->setText(answer.other);
  centredCaption(QString())->setText(answer.other);
  auto* centred = centredRich(QString());
  centred->setText(answer.other);  // expect: label
  auto* literal = new QLabel(tr(parent, "sample.files", "{count} 个文件", {{QStringLiteral("count"), QString::number(files)}}));
  auto* named = new QLabel(tr(parent, "sample.named", "{name} 已锁定", {{QStringLiteral("name"), answer.name}}));  // expect: label
  auto* escaped = new QLabel(QStringLiteral("<b>%1</b>").arg(answer.name.toHtmlEscaped()));
  auto* mixed = new QLabel(QStringLiteral("%1 / %2").arg(files).arg(answer.total));  // expect: label
  auto* parented = new QLabel(parent);
  parented->setText(QStringLiteral("%1%").arg(files));
  auto* helper = core::widgets::plainLabel(answer.name, parent);
  core::widgets::setPlainText(parented, answer.name);

  const QString tip = tr(parent, "sample.tip", "刷新");
  name->setToolTip(tip);
  name->setToolTip(answer.path);  // expect: tooltip
  name->setToolTip(core::widgets::plainToolTip(answer.path));
  core::widgets::setPlainToolTip(name, answer.path);
  name->setToolTip(answer.path.toHtmlEscaped());  // expect: tooltip
  name->setToolTip(tip.toHtmlEscaped());
  name->setToolTip(QStringLiteral("<b>%1</b>").arg(answer.path.toHtmlEscaped()));
  combo->setItemData(0, answer.description, Qt::ToolTipRole);  // expect: tooltip
  QToolTip::showText(pos, answer.description, name);  // expect: tooltip
  name->setToolTip(answer.note);  // plain-text-ok: the note is checked to be one word above
}

QVariant SampleModel::data(const QModelIndex& index, int role) const {
  switch (role) {
    case Qt::ToolTipRole:
      return rows_[index.row()].path;  // expect: tooltip
    default:
      return {};
  }
}
