/*
 * Drives the task watch with a scripted gateway and a fake clock, so minutes of polling pass
 * without real waiting. Each test fills the script, runs the watch to its end through the fixture,
 * then checks the outcome and the number of polls.
 */
#include "features/storage_setup/domain/profile_backup_gateway.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"

#include <gtest/gtest.h>

#include <deque>
#include <exception>

namespace features::storage_setup {
namespace {

// Answers the task polls in order: none fails in transport; past the script the task runs on.
class ScriptedTaskGateway final : public ProfileBackupGateway {
 public:
  QCoro::Task<ProfileBackupSubmission> createProfileBackup(QString, QString) override { co_return {}; }
  QCoro::Task<ProfileBackupInspection> inspectProfileBackup(QString) override { co_return {}; }
  QCoro::Task<ProfileBackupSubmission> restoreProfileBackup(QString, QString) override { co_return {}; }
  QCoro::Task<StorageMaintenanceTask> getStorageMaintenanceTask(QString) override {
    // Counted before the throw, so failed polls are part of the total.
    ++polls;
    std::optional<StorageMaintenanceTask> next = StorageMaintenanceTask{true, QStringLiteral("running")};
    if (!script.empty()) {
      next = script.front();
      script.pop_front();
    }
    if (!next) {
      throw ProfileBackupRequestException();
    }
    co_return *next;
  }
  // An entry without a value stands for a poll that fails in transport.
  std::deque<std::optional<StorageMaintenanceTask>> script;
  int polls = 0;
};

struct WatchResult {
  bool done = false;
  StorageMaintenanceTask task;
  std::exception_ptr error;
};

// Stores an exception instead of letting it escape, so a test can examine it after the run. The
// result must outlive the coroutine, which writes through the pointer.
QCoro::Task<> runWatch(std::shared_ptr<ScriptedTaskGateway> gateway, WatchResult* out) {
  try {
    out->task = co_await watchStorageMaintenanceTask(gateway, QStringLiteral("t-1"));
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}

class StorageTaskWatch : public ::testing::Test {
 protected:
  WatchResult watch() {
    WatchResult result;
    auto task = runWatch(gateway, &result);
    // One hour of fake time is ample: the longest watch takes 599 one-second waits.
    clock.runUntilIdle(std::chrono::hours(1));
    core::async::drainEvents();
    EXPECT_TRUE(result.done);
    return result;
  }

  // Declared before the override that refers to it, so it is constructed first and destroyed last.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  std::shared_ptr<ScriptedTaskGateway> gateway = std::make_shared<ScriptedTaskGateway>();
};

const std::optional<StorageMaintenanceTask> kFailedPoll = std::nullopt;

TEST_F(StorageTaskWatch, EndsWithTheFirstEndingStatusOnceASecond) {
  for (const char* status : {"completed", "failed", "missing"}) {
    gateway = std::make_shared<ScriptedTaskGateway>();
    gateway->script = {StorageMaintenanceTask{true, "running"}, StorageMaintenanceTask{true, "queued"},
                       StorageMaintenanceTask{true, QString::fromLatin1(status)}};
    const auto start = clock.elapsed();
    const auto result = watch();
    EXPECT_EQ(result.task.status, QString::fromLatin1(status));
    EXPECT_EQ(gateway->polls, 3);
    // Three polls have two waits between them, hence two seconds.
    EXPECT_EQ(clock.elapsed() - start, std::chrono::seconds(2));
  }
  // Completed without success is not a completed task.
  EXPECT_FALSE((StorageMaintenanceTask{false, "completed"}).completed());
}

TEST_F(StorageTaskWatch, NineFailuresAndAnAnswerGoOnTheTenthInARowIsRaised) {
  for (int i = 0; i < 9; ++i) {
    gateway->script.push_back(kFailedPoll);
  }
  gateway->script.push_back(StorageMaintenanceTask{true, "running"});
  for (int i = 0; i < 9; ++i) {
    gateway->script.push_back(kFailedPoll);
  }
  gateway->script.push_back(StorageMaintenanceTask{true, "completed"});
  auto result = watch();
  EXPECT_FALSE(result.error);
  EXPECT_TRUE(result.task.completed());
  // 9 failures, an answer, 9 failures, an answer: 20 polls. The 18 failures exceed the limit of 10
  // in total but never in a row.
  EXPECT_EQ(gateway->polls, 20);

  // A new gateway starts with a poll count of zero and an empty script.
  gateway = std::make_shared<ScriptedTaskGateway>();
  for (int i = 0; i < 10; ++i) {
    gateway->script.push_back(kFailedPoll);
  }
  result = watch();
  ASSERT_TRUE(result.error);
  EXPECT_THROW(std::rethrow_exception(result.error), ProfileBackupRequestException);
  EXPECT_EQ(gateway->polls, 10);
}

TEST_F(StorageTaskWatch, StillRunningAfterSixHundredPollsIsAFailedTask) {
  // With the script left empty, each poll is answered "running".
  const auto result = watch();
  EXPECT_EQ(gateway->polls, kStorageTaskMaxPolls);
  EXPECT_EQ(result.task, (StorageMaintenanceTask{false, QStringLiteral("failed")}));
}

}  // namespace
}  // namespace features::storage_setup
