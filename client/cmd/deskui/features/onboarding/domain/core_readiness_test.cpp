/*
 * Checks the readiness rules in two ways. The first tests call the pure builder with hand-made
 * inputs that start out healthy and are spoiled one source at a time, then compare level, detail
 * and count. The last test runs the real count provider in a container with a fake provider list,
 * to show that invalidating the list changes the count.
 */
#include "core/async/frame.h"
#include "features/onboarding/domain/core_readiness.h"
#include "features/onboarding/domain/core_readiness_providers.h"

#include "core/async/wait.h"
#include "features/agent/domain/capabilities/provider_lists.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::onboarding {
namespace {

using core::state::AsyncValue;
using namespace features::environment;
using K = CoreReadinessKind;
using L = CoreReadinessLevel;

// An error without any earlier value, so the items built from it are expected to have an empty
// detail and a count of 0.
template <class T>
AsyncValue<T> failed() {
  return AsyncValue<T>::error(std::make_exception_ptr(std::runtime_error("boom")));
}
// Loading that still carries an earlier value, unlike a plain loading(): it lets a test tell a
// reload, which keeps its figures, from a first load, which has none.
template <class T>
AsyncValue<T> reloading(T previous) {
  return AsyncValue<T>::loading().copyWithPrevious(AsyncValue<T>::data(std::move(previous)), true);
}

OsInfo fineOs() {
  OsInfo os;
  os.os = "linux";
  os.distroPretty = "Debian GNU/Linux 12";
  return os;
}
// The blanks around the model are deliberate: the expected detail is "Ryzen 7", so the builder has
// to trim it.
CpuInfo fineCpu() {
  CpuInfo cpu;
  cpu.model = " Ryzen 7 ";
  cpu.logicalCores = 16;
  return cpu;
}
MemoryInfo fineMemory() {
  MemoryInfo m;
  m.totalBytes = 32LL << 30;
  return m;
}
// The largest value stands in the middle, so taking the first partition (10), the last (20) or the
// sum (60) would not give the expected 30.
DiskInfo fineDisk() {
  DiskInfo d;
  for (qint64 free : {10, 30, 20}) {
    DiskPartition p;
    p.freeBytes = free;
    d.partitions.append(p);
  }
  return d;
}
// Makes n devices named " RTX 0 ", " RTX 1 " and so on, with blanks to be trimmed. An error text
// can be set alongside devices, which is how the partial result in the table below is made.
GpuEnvironment gpus(int n, QString error = {}) {
  GpuEnvironment g;
  for (int i = 0; i < n; ++i) {
    g.gpus.append(GpuDeviceInfo{.index = i, .name = QStringLiteral(" RTX %1 ").arg(i)});
  }
  g.errorMessage = std::move(error);
  return g;
}

// The healthy baseline: built unchanged, all six items are ready. A test overwrites just the
// fields it is about, so a different level can be traced to that change.
struct Inputs {
  AsyncValue<OsInfo> os = AsyncValue<OsInfo>::data(fineOs());
  AsyncValue<CpuInfo> cpu = AsyncValue<CpuInfo>::data(fineCpu());
  AsyncValue<MemoryInfo> memory = AsyncValue<MemoryInfo>::data(fineMemory());
  AsyncValue<DiskInfo> disk = AsyncValue<DiskInfo>::data(fineDisk());
  AsyncValue<GpuEnvironment> gpu = AsyncValue<GpuEnvironment>::data(gpus(1));
  AsyncValue<int> providers = AsyncValue<int>::data(2);
  bool signedIn = true;

