/*
 * Holds the provider list and the default models for the settings pages, and carries their reads
 * and writes to the ProviderGateway. The list lives in a record: readRecord, writeRecord,
 * holdsChanges and present are the steps the record calls, while refresh, setProviderActive and
 * applyValidationReport drive it through read, change and offer. Operations that suspend take a
 * token before their first co_await and ask it afterwards, because the notifier may be gone by
 * then. Failures are logged by kind and type, then reach the caller as an exception, a failure
 * value or a message key, depending on the operation. Changes to the list also invalidate the
 * shared views built on it.
 */
#include "features/agent/settings/presentation/providers/provider_settings_state.h"

#include "core/log/log.h"
#include "core/state/record_list.h"
#include "features/agent/domain/capabilities/provider_lists.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <typeinfo>

namespace features::agent {

namespace {

// An exception_ptr cannot be inspected directly, so it is rethrown and caught again to learn its
// type.
QString errorTypeName(const std::exception_ptr& error) {
  // Has to come first: rethrowing a null exception_ptr is undefined behaviour.
  if (!error) return QStringLiteral("unknown");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return core::log::LogError::of(e).typeName;
  } catch (...) {
    return core::log::LogError::of(error).typeName;
  }
}

}  // namespace

// These names go into log lines and exception texts, not to the user;
// providerSettingsFailureMessageKey gives the key for the visible message.
QString providerSettingsFailureName(ProviderSettingsFailure failure) {
  switch (failure) {
    case ProviderSettingsFailure::loadProviders: return QStringLiteral("loadProviders");
    case ProviderSettingsFailure::loadDefaults: return QStringLiteral("loadDefaults");
    case ProviderSettingsFailure::loadPresets: return QStringLiteral("loadPresets");
    case ProviderSettingsFailure::createProvider: return QStringLiteral("createProvider");
    case ProviderSettingsFailure::updateProvider: return QStringLiteral("updateProvider");
    case ProviderSettingsFailure::removeProvider: return QStringLiteral("removeProvider");
    case ProviderSettingsFailure::setDefault: return QStringLiteral("setDefault");
    case ProviderSettingsFailure::validateProvider: return QStringLiteral("validateProvider");
  }
  return {};
}

// Each key needs the same spelling in the table of providerMessageFallback; otherwise the fallback
// shown is the bare key.
QString providerSettingsFailureMessageKey(ProviderSettingsFailure failure) {
  switch (failure) {
    case ProviderSettingsFailure::loadProviders: return QStringLiteral("settings.provider.failure.load_providers");
    case ProviderSettingsFailure::loadDefaults: return QStringLiteral("settings.provider.failure.load_defaults");
    case ProviderSettingsFailure::loadPresets: return QStringLiteral("settings.provider.failure.load_presets");
    case ProviderSettingsFailure::createProvider: return QStringLiteral("settings.provider.failure.create");
    case ProviderSettingsFailure::updateProvider: return QStringLiteral("settings.provider.failure.update");
    case ProviderSettingsFailure::removeProvider: return QStringLiteral("settings.provider.failure.remove");
    case ProviderSettingsFailure::setDefault: return QStringLiteral("settings.provider.failure.set_default");
    case ProviderSettingsFailure::validateProvider: return QStringLiteral("settings.provider.failure.validate");
  }
  return {};
}

// The text names the kind alone, for example "ProviderSettingsException(createProvider)". The
// original cause is not attached: it has been logged by the time this is thrown.
ProviderSettingsException::ProviderSettingsException(ProviderSettingsFailure failure)
    : std::runtime_error("ProviderSettingsException(" + providerSettingsFailureName(failure).toStdString() + ")"),
      failure_(failure) {}

