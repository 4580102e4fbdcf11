// Three figures of the conversation timeline, in one run:
// - opening a thread of 10,000 messages (the list handed to the timeline until the first frame);
// - one publication of a streaming answer that grows to 2,000 lines (every 33 ms while an answer
//   streams): the new list handed over, the changed bubble laid out and the viewport painted; the
//   target is under 16 ms;
// - the floor: the same answer text read and laid out by Qt's Markdown reader alone, once;
// - one publication of a streaming answer that is one table growing to 1,000 rows (ten rows a
//   publication), beside Qt's Markdown reader on the whole table once: the cost of a publication
//   must stay flat as the table grows (it was 192 ms at 1,000 rows when the block was re-read).
// Memory (resident set after opening) is printed beside them.

#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_timeline_view.h"

#include "common/run_time_reporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

namespace agent = features::agent;
namespace conv = features::agent::conversation;

constexpr int kThreadMessages = 10'000;
constexpr int kAnswerLines = 2'000;
// A multiple of the ten-line cycle in answerLine, so every publication ends after a closed code
// fence. One pass over the answer takes 2,000 / 20 = 100 publications.
constexpr int kLinesPerPublication = 20;

QString answerLine(int i) {
  switch (i % 10) {
    case 0: return QStringLiteral("## Section %1").arg(i / 10);
    case 1: return QString();
    case 2: return QStringLiteral("The loader maps the **vocabulary** table and checks `version %1` first.").arg(i);
    case 3: return QStringLiteral("- keep the snapshot next to the index");
    case 4: return QStringLiteral("- prune old snapshots after %1 days").arg(i % 30);
    case 5: return QString();
    case 6: return QStringLiteral("```cpp");
    case 7: return QStringLiteral("auto table = Vocab::mapped(path, %1);").arg(i);
    case 8: return QStringLiteral("```");
    default: return QString();
  }
}

// Joined without a newline after the last line, so splitting the text at newlines gives back
// exactly the requested number of lines, blank ones included.
QString answerText(int lines) {
  QStringList out;
  out.reserve(lines);
  for (int i = 0; i < lines; ++i) out.append(answerLine(i));
  return out.join(QLatin1Char('\n'));
}

QList<agent::ChatMessage> thread() {
  QList<agent::ChatMessage> messages;
  // One place more than the thread needs, for the live answer the streaming benchmarks append.
  messages.reserve(kThreadMessages + 1);
  for (int i = 0; i < kThreadMessages; ++i) {
    const QString id = QStringLiteral("m%1").arg(i);
    if (i % 2 == 0) {
      messages.append(agent::ChatMessage::userTurn(id, QStringLiteral("Question %1: how does the loader behave?").arg(i), {}));
    } else {
      messages.append(agent::ChatMessage::assistantPlaceholder(id, {}).copyWith(
          {.content = QStringLiteral("It maps the table **once** and reuses it (answer %1).\n\n- fast\n- small").arg(i),
           .isStreaming = false,
           .status = agent::MessageStatus::completed}));
    }
  }
  return messages;
}

// A timeline in a host widget, painted into an image. The host owns the view, so the raw pointer
// is valid as long as the Screen.
struct Screen {
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  conv::ChatTimelineView* view = nullptr;
  QImage frame{1100, 800, QImage::Format_ARGB32_Premultiplied};

  Screen() {
    // The theme is attached to the host before the view is created under it, so it is already in
    // place when the view's constructor runs.
    core::theme::ThemeScope::set(host.get(), std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::lightThemeFor(
                                                 core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)));
    view = new conv::ChatTimelineView(host.get());
    host->resize(1100, 800);
    view->resize(1100, 800);
    host->show();
  }
  // Renders at once instead of waiting for a paint event, then handles the events queued
  // meanwhile, so that deferred work counts towards the publication that caused it.
  void paint() {
    QPainter painter(&frame);
    view->viewport()->render(&painter);
    QApplication::processEvents();
  }
};

// Current resident set from /proc, in KiB: a line "VmRSS:   123456 kB" gives 123456. The result is
// 0 where the file or the field is not there.
long residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return 0;
}

// Largest value seen by BM_OpenThread, kept outside it because main prints it at the end. It stays
// 0 when that benchmark is filtered out.
long openedResident = 0;

