/*
 * Turns edits of the LAN settings into partial updates, sends them through a gateway and words how
 * each one ended. A switch, port or name edit becomes a LanConfigUpdate, passes through
 * LanShareNotifier::change() into the record store, and comes back out in writeRecord() as the
 * difference from the stored configuration. The configuration in the answer is then compared with
 * what was asked, so a call that succeeded can still be reported as a change that did not take.
 * Passwords go straight to the gateway instead, and are judged by the hasPassword flag of a
 * configuration read afterwards. Since the notifier's coroutines can outlive the notifier, they
 * take an alive token before their first wait and test it before touching members again.
 */
#include "features/lan/domain/config/lan_share_config.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/session_scope.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/account/identity/domain/profile_space_controller.h"

#include <utility>

namespace features::lan {

using core::state::AsyncValue;

// Tests whether a field is present, not what it holds: {enabled: false} over an enabled
// configuration switches it off, while an absent enabled leaves it on. The password flag is a
// separate argument because LanConfigUpdate has no field for it; left out, hasPassword stays as it
// was.
LanGlobalConfig LanGlobalConfig::copyWith(const LanConfigUpdate& change, std::optional<bool> password) const {
  LanGlobalConfig next = *this;
  if (change.enabled) next.enabled = *change.enabled;
  if (change.displayName) next.displayName = *change.displayName;
  if (change.shareCompute) next.shareCompute = *change.shareCompute;
  if (change.allowApiKeySharing) next.allowApiKeySharing = *change.allowApiKeySharing;
  if (change.shareKnowledge) next.shareKnowledge = *change.shareKnowledge;
  if (change.shareAnalysisAssetSync) next.shareAnalysisAssetSync = *change.shareAnalysisAssetSync;
  if (change.grpcPort) next.grpcPort = *change.grpcPort;
  if (password) next.hasPassword = *password;
  return next;
}

// Keys are compared exactly, including case. A value of false still fills its field, so the result
// differs from an empty change and survives the presence tests in copyWith() and updateConfig().
std::optional<LanConfigUpdate> lanSwitchChange(const QString& key, bool value) {
  LanConfigUpdate change;
  if (key == QLatin1String("enabled")) {
    change.enabled = value;
  } else if (key == QLatin1String("share_compute")) {
    change.shareCompute = value;
  } else if (key == QLatin1String("allow_api_key_sharing")) {
    change.allowApiKeySharing = value;
  } else if (key == QLatin1String("share_knowledge")) {
    change.shareKnowledge = value;
  } else if (key == QLatin1String("share_analysis_asset_sync")) {
    change.shareAnalysisAssetSync = value;
  } else {
    return std::nullopt;
  }
  return change;
}

// The false passed here is arbitrary: whether a key is recognised does not depend on the value.
// Going through lanSwitchChange() keeps a single list of keys.
bool isLanSwitchKey(const QString& key) { return lanSwitchChange(key, false).has_value(); }

QCoro::Task<LanGlobalConfig> LanGlobalConfigGateway::updateConfig(LanConfigUpdate change) {
  // Refused before the first switch is sent, so a change that mixes a port with switches is not
  // applied in part.
  if (change.grpcPort || change.displayName) {
    throw core::services::StateError(QStringLiteral("LAN 配置网关不支持端口或名称修改"));
  }
  // One statement per switch, no local table: under clang 16 the sanitizer build finds such a table
  // read out of its scope once the loop's first await has suspended.
  if (change.enabled) co_await updateSwitch(QStringLiteral("enabled"), *change.enabled);
  // The calls run one after another and nothing is rolled back. If this one throws, an enabled
  // sent before it stays sent, the later switches are not tried, and the error leaves as it is,
  // without the read-back wrapper.
  if (change.shareCompute) co_await updateSwitch(QStringLiteral("share_compute"), *change.shareCompute);
  if (change.shareKnowledge) co_await updateSwitch(QStringLiteral("share_knowledge"), *change.shareKnowledge);
  if (change.shareAnalysisAssetSync) {
    co_await updateSwitch(QStringLiteral("share_analysis_asset_sync"), *change.shareAnalysisAssetSync);
  }
  if (change.allowApiKeySharing) co_await updateSwitch(QStringLiteral("allow_api_key_sharing"), *change.allowApiKeySharing);
  // Only the read stands inside the try, so LanConfigReadBackFailure means that every switch call
  // before it returned normally. The co_await has to stay in here as well: returning the task
  // unawaited would let its exception pass this handler by.
  try {
    co_return co_await getConfig();
  } catch (...) {
    throw LanConfigReadBackFailure(std::current_exception());
  }
}

namespace {

const core::log::TaggedLogger& lanShareLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanShareNotifier"));
  return log;
}

// The fields of the configuration asked that differ from the one it was built on.
LanConfigUpdate changedFields(const LanGlobalConfig& from, const LanGlobalConfig& to) {
  // The password flag and hint, the peer count and the notice are not compared, so two
  // configurations that differ only in those give an empty change and nothing to send.
  LanConfigUpdate change;
  if (to.enabled != from.enabled) change.enabled = to.enabled;
  if (to.displayName != from.displayName) change.displayName = to.displayName;
  if (to.shareCompute != from.shareCompute) change.shareCompute = to.shareCompute;
  if (to.shareKnowledge != from.shareKnowledge) change.shareKnowledge = to.shareKnowledge;
  if (to.shareAnalysisAssetSync != from.shareAnalysisAssetSync) change.shareAnalysisAssetSync = to.shareAnalysisAssetSync;
  if (to.grpcPort != from.grpcPort) change.grpcPort = to.grpcPort;
  if (to.allowApiKeySharing != from.allowApiKeySharing) change.allowApiKeySharing = to.allowApiKeySharing;
  return change;
}

// The fields a change set (from basis to asked) that answer does not hold as asked.
LanConfigUpdate refusedFields(const LanGlobalConfig& basis, const LanGlobalConfig& asked, const LanGlobalConfig& answer) {
  // Example: basis has compute off and port 0, asked has compute on and port 5000, the answer has
  // compute on and port 0. set holds both fields, differs holds only the port, so refused is
  // {grpcPort: 5000}. A field that someone else altered appears in differs but not in set, and is
  // not counted as refused.
  const auto set = changedFields(basis, asked);
  const auto differs = changedFields(answer, asked);
  LanConfigUpdate refused;
  if (set.enabled && differs.enabled) refused.enabled = set.enabled;
  if (set.displayName && differs.displayName) refused.displayName = set.displayName;
  if (set.shareCompute && differs.shareCompute) refused.shareCompute = set.shareCompute;
  if (set.shareKnowledge && differs.shareKnowledge) refused.shareKnowledge = set.shareKnowledge;
  if (set.shareAnalysisAssetSync && differs.shareAnalysisAssetSync) refused.shareAnalysisAssetSync = set.shareAnalysisAssetSync;
  if (set.grpcPort && differs.grpcPort) refused.grpcPort = set.grpcPort;
  if (set.allowApiKeySharing && differs.allowApiKeySharing) refused.allowApiKeySharing = set.allowApiKeySharing;
  return refused;
}

// The loader is taken by value so that it, and the gateway it may have captured, lives in this
// coroutine's frame while the read is suspended. The error is logged and thrown on, which leaves
// the error state to the store.
QCoro::Task<LanGlobalConfig> readLanConfig(LanShareConfigLoader loader) {
  try {
    co_return co_await loader();
  } catch (...) {
    lanShareLog().e(QStringLiteral("读取 LAN 配置失败"), core::log::LogError::of(std::current_exception()));
    throw;
  }
}

// One update of the fields changed; it answers the configuration after it.
QCoro::Task<LanGlobalConfig> writeLanConfig(std::shared_ptr<LanGlobalConfigGateway> gateway, LanConfigUpdate change,
                                            LanGlobalConfig unchanged) {
  try {
    // An empty change makes no call and answers the configuration handed in. This happens, for
    // example, when a switch is set to the value already stored. The shared_ptr parameter keeps
    // the gateway alive while the call below is suspended.
    if (change == LanConfigUpdate{}) co_return unchanged;
    co_return co_await gateway->updateConfig(std::move(change));
  } catch (const LanConfigReadBackFailure& failure) {
    // This handler must stand before the catch-all, which would otherwise log a change that was
    // taken as one that failed. The cause is logged because the wrapper's own text does not say
    // why the read failed.
    lanShareLog().e(QStringLiteral("LAN 配置修改后读回失败"), core::log::LogError::of(failure.cause()));
    throw;
  } catch (...) {
    lanShareLog().e(QStringLiteral("LAN 配置修改失败"), core::log::LogError::of(std::current_exception()));
    throw;
  }
}

// The names of what a change sets, for its outcome's text: each field it sets, in one line.
QString settingOf(const std::optional<core::i18n::I18nService>& table, const LanConfigUpdate& change) {
  using core::i18n::tr;
  QStringList names;
  if (change.enabled) names << tr(table, QStringLiteral("lan.setting.enabled"), QStringLiteral("LAN 通道"));
  if (change.shareCompute) names << tr(table, QStringLiteral("lan.setting.share_compute"), QStringLiteral("共享算力"));
  if (change.allowApiKeySharing) {
    names << tr(table, QStringLiteral("lan.setting.allow_api_key_sharing"), QStringLiteral("付费模型算力共享"));
  }
  if (change.shareKnowledge) names << tr(table, QStringLiteral("lan.setting.share_knowledge"), QStringLiteral("共享知识库检索"));
  if (change.shareAnalysisAssetSync) {
    names << tr(table, QStringLiteral("lan.setting.share_analysis_asset_sync"), QStringLiteral("共享分析资产同步"));
  }
  if (change.grpcPort) names << tr(table, QStringLiteral("lan.setting.grpc_port"), QStringLiteral("局域网服务端口"));
  // The name also serves as the fallback for an empty change, so the joined text always has at
  // least one entry to fill {setting}. With the fallback texts, a change of channel and port gives
  // "LAN 通道、局域网服务端口".
  if (change.displayName || names.isEmpty()) {
    names << tr(table, QStringLiteral("lan.setting.display_name"), QStringLiteral("本机名称"));
  }
  return names.join(QStringLiteral("、"));
}

// An exception_ptr shows its type only when rethrown, hence the throw and catch. A null pointer
// must not be rethrown, so it is tested first and gives false.
bool isReadBackFailure(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const LanConfigReadBackFailure&) {
    return true;
  } catch (...) {
  }
  return false;
}

