// The sign-in-only pages against their state holders, as the session scope of App derives them: what
// a page read in a session leaves with its sign-out at once, nothing is called while signed out
// (a return of the node agent and the page's own reloads included), and a new sign-in reads anew.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/services/session_scope.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/account/identity/testing/session_test_support.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "features/lan/domain/compute_providers.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/testing/fake_lan_gateways.h"
#include "features/support/domain/support_cases.h"
#include "features/support/domain/support_inbox.h"
#include "features/support/testing/fake_support_repository.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/testing/fake_voice_production_gateway.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <memory>
#include <vector>

namespace {

using core::state::Override;
using core::state::ProviderContainer;
using core::state::ProviderSubscription;
using namespace std::chrono_literals;

// Starts as true, so a new ProviderContainer begins signed in. The tests hand it to
// sessionFollowing(), which makes the session follow this value, and change it through
// SessionPages::signIn().
const core::state::StateProvider<bool> sessionPagesSignedIn([](core::state::Ref&) { return true; },
                                                            {.name = "sessionPagesSignedIn"});

// One page's state holders with fakes behind them. `open` does what the page does when shown,
// `poke` what a hidden page may still ask (its reloads and refreshes); `holds` whether anything of
// the session is left in the holders; `calls` counts what reached the fakes.
struct SessionPage {
  // Rows hand pages out as std::unique_ptr<SessionPage>, so deleting one through the base must
  // reach the derived destructor.
  virtual ~SessionPage() = default;
  // Asked for once, before the container is built. Some overrides carry a plain pointer into the
  // page, so the page has to outlive the container.
  virtual std::vector<Override> fakes() = 0;
  virtual void open(ProviderContainer& c) = 0;
  // By default a hidden page is taken to ask for just what it asks for when shown. A page that
  // relies on this has its open() run twice on one container, so open() must replace its
  // subscriptions and not add to them.
  virtual void poke(ProviderContainer& c) { open(c); }
  [[nodiscard]] virtual bool holds(ProviderContainer& c) = 0;
  // A running total that must never go down or be reset: the test compares it with the number it
  // noted before the sign-out.
  [[nodiscard]] virtual int calls() const = 0;
  // Whether a new sign-in reads again by itself (a page with nothing to read reads nothing).
  [[nodiscard]] virtual bool readsAnew() const { return true; }
};

namespace lan = features::lan_sharing;

// The peers arrive over a stream, so the page has to play the node agent's part and send a
// snapshot itself before there is anything to hold.
struct LanPeersPage final : SessionPage {
  lan::testing::FakeLanNodesGateway gateway;
  ProviderSubscription follow;
  std::vector<Override> fakes() override {
    return {lan::lanNodesServiceProvider.overrideWithValue(std::shared_ptr<lan::LanNodesGateway>(lan::testing::shared(gateway)))};
  }
  void open(ProviderContainer& c) override {
    follow = c.listen(lan::lanPeersProvider, [](const auto&) {});
    // The subscription opens its stream only as events are processed. Without this drain there
    // might be no source yet to send the snapshot to, and the check below would skip it.
    core::async::drainEvents();
    if (!gateway.streams.sources.empty()) {
      gateway.streams.last().add(lan::LanPeerEvent{lan::LanPeerEventType::snapshot, {lan::testing::testPeer("p1")}});
    }
  }
  // Only refreshes, since running open() again would push a fresh snapshot into the last stream
  // and put a peer there by the test's own hand.
  void poke(ProviderContainer& c) override { core::async::blockingWait(c.read(lan::lanPeersProvider.notifier()).refresh()); }
  bool holds(ProviderContainer& c) override { return !c.read(lan::lanPeersProvider).valueOrNone().value_or(QList<lan::LanPeerInfo>{}).isEmpty(); }
  // Adds stream openings and list requests together, so a read after the sign-out is noticed
  // whichever of the two ways it takes.
  int calls() const override { return gateway.streams.opens + gateway.listCalls; }
};

struct LanComputeAuditPage final : SessionPage {
  lan::testing::FakeLanComputeGateway gateway;
  ProviderSubscription follow;
  // One record is enough to make holds() true. It is set in the constructor so that the answer is
  // ready before the first subscription asks for it.
  LanComputeAuditPage() {
    lan::LanComputeReceiptAuditRecord record;
    record.executionId = QStringLiteral("e1");
    gateway.pages.ready = lan::LanComputeReceiptAuditPage{QStringLiteral("s1"), {record}, false};
  }
  std::vector<Override> fakes() override {
    return {lan::lanComputeServiceProvider.overrideWithValue(std::shared_ptr<lan::LanComputeGateway>(lan::testing::shared(gateway)))};
  }
  // Only subscribes and waits for nothing; the test's settle() gives the first page time to arrive
  // before holds() is checked.
  void open(ProviderContainer& c) override { follow = c.listen(lan::lanComputeAuditProvider, [](const auto&) {}); }
  void poke(ProviderContainer& c) override {
    core::async::blockingWait(c.read(lan::lanComputeAuditProvider.notifier()).refresh());
  }
  bool holds(ProviderContainer& c) override {
    const auto shown = c.read(lan::lanComputeAuditProvider).valueOrNone();
    return shown && !shown->records.isEmpty();
  }
  int calls() const override { return static_cast<int>(gateway.pageRequests.size()); }
};

namespace vp = features::voice_production;

// Covers four holders at once: projects, chapters and lines, which are loaded on request, and
// roles, which are read by being listened to.
struct VoiceProductionPage final : SessionPage {
  vp::testing::FakeVoiceProductionGateway gateway;
  // What the pages watch.
  std::vector<ProviderSubscription> shown;
  // The ids form a chain that open() walks: project p1 has chapter c1 and role r1, and chapter c1
  // has line l1. If an id here differs from the one asked for in open(), that list stays empty.
  VoiceProductionPage() {
    vp::VoiceProductionProject project;
    project.id = QStringLiteral("p1");
    gateway.projects = {project};
    vp::VoiceProductionChapter chapter;
    chapter.id = QStringLiteral("c1");
    gateway.chapters[QStringLiteral("p1")] = {chapter};
    vp::DialogueLine line;
    line.id = QStringLiteral("l1");
    gateway.lines[QStringLiteral("c1")] = {line};
    vp::RoleInfo role;
    role.role = QStringLiteral("r1");
    gateway.roles[QStringLiteral("p1")] = {role};
  }
  // The provider gets the address of the member, so this page must stay alive and in place as long
  // as the container does.
  std::vector<Override> fakes() override { return {vp::voiceProductionGatewayProvider.overrideWithValue(&gateway)}; }
  void open(ProviderContainer& c) override {
    // Lets go of the four earlier subscriptions when poke() comes through here again; otherwise
    // the vector would grow to eight.
    shown.clear();
    shown.push_back(c.listen(vp::roleListProvider(QStringLiteral("p1")), [](const auto&) {}));
    shown.push_back(c.listen(vp::projectListProvider, [](const auto&) {}));
    shown.push_back(c.listen(vp::chapterListProvider, [](const auto&) {}));
    shown.push_back(c.listen(vp::lineListProvider, [](const auto&) {}));
    // Each load is waited for before the next starts, in the order a user would go down from
    // projects to chapters to lines.
    core::async::blockingWait(c.read(vp::projectListProvider.notifier()).load());
    core::async::blockingWait(c.read(vp::chapterListProvider.notifier()).load(QStringLiteral("p1")));
    core::async::blockingWait(c.read(vp::lineListProvider.notifier()).load(QStringLiteral("c1")));
  }
  // One list left filled is enough to return true, so after a sign-out all four have to be empty
  // for the test to pass.
  bool holds(ProviderContainer& c) override {
    return !c.read(vp::projectListProvider).projects.isEmpty() || !c.read(vp::chapterListProvider).chapters.isEmpty() ||
           !c.read(vp::lineListProvider).lines.isEmpty() ||
           !c.read(vp::roleListProvider(QStringLiteral("p1"))).valueOrNone().value_or(QList<vp::RoleInfo>{}).isEmpty();
  }
  int calls() const override { return static_cast<int>(gateway.calls.size()); }
};

namespace tr = features::translation;

// Counts requests as they arrive, before any answer is given, so a request whose answer is later
// thrown away still shows in the total.
class CountingTranslationGateway final : public tr::TranslationFacadeGateway {
 public:
  QCoro::Task<tr::BatchTranslation> translateBatch(QString, QString, QStringList texts, std::optional<QString>) override {
    ++calls;
    tr::BatchTranslation answer;
    // Answers each text with itself plus an exclamation mark, so "hello" comes back as "hello!"
    // with "en", one result per text in the order given.
    for (const auto& text : texts) answer.results.append({text + QStringLiteral("!"), QStringLiteral("en")});
    co_return answer;
  }
  QCoro::Task<tr::LLMTranslation> translateWithLLM(QString, QString, QString, QString, QString) override {
    ++calls;
    co_return tr::LLMTranslation{};
  }
  // Hands out the shared stream, which does not end by itself. A file translation therefore stays
  // in flight, and files.hasListeners() tells whether anyone still follows it.
  core::async::Stream<tr::FileTranslationEvent> translateFileStream(tr::FileTranslationRequest) override {
    ++calls;
    return files.stream();
  }
  core::async::Stream<tr::FileTranslationEvent> translateFileWithLLM(tr::FileTranslationRequest, QString) override {
    ++calls;
    return {};
  }
  QCoro::Task<tr::LanguageDetection> detectLanguage(QString) override {
    ++calls;
    co_return tr::LanguageDetection{};
  }
  // Left out of the count on purpose of the comparison: reading the list of languages neither
  // satisfies nor breaks an expectation on calls().
  QCoro::Task<QList<tr::LanguageInfo>> getSupportedLanguages() override { co_return QList<tr::LanguageInfo>{}; }
  // Every file stream: open until the test ends it.
  core::async::BroadcastStream<tr::FileTranslationEvent> files{core::async::Delivery::Sync};
  int calls = 0;
};

struct TranslationPage final : SessionPage {
  // Shared with the provider, while the page keeps its own pointer to read the count and to reach
  // the file stream.
  std::shared_ptr<CountingTranslationGateway> gateway = std::make_shared<CountingTranslationGateway>();
  std::vector<Override> fakes() override {
    return {tr::translationFacadeServiceProvider.overrideWithValue(std::shared_ptr<tr::TranslationFacadeGateway>(gateway))};
  }
  // Fills both holders, the text translation and the language detection, and waits for each, so
  // results are in place when open() returns.
  void open(ProviderContainer& c) override {
    auto& text = c.read(tr::textTranslationProvider.notifier());
    text.updateText(0, QStringLiteral("hello"));
    core::async::blockingWait(text.translate());
    auto& detect = c.read(tr::languageDetectProvider.notifier());
    detect.setInputText(QStringLiteral("hello"));
    core::async::blockingWait(detect.detect());
  }
  // Signed out nothing is sent, whatever is typed; the test takes its text back afterwards.
  void poke(ProviderContainer& c) override {
    auto& text = c.read(tr::textTranslationProvider.notifier());
    text.updateText(0, QStringLiteral("again"));
    core::async::blockingWait(text.translate());
    // Typed text is kept even when nothing is sent. Left at "again", it would make the next
    // holds() report leftovers that the test itself had typed.
    text.updateText(0, QString());
  }
  bool holds(ProviderContainer& c) override {
    const auto text = c.read(tr::textTranslationProvider);
    // The cleared state is a list with one empty text, not an empty list: [""] counts as nothing
    // held, ["hello"] as something held.
    return text.texts != QStringList{QString()} || !text.results.isEmpty() || !text.history.isEmpty() ||
           !c.read(tr::languageDetectProvider).inputText.isEmpty();
  }
  int calls() const override { return gateway->calls; }
  // A translation needs typed text, so a sign-in alone must send nothing; the test then expects
  // exactly the earlier number of calls.
  bool readsAnew() const override { return false; }
};

namespace cm = features::classifier_manager;

// All six methods add to one total, the writing ones included, so a submit, a removal or a vote
// sent while signed out would fail the test as a read would.
class CountingClassifierGateway final : public cm::ClassifierGateway {
 public:
  QCoro::Task<QList<cm::CategoryEntry>> listMyCategories() override {
    ++calls;
    cm::CategoryEntry entry;
    // An entry with a single label; one entry in the answer is what makes the list count as held.
    entry.labels = {cm::LabelNode{QStringLiteral("a"), QStringLiteral("A"), QString(), 1}};
    co_return QList<cm::CategoryEntry>{entry};
  }
  QCoro::Task<> submitCategory(cm::EmbeddingModelRef, QList<cm::LabelNode>, QStringList, bool) override {
    ++calls;
    co_return;
  }
  QCoro::Task<> removeCategory(cm::EmbeddingModelRef, QStringList) override {
    ++calls;
    co_return;
  }
  QCoro::Task<QList<cm::ReviewItem>> listReviewItems() override {
    ++calls;
    cm::ReviewItem item;
    item.reviewId = QStringLiteral("r1");
    co_return QList<cm::ReviewItem>{item};
  }
  QCoro::Task<cm::ReviewItem> getReviewItem(QString reviewId) override {
    ++calls;
    cm::ReviewItem item;
    item.reviewId = reviewId;
    co_return item;
  }
  QCoro::Task<> voteReview(bool, QString) override {
    ++calls;
    co_return;
  }
  int calls = 0;
};

// Two independent lists behind one gateway. Both are read by being listened to, and either one
// left filled counts as held.
struct ClassifierPage final : SessionPage {
  CountingClassifierGateway gateway;
  ProviderSubscription list;
  ProviderSubscription reviews;
  std::vector<Override> fakes() override { return {cm::classifierServiceProvider.overrideWithValue(&gateway)}; }
  void open(ProviderContainer& c) override {
    list = c.listen(cm::classifierListProvider, [](const auto&) {});
    reviews = c.listen(cm::reviewItemsProvider, [](const auto&) {});
  }
  void poke(ProviderContainer& c) override {
    // Subscribes anew, as a page shown again would, and then also asks for a refresh of the review
    // items. Neither may reach the gateway while signed out.
    open(c);
    core::async::blockingWait(c.read(cm::reviewItemsProvider.notifier()).refresh());
  }
  bool holds(ProviderContainer& c) override {
    return !c.read(cm::classifierListProvider).valueOrNone().value_or(QList<cm::CategoryEntry>{}).isEmpty() ||
           !c.read(cm::reviewItemsProvider).valueOrNone().value_or(QList<cm::ReviewItem>{}).isEmpty();
  }
  int calls() const override { return gateway.calls; }
};

namespace support = features::support;

struct SupportInbox final : SessionPage {
  std::shared_ptr<support::testing::FakeSupportRepository> repository =
      std::make_shared<support::testing::FakeSupportRepository>();
  ProviderSubscription follow;
  SupportInbox() {
    support::SupportCase unread;
    unread.caseId = QStringLiteral("c1");
    // Filed under the reporter role; this one case is what brings total() above zero once the
    // inbox has been refreshed.
    repository->setCases(support::SupportCaseDeliveryRole::reporter, {unread});
  }
  std::vector<Override> fakes() override {
    return {support::supportRepositoryProvider.overrideWithValue(std::shared_ptr<support::SupportRepository>(repository))};
  }
  // The top bar's button refreshes on every new session; here the test does what it does.
  void open(ProviderContainer& c) override {
    // Acts only when a session begins, as a sign-out delivers an empty one. This refresh is what
    // raises the call count on the new sign-in. It is started without waiting, so its effect shows
    // only after the test settles. Assigning to follow drops the listener of an earlier open(), so
    // a second run does not double the refreshes.
    follow = c.listen(core::services::sessionScopeProvider, [&c](const auto& session) {
      if (session) (void)c.read(support::supportInboxProvider.notifier()).refresh();
    });
    // The first read while signed in. On the run through poke() the same request is made signed
    // out and must not add to listCalls.
    core::async::blockingWait(c.read(support::supportInboxProvider.notifier()).refresh());
  }
  bool holds(ProviderContainer& c) override { return c.read(support::supportInboxProvider).total() != 0; }
  int calls() const override { return static_cast<int>(repository->listCalls.size()); }
};

// The support page's lists of the cases the user filed and the cases about the user.
struct SupportCases final : SessionPage {
  std::shared_ptr<support::testing::FakeSupportRepository> repository =
      std::make_shared<support::testing::FakeSupportRepository>();
  ProviderSubscription shown;
  SupportCases() {
    support::SupportCase filed;
    filed.caseId = QStringLiteral("c1");
    repository->setCases(support::SupportCaseDeliveryRole::reporter, {filed});
  }
  std::vector<Override> fakes() override {
    return {support::supportRepositoryProvider.overrideWithValue(std::shared_ptr<support::SupportRepository>(repository))};
  }
  void open(ProviderContainer& c) override {
    shown = c.listen(support::supportCasesProvider, [](const auto&) {});
    core::async::blockingWait(c.read(support::supportCasesProvider.notifier()).load());
  }
  bool holds(ProviderContainer& c) override {
    // Looks at the inbox total as well as the page's own list, so cases that reach the inbox by
    // way of this page must leave with the sign-out too.
    return !c.read(support::supportCasesProvider).mine.isEmpty() || c.read(support::supportInboxProvider).total() != 0;
  }
  int calls() const override { return static_cast<int>(repository->listCalls.size()); }
  // The lists are read by load(), which open() calls and a sign-in does not, so the count is
  // expected to stay the same.
  bool readsAnew() const override { return false; }
};

// The profile page's stored name and e-mail.
struct StoredProfile final : SessionPage {
  std::shared_ptr<features::auth::testing::FakeAuthGateway> gateway = std::make_shared<features::auth::testing::FakeAuthGateway>();
  ProviderSubscription shown;
  // The gateway needs a profile before the first read, or holds() would be false while signed in
  // and the test would stop at its first assertion.
  StoredProfile() { gateway->profile = features::auth::UserProfile{.displayName = QStringLiteral("Ann")}; }
  std::vector<Override> fakes() override {
    return {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(gateway))};
  }
  void open(ProviderContainer& c) override {
    shown = c.listen(features::auth::storedProfileProvider, [](const auto&) {});
    core::async::drainEvents();
  }
  void poke(ProviderContainer& c) override {
    // Discards the value and then reads the provider at once, so that it is worked out again now.
    // This is the moment a signed-out read of the profile would reach the gateway.
    c.invalidate(features::auth::storedProfileProvider);
    (void)c.read(features::auth::storedProfileProvider);
  }
  bool holds(ProviderContainer& c) override {
    // Two layers of optional: the outer is empty while there is no value, the inner when the value
    // says no profile is stored. Both come out as false.
    return c.read(features::auth::storedProfileProvider).valueOrNone().value_or(std::nullopt).has_value();
  }
  // Counts only the "profile" calls, so other requests to the same gateway do not disturb the
  // comparison.
  int calls() const override { return static_cast<int>(gateway->calls.count(QStringLiteral("profile"))); }
};

