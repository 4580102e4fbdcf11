#pragma once

// A record the user edits piece by piece (a policy of switches, a settings record) and that is
// written whole. Writes go one at a time, each built on what the user set: a change made while a
// write is in flight builds on the set that write carries, waits, and goes with the next write,
// which carries the newest set. The answer to the last write is what the page shows next and what
// the next change builds on. Each key (a space, a record id) has its own queue.
//
//   auto outcome = co_await writes_.change(spaceId, shownPolicy, [](Policy& p) { p.files = false; }, write);
//   if (outcome) ...  // the node agent's answer to the last write; none: a running queue took the change

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace core::state {

template <class T>
class RecordWrites final {
 public:
  struct Outcome {
    T answer;  // what the node agent answered to the last write
    T asked;   // what that write carried: the user's last set
  };
  using Write = std::function<QCoro::Task<T>(T)>;

  // What the page shows for key: the user's set while its writes run, then the node agent's answer
  // to the last one until forget(key); none otherwise (the page shows the record it read).
  [[nodiscard]] std::optional<T> shown(const QString& key) const {
    const auto it = slots_->constFind(key);
    if (it == slots_->cend()) return std::nullopt;
    return it->wanted;
  }
  [[nodiscard]] bool busy(const QString& key) const {
    const auto it = slots_->constFind(key);
    return it != slots_->cend() && it->running;
  }
  // Drops a kept answer once the record was read again; a running queue stays.
  void forget(const QString& key) {
    if (!busy(key)) slots_->remove(key);
  }

  // Applies edit to what shown(key) gives, or to read when it gives none, and writes the result.
  // The call that started the queue returns once no change waits, with the outcome of its last
  // write; a call that joined a running queue returns none at once. A failed write ends the queue:
  // changes not yet written are dropped, and the starting call throws.
  template <class Edit>
  QCoro::Task<std::optional<Outcome>> change(QString key, T read, Edit edit, Write write) {
    const auto table = slots_;
    auto it = table->find(key);
    if (it != table->end() && it->running) {
      edit(it->wanted);
      it->unsent = true;
      co_return std::nullopt;
    }
    T wanted = it != table->end() ? it->wanted : std::move(read);
    edit(wanted);
    table->insert(key, Slot{std::move(wanted), true, true});
    std::optional<Outcome> outcome;
    try {
      for (it = table->find(key); it->unsent; it = table->find(key)) {
        it->unsent = false;
        T asked = it->wanted;
        T answer = co_await write(asked);
        outcome = Outcome{std::move(answer), std::move(asked)};
      }
    } catch (...) {
      table->remove(key);
      throw;
    }
    it->running = false;
    it->wanted = outcome->answer;
    co_return outcome;
  }

 private:
  struct Slot {
    T wanted;
    bool unsent = false;
    bool running = false;
  };
  // Shared with the running queues, which outlive an owner that goes meanwhile.
  std::shared_ptr<QHash<QString, Slot>> slots_ = std::make_shared<QHash<QString, Slot>>();
};

}  // namespace core::state