// Unwraps one level: a read-back failure gives the read's own error, while any other error, or
// null, comes back unchanged. Callers can therefore pass the result on without checking the kind
// again.
std::exception_ptr causeOf(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const LanConfigReadBackFailure& failure) {
    return failure.cause();
  } catch (...) {
  }
  return error;
}

}  // namespace

// The error is tested before the value, so that a value still carried beside an error is not
// handed out as known.
std::optional<LanGlobalConfig> knownLanConfig(const AsyncValue<LanGlobalConfig>& state) {
  if (state.hasError()) return std::nullopt;
  return state.valueOrNone();
}

std::optional<QString> LanShareNotifier::recordScope() {
  // Besides naming the scope, this stores the trimmed id that readsWhenBuilt() and present() rely
  // on. A blank id is still returned as a scope, not as none; the case without an active space is
  // recognised by space_.isEmpty().
  space_ = core::utils::trimmed(ref().watch(identity::activeSpaceIdProvider));
  return space_;
}

// Reads go through the loader provider and writes through the gateway provider, so overriding the
// loader alone changes where the configuration is read from but not where it is written.
QCoro::Task<LanGlobalConfig> LanShareNotifier::readRecord() { return readLanConfig(ref().read(lanShareConfigLoaderProvider)); }

QCoro::Task<LanGlobalConfig> LanShareNotifier::writeRecord(LanGlobalConfig config) {
  // The difference is taken when the write starts, against what is stored then, so several edits
  // gathered into one configuration go out as one update. With nothing stored, the default
  // configuration is the basis.
  const LanGlobalConfig stored = record().stored.value_or(LanGlobalConfig{});
  auto change = changedFields(stored, config);
  // Reads and clears the flag in one step, so one write carries the forced switch. Example: stored
  // and asked both have enabled = true, so the difference is empty and nothing would be sent; with
  // the flag set, {enabled: true} goes out.
  if (std::exchange(resendChannel_, false)) change.enabled = config.enabled;
  return writeLanConfig(ref().read(lanGlobalConfigServiceProvider), std::move(change), stored);
}