QString shortenProviderSettingsTrace(const QString& trace) {
  static const QRegularExpression localDirectories(QStringLiteral(R"(file:///(?:[^/\s]+/)+)"));
  QString replaced = trace;
  replaced.replace(localDirectories, QStringLiteral("file:///<local>/"));
  QStringList lines = replaced.split(u'\n');
  // A trace of 30 lines keeps its first 24. An empty trace splits into one empty line and joins
  // back to an empty string, which is what the emptiness test in reportProviderSettingsFailure
  // relies on.
  if (lines.size() > 24) lines = lines.mid(0, 24);
  return lines.join(u'\n');
}

// The trace itself is not handed to the log: the last argument says only whether any trace text is
// left after shortening. Call it inside the catch block when the error comes from
// std::current_exception().
void reportProviderSettingsFailure(ProviderSettingsFailure failure, const std::exception_ptr& error,
                                   const QString& trace) {
  // Only the kind and the type: the error's own text may carry endpoints or key fragments.
  core::log::Log::e(QStringLiteral("AI Provider 操作失败: failure=") + providerSettingsFailureName(failure) +
                        QStringLiteral(", errorType=") + errorTypeName(error),
                    core::log::LogError::named(errorTypeName(error)),
                    !shortenProviderSettingsTrace(trace).isEmpty());
}

// Fields without a value in changes keep their old one. An empty failure therefore means "leave as
// is", which is why removing a failure needs a flag of its own.
ProviderListState ProviderListState::copyWith(Changes changes) const {
  ProviderListState next = *this;
  if (changes.isLoading) next.isLoading = *changes.isLoading;
  if (changes.providers) next.providers = std::move(*changes.providers);
  if (changes.failure) next.failure = changes.failure;
  // Applied last, so it wins when a new failure and the clear flag are both given.
  if (changes.clearFailure) next.failure.reset();
  return next;
}

// A provider appears once under each capability it lists, and nowhere if it lists none. With A for
// llm and vlm, and B for vlm, the result is llm: A, then vlm: A, B. Groups come in order of first
// appearance, not in the page's section order.
std::vector<std::pair<ProviderCapability, QList<ProviderDetail>>> ProviderListState::grouped() const {
  std::vector<std::pair<ProviderCapability, QList<ProviderDetail>>> groups;
  for (const auto& provider : providers) {
    for (const auto capability : provider.capabilities) {
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == capability; });
      if (it == groups.end()) {
        groups.emplace_back(capability, QList<ProviderDetail>{});
        // emplace_back may reallocate the vector, so the iterator is taken again.
        it = std::prev(groups.end());
      }
      it->second.append(provider);
    }
  }
  return groups;
}

namespace {

// The pointer leads into the list passed in and is valid only while that list lives unchanged.
// Null means the id is not there.
const ProviderDetail* providerOf(const QList<ProviderDetail>& providers, const QString& id) {
  for (const auto& provider : providers) {
    if (provider.providerId == id) return &provider;
  }
  return nullptr;
}

// The gateway pointer is a parameter, so it is copied into the coroutine frame and the notifier is
// not touched again after a suspension.
QCoro::Task<QList<ProviderDetail>> readProviders(ProviderGateway* gateway) { co_return co_await gateway->listProviders(); }

const auto providerIdOf = [](const ProviderDetail& p) { return p.providerId; };
// Makes the active flag the only difference that counts: two copies of a provider whose names or
// reports differ are still equal for the record's comparisons.
const auto sameActive = [](const ProviderDetail& a, const ProviderDetail& b) { return a.isActive == b.isActive; };

// Only is_active of each provider the user switched: every other field stays as the node agent
// holds it. The first failure ends the write (the list is read back: the switches before it were
// taken); a switch refused for its validation shows the report the node agent answered.
QCoro::Task<QList<ProviderDetail>> writeProviderSwitches(ProviderGateway* gateway, QList<ProviderDetail> switched) {
  QHash<QString, ProviderValidationReport> refused;
  for (const auto& provider : switched) {
    ProviderUpdate update;
    update.providerId = provider.providerId;
    update.isActive = provider.isActive;
    const ProviderMutationResult result = co_await gateway->updateProvider(std::move(update));
    // A switch refused for its validation is an answer, not an exception, so the loop goes on with
    // the remaining providers and only keeps the report.
    if (!result.validationPassed) refused.insert(provider.providerId, result.validationReport);
  }
  // The result is what the agent now holds, not what was asked for; holdsChanges needs this to
  // notice a switch that was not taken.
  auto answer = co_await gateway->listProviders();
  for (auto& provider : answer) {
    if (const auto report = refused.constFind(provider.providerId); report != refused.constEnd()) {
      provider.validationReport = *report;
    }
  }
  co_return answer;
}

}  // namespace