void BM_OpenThread(benchmark::State& state) {
  const auto messages = thread();
  for (auto _ : state) {
    // A new screen per iteration makes each one a first opening. Building and destroying the
    // widgets is part of the measured time; building the message list is not.
    Screen screen;
    screen.view->setMessages(messages);
    screen.paint();
    state.PauseTiming();
    openedResident = std::max(openedResident, residentKiB());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StreamingPublication(benchmark::State& state) {
  const QStringList lines = answerText(kAnswerLines).split(QLatin1Char('\n'));
  auto messages = thread();
  messages.append(agent::ChatMessage::assistantPlaceholder(QStringLiteral("live"), {})
                      .copyWith({.content = QString(), .isStreaming = true, .status = agent::MessageStatus::streaming}));
  Screen screen;
  screen.view->setMessages(messages);
  screen.paint();
  screen.view->setMessages(messages);
  int shown = 0;
  for (auto _ : state) {
    // After 100 publications the answer is complete and starts again from empty text. The view is
    // handed the emptied message while timing is paused, so the drop from 2,000 lines to none is
    // not counted as a publication.
    if (shown >= kAnswerLines) {
      state.PauseTiming();
      shown = 0;
      messages.last() = messages.last().copyWith({.content = QString()});
      screen.view->setMessages(messages);
      state.ResumeTiming();
    }
    shown = std::min(kAnswerLines, shown + kLinesPerPublication);
    // The copy shares its data until last() is called on it; that call detaches the list and
    // copies its 10,001 entries. This copy and the joining of the text are inside the measured
    // time.
    QList<agent::ChatMessage> next = messages;  // every publication is a new list object
    next.last() = next.last().copyWith({.content = lines.mid(0, shown).join(QLatin1Char('\n'))});
    screen.view->setMessages(next);
    screen.paint();
    messages = std::move(next);
  }
  state.counters["lines"] = kAnswerLines;
}
// 2,000 / 20 * 3 = 300 iterations, three whole passes. With a count chosen by the library, the
// mean would depend on how far the answer had grown when it stopped.
BENCHMARK(BM_StreamingPublication)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kAnswerLines / kLinesPerPublication * 3);

void BM_QtMarkdownReaderAlone(benchmark::State& state) {
  const QString text = answerText(kAnswerLines);
  for (auto _ : state) {
    QTextDocument document;
    document.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    // The fixed width and the request for the size make the document lay itself out, so the figure
    // covers layout as well as reading.
    document.setTextWidth(900);
    benchmark::DoNotOptimize(document.size());
  }
}
BENCHMARK(BM_QtMarkdownReaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kTableRows = 1'000;
constexpr int kRowsPerPublication = 10;

// The first arg() fills both places marked %1, the second the value: row 3 reads "row 3", "**21**"
// and "v3". The header and the alignment line come on top of the requested rows.
QString tableText(int rows) {
  QString text = QStringLiteral("| name | value | note |\n|---|---:|---|\n");
  for (int i = 0; i < rows; ++i) {
    text += QStringLiteral("| row %1 | **%2** | the loader keeps `v%1` mapped |\n").arg(i).arg(i * 7);
  }
  return text;
}

// Works like BM_StreamingPublication with a growing table, and also averages the publications near
// full size on their own, where a cost that grows with the table would show.
void BM_StreamingTablePublication(benchmark::State& state) {
  auto messages = thread();
  messages.append(agent::ChatMessage::assistantPlaceholder(QStringLiteral("live"), {})
                      .copyWith({.content = QString(), .isStreaming = true, .status = agent::MessageStatus::streaming}));
  Screen screen;
  screen.view->setMessages(messages);
  screen.paint();
  int shown = 0;
  double lastTenth = 0;
  int lastTenthCount = 0;
  for (auto _ : state) {
    if (shown >= kTableRows) {
      state.PauseTiming();
      shown = 0;
      messages.last() = messages.last().copyWith({.content = QString()});
      screen.view->setMessages(messages);
      state.ResumeTiming();
    }
    shown = std::min(kTableRows, shown + kRowsPerPublication);
    QList<agent::ChatMessage> next = messages;
    next.last() = next.last().copyWith({.content = tableText(shown)});
    // Started after the table text and the new list are built, so last_tenth_ms holds only the
    // view's work. The benchmark's own time includes building them.
    QElapsedTimer timer;
    timer.start();
    screen.view->setMessages(next);
    screen.paint();
    // True from 910 to 1,000 rows, which is ten publications per pass and twenty over the two
    // passes.
    if (shown > kTableRows * 9 / 10) {
      lastTenth += static_cast<double>(timer.nsecsElapsed()) / 1e6;
      ++lastTenthCount;
    }
    messages = std::move(next);
  }
  state.counters["rows"] = kTableRows;
  state.counters["last_tenth_ms"] = lastTenthCount ? lastTenth / lastTenthCount : 0;
}
BENCHMARK(BM_StreamingTablePublication)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kTableRows / kRowsPerPublication * 2);

void BM_QtMarkdownReaderTable(benchmark::State& state) {
  const QString text = tableText(kTableRows);
  for (auto _ : state) {
    QTextDocument document;
    document.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    document.setTextWidth(900);
    benchmark::DoNotOptimize(document.size());
  }
}
BENCHMARK(BM_QtMarkdownReaderTable)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application is constructed, since the platform is chosen there. A value
  // from the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  corvane_bench::RunTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Results are stored under the plain function name, without the suffixes for iterations and real
  // time. An entry is missing when a filter left that benchmark out, and the comparison is then
  // skipped. Both times are in milliseconds because both benchmarks are registered with that unit;
  // changing one would falsify the ratio.
  const auto pub = reporter.perRun.find("BM_StreamingPublication");
  const auto floor = reporter.perRun.find("BM_QtMarkdownReaderAlone");
  if (pub != reporter.perRun.end() && floor != reporter.perRun.end() && floor->second > 0) {
    std::printf("streaming publication / Qt Markdown reader on the whole 2,000-line answer: %.2f (%.2f ms vs %.2f ms; "
                "target under 16 ms per publication)\n",
                pub->second / floor->second, pub->second, floor->second);
  }
  const auto table = reporter.perRun.find("BM_StreamingTablePublication");
  const auto tableFloor = reporter.perRun.find("BM_QtMarkdownReaderTable");
  if (table != reporter.perRun.end() && tableFloor != reporter.perRun.end() && tableFloor->second > 0) {
    std::printf("streaming table publication / Qt Markdown reader on the whole 1,000-row table: %.4f (%.2f ms vs %.2f ms; "
                "target under 8 ms per publication)\n",
                table->second / tableFloor->second, table->second, tableFloor->second);
  }
  std::printf("resident memory after opening 10,000 messages: %.1f MiB\n", openedResident / 1024.0);
  benchmark::Shutdown();
  return 0;
}