bool LanShareNotifier::holdsChanges(const LanGlobalConfig& basis, const LanGlobalConfig& asked,
                                    const LanGlobalConfig& answer) const {
  // Looks only at fields that the change set. hasPassword is not among them, which is why
  // enableWithPassword() checks it separately through passwordReadBack().
  return refusedFields(basis, asked, answer) == LanConfigUpdate{};
}

AsyncValue<LanGlobalConfig> LanShareNotifier::present(const core::state::RecordState<LanGlobalConfig>& record) const {
  // Outside a signed-in session the node agent is not asked: there the channel is off.
  if (outOfScope()) return AsyncValue<LanGlobalConfig>::data(LanGlobalConfig{});
  // The order of the tests below decides what a page sees: a running read comes before an old read
  // error, so a retry shows as loading, and an error comes before a value.
  const auto& shown = record.shown();
  if (record.reading) {
    auto loading = AsyncValue<LanGlobalConfig>::loading();
    return shown ? loading.copyWithPrevious(AsyncValue<LanGlobalConfig>::data(*shown), true) : loading;
  }
  // A failed read is the error state even over an older value.
  if (record.readError) return AsyncValue<LanGlobalConfig>::error(*record.readError);
  if (shown) return AsyncValue<LanGlobalConfig>::data(*shown);
  // Without an active space nothing is read until asked.
  if (space_.isEmpty()) return AsyncValue<LanGlobalConfig>::data(LanGlobalConfig{});
  // There is an active space but no value, error or running read. Loading is shown rather than the
  // default, which would look like a channel known to be off.
  return AsyncValue<LanGlobalConfig>::loading();
}

