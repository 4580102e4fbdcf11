/*
 * Stands in for the hardware and software services so that page and flow tests run without a node
 * agent. A test fills the public fields of a gateway, lets the code under test call it, turns the
 * loop with settle(), and then reads the recorded requests or the visible widgets. Gates hold an
 * answer back until the test completes them, which makes the waiting states observable. The
 * installation stream is different: its handlers are stored when it starts, and the test pushes
 * events through them.
 */
#pragma once

// Test support: in-memory gateways of the environment services, a host widget in a scope, and
// helpers that turn the loop and find the dialogs the flow opens.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "core/widgets/responsive_dialog.h"
#include "features/environment/domain/environment_gateways.h"
#include "features/environment/domain/environment_providers.h"
#include "features/environment/presentation/software_provider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <stdexcept>
#include <utility>
#include <vector>

namespace features::environment::testing {

// Answers the models it holds; a load throws while its area is in `failing`.
class FakeHardwareGateway final : public HardwareEnvironmentGateway {
 public:
  bool channel = true;
  OsInfo os;
  CpuInfo cpu;
  MemoryInfo memory;
  DiskInfo disk;
  GpuEnvironment gpu;
  QStringList failing;  // "os", "cpu", "memory", "disk", "gpu"
  // Counts attempts, not successes: a load that waits at the gate or throws later has already been
  // counted.
  int loads = 0;
  // While set, every load waits for it first.
  std::shared_ptr<core::async::Completer<>> gate;

  [[nodiscard]] bool channelAvailable() const override { return channel; }
  // The model is passed by value, so the answer is the one held at the time of the call, even if
  // the test changes the field while the load waits.
  QCoro::Task<OsInfo> loadOs() override { return answer(QStringLiteral("os"), os); }
  QCoro::Task<CpuInfo> loadCpu() override { return answer(QStringLiteral("cpu"), cpu); }
  QCoro::Task<MemoryInfo> loadMemory() override { return answer(QStringLiteral("memory"), memory); }
  QCoro::Task<DiskInfo> loadDisk() override { return answer(QStringLiteral("disk"), disk); }
  QCoro::Task<GpuEnvironment> loadGpu() override { return answer(QStringLiteral("gpu"), gpu); }

 private:
  template <class Model>
  QCoro::Task<Model> answer(QString area, Model model) {
    ++loads;
    // The local copy of the pointer keeps the completer alive during the wait, even if the test
    // clears the gate in the meantime.
    if (auto g = gate) {
      co_await g->future();
    }
    // Checked after the gate, so a test can still decide to make a waiting load fail.
    if (failing.contains(area)) {
      throw std::runtime_error("detection failed");
    }
    co_return model;
  }
};

// Records every request; the installation stream is driven by the test.
class FakeSoftwareGateway final : public SoftwareEnvironmentGateway {
 public:
  bool channel = true;
  SoftwareInfo info;
  bool environmentThrows = false;
  int environmentLoads = 0;
  SoftwareInstallPlan plan{true, {}, {}};
  bool planThrows = false;
  // While set, the plan waits for it first.
  std::shared_ptr<core::async::Completer<>> planGate;
  QList<QStringList> planRequests;
  SoftwareRegistryCheck official;
  SoftwareRegistryCheck mirror;
  // While set, each registry check waits for it first.
  std::shared_ptr<core::async::Completer<>> checkGate;
  QList<std::pair<QList<SoftwareRegistryType>, bool>> checks;
  SoftwareRegistrySaveResult saveResult{true, {}};
  QList<QList<SoftwareRegistryEndpoint>> saves;
  QList<std::pair<QStringList, QList<SoftwareRegistryEndpoint>>> installs;
  // Filled when an installation stream starts; send(), fail() and end() depend on it and must not
  // be used earlier.
  core::async::StreamHandlers<SoftwareInstallEvent> stream;
  // Set when the subscription is cancelled and not reset by a later installation.
  bool streamCancelled = false;

