// A user setting through its store: a write goes on the value as read, a read that started before
// its answer never lands over it, and a refused write shows the stored value again.

#include "core/services/user_setting_store.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"

#include <gtest/gtest.h>

#include <QMap>

#include <memory>
#include <stdexcept>

namespace core::services {
namespace {

// The node agent's settings; a call the test names ("get", "set") waits until it lets it go.
class HeldSettings final : public UserSettingsAccess {
 public:
  QMap<QString, QString> values{{QStringLiteral("mode"), QStringLiteral("false")}};
  // A gate holds one call only: take() removes it, so the next call of that name runs straight
  // through.
  QMap<QString, std::shared_ptr<async::Completer<void>>> held;
  bool readFails = false;
  bool writeFails = false;
  QStringList writes;
  int reads = 0;

  QCoro::Task<std::optional<QString>> getSetting(QString key) override {
    ++reads;
    // Picked before the gate, so a held read answers with what was stored when it started, even if
    // a write has changed values since.
    const auto value = values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    if (auto gate = held.take(QStringLiteral("get"))) co_await gate->wait();
    if (readFails) throw std::runtime_error("unreadable");
    co_return value;
  }
  QCoro::Task<void> storeSetting(QString key, QString value) override {
    // Noted before the gate and the failure, so writes lists attempts, refused ones included,
    // while values changes only when a write succeeds.
    writes << key + "=" + value;
    if (auto gate = held.take(QStringLiteral("set"))) co_await gate->wait();
    if (writeFails) throw std::runtime_error("not stored");
    values[key] = value;
  }
};

const state::FutureProvider<std::optional<QString>> switchModeProvider(
    [](state::Ref& ref) { return readUserSetting(ref, QStringLiteral("mode")); }, {.name = "switchModeProvider"});

// The order of the members matters: the container's override needs node, and the subscription
// needs the container.
struct SettingScope {
  std::shared_ptr<HeldSettings> node = std::make_shared<HeldSettings>();
  state::ProviderContainer container{
      {userSettingsAccessProvider.overrideWithValue(std::shared_ptr<UserSettingsAccess>(node))}};
  state::ProviderSubscription watching =
      container.listen(userSettingStoreProvider(QStringLiteral("mode")), [](const state::RecordState<std::optional<QString>>&) {});

  UserSettingStore& store() { return container.read(userSettingStoreProvider(QStringLiteral("mode")).notifier()); }
  std::shared_ptr<async::Completer<void>> hold(const char* call) {
    auto gate = std::make_shared<async::Completer<void>>();
    node->held[QString::fromLatin1(call)] = gate;
    return gate;
  }
  // What a page's provider reads, which the store is offered.
  void read() {
    // Asks for a fresh run of the provider, so that a second read() in a test calls getSetting
    // again and can be held at its gate.
    container.invalidate(switchModeProvider);
    (void)container.read(switchModeProvider.future());
    // Lets an ungated read reach the store before read() returns; a gated one is still waiting at
    // this point.
    async::drainEvents();
  }
  QCoro::Task<state::RecordChange<std::optional<QString>>> set(const char* value) {
    const QString text = QString::fromLatin1(value);
    return store().change([text](std::optional<QString>& held) { held = text; });
  }
  // Passes no page read, so the result comes from the store alone.
  std::optional<QString> shown() { return shownUserSetting(store().record(), std::nullopt); }
};

TEST(UserSettings, AWriteGoesOnTheValueAsReadAndAReadStartedBeforeItsAnswerNeverLandsOverIt) {
  SettingScope s;
  s.read();
  // The outer optional tells that a value was read at all, the inner one that the node keeps a
  // text under the key.
  EXPECT_EQ(s.store().record().stored, std::optional<std::optional<QString>>(QStringLiteral("false")));
  const auto write = s.hold("set");
  auto on = s.set("true");
  async::drainEvents();
  EXPECT_EQ(s.shown(), QStringLiteral("true")) << "the switch shows the value while it is written";
  // Set up while the write still waits at its own gate, so the read below starts before the
  // write's answer and has already picked up "false".
  const auto late = s.hold("get");
  s.read();
  // The write is answered first and the older read second. The late "false" must then lose to the
  // "true" that was written.
  write->complete();
  EXPECT_TRUE(async::blockingWait(on).saved());
  late->complete();
  async::drainEvents();
  EXPECT_EQ(s.shown(), QStringLiteral("true"));
  EXPECT_EQ(s.node->writes, QStringList{QStringLiteral("mode=true")});
}

TEST(UserSettings, ARefusedWriteShowsTheStoredValueAgainAndSaysWhatWasNotKept) {
  // In the first case the store knows "false" from a page's read and the write throws. In the
  // second nothing was read beforehand and reading fails, so the change has no value to build on
  // and must stop before storeSetting.
  const struct {
    const char* name;
    bool read;
    bool writeFails;
    bool readFails;
    state::RecordRefusal refusal;
  } cases[] = {
      {"the write fails", true, true, false, state::RecordRefusal::failed},
      {"the value cannot be read to build it on", false, false, true, state::RecordRefusal::notRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingScope s;
    if (c.read) s.read();
    s.node->writeFails = c.writeFails;
    s.node->readFails = c.readFails;
    // Counted after the page's own read, so that a higher count below can only come from the
    // change.
    const int readsBefore = s.node->reads;
    const auto change = async::blockingWait(s.set("true"));
    // Gives the read that follows a failed write time to run before the counts are compared.
    async::drainEvents();
    EXPECT_EQ(change.refusal, c.refusal);
    EXPECT_TRUE(change.error);
    if (c.read) {
      EXPECT_EQ(s.shown(), QStringLiteral("false")) << "the stored value shows again";
      // The refused "true" stays available here while the shown value is "false" again.
      EXPECT_EQ(s.store().record().notKept, std::optional<std::optional<QString>>(QStringLiteral("true")));
      EXPECT_GT(s.node->reads, readsBefore) << "a write past its deadline may have been taken: read again";
    } else {
      EXPECT_TRUE(s.node->writes.isEmpty()) << "nothing is written over a value nobody read";
    }
  }
}

}  // namespace
}  // namespace core::services