// Holds a factory and not a page, because parameters are created once when the tests are
// registered, while each test needs a page with unused fakes.
struct SessionRow {
  const char* page;
  std::function<std::unique_ptr<SessionPage>()> make;
};

// GoogleTest finds this by the type's namespace and prints the page's name; without it a failure
// would show the parameter as raw bytes.
void PrintTo(const SessionRow& row, std::ostream* os) { *os << row.page; }

template <class P>
SessionRow row(const char* name) {
  return {name, [] { return std::make_unique<P>(); }};
}

class SessionPages : public ::testing::TestWithParam<SessionRow> {
 protected:
  // Advancing by zero fires timers that are already due without moving time on, and draining
  // delivers what they queued. An answer can queue further work, hence three rounds rather than
  // one.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      clock.advance(0ms);
      core::async::drainEvents();
    }
  }
  // Settles before returning, so the expectations that follow a sign-in or sign-out see its
  // effects already carried through.
  void signIn(ProviderContainer& c, bool in) {
    c.read(sessionPagesSignedIn.notifier()).setState(in);
    settle();
  }

  core::async::FakeClock clock;
  // Must stay below clock: members are built in order and destroyed in reverse, so the override is
  // gone before the clock it refers to.
  core::async::ScopedClockOverride useClock{clock};
};