// Read without subscribing; the dependency on the gateway is declared in recordScope.
ProviderGateway* ProviderSettingsNotifier::gateway() { return ref().read(providerGatewayProvider); }

// Lists by hand the views that depend on the provider list; a new shared view of it must be added
// here or it will go on showing old data. The families are invalidated as a whole, since one
// provider can belong to several capabilities.
void ProviderSettingsNotifier::invalidateSharedViews() {
  auto& container = ref().container();
  container.invalidate(aiProviderListProvider);
  container.invalidate(llmProviderListProvider);
  container.invalidate(embeddingProviderListProvider);
  container.invalidate(vlmProviderListProvider);
  container.invalidateFamily(aiProvidersByCapabilityProvider.id());
  container.invalidateFamily(unifiedModelListProvider.id());
  container.invalidate(allUnifiedModelsProvider);
}

std::optional<QString> ProviderSettingsNotifier::recordScope() {
  (void)ref().watch(providerGatewayProvider);
  return QString();
}

QCoro::Task<QList<ProviderDetail>> ProviderSettingsNotifier::readRecord() { return readProviders(gateway()); }

QCoro::Task<QList<ProviderDetail>> ProviderSettingsNotifier::writeRecord(QList<ProviderDetail> providers) {
  // Sends only the providers whose active flag differs from the stored list, with an empty list as
  // the basis when nothing has been read. Both arguments are passed by value, so the coroutine
  // owns them while it waits.
  return writeProviderSwitches(
      gateway(), core::state::changedItems(record().stored.value_or(QList<ProviderDetail>{}), providers, providerIdOf, sameActive));
}

// Compares basis, request and answer by id and active flag. If a provider was off, was asked to be
// on and comes back off, the change counts as refused, although no call threw.
bool ProviderSettingsNotifier::holdsChanges(const QList<ProviderDetail>& basis, const QList<ProviderDetail>& asked,
                                            const QList<ProviderDetail>& answer) const {
  return core::state::refusedItems(basis, asked, answer, providerIdOf, sameActive).isEmpty();
}

// Carries read failures only; the outcome of a write reaches the page through the value its
// operation returns. Without a record to show, the list is empty rather than absent.
ProviderListState ProviderSettingsNotifier::present(const core::state::RecordState<QList<ProviderDetail>>& record) const {
  // A load clears the failure of the one before until it answers.
  const bool failed = record.readError && !record.reading;
  return ProviderListState{record.reading, record.shown().value_or(QList<ProviderDetail>{}),
                           failed ? std::optional<ProviderSettingsFailure>(ProviderSettingsFailure::loadProviders)
                                  : std::nullopt};
}

QCoro::Task<void> ProviderSettingsNotifier::refresh() {
  auto alive = token();
  co_await read();
  // The page may have closed during the read; then there is nothing left to report to or
  // invalidate.
  if (!alive.isAlive()) co_return;
  if (const auto& failure = record().readError) {
    reportProviderSettingsFailure(ProviderSettingsFailure::loadProviders, failure->exception);
  }
  // Also runs after a failed read, so the shared views are asked to load again in either case.
  invalidateSharedViews();
}

