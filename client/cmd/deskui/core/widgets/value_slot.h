#pragma once

// One block in a fixed place of a column, made for a value: kept while the value stays equal (a
// selection in it, the focus, an open section and the scroll around it survive every other update)
// and removed when it goes. With an update step a changed value is set on the same block (its
// texts and values), which is what a block whose record changes while the user is on it needs (a
// live run's sections); without one the block is made again, which suits a block whose record
// rarely changes and holds nothing to keep (a message's failure note). Rows that come and go are
// KeyedRows.
//
//   ValueSlot<RunPlan> plan_{content_};            // its holder takes its place in the column
//   column->addWidget(plan_.holder());
//   plan_.show(plan.hasActivity() ? std::optional(plan) : std::nullopt,
//              [&](const RunPlan& p, QWidget* holder) { auto* s = new PlanSection(holder); s->setRecord(p); return s; },
//              [](QWidget& block, const RunPlan& p) { static_cast<PlanSection&>(block).setRecord(p); return true; });

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace core::widgets {

template <class Value>
class ValueSlot final {
 public:
  explicit ValueSlot(QWidget* parent) : holder_(new QWidget(parent)) {
    auto* layout = new QVBoxLayout(holder_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    holder_->hide();
  }
  ValueSlot(const ValueSlot&) = delete;
  ValueSlot& operator=(const ValueSlot&) = delete;

  [[nodiscard]] QWidget* holder() const { return holder_; }
  [[nodiscard]] QWidget* block() const { return block_.data(); }

  // make(value, holder) -> QWidget* or null. Answers whether a block was made.
  template <class Make>
  bool show(const std::optional<Value>& value, Make make) {
    return show(value, make, [](QWidget&, const Value&) { return false; });
  }

  // update(block, value) -> bool sets a changed value on the block there is; false when it cannot
  // (a change of structure), and the block is made again.
  template <class Make, class Update>
  bool show(const std::optional<Value>& value, Make make, Update update) {
    if (built_ && value == shown_) return false;
    if (block_ && value && update(*block_, *value)) {
      shown_ = value;
      return false;
    }
    if (block_) {
      // Hidden now and deleted later: it may be the sender of the change that replaces it.
      block_->hide();
      block_->deleteLater();
      block_ = nullptr;
    }
    built_ = true;
    shown_ = value;
    if (value) {
      if (QWidget* block = make(*value, holder_)) {
        holder_->layout()->addWidget(block);
        block_ = block;
      }
    }
    holder_->setVisible(block_ != nullptr);
    return value.has_value();
  }

 private:
  QWidget* holder_;
  QPointer<QWidget> block_;
  std::optional<Value> shown_;
  bool built_ = false;
};

}  // namespace core::widgets