// Runs once per row. The count noted while signed in is the reference for the whole test: it must
// not move by a single call during the sign-out, and afterwards it must grow or stay equal as
// readsAnew() says.
TEST_P(SessionPages, WhatASessionReadLeavesWithItsSignOutAndASignInReadsAnew) {
  const auto page = GetParam().make();
  auto overrides = features::identity::testing::sessionFollowing(sessionPagesSignedIn);
  for (auto& fake : page->fakes()) overrides.push_back(std::move(fake));
  // Declared after the page, so it is destroyed first and the providers never outlive the fakes
  // they point to.
  ProviderContainer c(std::move(overrides));
  page->open(c);
  settle();
  // Without this check and the one on the count, a page that read nothing at all would pass every
  // expectation below.
  ASSERT_TRUE(page->holds(c)) << "the page read nothing while signed in";
  const int read = page->calls();
  ASSERT_GT(read, 0);

  signIn(c, false);
  EXPECT_FALSE(page->holds(c)) << "the last session's data stayed";
  auto& returns = c.read(core::connection::nodeAgentReturnsProvider.notifier());
  // Any changed value announces a return of the node agent, so adding one is enough to wake
  // whatever reloads on it.
  returns.setState(returns.state() + 1);
  page->poke(c);
  settle();
  // Virtual time only, so nothing really waits. Timers due within 130 s get their chance to call,
  // and the settle after it lets their work through.
  clock.advance(130s);
  settle();
  EXPECT_FALSE(page->holds(c));
  EXPECT_EQ(page->calls(), read) << "called while signed out";

  signIn(c, true);
  if (page->readsAnew()) {
    EXPECT_GT(page->calls(), read) << "a new sign-in read nothing";
  } else {
    EXPECT_EQ(page->calls(), read);
  }
}