// Returns the key of a message to show, or nothing. Nothing does not always mean saved: it also
// covers a closed page and a switch overtaken by a newer one.
QCoro::Task<std::optional<QString>> ProviderSettingsNotifier::setProviderActive(QString providerId, bool active) {
  auto alive = token();
  // Captured by value, so the edit does not depend on this call's variables when the record
  // applies it.
  auto task = change([providerId, active](QList<ProviderDetail>& providers) {
    for (auto& provider : providers) {
      if (provider.providerId == providerId) provider.isActive = active;
    }
  });
  const auto outcome = co_await std::move(task);
  // Only the newest change speaks: an older one would report an outcome the user has already
  // replaced. This stands before the invalidation, so an overtaken switch leaves that to the later
  // one.
  if (!alive.isAlive() || !outcome.newest || outcome.refusal == core::state::RecordRefusal::gone) co_return std::nullopt;
  invalidateSharedViews();
  if (outcome.saved()) co_return std::nullopt;
  if (outcome.refusal == core::state::RecordRefusal::keptOther && outcome.stored) {
    // Refused for its validation: the report the node agent answered shows on the provider.
    const ProviderDetail* kept = providerOf(*outcome.stored, providerId);
    // Only a report that has not passed explains the refusal this way. A missing provider or a
    // passed report goes on to the general update failure below.
    if (kept != nullptr && kept->validationReport.status != ProviderValidationStatus::passed) {
      co_return QStringLiteral("settings.provider.validation.must_pass_first");
    }
  }
  // The list could not be read, so the switch was never written and the message names the load
  // rather than the update.
  if (outcome.refusal == core::state::RecordRefusal::notRead) {
    reportProviderSettingsFailure(ProviderSettingsFailure::loadProviders, outcome.error);
    co_return providerSettingsFailureMessageKey(ProviderSettingsFailure::loadProviders);
  }
  reportProviderSettingsFailure(ProviderSettingsFailure::updateProvider, outcome.error);
  co_return providerSettingsFailureMessageKey(ProviderSettingsFailure::updateProvider);
}

// Has three outcomes: an exception when the call fails, a result with validationPassed false that
// the caller must check, and a passed result after which the list is read again.
QCoro::Task<ProviderMutationResult> ProviderSettingsNotifier::addProvider(ProviderAddition addition) {
  auto alive = token();
  ProviderMutationResult result;
  bool failed = false;
  try {
    result = co_await gateway()->addProvider(std::move(addition));
  } catch (...) {
    // Logged inside the handler, where std::current_exception() still refers to the gateway's
    // error. The flag then lets the replacement exception be thrown once the handler has ended.
    reportProviderSettingsFailure(ProviderSettingsFailure::createProvider, std::current_exception());
    failed = true;
  }
  if (failed) throw ProviderSettingsException(ProviderSettingsFailure::createProvider);
  // A refused addition returns at once without a new read. The refresh is awaited, so on success
  // the caller continues only after the list has been read.
  if (result.validationPassed && alive.isAlive()) co_await refresh();
  co_return result;
}

// Follows the same steps as addProvider. A refused update comes back with its validation report
// for the form to show, and the list is not read again.
QCoro::Task<ProviderMutationResult> ProviderSettingsNotifier::updateProvider(ProviderUpdate update) {
  auto alive = token();
  ProviderMutationResult result;
  bool failed = false;
  try {
    result = co_await gateway()->updateProvider(std::move(update));
  } catch (...) {
    reportProviderSettingsFailure(ProviderSettingsFailure::updateProvider, std::current_exception());
    failed = true;
  }
  if (failed) throw ProviderSettingsException(ProviderSettingsFailure::updateProvider);
  if (result.validationPassed && alive.isAlive()) co_await refresh();
  co_return result;
}

