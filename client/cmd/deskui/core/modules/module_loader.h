#pragma once

// App's side of its modules: libraries beside App that hold what it needs only on first use, so
// that its start maps none of the libraries they pull in (the voice module, the image codes module, ...).
// A module exports one entry that answers its table; every table starts with its ABI version, and
// both sides are built from the same sources in one build, so a table may hand over C++ objects.
// Loading runs the initialisers of the module and of everything it needs: it blocks, and belongs
// off the Qt thread.

#include "core/async/worker.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace core::modules {

// A module that could not be had; the text names the module and why, as a feature shows it.
class ModuleUnavailableError final : public std::runtime_error {
 public:
  explicit ModuleUnavailableError(const QString& message);
  [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

struct ModuleIdentity final {
  const char* fileName = nullptr;   // "libcorvane_voice.so"
  const char* entryName = nullptr;  // "corvane_voice_module"
  const char* title = nullptr;      // "voice module", as the messages name it
  unsigned abiVersion = 0;
};

// Where a module may be: beside the program, then (for the programs of a build tree, such as
// tests and the build's generators) the build's program folder.
[[nodiscard]] QStringList moduleCandidates(const char* fileName);

// Blocks. The table of the first candidate that loads and answers this version; raises
// ModuleUnavailableError. A candidate that answers another version stays loaded (its
// initialisers ran) but unused.
[[nodiscard]] const void* loadModuleNow(const ModuleIdentity& identity, const QStringList& candidates);

// One module for the whole process, loaded by the first table() of any thread. A failed load is
// tried again by the next call, so that a module put in place later is found. Table starts with
// `unsigned abiVersion` and has `bool complete() const` (every entry point set).
template <class Table>
class LazyModule final {
 public:
  explicit LazyModule(ModuleIdentity identity) : identity_(identity) {}
  LazyModule(const LazyModule&) = delete;
  LazyModule& operator=(const LazyModule&) = delete;

  // Blocks on the first call.
  const Table& table() {
    if (const Table* loaded = loaded_.load(std::memory_order_acquire)) {
      return *loaded;
    }
    const std::lock_guard lock(mutex_);
    if (const Table* loaded = loaded_.load(std::memory_order_relaxed)) {
      return *loaded;
    }
    const auto* table = static_cast<const Table*>(loadModuleNow(identity_, moduleCandidates(identity_.fileName)));
    if (!table->complete()) {
      throw ModuleUnavailableError(QStringLiteral("the %1 of this build is incomplete").arg(QLatin1String(identity_.title)));
    }
    loaded_.store(table, std::memory_order_release);
    return *table;
  }

  // The load on a worker, for callers on the Qt thread; raises as table() does.
  QCoro::Task<const Table*> loadOffThread() {
    if (const Table* loaded = loaded_.load(std::memory_order_acquire)) {
      co_return loaded;
    }
    co_return co_await core::async::runOnWorker([this] { return &table(); });
  }

  [[nodiscard]] bool isLoaded() const { return loaded_.load(std::memory_order_acquire) != nullptr; }

 private:
  const ModuleIdentity identity_;
  std::atomic<const Table*> loaded_{nullptr};
  std::mutex mutex_;
};

}  // namespace core::modules