// Takes both arguments by value because the coroutine can stay suspended long after the caller's
// references are gone. Operations other than listProjects pass straight through.
QCoro::Task<void> holdListing(std::shared_ptr<core::async::Completer<void>> held, QString operation) {
  if (operation == QStringLiteral("listProjects")) co_await held->future();
}

// A list answered after the sign-out that it was asked before lands nowhere, and the new session
// reads its own.
TEST_F(SessionPages, AVoiceProductionListAnsweredAfterASignOutLandsNowhere) {
  // Uses the page only for its fakes and never calls open(), so the single load below is the only
  // request before the sign-out.
  VoiceProductionPage page;
  auto held = std::make_shared<core::async::Completer<void>>();
  page.gateway.before = [held](const QString& operation) { return holdListing(held, operation); };
  auto overrides = features::identity::testing::sessionFollowing(sessionPagesSignedIn);
  for (auto& fake : page.fakes()) overrides.push_back(std::move(fake));
  ProviderContainer c(std::move(overrides));
  auto shown = c.listen(vp::projectListProvider, [](const auto&) {});
  // Started but not waited for: the gateway holds listProjects back, so waiting here would never
  // end. The order that matters is load, sign-out, answer, and only then the wait.
  auto loading = c.read(vp::projectListProvider.notifier()).load();
  signIn(c, false);
  held->complete();
  core::async::blockingWait(std::move(loading));
  settle();
  EXPECT_TRUE(c.read(vp::projectListProvider).projects.isEmpty()) << "the answer of the session before landed";
  // The dropped answer must still end the loading state, or the page would show itself as busy for
  // good.
  EXPECT_FALSE(c.read(vp::projectListProvider).isLoading);

  page.gateway.before = nullptr;
  signIn(c, true);
  // Two requests: the one held over the sign-out and one more that the sign-in caused by itself,
  // as the test does not call load() again.
  EXPECT_EQ(page.gateway.count(QStringLiteral("listProjects")), 2);
  EXPECT_EQ(c.read(vp::projectListProvider).projects.size(), 1);
}

