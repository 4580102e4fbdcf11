// A test's own notifier in a scope is not App's: not read.
class ProbeNotifier final : public core::state::Notifier<int> {
 public:
  int build() override { return 0; }
  QCoro::Task<void> poke();
};
QCoro::Task<void> ProbeNotifier::poke() { co_await later(); }
ProviderContainer scope(root, {probeProvider.overrideWith([] { return std::make_unique<ProbeNotifier>(); })});
