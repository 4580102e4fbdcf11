#include "core/reader/outside_reader.h"

#include "core/reader/markdown_read.h"
#include "core/reader/markdown_tree.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/log/app_log_service.h"
#include "core/log/rotating_file_log_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <thread>

namespace core::reader {
namespace {

using namespace std::chrono_literals;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define READER_TEST_UNDER_ASAN 1
#endif
#endif

enum Behaviour : quint8 {
  kSpin = 1,
  kCrash = 2,
  kExhaustMemory = 3,
  kReportLimits = 4,
  kExitNow = 5,
  kTryEscape = 6,
  kReportConfinement = 7,
  kTouchStderr = 9,
};

constexpr quint64 kAddressSpace = 1ull << 30;

// Readers that take the test behaviours, under limits of their own.
ReaderSettings testSettings() {
  ReaderSettings settings = ReaderPool::defaults();
  settings.arguments = {QStringLiteral("--test-behaviours")};
  settings.markdown = {.addressSpace = kAddressSpace, .cpuSeconds = 60, .warm = 0, .most = 3};
  return settings;
}

Frame behave(Behaviour behaviour, const ReadWait& wait = {.deadline = std::chrono::steady_clock::now() + 30s}, QByteArrayView operand = {}) {
  return ReaderPool::shared().ask(ReaderKind::markdown, FrameType::testBehaviour, PayloadWriter().u8(behaviour).tail(operand).data(), wait);
}

bool processGone(qint64 pid) { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

std::vector<MarkdownEvent> eventsOf(const MarkdownTreeRead& read) {
  std::vector<MarkdownEvent> out;
  MarkdownTreeReader walk(read.tree, read.bounds);
  for (MarkdownEvent event; walk.next(event);) out.push_back(event);
  return out;
}

TEST(OutsideReader, ReadsMarkdownIntoItsTreeInAnotherProcess) {
  const ScopedReaderSettings settings(testSettings());
  const MarkdownTreeRead read = readMarkdownTree(
      QByteArrayLiteral("# Title\n\n| a | b |\n|:-|-:|\n| 1 | 2 |\n\n- [x] done\n\n<b>raw</b> `c`"), {.deadline = std::chrono::steady_clock::now() + 30s});
  ASSERT_FALSE(read.refusal) << read.cause.toStdString();
  const std::vector<MarkdownEvent> events = eventsOf(read);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].node, MarkdownNode::heading);
  EXPECT_EQ(events[0].level, 1);
  const auto table = std::find_if(events.begin(), events.end(), [](const MarkdownEvent& e) { return e.node == MarkdownNode::table; });
  ASSERT_NE(table, events.end());
  EXPECT_EQ(table->columns, 2);
  EXPECT_EQ(table->rows, 2);
  EXPECT_EQ(table->alignments, QByteArrayView("lr"));
  const auto item = std::find_if(events.begin(), events.end(), [](const MarkdownEvent& e) { return e.node == MarkdownNode::item; });
  ASSERT_NE(item, events.end());
  EXPECT_EQ(item->task, MarkdownEvent::Task::ticked);
  const auto html = std::find_if(events.begin(), events.end(), [](const MarkdownEvent& e) { return e.node == MarkdownNode::htmlInline; });
  ASSERT_NE(html, events.end());
  EXPECT_EQ(html->literal, QByteArrayView("<b>"));
}

// The bounds count what the parse built: a few kilobytes that cmark-gfm pads into a table of
// hundreds of thousands of cells, a parse that holds more memory than allowed, a tree of more nodes.
TEST(OutsideReader, AnswersTooBigPastTheBoundsOfWhatItBuilt) {
  const ScopedReaderSettings settings(testSettings());
  QByteArray padded = QByteArrayLiteral("word\n") + QByteArray("a|").repeated(494) + "a\n" + QByteArray("-|").repeated(494) + "-\v\n" +
                      QByteArray("a\n").repeated(1000);
  const QByteArray paragraphs = QByteArray("Some *words* here.\n\n").repeated(2000);
  const struct {
    const char* name;
    QByteArray text;
    MarkdownReadBounds bounds;
    const char* cause;
  } cases[] = {
      {"padded table", padded, kMarkdownReadBounds, "table cells"},
      {"parse memory", paragraphs, {{kMarkdownTreeNodes, kMarkdownTreeCells}, 256 << 10}, "held more than"},
      {"nodes", paragraphs, {{1000, kMarkdownTreeCells}, kMarkdownParseBytes}, "nodes"},
  };
  for (const auto& c : cases) {
    const MarkdownTreeRead read = readMarkdownTree(c.text, {.deadline = std::chrono::steady_clock::now() + 30s}, c.bounds);
    ASSERT_EQ(read.refusal, ReadRefusal::tooBig) << c.name << ": " << read.cause.toStdString();
    EXPECT_TRUE(read.cause.contains(QLatin1String(c.cause))) << c.name << ": " << read.cause.toStdString();
    EXPECT_TRUE(read.tree.isEmpty()) << c.name;
  }
  // The reader that ended past its parse's memory left no gap: the next read has one.
  EXPECT_FALSE(readMarkdownTree("*fine*", {.deadline = std::chrono::steady_clock::now() + 30s}).refusal);
}

// A read past its deadline, or given up, ends its reader there and then: nothing of it runs on.
TEST(OutsideReader, AReadPastItsBudgetOrGivenUpEndsItsReader) {
  const ScopedReaderSettings settings(testSettings());
  for (const bool givenUp : {false, true}) {
    std::atomic<bool> stop = false;
    std::atomic<qint64> pid = 0;
    std::thread watcher([&] {
      while (pid.load() == 0) {
        const auto reading = ReaderPool::shared().readingPids(ReaderKind::markdown);
        if (!reading.empty()) pid = reading.front();
        std::this_thread::sleep_for(1ms);
      }
      std::this_thread::sleep_for(100ms);
      stop = true;
    });
    const auto started = std::chrono::steady_clock::now();
    ReadWait wait{.stop = &stop};
    if (!givenUp) wait = {.deadline = started + 300ms};
    try {
      (void)behave(kSpin, wait);
      ADD_FAILURE() << "a spinning reader answered";
    } catch (const ReaderRefused& refused) {
      EXPECT_EQ(refused.refusal(), ReadRefusal::ended);
    }
    watcher.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(processGone(pid)) << "the reader that spun is gone";
  }
}

// From the Qt thread a read has its budget on the clock: past it the reader is ended, whatever it
// was doing (cmark-gfm takes seconds over this shape, and its parse cannot be stopped).
TEST(OutsideReader, AReadFromTheQtThreadEndsItsReaderAtItsBudget) {
  const ScopedReaderSettings settings(testSettings());
  core::async::FakeClock fake;
  const core::async::ScopedClockOverride use(fake);
  QByteArray slow = QByteArray("a\n-|-\v\n").repeated(5700);
  std::optional<MarkdownTreeRead> read;
  auto task = [](std::optional<MarkdownTreeRead>& out, QByteArray text) -> QCoro::Task<> {
    out = co_await readMarkdown(std::move(text), core::async::Duration(1500));
  }(read, slow);
  qint64 pid = 0;
  while (pid == 0) {
    const auto reading = ReaderPool::shared().readingPids(ReaderKind::markdown);
    if (!reading.empty()) pid = reading.front();
    std::this_thread::sleep_for(1ms);
  }
  fake.advance(core::async::Duration(1499));
  core::async::drainEvents();
  EXPECT_FALSE(read.has_value()) << "within its budget";
  fake.advance(core::async::Duration(1));
  const auto started = std::chrono::steady_clock::now();
  while ((!read || !processGone(pid)) && std::chrono::steady_clock::now() - started < 5s) {
    core::async::drainEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->refusal, ReadRefusal::ended);
  EXPECT_TRUE(processGone(pid)) << "ended within moments of its budget";
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

// A reader that dies in the middle of a read is a refusal that says how it ended; the next read
// gets another.
TEST(OutsideReader, AReaderThatDiesIsARefusalAndTheNextReadHasAnother) {
  const ScopedReaderSettings settings(testSettings());
  // A crash under a sanitizer ends by its report's abort rather than the fault's own signal.
  for (const auto& [behaviour, how] : {std::pair{kCrash, "ended by signal"}, std::pair{kExitNow, "exited with code 0"}}) {
    try {
      (void)behave(behaviour);
      ADD_FAILURE() << "a reader that ended answered";
    } catch (const ReaderRefused& refused) {
      EXPECT_EQ(refused.refusal(), ReadRefusal::died);
      EXPECT_TRUE(refused.cause().contains(QLatin1String(how))) << refused.cause().toStdString();
    }
    EXPECT_FALSE(readMarkdownTree("after", {.deadline = std::chrono::steady_clock::now() + 30s}).refusal);
  }
}

// The system holds a reader to the limits App set on it before it was handed anything.
TEST(OutsideReader, TheSystemLimitsAReadersAddressSpaceAndCpuTime) {
#ifdef READER_TEST_UNDER_ASAN
  GTEST_SKIP() << "a sanitizer's shadow memory takes terabytes of address space";
#endif
  const ScopedReaderSettings settings(testSettings());
  const Frame limits = behave(kReportLimits);
  PayloadReader in(limits.payload);
  EXPECT_EQ(in.i64(), qint64(kAddressSpace));
  EXPECT_EQ(in.i64(), 60);
  const Frame exhausted = behave(kExhaustMemory);
  const qint64 held = exhausted.payload.toLongLong();
  EXPECT_GT(held, 0);
  EXPECT_LT(held, qint64(kAddressSpace)) << "it got no more than its address space";
}

// A long read holds no other: the next one goes to another reader.
TEST(OutsideReader, ALongReadHoldsNoOther) {
  const ScopedReaderSettings settings(testSettings());
  std::atomic<bool> stop = false;
  std::thread spinning([&stop] {
    try {
      (void)behave(kSpin, {.stop = &stop});
    } catch (const ReaderRefused&) {
    }
  });
  while (ReaderPool::shared().readingPids(ReaderKind::markdown).empty()) std::this_thread::sleep_for(1ms);
  const auto started = std::chrono::steady_clock::now();
  const MarkdownTreeRead read = readMarkdownTree("**meanwhile**", {.deadline = started + 30s});
  EXPECT_FALSE(read.refusal) << read.cause.toStdString();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  stop = true;
  spinning.join();
}

// A reader runs with nothing of App's: no variable App was given, `/` as its working directory, no
// descriptor but its socket and stdio (its stderr a pipe of its own), a small file limit, no new
// privileges and its filter.
TEST(OutsideReader, AReaderRunsWithNothingOfApps) {
  qputenv("CORVANE_READER_TEST_SECRET", "App's own");
  const ScopedReaderSettings settings(testSettings());
  const Frame report = behave(kReportConfinement);
  qunsetenv("CORVANE_READER_TEST_SECRET");
  PayloadReader in(report.payload);
  const quint32 variables = in.u32();
#ifdef READER_TEST_UNDER_ASAN
  EXPECT_LE(variables, 4u) << "the sanitizers' options alone";
#else
  EXPECT_EQ(variables, 0u);
#endif
  EXPECT_EQ(in.bytes(), QByteArrayView("/"));
  std::vector<quint32> open(in.u32());
  for (quint32& fd : open) fd = in.u32();
  EXPECT_EQ(open, (std::vector<quint32>{0, 1, 2, 3}));
  const qint64 files = in.i64();
  EXPECT_GT(files, 4);
  EXPECT_LE(files, 256);
  EXPECT_EQ(in.i64(), 1) << "no new privileges";
  const qint64 seccomp = in.i64();
#ifndef READER_TEST_UNDER_ASAN
  EXPECT_EQ(seccomp, 2) << "its seccomp filter";
#else
  (void)seccomp;
#endif
  EXPECT_EQ(in.u8(), 1) << "its stderr is a pipe, not App's";
}

// What a reader writes on its stderr goes to App's log (in the sanitized build, to App's stderr as it
// is, a sanitizer's report whole), App's stderr untouched by the reader: it cuts and writes only the
// pipe App gave it, even when App's stderr is a file.
TEST(OutsideReader, AReadersStderrIsItsOwnAndReachesAppsLog) {
  QTemporaryFile appsOwn;
  ASSERT_TRUE(appsOwn.open());
  const QByteArray before = "App's own stderr, written before the reader started\n";
  ASSERT_EQ(appsOwn.write(before), before.size());
  ASSERT_TRUE(appsOwn.flush());
  QStringList logged;
  core::log::AppLogService::instance().output().setConsoleSink([&logged](const QString& line) { logged.append(line); });
  const auto readBack = [&appsOwn] {
    QFile file(appsOwn.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QLatin1String line("a line the reader wrote");
  const auto heard = [&] { return logged.filter(line).size() == 1 || readBack().contains(line.data()); };
  const int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_GE(::dup2(appsOwn.handle(), STDERR_FILENO), 0);
  std::optional<Frame> touched;
  {
    // A reader started now, while App's stderr is the file.
    const ScopedReaderSettings settings(testSettings());
    touched = behave(kTouchStderr, {.deadline = std::chrono::steady_clock::now() + 30s}, QByteArray(line.data()) + '\n');
  }
  const auto started = std::chrono::steady_clock::now();
  while (!heard() && std::chrono::steady_clock::now() - started < 20s) {
    core::async::drainEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  core::log::AppLogService::instance().output().setConsoleSink(nullptr);
  ASSERT_TRUE(touched);
  PayloadReader in(touched->payload);
  EXPECT_EQ(in.i64(), line.size() + 1) << "the line went out whole";
  EXPECT_EQ(in.i64(), -1) << "a pipe is not cut";
  EXPECT_EQ(in.i64(), EINVAL);
  EXPECT_TRUE(heard()) << logged.join(QLatin1Char('\n')).toStdString();
  const QByteArray after = readBack();
  EXPECT_TRUE(after.startsWith(before)) << "App's stderr was not cut";
#ifndef READER_TEST_UNDER_ASAN
  EXPECT_EQ(after, before) << "nor written by the reader";
#endif
}

// Under its filter a reader (a decoder a file subverted) reaches no file, no socket, no program and
// no other process: each try is refused and the reader goes on serving, threads and memory files
// still its own.
TEST(OutsideReader, AReaderIsRefusedEveryWayOutAndKeepsServing) {
#ifdef READER_TEST_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer build runs its readers without the filter (the sanitizers' runtime needs what it refuses)";
#endif
  ReaderSettings one = testSettings();
  one.markdown.most = 1;
  const ScopedReaderSettings settings(one);
  const int deaths = ReaderPool::shared().deaths(ReaderKind::markdown);
  const Frame tried = behave(kTryEscape);
  PayloadReader in(tried.payload);
  std::map<std::string, std::pair<qint64, qint64>> results;
  for (quint32 n = in.u32(); n > 0; --n) {
    const std::string name = in.bytes().toByteArray().toStdString();
    const qint64 result = in.i64();
    results[name] = {result, in.i64()};
  }
  const struct {
    const char* name;
    int error;
  } refused[] = {
      {"open", EACCES},        {"openat", EACCES},  {"creat", EACCES},        {"socket inet", EPERM},
      {"socket unix", EPERM},  {"socketpair", EPERM}, {"connect", EPERM},     {"bind", EPERM},
      {"execve", EPERM},       {"execveat", EPERM}, {"fork", EPERM},          {"clone a process", EPERM},
      {"ptrace", EPERM},       {"kill another process", EPERM},
      // A path's facts are refused as its file is, whatever the descriptor and the flags beside it.
      {"newfstatat a path", EACCES}, {"newfstatat a path beside its socket", EACCES},
      {"newfstatat a path without the flag", EACCES}, {"newfstatat its working directory", EACCES},
  };
  for (const auto& r : refused) {
    ASSERT_TRUE(results.contains(r.name)) << r.name;
    EXPECT_EQ(results[r.name].first, -1) << r.name << " was let through";
    EXPECT_EQ(results[r.name].second, r.error) << r.name;
  }
  EXPECT_GE(results["memfd_create"].first, 0) << "a memory file of its own";
  EXPECT_EQ(results["thread"].first, 0) << "a thread of its own";
  for (const char* described : {"fstat its socket", "newfstatat its socket"}) {
    EXPECT_EQ(results[described], (std::pair<qint64, qint64>{0, 0})) << described << ": the facts of a descriptor it holds";
  }
  const std::vector<qint64> before = ReaderPool::shared().idlePids(ReaderKind::markdown);
  ASSERT_EQ(before.size(), 1u);
  const MarkdownTreeRead read = readMarkdownTree("*still serving*", {.deadline = std::chrono::steady_clock::now() + 30s});
  EXPECT_FALSE(read.refusal) << read.cause.toStdString();
  EXPECT_EQ(ReaderPool::shared().idlePids(ReaderKind::markdown), before) << "the same reader answered";
  EXPECT_EQ(ReaderPool::shared().deaths(ReaderKind::markdown), deaths);
}

// A reader that ends while no read has it (killed from outside) is reaped at once, not when it is
// next used: no zombie stays behind, and another keeps the kind warm.
TEST(OutsideReader, AReaderThatEndsIdleIsReapedAtOnce) {
  ReaderSettings warm = testSettings();
  warm.markdown.warm = 1;
  const ScopedReaderSettings settings(warm);
  ReaderPool::shared().warm(ReaderKind::markdown);
  const auto until = [](const std::function<bool()>& done) {
    const auto started = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - started < 20s) std::this_thread::sleep_for(2ms);
    return done();
  };
  ASSERT_TRUE(until([] { return !ReaderPool::shared().idlePids(ReaderKind::markdown).empty(); }));
  const qint64 pid = ReaderPool::shared().idlePids(ReaderKind::markdown).front();
  ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
  EXPECT_TRUE(until([pid] { return processGone(pid); })) << "reaped, not left a zombie";
  EXPECT_TRUE(until([pid] {
    const auto idle = ReaderPool::shared().idlePids(ReaderKind::markdown);
    return !idle.empty() && idle.front() != pid;
  })) << "another one warm";
}

// A read's budget runs from the moment a reader takes it: texts queued behind slow ones spend none
// of theirs waiting, and are read in full once their turn comes; one that waits past the kind's
// wait bound is refused as busy, not as too big.
TEST(OutsideReader, AReadsBudgetStartsWhenAReaderTakesIt) {
  ReaderSettings two = testSettings();
  two.markdown.most = 2;
  const ScopedReaderSettings settings(two);
  std::vector<std::thread> slow;
  std::atomic<int> slowEnded = 0;
  for (int i = 0; i < 4; ++i) {
    slow.emplace_back([&slowEnded] {
      try {
        (void)behave(kSpin, {.budget = 400ms});
      } catch (const ReaderRefused& refused) {
        if (refused.refusal() == ReadRefusal::ended) ++slowEnded;
      }
    });
  }
  while (ReaderPool::shared().waiting(ReaderKind::markdown) < 2) std::this_thread::sleep_for(1ms);
  // Each waits behind the slow ones longer than its own budget.
  std::vector<MarkdownTreeRead> quick(3);
  std::vector<std::thread> short_;
  for (auto& read : quick) short_.emplace_back([&read] { read = readMarkdownTree("*short*", {.budget = 600ms}); });
  for (auto& t : slow) t.join();
  for (auto& t : short_) t.join();
  EXPECT_EQ(slowEnded, 4) << "the slow ones ended at their budget";
  for (const auto& read : quick) EXPECT_FALSE(read.refusal) << read.cause.toStdString();

  ReaderSettings bounded = testSettings();
  bounded.markdown.most = 1;
  bounded.markdown.waitBound = 200ms;
  const ScopedReaderSettings use(bounded);
  std::atomic<bool> stop = false;
  std::thread spinning([&stop] {
    try {
      (void)behave(kSpin, {.stop = &stop});
    } catch (const ReaderRefused&) {
    }
  });
  while (ReaderPool::shared().readingPids(ReaderKind::markdown).empty()) std::this_thread::sleep_for(1ms);
  const MarkdownTreeRead waited = readMarkdownTree("*waits*", {.deadline = std::chrono::steady_clock::now() + 30s});
  EXPECT_EQ(waited.refusal, ReadRefusal::busy) << waited.cause.toStdString();
  stop = true;
  spinning.join();
}

// The Qt thread's budget of a read stops while the read waits for a reader.
TEST(OutsideReader, AQtThreadReadsBudgetWaitsWhileEveryReaderIsBusy) {
  ReaderSettings one = testSettings();
  one.markdown.most = 1;
  const ScopedReaderSettings settings(one);
  core::async::FakeClock fake;
  const core::async::ScopedClockOverride use(fake);
  std::atomic<bool> stop = false;
  std::thread spinning([&stop] {
    try {
      (void)behave(kSpin, {.stop = &stop});
    } catch (const ReaderRefused&) {
    }
  });
  while (ReaderPool::shared().readingPids(ReaderKind::markdown).empty()) std::this_thread::sleep_for(1ms);
  std::optional<MarkdownTreeRead> read;
  auto task = [](std::optional<MarkdownTreeRead>& out) -> QCoro::Task<> {
    out = co_await readMarkdown(QByteArrayLiteral("*queued*"), core::async::Duration(1500));
  }(read);
  while (ReaderPool::shared().waiting(ReaderKind::markdown) == 0) std::this_thread::sleep_for(1ms);
  // The waiting thread tells the Qt thread as soon as it queues.
  std::this_thread::sleep_for(100ms);
  core::async::drainEvents();
  fake.advance(core::async::Duration(5000));
  core::async::drainEvents();
  EXPECT_FALSE(read.has_value()) << "no budget spent waiting";
  stop = true;
  spinning.join();
  const auto started = std::chrono::steady_clock::now();
  while (!read && std::chrono::steady_clock::now() - started < 20s) {
    core::async::drainEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->refusal) << read->cause.toStdString();
}

TEST(OutsideReader, NoReaderIsARefusalThatSaysWhy) {
  QTemporaryDir folder;
  QFile notReader(folder.filePath(QStringLiteral("not_a_reader")));
  ASSERT_TRUE(notReader.open(QIODevice::WriteOnly));
  notReader.write("#!/bin/sh\necho hello\n");
  notReader.close();
  notReader.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const auto& [program, cause] : {std::pair{folder.filePath(QStringLiteral("missing")), "not found"},
                                       std::pair{notReader.fileName(), "not the reader of this build"}}) {
    ReaderSettings settings = testSettings();
    settings.program = program;
    const ScopedReaderSettings use(settings);
    const MarkdownTreeRead read = readMarkdownTree("text", {.deadline = std::chrono::steady_clock::now() + 30s});
    ASSERT_EQ(read.refusal, ReadRefusal::unavailable);
    EXPECT_TRUE(read.cause.contains(QLatin1String(cause)) || read.cause.contains(QLatin1String("before it was ready")))
        << read.cause.toStdString();
  }
}

// Frames of another protocol, cut short or too long are refused, never read as something else.
TEST(ReaderProtocol, RefusesFramesOfAnotherProtocolCutOrTooLong) {
  const auto header = [](quint32 magic, quint16 version, quint32 length) {
    PayloadWriter out;
    out.u32(magic);
    QByteArray bytes = out.take();
    bytes.append(char(version & 0xff)).append(char(version >> 8)).append(char(10)).append(char(0));
    PayloadWriter rest;
    rest.u32(0).u32(1).u32(length);
    return bytes + rest.take();
  };
  const struct {
    const char* name;
    QByteArray bytes;
    bool gone;
  } cases[] = {
      {"another magic", header(0x12345678, kReaderProtocolVersion, 0), false},
      {"another version", header(kReaderMagic, kReaderProtocolVersion + 1, 0), false},
      {"too long", header(kReaderMagic, kReaderProtocolVersion, kMaxFramePayload + 1), false},
      {"cut short", header(kReaderMagic, kReaderProtocolVersion, 10) + "abc", true},
  };
  for (const auto& c : cases) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(::write(pair[1], c.bytes.constData(), size_t(c.bytes.size())), c.bytes.size());
    ::close(pair[1]);
    if (c.gone) {
      EXPECT_THROW((void)readFrame(pair[0]), PeerGone) << c.name;
    } else {
      EXPECT_THROW((void)readFrame(pair[0]), ProtocolError) << c.name;
    }
    ::close(pair[0]);
  }
}

TEST(ReaderProtocol, AFrameCarriesItsDescriptor) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  writeFrame(pair[1], FrameType::pictureDecoded, 7, QByteArrayLiteral("facts"), pipe[1]);
  ::close(pipe[1]);
  const std::optional<Frame> frame = readFrame(pair[0], {.deadline = std::chrono::steady_clock::now() + 5s});
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->header.type, FrameType::pictureDecoded);
  EXPECT_EQ(frame->header.id, 7u);
  EXPECT_EQ(frame->payload, QByteArrayLiteral("facts"));
  ASSERT_GE(frame->descriptor, 0);
  ASSERT_EQ(::write(frame->descriptor, "x", 1), 1);
  char got = 0;
  EXPECT_EQ(::read(pipe[0], &got, 1), 1);
  EXPECT_EQ(got, 'x');
  ::close(frame->descriptor);
  ::close(pipe[0]);
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
}  // namespace core::reader