// A file translation streaming when the session ends: the stream is closed at once, its file
// leaves with the list, and nothing is offered to run again.
TEST_F(SessionPages, ASignOutEndsAFileTranslationInFlight) {
  TranslationPage page;
  auto overrides = features::identity::testing::sessionFollowing(sessionPagesSignedIn);
  for (auto& fake : page.fakes()) overrides.push_back(std::move(fake));
  ProviderContainer c(std::move(overrides));
  auto shown = c.listen(tr::fileTranslationProvider, [](const auto&) {});
  auto& files = c.read(tr::fileTranslationProvider.notifier());
  files.addFiles({{QStringLiteral("txt"), QStringLiteral("a.txt"), QStringLiteral("/tmp/a.txt")}});
  // Kept as a running task, since the fake's file stream stays open and the task cannot finish
  // while it is followed.
  auto running = files.translateAll();
  settle();
  // Proves that the translation really is in flight; otherwise the check for a closed stream after
  // the sign-out would hold without meaning anything.
  ASSERT_TRUE(page.gateway->files.hasListeners());

  signIn(c, false);
  EXPECT_FALSE(page.gateway->files.hasListeners()) << "the stream stayed open after the sign-out";
  // Nothing in the test ends the stream, so this wait returns only because the sign-out made the
  // task finish.
  core::async::blockingWait(std::move(running));
  settle();
  EXPECT_TRUE(c.read(tr::fileTranslationProvider).files.isEmpty());
  EXPECT_FALSE(c.read(tr::fileTranslationProvider).isTranslatingAll);
  // Still the one request that opened the stream: neither the sign-out nor the settling after it
  // started another.
  EXPECT_EQ(page.gateway->calls, 1);
}

// Applies to the TEST_P above; the TEST_F tests on the same fixture run once, have no parameter
// and must not call GetParam(). A new page is added as a row here. Its name becomes part of the
// test's name, so it must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SignInOnlyPages, SessionPages,
                         ::testing::Values(row<LanPeersPage>("LanPeers"), row<LanComputeAuditPage>("LanComputeAudit"),
                                           row<VoiceProductionPage>("VoiceProduction"), row<TranslationPage>("Translation"),
                                           row<ClassifierPage>("Classifier"), row<SupportInbox>("SupportInbox"),
                                           row<SupportCases>("SupportCases"), row<StoredProfile>("StoredProfile")),
                         [](const auto& info) { return std::string(info.param.page); });

}  // namespace
