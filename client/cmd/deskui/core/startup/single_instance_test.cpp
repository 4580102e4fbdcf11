#include "core/startup/single_instance.h"

#include "core/async/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace core::startup {
namespace {

// The later App runs its check on a thread of its own here: the first answers on the Qt loop.
SingleInstance::Outcome acquireElsewhere(const QString& folder, const QString& key, int timeoutMs) {
  std::atomic<bool> done{false};
  SingleInstance::Outcome outcome = SingleInstance::Outcome::first;
  std::thread other([&] {
    SingleInstance later(folder, key);
    outcome = later.acquire(timeoutMs);
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 10'000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  other.join();
  return outcome;
}

TEST(SingleInstance, TheSecondOnOneDataDirectoryAsksTheFirstToShowItselfAndTheFirstHearsIt) {
  QTemporaryDir folder;
  const QString key = SingleInstance::nameFor("/home/someone/Library/Containers/com.vantrel.corvane/Data");
  EXPECT_EQ(key, SingleInstance::nameFor("/home/someone/Library/Containers/com.vantrel.corvane/Data/"));
  EXPECT_NE(key, SingleInstance::nameFor("/home/other/Library/Containers/com.vantrel.corvane/Data"));

  SingleInstance first(folder.path(), key);
  int activations = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&activations] { ++activations; });
  ASSERT_EQ(first.acquire(), SingleInstance::Outcome::first);

  EXPECT_EQ(acquireElsewhere(folder.path(), key, 5000), SingleInstance::Outcome::handedOver);
  EXPECT_EQ(activations, 1);
  // Another data directory is another App.
  EXPECT_EQ(acquireElsewhere(folder.path(), SingleInstance::nameFor("/elsewhere"), 500),
            SingleInstance::Outcome::first);
}

// A first App that ended without cleaning up leaves its lock and socket; the next one takes over.
TEST(SingleInstance, LeftoversOfAnEndedAppDoNotBlockTheNextOne) {
  QTemporaryDir folder;
  const QString key = SingleInstance::nameFor("/data");
  {
    QFile lock(folder.filePath(key + ".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // A process id that does not run, on this machine.
    lock.write("999999999\nCorvane\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    QFile socket(folder.filePath(key + ".sock"));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
  }
  SingleInstance next(folder.path(), key);
  EXPECT_EQ(next.acquire(), SingleInstance::Outcome::first);
  EXPECT_EQ(acquireElsewhere(folder.path(), key, 5000), SingleInstance::Outcome::handedOver);
}

}  // namespace
}  // namespace core::startup