  [[nodiscard]] bool channelAvailable() const override { return channel; }
  QCoro::Task<SoftwareInfo> getSoftwareEnvironment() override {
    ++environmentLoads;
    if (environmentThrows) {
      throw std::runtime_error("no answer");
    }
    // as_const makes this a copy, so the same info is still there for the next load.
    co_return std::as_const(info);
  }
  QCoro::Task<SoftwareInstallPlan> getSoftwareInstallPlan(QStringList componentIds) override {
    // Recorded before the gate and the throw, so a request that waits or fails can still be
    // checked.
    planRequests << componentIds;
    if (auto g = planGate) {
      co_await g->future();
    }
    if (planThrows) {
      throw std::runtime_error("unreachable");
    }
    // Read after the gate: a plan changed while the request waits is the one returned.
    SoftwareInstallPlan answer = plan;
    co_return answer;
  }
  QCoro::Task<SoftwareRegistryCheck> checkSoftwareRegistry(QList<SoftwareRegistryType> types, bool useMirror) override {
    checks.append({types, useMirror});
    if (auto g = checkGate) {
      co_await g->future();
    }
    co_return useMirror ? mirror : official;
  }
  QCoro::Task<SoftwareRegistrySaveResult> saveSoftwareRegistryConfig(QList<SoftwareRegistryEndpoint> endpoints) override {
    saves << endpoints;
    SoftwareRegistrySaveResult answer = saveResult;
    co_return answer;
  }
  core::async::Stream<SoftwareInstallEvent> installSoftware(QStringList componentIds,
                                                            QList<SoftwareRegistryEndpoint> overrides) override {
    // Noted at the call itself, before anyone listens to the stream.
    installs.append({componentIds, overrides});
    return core::async::Stream<SoftwareInstallEvent>([this](core::async::StreamHandlers<SoftwareInstallEvent> h) {
      // A newer stream replaces the handlers, so events go to the latest listener.
      stream = std::move(h);
      return core::async::Subscription([this] { streamCancelled = true; });
    });
  }

  void send(const SoftwareInstallEvent& event) const { stream.onData(event); }
  void fail(const std::exception_ptr& error) const { stream.onError(error); }
  void end() const { stream.onDone(); }
};

// Each turn runs the queued async work and then Qt's events. One can queue work for the other, so
// several turns are needed before a load has reached the widgets. It doesn't wait for time to
// pass.
inline void settle(int turns = 6) {
  for (int i = 0; i < turns; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// The shown dialog of the flow (the newest when several are open).
inline core::widgets::ResponsiveDialog* shownDialog() {
  core::widgets::ResponsiveDialog* found = nullptr;
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<core::widgets::ResponsiveDialog*>(top); dialog != nullptr && dialog->isVisible()) {
      found = dialog;
    }
  }
  return found;
}

// Whether a shown label of the widget's tree reads text.
inline bool showsText(const QWidget* root, const QString& text) {
  for (auto* label : root->findChildren<QLabel*>()) {
    // The whole text has to match: looking for 5.0% doesn't find a label that reads 95.0%. The
    // root itself may be hidden.
    if (label->isVisibleTo(const_cast<QWidget*>(root)) && label->text() == text) {
      return true;
    }
  }
  return false;
}

// Clicks the first match in tree order and stops there. Since isVisible() is asked, the window
// must really be shown. The text is compared as stored, including doubled ampersands.
inline bool clickButton(QWidget* root, const QString& text) {
  for (auto* button : root->findChildren<QAbstractButton*>()) {
    if (button->text() == text && button->isVisible()) {
      button->click();
      return true;
    }
  }
  return false;
}

// The app-wide feedback messages published in a container, oldest first.
class FeedbackLog final {
 public:
  // The callback keeps a pointer to this log, so the log must stay where it was built.
  explicit FeedbackLog(core::state::ProviderContainer& container)
      : subscription_(container.listen(core::feedback::appFeedbackProvider,
                                       [this](const std::optional<core::feedback::AppFeedbackEvent>& event) {
                                         if (event) {
                                           events.push_back(*event);
                                         }
                                       })) {}
  std::vector<core::feedback::AppFeedbackEvent> events;
  // An empty string means that no message has arrived yet.
  [[nodiscard]] QString last() const { return events.empty() ? QString() : events.back().message; }

 private:
  // Declared after the events, so it is destroyed first and no callback can reach a vector that is
  // gone.
  core::state::ProviderSubscription subscription_;
};

}  // namespace features::environment::testing
