#include "features/notes/notes_page.h"

#include "core/async/frame.h"

namespace features::notes {

void NotesPage::save() {
  auto task = [this]() -> QCoro::Task<void> {  // expect: capture
    co_await gateway_->save(text_);
  };
  (void)task();
  (void)[id = id_, self = QPointer(this)](QString text)  // expect: capture
      ->QCoro::Task<void> {
    co_await self->gateway_->rename(id, text);
  }(name_);
  // Nothing captured: the values come in as parameters.
  (void)core::async::bindFrame(
      [](QPointer<NotesPage> self, QString id) -> QCoro::Task<void> {
        co_await load(id);
        if (!self) co_return;
        self->shown_ = id;
      },
      QPointer(this), id_)();
  // A lambda that only hands a task on is no coroutine.
  onSave_ = [gateway = gateway_](QString text) -> QCoro::Task<void> { return gateway->save(text); };
  // A plain callback inside a coroutine lambda may capture; the coroutine may not.
  (void)[](Gateway* g) -> QCoro::Task<void> {
    co_await g->save(QString());
    g->onDone([g] { g->reset(); });
  }(gateway_.get());
  connect(button_, &QPushButton::clicked, this, [this] { (void)save(); });
  items_[index_] = [&](int n) -> QCoro::Task<int> {  // expect: capture
    co_return n + index_;
  };
  auto nested = [](Gateway* g) -> QCoro::Task<void> {
    co_await [g]() -> QCoro::Task<void> { co_await g->save(QString()); }();  // expect: capture
  };
  (void)nested;
  // "[x]() -> QCoro::Task<void> { co_await y; }" in a comment or a string is no lambda.
  const char* text = "[x]() -> QCoro::Task<void> { co_await y; }";
  (void)text;
}

}  // namespace features::notes
