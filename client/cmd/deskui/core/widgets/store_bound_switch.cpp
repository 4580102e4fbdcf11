#include "core/widgets/store_bound_switch.h"

#include <QAbstractButton>
#include <QSignalBlocker>

namespace core::widgets {

StoreBoundSwitch::StoreBoundSwitch(QAbstractButton* button, Write write)
    : QObject(button), button_(button), write_(std::move(write)) {
  button->setCheckable(true);
  shown_ = button->isChecked();
  connect(button, &QAbstractButton::toggled, this, [this](bool checked) { toggled(checked); });
}

QAbstractButton* StoreBoundSwitch::button() const { return button_.data(); }

StoreBoundSwitch* StoreBoundSwitch::of(const QAbstractButton* button) {
  return button != nullptr ? button->findChild<StoreBoundSwitch*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void StoreBoundSwitch::show(bool value) {
  shown_ = value;
  putBack();
}

void StoreBoundSwitch::setWrite(Write write) { write_ = std::move(write); }

void StoreBoundSwitch::putBack() {
  if (!button_ || button_->isChecked() == shown_) return;
  const QSignalBlocker block(button_.data());
  button_->setChecked(shown_);
  button_->update();
}

void StoreBoundSwitch::toggled(bool checked) {
  if (!write_) {
    putBack();
    return;
  }
  // A copy: the write may bind another, or take the button away.
  const auto write = write_;
  const QPointer<StoreBoundSwitch> self(this);
  write(checked);
  // What the owner showed meanwhile (the store's wanted value), else what it showed before.
  if (self) putBack();
}

}  // namespace core::widgets
