// A form's notifier made by the dialog's own scope: it goes with the dialog.
class FormNotifier final : public core::state::Notifier<FormState> {
 public:
  FormState build() override { return {}; }
  QCoro::Task<bool> submit(Entry entry);
  QCoro::Task<bool> check(Entry entry) const;
};

QCoro::Task<bool> FormNotifier::submit(Entry entry) {  // expect: before token
  setState(state().busy());
  const bool ok = co_await ref().read(entriesProvider.notifier()).save(entry);
  setState(state().done(ok));
  co_return ok;
}

QCoro::Task<bool> FormNotifier::check(Entry entry) const {
  const auto alive = token();
  co_return co_await ref().read(checkerProvider)->check(entry);
}

void FormDialog::open() {
  auto* scope = new core::state::ProviderScope(
      *parentScope, {formProvider.overrideWith([] { return std::make_unique<FormNotifier>(); })}, this);
  (void)scope;
}