QCoro::Task<void> LanShareNotifier::refresh() { return read(); }

// Both tests are needed: a value stored by an earlier read can remain after a later read has
// failed, and present() then shows the error.
bool LanShareNotifier::changeable() const { return record().stored.has_value() && !state().hasError(); }

core::feedback::CaughtFailure LanShareNotifier::told(const std::exception_ptr& error, const QString& key,
                                                    const QString& fallback, const QString& setting) {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  // The error is worded first, and its text then fills {error} in the caller's sentence. Both
  // placeholders are supplied each time; the password sentences have no {setting}, so their
  // callers can pass an empty one.
  const auto failure = core::feedback::caughtFailure(table, error);
  return failure.told(core::i18n::tr(table, key, fallback,
                                     {{QStringLiteral("error"), failure.text}, {QStringLiteral("setting"), setting}}));
}

core::feedback::CaughtFailure LanShareNotifier::notSent(const QString& key, const QString& fallback,
                                                       const QString& setting) {
  // The most specific reason wins: the failed read's own error, then the ended session, and
  // otherwise a configuration that has not been read yet.
  if (state().hasError()) return told(state().error()->exception, key, fallback, setting);
  if (outOfScope()) return told(std::make_exception_ptr(core::state::SessionEnded()), key, fallback, setting);
  return told(std::make_exception_ptr(core::services::StateError(QStringLiteral("LAN configuration not read yet"))), key,
              fallback, setting);
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::change(LanConfigUpdate change) {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  const QString setting = settingOf(table, change);
  const QString failedKey = QStringLiteral("lan.change_failed");
  const QString failedText = QStringLiteral("{setting}保存失败：{error}");
  // No change over a configuration that was not read, or whose last read failed.
  if (!changeable()) co_return notSent(failedKey, failedText, setting);
  // Taken before the wait, because the notifier may be gone when the coroutine resumes. Until
  // isAlive() has been checked, neither ref() nor state() may be used.
  const auto alive = token();
  // The edit is passed as a function that captures its own copy of the change, so it is applied to
  // the configuration the store hands it and touches only its own fields. Edits made close
  // together therefore do not undo each other.
  auto task = RecordStore::change([change](LanGlobalConfig& c) { c = c.copyWith(change); });
  const auto outcome = co_await std::move(task);
  // None is returned for a notifier that is gone, a saved change, and an outcome not marked
  // newest. The switch below dereferences refusal and relies on an unsaved outcome having one.
  if (!alive.isAlive() || outcome.saved() || !outcome.newest) co_return std::nullopt;
  switch (*outcome.refusal) {
    case core::state::RecordRefusal::gone:
      co_return std::nullopt;
    case core::state::RecordRefusal::notRead:
      co_return notSent(failedKey, failedText, setting);
    case core::state::RecordRefusal::keptOther:
    case core::state::RecordRefusal::failed:
      break;
  }
  // Named by what the node agent does not hold of what the write carried (the changes that went
  // with it included; one that waited behind it goes on and says its own outcome).
  const auto refused = outcome.basis && outcome.asked && outcome.stored
                           ? refusedFields(*outcome.basis, *outcome.asked, *outcome.stored)
                           : LanConfigUpdate{};
  // Example: this call changed knowledge sharing, the same write also carried a port, and the
  // answer lacks only the port. The message then names the port. If a snapshot is missing or no
  // refused field is found, it names this call's own setting.
  const QString sent = refused == LanConfigUpdate{} ? setting : settingOf(table, refused);
  if (outcome.refusal == core::state::RecordRefusal::keptOther) {
    co_return core::feedback::CaughtFailure{
        core::i18n::tr(table, QStringLiteral("lan.change_not_taken"), QStringLiteral("{setting}未生效：读回的配置中没有这项修改"),
                       {{QStringLiteral("setting"), sent}}),
        core::feedback::AppFeedbackFailureOrigin::service, core::feedback::AppFeedbackMessageForm::bare};
  }
  // The change was sent and only the read after it failed, so the text says unconfirmed rather
  // than failed. causeOf() makes {error} show why the read failed instead of the wrapper's fixed
  // text.
  if (isReadBackFailure(outcome.error)) {
    co_return told(causeOf(outcome.error), QStringLiteral("lan.change_unconfirmed"),
                   QStringLiteral("{setting}已发送，但未能读回配置确认：{error}"), sent);
  }
  co_return told(outcome.error, failedKey, failedText, sent);
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::toggle(QString key, bool value) {
  const auto switchChange = lanSwitchChange(key, value);
  // An unknown key ends here as a failure, before the store is involved, so nothing is written and
  // the state stays as it is.
  if (!switchChange) {
    co_return core::feedback::caughtFailure(
        ref().read(core::i18n::effectiveI18nProvider),
        std::make_exception_ptr(core::services::StateError(QStringLiteral("unknown LAN switch ") + key)));
  }
  co_return co_await change(*switchChange);
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::setGrpcPort(int port) {
  LanConfigUpdate portChange;
  // 0 is a present value and asks for an automatic port; it does not mean "leave the port alone".
  // A gateway that keeps the default updateConfig() answers a changed port, or a changed name,
  // with a StateError.
  portChange.grpcPort = port;
  co_return co_await change(std::move(portChange));
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::setLocalDisplayName(QString displayName) {
  LanConfigUpdate nameChange;
  // An empty name is still a present field and clears the stored one. A name equal to the stored
  // one drops out of the difference in writeRecord().
  nameChange.displayName = std::move(displayName);
  co_return co_await change(std::move(nameChange));
}

std::optional<core::feedback::CaughtFailure> LanShareNotifier::passwordReadBack() {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  // Judges the current state, so callers must have waited for a read or a write's answer first;
  // otherwise it would report on the configuration from before the password was sent.
  const auto& now = state();
  if (now.hasError()) {
    return told(now.error()->exception, QStringLiteral("lan.password_unconfirmed"),
                QStringLiteral("全局 LAN 密码已发送，但未能读回配置确认：{error}"), QString());
  }
  // Taken only when the node agent's own configuration says so.
  if (!now.hasValue() || !now.requireValue().hasPassword) {
    return core::feedback::CaughtFailure{
        core::i18n::tr(table, QStringLiteral("lan.password_not_taken"),
                       QStringLiteral("全局 LAN 密码未生效：读回的配置仍没有密码")),
        core::feedback::AppFeedbackFailureOrigin::service, core::feedback::AppFeedbackMessageForm::bare};
  }
  return std::nullopt;
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::enableWithPassword(QString password) {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  const QString channel = core::i18n::tr(table, QStringLiteral("lan.setting.enabled"), QStringLiteral("LAN 通道"));
  const QString passwordKey = QStringLiteral("lan.password_save_failed");
  const QString passwordText = QStringLiteral("全局 LAN 密码设置失败：{error}");
  if (!changeable()) {
    password.fill(QChar(0));
    co_return notSent(passwordKey, passwordText, channel);
  }
  const auto alive = token();
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  // The error is kept and dealt with after the try because co_await is not allowed inside a catch
  // handler, and the recovery below has to wait for a read.
  std::exception_ptr refused;
  try {
    co_await gateway->setPassword(password);
  } catch (...) {
    refused = std::current_exception();
  }
  // Stands before the first return after the call, so it runs whether the password was accepted,
  // refused, or the notifier has gone in the meantime.
  password.fill(QChar(0));
  if (!alive.isAlive()) co_return std::nullopt;
  if (refused) {
    lanShareLog().e(QStringLiteral("LAN 密码设置失败"), core::log::LogError::of(refused));
    // A call past its deadline may still have been taken: what the node agent holds is read again.
    co_await read();
    if (!alive.isAlive()) co_return std::nullopt;
    // The channel is not attempted once the password call has failed. The original error is told
    // even if the read just made shows a password, since that flag does not say which password is
    // set.
    co_return told(refused, passwordKey, passwordText, channel);
  }
  LanConfigUpdate on;
  on.enabled = true;
  // Must be set before the change is queued, because writeRecord() consumes it. With the channel
  // already on, the configurations differ at most in hasPassword, which is not sent, so the write
  // would otherwise be empty.
  resendChannel_ = true;
  auto task = RecordStore::change([on](LanGlobalConfig& c) { c = c.copyWith(on, true); });
  const auto outcome = co_await std::move(task);
  if (!alive.isAlive()) co_return std::nullopt;
  // Carried or not, no later change sends the switch for it.
  resendChannel_ = false;
  // A failed write is followed by the store's own read, as readsAfterFailedWrite() asks. After a
  // saved one the read is made here, so that passwordReadBack() judges a fresh configuration.
  if (outcome.saved()) {
    co_await read();
    if (!alive.isAlive()) co_return std::nullopt;
  }
  if (!outcome.newest) co_return std::nullopt;
  // The password is already set at this point, so a refused channel gets its own text instead of
  // the general password failure. A read-back failure is left to the next test, where it is told
  // as unconfirmed.
  if (outcome.refusal == core::state::RecordRefusal::failed && !isReadBackFailure(outcome.error)) {
    lanShareLog().e(QStringLiteral("LAN 密码已设置，通道开启失败"), core::log::LogError::of(outcome.error));
    co_return told(outcome.error, QStringLiteral("lan.channel_failed_after_password"),
                   QStringLiteral("全局 LAN 密码已设置，但 LAN 通道未能开启：{error}"), channel);
  }
  if (outcome.refusal == core::state::RecordRefusal::failed) {
    co_return told(causeOf(outcome.error), QStringLiteral("lan.change_unconfirmed"),
                   QStringLiteral("{setting}已发送，但未能读回配置确认：{error}"), channel);
  }
  if (outcome.refusal == core::state::RecordRefusal::gone) co_return std::nullopt;
  if (outcome.refusal == core::state::RecordRefusal::notRead) co_return notSent(passwordKey, passwordText, channel);
  // Taken only when the configuration read back says a password is set.
  if (outcome.saved() || (outcome.stored && !outcome.stored->hasPassword)) {
    // Comes before the keptOther answer: when the configuration read back lacks both the password
    // and the switch, the missing password is told. When it holds the password but not the switch,
    // this passes and the channel is named below.
    if (const auto unconfirmed = passwordReadBack()) co_return unconfirmed;
  }
  if (outcome.refusal == core::state::RecordRefusal::keptOther) {
    co_return core::feedback::CaughtFailure{
        core::i18n::tr(table, QStringLiteral("lan.change_not_taken"), QStringLiteral("{setting}未生效：读回的配置中没有这项修改"),
                       {{QStringLiteral("setting"), channel}}),
        core::feedback::AppFeedbackFailureOrigin::service, core::feedback::AppFeedbackMessageForm::bare};
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::setPassword(QString password) {
  const QString passwordKey = QStringLiteral("lan.password_save_failed");
  const QString passwordText = QStringLiteral("全局 LAN 密码设置失败：{error}");
  // Offered only over a configuration that was read: an unread one may hold a password already.
  if (!changeable()) {
    password.fill(QChar(0));
    co_return notSent(passwordKey, passwordText, QString());
  }
  // From here on the password bypasses RecordStore::change(), so no assumed hasPassword is shown
  // in the meantime; the flag changes only with the read below.
  const auto alive = token();
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  std::exception_ptr refused;
  try {
    co_await gateway->setPassword(password);
  } catch (...) {
    refused = std::current_exception();
  }
  password.fill(QChar(0));
  if (!alive.isAlive()) co_return std::nullopt;
  if (refused) lanShareLog().e(QStringLiteral("LAN 密码设置失败"), core::log::LogError::of(refused));
  // Read again after a failure too: one past its deadline may have been taken. A read started
  // now lands over no write of the store.
  co_await read();
  if (!alive.isAlive()) co_return std::nullopt;
  // A refusal outranks the read-back. With an older password in place, hasPassword would be true
  // although the new one was refused, and the failure would go untold.
  if (refused) co_return told(refused, passwordKey, passwordText, QString());
  co_return passwordReadBack();
}

void tellLanPasswordOutcome(core::state::ProviderContainer& scope,
                            const std::optional<core::feedback::CaughtFailure>& failure) {
  // The success text is built in either case but is posted only when there is no failure.
  tellLanChangeOutcome(scope, failure,
                       core::i18n::tr(scope.read(core::i18n::effectiveI18nProvider), QStringLiteral("lan.password_saved"),
                                      QStringLiteral("全局 LAN 密码已设置")));
}

void tellLanChangeOutcome(core::state::ProviderContainer& scope, const std::optional<core::feedback::CaughtFailure>& failure,
                          const QString& success) {
  auto& feedback = scope.read(core::feedback::appFeedbackProvider.notifier());
  if (failure) {
    core::feedback::postFailure(feedback, *failure);
    // Returns here so that a failure is not followed by the success text.
    return;
  }
  if (!success.isEmpty()) feedback.success(success);
}

QString lanPortSavedText(const std::optional<core::i18n::I18nService>& table, int port) {
  // 0 stands for a port chosen by the node agent, so it gets a sentence of its own instead of
  // being shown as a number. With the fallback text, 5000 reads "局域网服务端口已设为 5000".
  if (port == 0) {
    return core::i18n::tr(table, QStringLiteral("lan.port_saved_auto"), QStringLiteral("局域网服务端口已改为自动分配"));
  }
  return core::i18n::tr(table, QStringLiteral("lan.port_saved"), QStringLiteral("局域网服务端口已设为 {port}"),
                        {{QStringLiteral("port"), port}});
}

QString lanDisplayNameSavedText(const std::optional<core::i18n::I18nService>& table) {
  return core::i18n::tr(table, QStringLiteral("lan.display_name_saved"), QStringLiteral("本机名称已保存"));
}

QString lanChannelOnWithPasswordText(const std::optional<core::i18n::I18nService>& table) {
  return core::i18n::tr(table, QStringLiteral("lan.channel_enabled_with_password"),
                        QStringLiteral("全局 LAN 密码已设置，LAN 通道已开启"));
}

}  // namespace features::lan

namespace features::lan {

const core::state::Provider<std::shared_ptr<LanGlobalConfigGateway>> lanGlobalConfigServiceProvider(
    [](core::state::Ref&) { return grpcLanGlobalConfigGateway(); }, {.name = "lanGlobalConfigServiceProvider"});

const core::state::Provider<LanShareConfigLoader> lanShareConfigLoaderProvider(
    [](core::state::Ref& ref) -> LanShareConfigLoader {
      // The gateway is looked up once, when the loader is built, and captured as a shared_ptr, so
      // the loader keeps it alive for as long as the loader itself exists.
      auto gateway = ref.read(lanGlobalConfigServiceProvider);
      return [gateway] { return gateway->getConfig(); };
    },
    {.name = "lanShareConfigLoaderProvider"});

const core::state::NotifierProvider<LanShareNotifier> lanShareConfigProvider({.name = "lanShareConfigProvider"});

}  // namespace features::lan
