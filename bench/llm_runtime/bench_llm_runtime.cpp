// Two figures of the agent runtime gateway:
// - run events mapped (mapRunEvent) and folded into the assistant message, for answers of growing
//   length: the time per event must stay flat (linear growth) and so must the allocations per event;
// - execution-route receipts of 16 candidates verified, and the cost of their seals (canonical
//   encoding and SHA-256 of every sealed part) beside OpenSSL's SHA-256 over the same received bytes.
#include "features/agent/data/services/runtime/llm_stream_mappers.h"
#include "features/agent/data/services/runtime/route/route_receipt_mapper.h"
#include "features/agent/data/services/runtime/route/route_receipt_test_builder.h"
#include "features/agent/domain/models/chat_message.h"
#include "protocol/route/route_canonical.h"

#include "common/run_time_reporter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

// Every heap block of the process is counted (Qt's containers allocate with malloc, not new).
namespace {
std::atomic<long long> allocations{0};
}  // namespace

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);

extern "C" void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}

namespace {

namespace agent = features::agent;
namespace llm_pb = vantrel::facade::llm;

constexpr int kCharactersPerEvent = 10;

// An answer of `events` deltas of ten characters each (CJK text, as answers often are): 10,000
// events make an answer of 100,000 characters.
std::vector<llm_pb::RunEvent> answerEvents(int events) {
  std::vector<llm_pb::RunEvent> out;
  const std::string delta = QString(kCharactersPerEvent, QChar(0x6587)).toStdString();
  for (int i = 1; i <= events; ++i) {
    llm_pb::RunEvent e;
    e.set_run_id("run-bench");
    e.set_sequence(i);
    e.set_type(llm_pb::RUN_EVENT_TYPE_MESSAGE_DELTA);
    e.set_stream_phase(llm_pb::STREAM_PHASE_LLM_DELTA);
    e.set_text_delta(delta);
    out.push_back(std::move(e));
  }
  return out;
}

// The chat session's fold of one event, done the linear way: the message moves into its next value
// and only the delta is appended.
agent::ChatMessage fold(agent::ChatMessage message, const agent::StreamEvent& event) {
  message.content += event.contentDelta;
  message.currentPhase = event.phase;
  return message;
}

void BM_MapAndFoldRunEvents(benchmark::State& state) {
  const auto events = answerEvents(static_cast<int>(state.range(0)));
  long long allocationsPerRun = 0;
  for (auto _ : state) {
    const long long before = allocations.load();
    auto message = agent::ChatMessage::assistantPlaceholder(QStringLiteral("a"), QDateTime());
    for (const auto& event : events) {
      message = fold(std::move(message), agent::mapRunEvent(event));
    }
    benchmark::DoNotOptimize(message.content.size());
    allocationsPerRun = allocations.load() - before;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["allocations/event"] = static_cast<double>(allocationsPerRun) / static_cast<double>(state.range(0));
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapAndFoldRunEvents)->Arg(2'500)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::string> receipts() {
  static const std::vector<std::string> built = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
      agent::testing::ReceiptSpec spec;
      spec.operationId = "op-" + std::to_string(i);
      spec.candidates.assign(16, agent::testing::CandidateSpec{});
      out.push_back(agent::testing::receiptBytes(spec));
    }
    return out;
  }();
  return built;
}

void BM_VerifyReceipts(benchmark::State& state) {
  const auto all = receipts();
  const auto read = agent::testing::receiptAuthority();
  for (auto _ : state) {
    for (const auto& bytes : all) {
      benchmark::DoNotOptimize(agent::mapExecutionRouteReceipt(bytes, read));
    }
  }
  state.counters["receipts/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * all.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyReceipts)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every sealed part of a receipt with its kind, as the verifier reads them.
struct SealedPart {
  protocol::route::SealKind kind;
  std::string bytes;
};

std::vector<SealedPart> sealedParts() {
  using protocol::route::SealKind;
  std::vector<SealedPart> parts;
  for (const auto& receipt : receipts()) {
    const auto decision = *protocol::route::messageFieldBytes(receipt, 1);
    const auto authority = *protocol::route::messageFieldBytes(decision, 3);
    parts.push_back({SealKind::receipt, receipt});
    parts.push_back({SealKind::decision, decision});
    parts.push_back({SealKind::authority, authority});
    parts.push_back({SealKind::resourceLimits, *protocol::route::messageFieldBytes(authority, 9)});
    const auto candidates = protocol::route::repeatedFieldBytes(decision, 5);
    for (const auto candidate : *candidates) {
      parts.push_back({SealKind::candidate, std::string(candidate)});
    }
  }
  return parts;
}

void BM_ReceiptSeals(benchmark::State& state) {
  const auto parts = sealedParts();
  for (auto _ : state) {
    for (const auto& part : parts) {
      const auto preimage = protocol::route::sealPreimage(part.kind, part.bytes);
      benchmark::DoNotOptimize(QCryptographicHash::hash(
          QByteArrayView(preimage->data(), static_cast<qsizetype>(preimage->size())), QCryptographicHash::Sha256));
    }
  }
  state.counters["receipts/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * receipts().size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiptSeals)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenSslSha256OverTheSameBytes(benchmark::State& state) {
  const auto parts = sealedParts();
  unsigned char digest[SHA256_DIGEST_LENGTH];
  for (auto _ : state) {
    for (const auto& part : parts) {
      SHA256(reinterpret_cast<const unsigned char*>(part.bytes.data()), part.bytes.size(), digest);
      benchmark::DoNotOptimize(digest);
    }
  }
  state.counters["receipts/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * receipts().size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenSslSha256OverTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  corvane_bench::RunTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto seals = reporter.perRun.find("BM_ReceiptSeals");
  const auto sha = reporter.perRun.find("BM_OpenSslSha256OverTheSameBytes");
  if (seals != reporter.perRun.end() && sha != reporter.perRun.end() && sha->second > 0) {
    std::printf("receipt seals / OpenSSL SHA-256 over the same bytes: %.2f (seals %.2f ms, SHA-256 %.2f ms for 1000 receipts)\n",
                seals->second / sha->second, seals->second, sha->second);  // milliseconds, the benchmarks' unit
  }
  benchmark::Shutdown();
  return 0;
}
