// The compiler keeps the coroutine rules the code relies on: GCC 12 destroyed temporaries of an await
// twice and ran both awaits of a conditional expression.
#include "core/async/frame.h"
#include "core/async/wait.h"

#include <QString>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace core::async {
namespace {

// Counts its lives: every construction must meet exactly one destruction.
struct Life {
  explicit Life(int* alive) : alive(alive) { ++*alive; }
  Life(const Life& other) : alive(other.alive) { ++*alive; }
  Life(Life&& other) noexcept : alive(other.alive) { ++*alive; }
  Life& operator=(const Life&) = delete;
  ~Life() { --*alive; }
  int* alive;
  std::vector<int> payload{1, 2, 3};  // a destroyed-twice vector frees twice
};

struct Args {
  Life first;
  QString text;
  std::vector<QString> list;
};

// Suspends for real, so that the temporaries live across a suspension.
QCoro::Task<int> later(int value) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(1);
  co_await timer;
  co_return value;
}

QCoro::Task<int> takeArgs(Args args) {
  co_await later(0);
  co_return static_cast<int>(args.list.size() + args.text.size() + args.first.payload.size());
}

QCoro::Task<int> runCallback(std::function<int()> callback) {
  co_await later(0);
  co_return callback();
}

TEST(CoroutineCodegen, TemporariesOfAnAwaitAreDestroyedOnce) {
  int alive = 0;
  const auto body = core::async::bindFrame(
      [](auto* alive) -> QCoro::Task<int> {
        // A braced aggregate and a capturing lambda, both written inside the await.
        const int fromArgs = co_await takeArgs(Args{Life(alive), QStringLiteral("ab"), {QStringLiteral("x")}});
        const int fromLambda = co_await runCallback([life = Life(alive), text = QStringLiteral("abc")] {
          return static_cast<int>(life.payload.size() + text.size());
        });
        co_return fromArgs + fromLambda;
      },
      &alive);
  EXPECT_EQ(blockingWait(body()), 6 + 6);
  EXPECT_EQ(alive, 0);
}

class Holder {
 public:
  QCoro::Task<QString> plain() {
    co_await later(0);
    co_return value_;
  }
  QCoro::Task<QString> asConst() {
    co_await later(0);
    co_return std::as_const(value_);
  }
  QCoro::Task<std::vector<QString>> fromConstMethod() const {
    co_await later(0);
    co_return list_;
  }
  [[nodiscard]] const QString& value() const { return value_; }

 private:
  QString value_ = QStringLiteral("kept");
  std::vector<QString> list_{QStringLiteral("a"), QStringLiteral("b")};
};

// The compiler copies a member named in co_return; QCoro 0.8 does not: its promise takes a non-const
// lvalue by forwarding reference and moves from it. Hence `co_return std::as_const(member_);`. Once this
// expectation fails, QCoro copies again and the idiom can go.
TEST(CoroutineCodegen, AMemberNamedInCoReturnIsCopiedWhenConst) {
  Holder holder;
  EXPECT_EQ(blockingWait(holder.asConst()), QStringLiteral("kept"));
  EXPECT_EQ(holder.value(), QStringLiteral("kept"));
  EXPECT_EQ(blockingWait(holder.fromConstMethod()).size(), 2u);
  EXPECT_EQ(blockingWait(holder.fromConstMethod()).size(), 2u);

  EXPECT_EQ(blockingWait(holder.plain()), QStringLiteral("kept"));
  EXPECT_TRUE(holder.value().isEmpty()) << "QCoro no longer moves from a member named in co_return";
}

TEST(CoroutineCodegen, OnlyTheChosenAwaitOfAConditionalRuns) {
  int ran = 0;
  const auto counted = core::async::bindFrame(
      [](auto* ran, int value) -> QCoro::Task<int> {
        ++*ran;
        co_return co_await later(value);
      },
      &ran);
  for (const bool choice : {true, false}) {
    ran = 0;
    const auto body = core::async::bindFrame(
        [](auto* counted, auto* choice) -> QCoro::Task<int> {
          co_return *choice ? co_await (*counted)(1) : co_await (*counted)(2);
        },
        &counted, &choice);
    EXPECT_EQ(blockingWait(body()), choice ? 1 : 2);
    EXPECT_EQ(ran, 1);
  }
}

}  // namespace
}  // namespace core::async
