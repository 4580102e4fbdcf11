// A stopword list of 50,000 words in the stopwords view against the fake node agent: the time from
// the open view to its rows being drawn, and one scroll step of a page through the list (painted),
// beside a plain baseline that makes one chip widget per word in a wrapping layout. The view builds
// only the rows in sight; the baseline builds them all.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/state/consumer.h"
#include "core/widgets/wrap_layout.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/stopwords_view.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"

namespace {

namespace an = features::plugin_manager::analysis;
constexpr int kStopwordCount = 50000;

QJsonArray stopwordWords() {
  QJsonArray words;
  for (int i = 0; i < kStopwordCount; ++i) {
    words.append(QStringLiteral("停用词%1").arg(i));
  }
  return words;
}

struct StopwordBench {
  StopwordBench() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    const QJsonObject methods{{"/vantrel.facade.analysis.AnalysisDictionaryFacadeService/GetStopwords",
                               QJsonArray{QJsonObject{{"response", QJsonObject{{"words", stopwordWords()}}}}}}};
    const QJsonObject scenario{{"machineId", "m"}, {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}}, {"methods", methods}};
    agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson(QJsonDocument::Compact)));
    connector = std::make_unique<core::connection::NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
  }
  std::unique_ptr<features::plugin_manager::testing::PluginSettingsTestScope> freshScope() {
    return std::make_unique<features::plugin_manager::testing::PluginSettingsTestScope>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())});
  }
  core::connection::testing::FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
};

StopwordBench& bench() {
  static StopwordBench b;
  return b;
}

// The view in host on the given scope, shown once every word has arrived.
template <class Scope>
an::StopwordsView* shownStopwordsView(QWidget& host, Scope& scope) {
  host.resize(900, 700);
  core::state::attachScope(host, scope.container);
  auto* view = new an::StopwordsView(QStringLiteral("zh"), &host);
  host.show();
  while (view->rows()->words().size() < kStopwordCount) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return view;
}

// The view on a fresh scope: the answer is fetched anew, then shown.
void BM_StopwordsViewBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto scope = bench().freshScope();
    QWidget host;
    auto* view = shownStopwordsView(host, *scope);
    view->chipList()->viewport()->repaint();
    benchmark::DoNotOptimize(view->rows()->rowCount());
  }
}
BENCHMARK(BM_StopwordsViewBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StopwordsViewScrollPage(benchmark::State& state) {
  auto scope = bench().freshScope();
  QWidget host;
  auto* view = shownStopwordsView(host, *scope);
  auto* bar = view->chipList()->verticalScrollBar();
  for (auto _ : state) {
    bar->setValue((bar->value() + bar->pageStep()) % std::max(1, bar->maximum()));
    view->chipList()->viewport()->repaint();
  }
  state.counters["rows"] = view->rows()->rowCount();
}
BENCHMARK(BM_StopwordsViewScrollPage)->Unit(benchmark::kMicrosecond);

// The baseline: every word a label in a wrapping layout, as a plain widget list would.
void BM_BaselineOneWidgetPerWord(benchmark::State& state) {
  const auto words = stopwordWords();
  for (auto _ : state) {
    QScrollArea area;
    area.resize(900, 700);
    auto* holder = new QWidget;
    auto* wrap = new core::widgets::WrapLayout(holder, 8, 8);
    for (const auto& word : words) {
      wrap->addWidget(new QLabel(word.toString(), holder));  // visible-text-ok: benchmark data
    }
    area.setWidget(holder);
    area.setWidgetResizable(true);
    area.show();
    QCoreApplication::processEvents();
    area.viewport()->repaint();
    benchmark::DoNotOptimize(holder->height());
  }
}
BENCHMARK(BM_BaselineOneWidgetPerWord)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
