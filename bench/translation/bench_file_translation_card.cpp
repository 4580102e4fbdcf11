// A translated file's text opened on its card in the file tab, at 119,000 and 600,000 characters, in
// paragraphs and as one long line. Reported: the longest Qt-thread stall from the click that opens
// the text until all of it is in the card, the time until then, and the longest stall when the
// window is then made narrower (every line of the text wraps anew).

#include "common/loop_lag_probe.h"
#include "features/translation/domain/models/translation_models.h"
#include "features/translation/presentation/pages/tabs/file_translation_card.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

namespace tr = features::translation;

// Paragraphs of Chinese and English sentences, as a translated document reads; or one line.
QString translatedText(int chars, bool paragraphs) {
  const QString zh = QStringLiteral("这是译文中的一句话，讲述文件翻译之后每一段的内容。");
  const QString en = QStringLiteral("The translated sentence keeps its words and its numbers, 42 of them. ");
  QString text;
  text.reserve(chars + 200);
  int sentence = 0;
  while (text.size() < chars) {
    text += (sentence % 3 == 0) ? en : zh;
    ++sentence;
    if (paragraphs && sentence % 9 == 0) text += QStringLiteral("\n\n");
  }
  text.truncate(chars);
  return text;
}

// Whether what the card shows holds all of the text (a view that fills in pieces says so).
bool shownWhole(const QWidget* card) {
  const QObject* content = card->findChild<QObject*>(QStringLiteral("translation_file_content"));
  const QVariant complete = content ? content->property("complete") : QVariant();
  return !complete.isValid() || complete.toBool();
}

// Runs the loop until the card holds its whole text and then some, at most limitMs.
qint64 runUntilShown(const QWidget* card, int settleMs, int limitMs) {
  QElapsedTimer since;
  since.start();
  qint64 shownAt = -1;
  while (since.elapsed() < limitMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (shownAt < 0 && shownWhole(card)) shownAt = since.elapsed();
    if (shownAt >= 0 && since.elapsed() - shownAt >= settleMs) break;
  }
  return shownAt;
}

void BM_OpenTranslatedText(benchmark::State& state) {
  const int chars = static_cast<int>(state.range(0));
  const bool paragraphs = state.range(1) != 0;
  tr::FileTranslateItem item;
  item.id = QStringLiteral("f1");
  item.name = QStringLiteral("chapter.md");
  item.status = tr::FileTranslateStatus::done;
  item.translatedContent = translatedText(chars, paragraphs);
  double openStall = 0;
  double shownMs = 0;
  double relayoutStall = 0;
  for (auto _ : state) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* card = new tr::FileTranslationCard({}, &host);
    column->addWidget(card);
    column->addStretch(1);
    host.resize(1000, 800);
    card->present(item, false, tr::TranslationTable());
    host.show();
    runUntilShown(card, 200, 2000);

    corvane_bench::LoopLagProbe lag;
    lag.start();
    QElapsedTimer click;
    click.start();
    card->present(item, true, tr::TranslationTable());
    const qint64 inPresent = click.elapsed();
    const qint64 shown = runUntilShown(card, 300, 20000);
    lag.stop();
    openStall = static_cast<double>(std::max(inPresent, lag.worstMs()));
    shownMs = static_cast<double>(inPresent + std::max<qint64>(shown, 0));

    corvane_bench::LoopLagProbe relayout;
    relayout.start();
    QElapsedTimer narrower;
    narrower.start();
    host.resize(720, 800);
    const qint64 inResize = narrower.elapsed();
    runUntilShown(card, 500, 20000);
    relayout.stop();
    relayoutStall = static_cast<double>(std::max(inResize, relayout.worstMs()));
  }
  state.counters["chars"] = chars;
  state.counters["open_stall_ms"] = openStall;
  state.counters["shown_ms"] = shownMs;
  state.counters["relayout_stall_ms"] = relayoutStall;
}

}  // namespace

BENCHMARK(BM_OpenTranslatedText)
    ->ArgNames({"chars", "paragraphs"})
    ->Args({119000, 1})
    ->Args({600000, 1})
    ->Args({119000, 0})
    ->Args({600000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
