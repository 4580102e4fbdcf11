/*
 * Turns the connector's streams into provider state and hands that state on in the forms its
 * callers need. Each notifier build watches nodeAgentConnectorProvider, subscribes to one stream,
 * ties the subscription to the build through onDispose, and returns the connector's present value
 * as the first state. The helpers for returns listen to nodeAgentReturnsProvider, not to the
 * connector, so an override of the connector reaches them too.
 */
#include "core/connection/connection_providers.h"

#include "core/async/completer.h"
#include "core/state/session.h"

#include <memory>

namespace core::connection {

NodeAgentConnectionState ConnectionNotifier::build() {
  connector_ = ref().watch(nodeAgentConnectorProvider);
  // Disposal callbacks also run when the notifier is rebuilt, so an earlier subscription never
  // outlives the build that made it.
  auto subscription = std::make_shared<core::async::Subscription>(
      connector_->connectionStateStream().listen([this](const NodeAgentConnectionState& s) { setState(s); }));
  ref().onDispose([subscription] { subscription->cancel(); });
  return connector_->state();
}

// The state is a running count and not a flag, so two returns in a row are two different values, 1
// and then 2.
std::uint64_t NodeAgentReturnsNotifier::build() {
  auto* connector = ref().watch(nodeAgentConnectorProvider);
  auto subscription = std::make_shared<core::async::Subscription>(
      connector->returnStream().listen([this](std::uint64_t returns) { setState(returns); }));
  ref().onDispose([subscription] { subscription->cancel(); });
  return connector->returns();
}

std::uint64_t NodeAgentInstanceNotifier::build() {
  auto* connector = ref().watch(nodeAgentConnectorProvider);
  auto subscription = std::make_shared<core::async::Subscription>(
      connector->nodeAgentInstanceStream().listen([this](std::uint64_t instance) { setState(instance); }));
  ref().onDispose([subscription] { subscription->cancel(); });
  return connector->nodeAgentInstance();
}

void followNodeAgentReturns(core::state::Ref& ref, std::function<void()> onReturn) {
  ref.listen(nodeAgentReturnsProvider, [onReturn = std::move(onReturn)](const std::uint64_t&) { onReturn(); });
}

// Two callbacks can complete the wait: the next return, or the end of the build. With no return
// held, the coroutine goes straight to the final check without suspending.
QCoro::Task<bool> untilTheAccountIsTold(core::state::Ref& ref) {
  if (ref.read(nodeAgentConnectorProvider)->returnHeld()) {
    auto told = std::make_shared<core::async::Completer<>>();
    // Resumed from inside the end of the build, which is not yet counted as ended there.
    auto ended = std::make_shared<bool>(false);
    ref.listen(nodeAgentReturnsProvider, [told](const std::uint64_t&) { told->complete(); });
    // The flag is set before complete(), because completing may resume the coroutine on the spot,
    // and it reads the flag first.
    ref.onDispose([told, ended] {
      *ended = true;
      told->complete();
    });
    co_await told->wait();
    // Leaves before ref is used again, since the build it belongs to is over.
    if (*ended) co_return false;
  }
  // What the process said may have ended the session before this build was superseded.
  co_return ref.isCurrent() && (!ref.sessionScoped() || ref.signedIn());
}

core::async::Stream<std::uint64_t> nodeAgentReturnStream(core::state::Ref& ref) {
  // Held by the build's listener: the stream delivers nothing once that build is over.
  auto source = std::make_shared<core::async::BroadcastStream<std::uint64_t>>(core::async::Delivery::Sync);
  ref.listen(nodeAgentReturnsProvider, [source](const std::uint64_t& returns) { source->add(returns); });
  return source->stream();
}

// Each listen makes its own container subscription, and cancelling closes just that one. The
// container is captured by reference, so it must outlive the stream and its listeners. Of the
// handlers only onData is used.
core::async::Stream<std::uint64_t> nodeAgentReturnStream(core::state::ProviderContainer& container) {
  return core::async::Stream<std::uint64_t>([&container](core::async::StreamHandlers<std::uint64_t> handlers) {
    auto heard = std::make_shared<core::state::ProviderSubscription>(container.listen(
        nodeAgentReturnsProvider,
        [onData = std::move(handlers.onData)](const std::uint64_t& returns) {
          if (onData) onData(returns);
        }));
    return core::async::Subscription([heard] { heard->close(); });
  });
}

// connector_ is null until the first build; until then the process-wide connector takes the retry.
QCoro::Task<bool> ConnectionNotifier::reconnect() {
  auto* connector = connector_ != nullptr ? connector_ : &NodeAgentConnector::instance();
  co_return co_await connector->reconnect();
}

}  // namespace core::connection

namespace core::connection {

// instance() is called when the provider is first built, not while this constant is initialised.
const core::state::Provider<NodeAgentConnector*> nodeAgentConnectorProvider(
    [](core::state::Ref&) { return &NodeAgentConnector::instance(); }, {.name = "nodeAgentConnectorProvider"});

const core::state::NotifierProvider<ConnectionNotifier> connectionNotifierProvider(
    {.name = "connectionNotifierProvider"});

const core::state::NotifierProvider<NodeAgentReturnsNotifier> nodeAgentReturnsProvider(
    {.name = "nodeAgentReturnsProvider"});

const core::state::NotifierProvider<NodeAgentInstanceNotifier> nodeAgentInstanceProvider(
    {.name = "nodeAgentInstanceProvider"});

const core::state::StreamProvider<NodeAgentConnectionStatus> connectionStatusProvider(
    [](core::state::Ref& ref) { return ref.watch(nodeAgentConnectorProvider)->connectionStatusStream(); },
    {.name = "connectionStatusProvider"});

const core::state::Provider<bool> isConnectedProvider(
    [](core::state::Ref& ref) {
      const auto status = ref.watch(connectionStatusProvider);
      // A value kept beside an error does not count: after "connected" and then a stream error,
      // the connector's own status decides.
      if (status.hasValue() && !status.hasError()) {
        return status.requireValue() == NodeAgentConnectionStatus::connected;
      }
      // This read follows nothing by itself; the watch on connectionStatusProvider above is what
      // reruns the provider when a status arrives.
      return ref.watch(nodeAgentConnectorProvider)->state().status == NodeAgentConnectionStatus::connected;
    },
    {.name = "isConnectedProvider"});

const core::state::Provider<bool> isChannelAvailableProvider(
    [](core::state::Ref& ref) { return ref.watch(nodeAgentConnectorProvider)->hasChannel(); },
    {.name = "isChannelAvailableProvider"});

}  // namespace core::connection