// Unlike adding and updating, this returns the failure as a value instead of throwing, so a caller
// has to look at the result; nullopt means the gateway accepted the removal.
QCoro::Task<std::optional<ProviderSettingsFailure>> ProviderSettingsNotifier::removeProvider(QString providerId) {
  auto alive = token();
  bool failed = false;
  try {
    co_await gateway()->removeProvider(std::move(providerId));
  } catch (...) {
    reportProviderSettingsFailure(ProviderSettingsFailure::removeProvider, std::current_exception());
    failed = true;
  }
  if (failed) co_return ProviderSettingsFailure::removeProvider;
  if (alive.isAlive()) co_await refresh();
  co_return std::nullopt;
}

QCoro::Task<ProviderValidationReport> ProviderSettingsNotifier::testProvider(QString providerId) {
  auto alive = token();
  ProviderValidationReport report;
  bool failed = false;
  try {
    // The id is passed without a move because it is needed again after the wait, to place the
    // report.
    report = co_await gateway()->testProvider(providerId);
  } catch (...) {
    reportProviderSettingsFailure(ProviderSettingsFailure::validateProvider, std::current_exception());
    failed = true;
  }
  if (failed) throw ProviderSettingsException(ProviderSettingsFailure::validateProvider);
  // The report is put into the list in place, with no full refresh; the caller receives it even
  // when the notifier is gone.
  if (alive.isAlive()) applyValidationReport(providerId, report);
  co_return report;
}

void ProviderSettingsNotifier::applyValidationReport(const QString& providerId,
                                                     const ProviderValidationReport& report) {
  // A read of that one field, in place: none lands over a switch on its way, whose read-back
  // brings the report too.
  if (auto providers = record().stored) {
    // The edit works on a copy of the stored list. An id that is no longer in it offers nothing,
    // so a late report cannot bring a removed provider back.
    bool found = false;
    for (auto& provider : *providers) {
      if (provider.providerId == providerId) {
        provider.validationReport = report;
        found = true;
      }
    }
    if (found) offer(core::state::nextRecordTicket(), std::move(*providers));
  }
  invalidateSharedViews();
}

// Watching the gateway makes this run again when it is replaced. The state then starts empty until
// load() is called.
DefaultModels DefaultModelsNotifier::build() {
  gateway_ = ref().watch(providerGatewayProvider);
  return {};
}

QCoro::Task<void> DefaultModelsNotifier::load() {
  auto alive = token();
  try {
    auto defaults = co_await gateway_->getAllDefaultModels();
    if (alive.isAlive()) setState(std::move(defaults));
  } catch (...) {
    reportProviderSettingsFailure(ProviderSettingsFailure::loadDefaults, std::current_exception());
    // A failed load clears the defaults instead of keeping earlier ones. The failure itself is
    // logged even when the notifier is gone.
    if (alive.isAlive()) setState({});
  }
}

// The state changes only after the gateway has accepted the choice, so a failure leaves the old
// default showing and there is nothing to roll back.
QCoro::Task<std::optional<ProviderSettingsFailure>> DefaultModelsNotifier::setDefault(ProviderCapability capability,
                                                                                      QString providerId) {
  auto alive = token();
  bool failed = false;
  try {
    co_await gateway_->setDefaultModel(capability, providerId);
  } catch (...) {
    reportProviderSettingsFailure(ProviderSettingsFailure::setDefault, std::current_exception());
    failed = true;
  }
  if (failed) co_return ProviderSettingsFailure::setDefault;
  if (alive.isAlive()) {
    // Works on a copy and replaces one capability's entry; the others stay, and no second read is
    // made.
    auto next = state();
    next[capability] = providerId;
    setState(std::move(next));
  }
  co_return std::nullopt;
}

}  // namespace features::agent

namespace features::agent {

const core::state::NotifierProvider<ProviderSettingsNotifier> providerSettingsProvider(
    {.name = "providerSettingsProvider"});

// Separate from the list's notifier: a refresh of the providers does not load the defaults again;
// that takes a call to load().
const core::state::NotifierProvider<DefaultModelsNotifier> defaultModelsProvider({.name = "defaultModelsProvider"});

}  // namespace features::agent