  [[nodiscard]] CoreReadinessSnapshot build() const {
    return buildCoreReadinessSnapshot(os, cpu, memory, disk, gpu, providers, signedIn);
  }
};

// Compares the whole list at once, so a wrong order, a missing item or an extra one fails as well
// as a wrong field.
TEST(CoreReadiness, EveryItemInKindOrderWithItsDetailAndCount) {
  const auto s = Inputs{}.build();
  const QList<CoreReadinessItem> expected = {
      {K::operatingSystem, L::ready, "Debian GNU/Linux 12", 0},
      {K::cpu, L::ready, "Ryzen 7", 16},
      {K::memory, L::ready, "", 32LL << 30},
      {K::disk, L::ready, "", 30},  // the largest free space of any partition
      {K::gpu, L::ready, "RTX 0", 1},
      {K::aiProvider, L::ready, "", 2},
  };
  EXPECT_EQ(s.items, expected);
  EXPECT_FALSE(s.isLoading());
  EXPECT_FALSE(s.hasUnavailable());
  EXPECT_FALSE(s.needsAiProvider());
  EXPECT_FALSE(s.requiresAuthentication());
}

// Each case changes the baseline and looks at one item. The pairs worth noticing are zero
// providers (the user must act) against a failed list (unavailable), and no GPU (advisory) against
// a GPU error (unavailable, though the first name and the count of 2 are kept).
TEST(CoreReadiness, LevelOfOneItemFromItsSource) {
  struct Case {
    const char* name;
    void (*change)(Inputs&);
    K kind;
    L level;
    QString detail;
    qint64 count;
  };
  const Case cases[] = {
      {"signed out beats a loading list", [](Inputs& i) { i.signedIn = false; i.providers = AsyncValue<int>::loading(); },
       K::aiProvider, L::authenticationRequired, "", 0},
      {"signed in, no usable provider", [](Inputs& i) { i.providers = AsyncValue<int>::data(0); }, K::aiProvider,
       L::actionRequired, "", 0},
      {"provider list loading", [](Inputs& i) { i.providers = AsyncValue<int>::loading(); }, K::aiProvider, L::loading,
       "", 0},
      {"provider list failed", [](Inputs& i) { i.providers = failed<int>(); }, K::aiProvider, L::unavailable, "", 0},
      {"cpu without cores", [](Inputs& i) { i.cpu = AsyncValue<CpuInfo>::data(CpuInfo{}); }, K::cpu, L::unavailable,
       "", 0},
      {"cpu reloading keeps the last figures", [](Inputs& i) { i.cpu = reloading(fineCpu()); }, K::cpu, L::loading,
       "Ryzen 7", 16},
      {"memory failed", [](Inputs& i) { i.memory = failed<MemoryInfo>(); }, K::memory, L::unavailable, "", 0},
      {"memory reported an error", [](Inputs& i) { i.memory = AsyncValue<MemoryInfo>::data(MemoryInfo::empty("x")); },
       K::memory, L::unavailable, "", 0},
      {"disk without partitions", [](Inputs& i) { i.disk = AsyncValue<DiskInfo>::data(DiskInfo{}); }, K::disk,
       L::unavailable, "", 0},
      {"os name with blanks, no pretty name",
       [](Inputs& i) {
         // distroPretty stays empty here, so the detail has to come from the plain name, trimmed
         // from "  linux  " to "linux".
         OsInfo os;
         os.os = "  linux  ";
         i.os = AsyncValue<OsInfo>::data(os);
       },
       K::operatingSystem, L::ready, "linux", 0},
      {"os first load", [](Inputs& i) { i.os = AsyncValue<OsInfo>::loading(); }, K::operatingSystem, L::loading, "", 0},
      {"gpu none found", [](Inputs& i) { i.gpu = AsyncValue<GpuEnvironment>::data(gpus(0)); }, K::gpu, L::advisory, "",
       0},
      {"gpu devices with an error", [](Inputs& i) { i.gpu = AsyncValue<GpuEnvironment>::data(gpus(2, "partial")); },
       K::gpu, L::unavailable, "RTX 0", 2},
      {"gpu failed", [](Inputs& i) { i.gpu = failed<GpuEnvironment>(); }, K::gpu, L::unavailable, "", 0},
  };
  for (const auto& c : cases) {
    // Fresh inputs for each case, so that one case's change cannot leak into the next.
    Inputs inputs;
    c.change(inputs);
    // Copied, not bound by reference: item() returns a reference into the temporary snapshot,
    // which is gone at the end of this statement.
    const auto item = inputs.build().item(c.kind);
    EXPECT_EQ(item.level, c.level) << c.name;
    EXPECT_EQ(item.detail, c.detail) << c.name;
    EXPECT_EQ(item.count, c.count) << c.name;
  }
}

// Signing out must affect the AI provider item alone: the five machine items stay ready, and the
// missing sign-in also counts as needing a provider.
TEST(CoreReadiness, SignedOutWithEveryMachineSourceFine) {
  Inputs inputs;
  inputs.signedIn = false;
  inputs.providers = AsyncValue<int>::loading();
  const auto s = inputs.build();
  for (const auto kind : {K::operatingSystem, K::cpu, K::memory, K::disk, K::gpu}) {
    EXPECT_EQ(s.item(kind).level, L::ready);
  }
  EXPECT_TRUE(s.needsAiProvider());
  EXPECT_TRUE(s.requiresAuthentication());
  EXPECT_FALSE(s.isLoading());  // the list's loading does not show once signed out
}

// The predicates must not overlap: a failed disk is unavailable but does not ask for a provider,
// and having no provider while signed in does not ask for a sign-in.
TEST(CoreReadiness, PredicatesFollowTheItems) {
  Inputs unavailable;
  unavailable.disk = failed<DiskInfo>();
  EXPECT_TRUE(unavailable.build().hasUnavailable());
  EXPECT_FALSE(unavailable.build().needsAiProvider());

  Inputs missing;
  missing.providers = AsyncValue<int>::data(0);
  EXPECT_TRUE(missing.build().needsAiProvider());
  EXPECT_FALSE(missing.build().requiresAuthentication());

  const auto loading = CoreReadinessSnapshot::allLoading();
  EXPECT_EQ(loading.items.size(), 6);
  EXPECT_TRUE(loading.isLoading());
}

}  // namespace
}  // namespace features::onboarding

namespace features::onboarding {
namespace {

// The count is the shared list of usable chat providers, fetched again on a refresh.
TEST(CoreReadinessProviders, TheProviderItemCountsTheUsableChatProvidersAndReloadsThem) {
  using core::state::Ref;
  // Shared with the fake list below, so the test can read how often the list was really fetched.
  auto fetches = std::make_shared<int>(0);
  core::state::ProviderContainer container({
      features::agent::llmProviderListProvider.overrideWith(core::async::bindFrame(
          [](auto fetches, Ref&) -> QCoro::Task<QList<features::agent::ProviderDetail>> {
            ++*fetches;
            // Two entries on the first fetch and three on later ones, so a count of 3 can only
            // come from a new fetch, not from a kept value.
            QList<features::agent::ProviderDetail> providers(*fetches == 1 ? 2 : 3);
            co_return providers;
          },
          fetches)),
      coreReadinessSignedInProvider.overrideWithValue(true),
  });
  const auto count = [&] {
    return core::async::blockingWait(container.read(usableAiProviderCountProvider.future()));
  };
  EXPECT_EQ(count(), 2);
  container.invalidate(features::agent::llmProviderListProvider);
  EXPECT_EQ(count(), 3);
  // One fetch for each read around the single invalidation: the count provider adds no fetches of
  // its own.
  EXPECT_EQ(*fetches, 2);
}

}  // namespace
}  // namespace features::onboarding
