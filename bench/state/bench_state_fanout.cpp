// One notifier watched by 1,000 computed providers: the cost of one change
// reaching every dependent (rebuild and listener), and of a change nobody observes.

#include "core/state/state.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

using core::state::Family;
using core::state::Notifier;
using core::state::NotifierProvider;
using core::state::Provider;
using core::state::ProviderContainer;
using core::state::ProviderSubscription;
using core::state::Ref;

class SourceNotifier final : public Notifier<int> {
 public:
  int build() override { return 0; }
  void bump() { setState(state() + 1); }
};

inline const NotifierProvider<SourceNotifier> sourceProvider;
inline const Family<Provider<int>, int> dependentProvider([](Ref& ref, const int& i) {
  return ref.watch(sourceProvider) + i;
});

constexpr int kDependents = 1000;

void BM_FanOutToListenedDependents(benchmark::State& state) {
  ProviderContainer container;
  std::vector<ProviderSubscription> subs;
  long long heard = 0;
  for (int i = 0; i < kDependents; ++i) {
    subs.push_back(container.listen(dependentProvider(i), [&heard](const int&) { ++heard; }));
  }
  auto& source = container.read(sourceProvider.notifier());
  for (auto _ : state) {
    source.bump();
    container.flush();  // the turn's flush: every dependent rebuilds and its listener runs
  }
  QCoreApplication::processEvents();
  benchmark::DoNotOptimize(heard);
  state.SetItemsProcessed(state.iterations() * kDependents);
}
BENCHMARK(BM_FanOutToListenedDependents);

void BM_FanOutToUnobservedDependents(benchmark::State& state) {
  ProviderContainer container;
  for (int i = 0; i < kDependents; ++i) {
    container.read(dependentProvider(i));
  }
  auto& source = container.read(sourceProvider.notifier());
  for (auto _ : state) {
    source.bump();  // marks dependents; nothing recomputes until read
    benchmark::DoNotOptimize(container.read(dependentProvider(kDependents / 2)));
  }
  QCoreApplication::processEvents();
}
BENCHMARK(BM_FanOutToUnobservedDependents);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
