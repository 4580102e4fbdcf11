// The provider page, the add-provider page and the edit form on a scripted gateway: what each
// shows for the state it is given, and what reaches the node agent from each action.

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/settings/presentation/providers/add_provider_page.h"
#include "features/agent/settings/presentation/providers/edit_provider_dialog.h"
#include "features/agent/settings/presentation/providers/model_provider_settings_page.h"
#include "features/agent/settings/presentation/providers/provider_catalog_field.h"
#include "features/agent/settings/presentation/providers/provider_form_parts.h"
#include "features/agent/settings/presentation/providers/provider_model_catalog.h"
#include "features/agent/settings/presentation/providers/provider_model_field.h"
#include "features/agent/settings/presentation/providers/provider_presentation.h"
#include "features/agent/settings/presentation/providers/testing/scripted_provider_gateway.h"
#include "testing/dialog_hold.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::async::blockingWait;

// Alternates the two event pumps, since work finished in one can queue work for the other. Eight
// rounds is a fixed bound: a longer chain of steps would need more.
void settle() {
  for (int i = 0; i < 8; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// Cards keep the controls of other states hidden: what counts is what the user can see.
template <class W = QWidget>
W* shownIn(QWidget* root, const QString& name) {
  // isVisibleTo asks whether the widget would show if root did, so a hidden parent above root does
  // not matter. A missing widget and a hidden one both give null.
  auto* found = root->findChild<W*>(name);
  return found != nullptr && found->isVisibleTo(root) ? found : nullptr;
}

ProviderDetail provider(const char* id, QList<ProviderCapability> capabilities, bool active = true,
                        ProviderValidationStatus status = ProviderValidationStatus::passed) {
  ProviderDetail p;
  p.providerId = QString::fromLatin1(id);
  // Name and id differ, so a text such as "Name b" proves that the display name was used.
  p.name = QStringLiteral("Name ") + p.providerId;
  p.presetId = QStringLiteral("openai");
  p.backendType = 20;
  p.capabilities = std::move(capabilities);
  p.isActive = active;
  p.modelName = QStringLiteral("gpt-x");
  p.validationReport.status = status;
  return p;
}

// The base of the page fixtures: a scripted gateway and a container whose providers are replaced,
// so that no test needs a login, a language table or a running node agent.
struct Scope {
  explicit Scope(std::vector<core::state::Override> extra = {}) : container(overrides(std::move(extra))) {}
  std::vector<core::state::Override> overrides(std::vector<core::state::Override> extra) {
    extra.push_back(providerGatewayProvider.overrideWithValue(&gateway));
    extra.push_back(features::auth::isLoggedInProvider.overrideWith([](core::state::Ref&) { return true; }));
    // Without a table the texts fall back to the ones written in the code, which is why the
    // expected strings are Chinese.
    extra.push_back(core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()));
    // A fixed scope of generation 3 in "space-1". The catalogue tests must answer with the same
    // two values to be accepted.
    extra.push_back(modelCatalogAuthorityProvider.overrideWithValue(
        std::optional<ModelCatalogAuthority>(ModelCatalogAuthority{3, "profile-1", "space-1", 2})));
    return extra;
  }
  // Empty when no feedback was given, so a comparison with an expected message fails instead of
  // reading a missing event.
  QString lastFeedback() {
    const auto event = container.read(core::feedback::appFeedbackProvider);
    return event ? event->message : QString();
  }
  int calls(const char* name) { return int(gateway.calls.count(QString::fromLatin1(name))); }

  // Declared before the container, whose initializer takes the gateway's address. Members are
  // destroyed in reverse order, so the gateway also outlives the container.
  testing::ScriptedProviderGateway gateway;
  core::state::ProviderContainer container;
};

// Opening is a step of its own, so that a test can script the gateway before the page makes its
// first load.
struct PageFixture : Scope {
  PageFixture() { }
  void open() {
    page = std::make_unique<ModelProviderSettingsPage>();
    core::state::attachScope(*page, container);
    page->resize(1000, 800);
    page->show();
    settle();
  }
  // Searched inside its section, because a provider with two capabilities has a card of the same
  // name in each. Null when either the section or the card is missing.
  QWidget* card(const QString& id, const QString& section) {
    auto* holder = page->findChild<QWidget*>(QStringLiteral("provider_section_") + section);
    return holder ? holder->findChild<QWidget*>(core::debug::MCPDebugKeys::providerCard(id)) : nullptr;
  }
  // The stack holds one widget per body state; tests look only at the one on top.
  QWidget* shown() { return page->findChild<QStackedWidget*>(QStringLiteral("provider_settings_body"))->currentWidget(); }
  // A member of the derived fixture, so the page is destroyed before the container it is attached
  // to.
  std::unique_ptr<ModelProviderSettingsPage> page;
};

// The first load can fail, find nothing or find providers. Each outcome is recognised by an object
// inside the body on top.
TEST(ModelProviderPage, BodyFollowsTheListState) {
  struct Case {
    const char* name;
    bool fail;
    QList<ProviderDetail> providers;
    const char* expectedChild;  // an object inside the body that is shown
  };
  const Case cases[] = {
      {"first load failed", true, {}, "provider_settings_retry"},
      {"nothing configured", false, {}, nullptr},
      {"providers", false, {provider("a", {ProviderCapability::llm})}, "unified_models_section"},
  };
  for (const auto& c : cases) {
    // A new fixture per case, so the call counts below start from zero.
    PageFixture f;
    f.gateway.providers = c.providers;
    if (c.fail) f.gateway.failing = {QStringLiteral("listProviders")};
    f.open();
    QWidget* body = f.shown();
    if (c.expectedChild) {
      EXPECT_NE(body->findChild<QWidget*>(QString::fromLatin1(c.expectedChild)), nullptr) << c.name;
    } else {
      // The empty state is told by what it lacks: neither the model section nor the retry button.
      EXPECT_EQ(body->findChild<QWidget*>(QStringLiteral("unified_models_section")), nullptr) << c.name;
      EXPECT_EQ(body->findChild<QWidget*>(QStringLiteral("provider_settings_retry")), nullptr) << c.name;
    }
    // Every opening loads both the list and the defaults.
    EXPECT_EQ(f.calls("listProviders"), 1) << c.name;
    EXPECT_EQ(f.calls("getAllDefaultModels"), 1) << c.name;
  }

  // The retry of the failure view loads again.
  PageFixture f;
  f.gateway.failing = {QStringLiteral("listProviders")};
  f.open();
  // The failure is lifted only after the page has shown it, so the card expected below can come
  // from nothing but the retry.
  f.gateway.failing.clear();
  f.gateway.providers = {provider("a", {ProviderCapability::llm})};
  f.page->findChild<QPushButton*>(QStringLiteral("provider_settings_retry"))->click();
  settle();
  EXPECT_NE(f.card("a", "llm"), nullptr);
}

// The same provider sits in two sections but is the default of just one, so its two cards must
// differ.
TEST(ModelProviderPage, ACardPerSectionWithThatSectionsDefaultAndChips) {
  PageFixture f;
  f.gateway.providers = {provider("multi", {ProviderCapability::llm, ProviderCapability::rerank}),
                         provider("solo", {ProviderCapability::llm}),
                         provider("trans", {ProviderCapability::translation})};
  // Only rerank has a default, which leaves the LLM card of "multi" without one.
  f.gateway.defaults = {{ProviderCapability::rerank, "multi"}};
  f.open();
  auto* llmCard = f.card("multi", "llm");
  auto* rerankCard = f.card("multi", "rerank");
  ASSERT_NE(llmCard, nullptr);
  ASSERT_NE(rerankCard, nullptr);
  // Not the LLM default: a star that names the LLM section; the rerank default: no star.
  auto* star = llmCard->findChild<QToolButton*>(QStringLiteral("provider_set_default_multi_llm"));
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->toolTip(), QString::fromUtf8("设为 LLM 默认"));
  // Looked up through shownIn, as the star may exist on the card and merely be hidden.
  EXPECT_EQ(shownIn<QToolButton>(rerankCard, QStringLiteral("provider_set_default_multi_rerank")), nullptr);
  const auto labels = [](QWidget* w) {
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>()) {
      // Hidden labels are left out, so the badge and chips are judged by what the user sees.
      if (l->isVisibleTo(w)) out.append(l->text());
    }
    return out;
  };
  EXPECT_TRUE(labels(rerankCard).contains(QString::fromUtf8("默认")));
  // Two capabilities show two chips; one shows none.
  EXPECT_TRUE(labels(llmCard).contains(QStringLiteral("Rerank")));
  EXPECT_FALSE(labels(f.card("solo", "llm")).contains(QStringLiteral("LLM")));
  // Translation never offers a default.
  auto* trans = f.card("trans", QStringLiteral("翻译").toLower());
  if (trans == nullptr) trans = f.page->findChild<QWidget*>(core::debug::MCPDebugKeys::providerCard("trans"));
  ASSERT_NE(trans, nullptr);
  for (auto* button : trans->findChildren<QToolButton*>()) {
    EXPECT_FALSE(button->objectName().startsWith(QStringLiteral("provider_set_default_"))) << button->objectName().toStdString();
  }
  // A default could also be offered as a menu action, so those are checked besides the buttons.
  for (auto* action : trans->findChildren<QAction*>()) {
    EXPECT_FALSE(action->objectName().startsWith(QStringLiteral("provider_default_")));
  }
}

// Validation stands in the way of enabling only: the failed provider that is already active may
// still be switched off.
TEST(ModelProviderPage, EnablingNeedsAPassedValidationAndSendsOnlyTheFlag) {
  struct Case {
    const char* name;
    bool active;
    ProviderValidationStatus status;
    bool sends;
  };
  const Case cases[] = {
      {"inactive, failed", false, ProviderValidationStatus::failed, false},
      {"inactive, passed", false, ProviderValidationStatus::passed, true},
      {"active, failed (disabling)", true, ProviderValidationStatus::failed, true},
  };
  for (const auto& c : cases) {
    PageFixture f;
    f.gateway.providers = {provider("p", {ProviderCapability::llm}, c.active, c.status)};
    // The gateway would accept every update, so a missing one can only come from the page's own
    // check.
    f.gateway.mutationResult.validationPassed = true;
    f.open();
    // Goes in by the action name, so the mapping from "toggle" to the update is covered as well.
    blockingWait(f.page->dispatch(QStringLiteral("toggle"), f.gateway.providers[0], ProviderCapability::llm));
    settle();
    ASSERT_EQ(f.gateway.updates.size(), c.sends ? 1 : 0) << c.name;
    if (c.sends) {
      const auto& update = f.gateway.updates[0];
      // The flag sent is the opposite of the current one: false for the active provider, true for
      // the inactive one.
      EXPECT_EQ(update.isActive, std::optional<bool>(!c.active)) << c.name;
      // Unset fields, not copies of the old values: the toggle carries no other change with it.
      EXPECT_FALSE(update.name || update.apiKey || update.apiEndpoint || update.capabilities) << c.name;
    } else {
      EXPECT_EQ(f.lastFeedback(), QString::fromUtf8("请先通过验证")) << c.name;
    }
  }
}

// Here the update is sent and the answer itself says that validation did not pass, unlike the
// check made beforehand in the test above.
TEST(ModelProviderPage, ARefusedToggleShowsTheReturnedReport) {
  PageFixture f;
  f.gateway.providers = {provider("p", {ProviderCapability::llm}, true)};
  f.gateway.mutationResult.validationPassed = false;
  f.gateway.mutationResult.validationReport.status = ProviderValidationStatus::failed;
  f.gateway.mutationResult.validationReport.checks = {
      {ProviderValidationCheckKind::credential, ProviderValidationCheckStatus::failed,
       ProviderValidationIssueCode::credentialRejected, 12}};
  f.open();
  blockingWait(f.page->toggleProvider(f.gateway.providers[0]));
  settle();
  // The report has to arrive in the shared provider state, from which the card takes it, and not
  // just in the feedback message.
  EXPECT_EQ(f.container.read(providerSettingsProvider).providers[0].validationReport, f.gateway.mutationResult.validationReport);
  // The report holds a single check, so its line has the index 0.
  EXPECT_NE(f.card("p", "llm")->findChild<QWidget*>(QStringLiteral("provider_validation_check_p_0")), nullptr);
  EXPECT_EQ(f.lastFeedback(), QString::fromUtf8("请先通过验证"));
}

// Changes p3 while the focus is on p9 and the list is scrolled halfway. A rebuilt list would lose
// the focus, the position and the card objects.
TEST(ModelProviderPage, AnActionOnOneCardKeepsTheOtherCardsTheFocusAndTheScroll) {
  PageFixture f;
  // Twelve cards are meant to be higher than the 800 pixel page; the check for a scroll value
  // above 0 guards this.
  for (int i = 0; i < 12; ++i) f.gateway.providers.append(provider(QStringLiteral("p%1").arg(i).toLatin1().constData(), {ProviderCapability::llm}));
  f.open();
  // QApplication::focusWidget follows the active window, so without this the focus checks would
  // have nothing to compare.
  QApplication::setActiveWindow(f.page.get());
  // Guarded pointers turn null when a card is deleted, so a new card at the same address cannot
  // pass for the old one.
  QList<QPointer<QWidget>> cards;
  for (int i = 0; i < 12; ++i) cards.append(f.card(QStringLiteral("p%1").arg(i), "llm"));
  ASSERT_FALSE(cards.contains(nullptr));
  auto* menu = cards[9]->findChild<QToolButton*>(core::debug::MCPDebugKeys::providerActions("p9"));
  ASSERT_NE(menu, nullptr);
  menu->setFocus();
  // The scroll area may be a child of the body or the body itself.
  auto* list = f.shown()->findChild<QScrollArea*>() ? f.shown()->findChild<QScrollArea*>()
                                                     : qobject_cast<QScrollArea*>(f.shown());
  ASSERT_NE(list, nullptr);
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  const int scroll = list->verticalScrollBar()->value();
  ASSERT_GT(scroll, 0);

  blockingWait(f.page->setDefault(f.gateway.providers[3], ProviderCapability::llm));
  settle();
  EXPECT_EQ(QApplication::focusWidget(), menu);
  EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f.card(QStringLiteral("p%1").arg(i), "llm"), cards[i].data()) << i;
  // Shows that the action took effect; unchanged cards alone would also fit an action that did
  // nothing.
  EXPECT_EQ(shownIn<QToolButton>(cards[3], QStringLiteral("provider_set_default_p3_llm")), nullptr);
  // The card is a button of the accessibility tree: pressing it opens the provider.
  auto* iface = QAccessible::queryAccessibleInterface(cards[9]);
  ASSERT_NE(iface, nullptr);
  // Assistive tools press through this interface, so the role alone would not be enough.
  ASSERT_NE(iface->actionInterface(), nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  // The card must be reachable by Tab as well as by pointer.
  EXPECT_TRUE(cards[9]->focusPolicy() & Qt::TabFocus);
}

// The badge moves from "a" to "b" after a single call to the node agent.
TEST(ModelProviderPage, SettingADefaultMovesTheBadgeWithoutAReload) {
  PageFixture f;
  f.gateway.providers = {provider("a", {ProviderCapability::llm}), provider("b", {ProviderCapability::llm}),
                         provider("broken", {ProviderCapability::llm}, true, ProviderValidationStatus::failed)};
  f.gateway.defaults = {{ProviderCapability::llm, "a"}};
  f.open();
  // The calls of the opening are removed, so the list compared below holds just what setting the
  // default caused. A reload would add "listProviders" to it.
  f.gateway.calls.clear();
  blockingWait(f.page->setDefault(f.gateway.providers[1], ProviderCapability::llm));
  settle();
  EXPECT_EQ(f.gateway.calls, QStringList{"setDefaultModel"});
  // The star is back on the former default and gone from the new one: both cards have to change.
  EXPECT_NE(shownIn<QToolButton>(f.card("a", "llm"), QStringLiteral("provider_set_default_a_llm")), nullptr);
  EXPECT_EQ(shownIn<QToolButton>(f.card("b", "llm"), QStringLiteral("provider_set_default_b_llm")), nullptr);
  EXPECT_TRUE(f.lastFeedback().contains(QStringLiteral("Name b")));

  // An unusable provider is refused before the node agent is asked.
  f.gateway.calls.clear();
  // "broken" has a failed validation, so the page gives the message and the call list stays empty.
  blockingWait(f.page->setDefault(f.gateway.providers[2], ProviderCapability::llm));
  EXPECT_TRUE(f.gateway.calls.isEmpty());
  EXPECT_EQ(f.lastFeedback(), QString::fromUtf8("请先通过验证"));
}

// Three updates go to one card in turn: a failed report, a passed one and a reload with other
// values. The card, its menu, report and pill must survive each.
TEST(ModelProviderPage, ANewReportOrStatusIsShownOnTheSameCardKeepingTheFocusAndTheScroll) {
  PageFixture f;
  for (int i = 0; i < 10; ++i) f.gateway.providers.append(provider(QStringLiteral("p%1").arg(i).toLatin1().constData(), {ProviderCapability::llm}));
  f.open();
  QApplication::setActiveWindow(f.page.get());
  QPointer<QWidget> card = f.card("p7", "llm");
  ASSERT_TRUE(card);
  QPointer<QToolButton> menu = card->findChild<QToolButton*>(core::debug::MCPDebugKeys::providerActions("p7"));
  QPointer<QWidget> report = card->findChild<QWidget*>(core::debug::MCPDebugKeys::providerValidationReport("p7"));
  QPointer<QWidget> pill = shownIn(card, QStringLiteral("provider_status_pill"));
  // The pill is taken through shownIn, so it must also be visible at the start.
  ASSERT_TRUE(menu && report && pill);
  menu->setFocus();
  auto* list = qobject_cast<QScrollArea*>(f.shown());
  if (list == nullptr) list = f.shown()->findChild<QScrollArea*>();
  ASSERT_NE(list, nullptr);
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  const int scroll = list->verticalScrollBar()->value();
  ASSERT_GT(scroll, 0);
  // Run after each step. The pointers cover deletion, the lookup covers replacement, and the last
  // two lines cover the focus and the scroll position.
  const auto kept = [&](const char* step) {
    EXPECT_EQ(f.card("p7", "llm"), card.data()) << step;
    EXPECT_TRUE(menu && report && pill) << step;
    EXPECT_EQ(QApplication::focusWidget(), menu.data()) << step;
    EXPECT_EQ(list->verticalScrollBar()->value(), scroll) << step;
  };
  // The wording of the passed state, kept to compare with: the pill must leave it on the failed
  // result and return to it on the passed one.
  const QString passedPill = pill->accessibleName();

  // A test result with a failed check, then the same check passing: the check's line stays.
  auto& notifier = f.container.read(providerSettingsProvider.notifier());
  ProviderValidationReport result;
  result.status = ProviderValidationStatus::failed;
  result.checks = {{ProviderValidationCheckKind::credential, ProviderValidationCheckStatus::failed,
                    ProviderValidationIssueCode::credentialRejected, 12}};
  notifier.applyValidationReport(QStringLiteral("p7"), result);
  settle();
  kept("failed result");
  QPointer<QWidget> check = shownIn(card, QStringLiteral("provider_validation_check_p7_0"));
  ASSERT_TRUE(check);
  EXPECT_NE(pill->accessibleName(), passedPill);
  const QString failedCheck = check->accessibleName();
  result.status = ProviderValidationStatus::passed;
  // The check keeps its kind and place in the list; only its status and issue change, so its line
  // should be reused.
  result.checks[0].status = ProviderValidationCheckStatus::passed;
  result.checks[0].issueCode = ProviderValidationIssueCode::none;
  notifier.applyValidationReport(QStringLiteral("p7"), result);
  settle();
  kept("passed result");
  ASSERT_TRUE(check);
  // The same widget with another accessible name: updated in place, not replaced.
  EXPECT_EQ(shownIn(card, QStringLiteral("provider_validation_check_p7_0")), check.data());
  EXPECT_NE(check->accessibleName(), failedCheck);
  EXPECT_EQ(pill->accessibleName(), passedPill);

  // The node agent reports it disabled and with another model.
  f.gateway.providers[7].isActive = false;
  f.gateway.providers[7].modelName = QStringLiteral("gpt-y");
  f.page->reload();
  settle();
  kept("new status");
  EXPECT_NE(pill->accessibleName(), passedPill);
  QStringList texts;
  // Hidden labels are included here, so the old model name must be gone from the card altogether.
  for (auto* label : card->findChildren<QLabel*>()) texts.append(label->text());
  EXPECT_TRUE(texts.contains(QStringLiteral("gpt-y")));
  EXPECT_FALSE(texts.contains(QStringLiteral("gpt-x")));
}

// Covers both sides of a reload: cards stay by model id when it succeeds, and the retry button
// stays when it fails again.
TEST(ModelProviderPage, TheUnifiedListKeepsItsCardsAndTheRetryItsFocus) {
  const auto model = [](const char* id, WorkerType worker, ModelSource source) {
    UnifiedModelEntry e;
    e.modelId = QString::fromLatin1(id);
    e.displayName = QStringLiteral("Model ") + e.modelId;
    e.workerType = worker;
    e.source = source;
    return e;
  };
  PageFixture f;
  f.gateway.providers = {provider("a", {ProviderCapability::llm})};
  f.gateway.unifiedModels = {model("m1", WorkerType::llm, ModelSource::local), model("m2", WorkerType::llm, ModelSource::cloud)};
  f.open();
  QPointer<QWidget> first = f.page->findChild<QWidget*>(QStringLiteral("unified_model_m1"));
  QPointer<QWidget> second = f.page->findChild<QWidget*>(QStringLiteral("unified_model_m2"));
  ASSERT_TRUE(first && second);

  // A model comes and one is now the default: the cards of the others stay.
  f.gateway.unifiedModels.insert(1, model("m3", WorkerType::llm, ModelSource::local));
  f.gateway.unifiedModels[2].isDefault = true;
  // Makes the list provider load again, which picks up the changed script.
  f.container.invalidate(allUnifiedModelsProvider);
  settle();
  EXPECT_EQ(f.page->findChild<QWidget*>(QStringLiteral("unified_model_m1")), first.data());
  EXPECT_EQ(f.page->findChild<QWidget*>(QStringLiteral("unified_model_m2")), second.data());
  EXPECT_NE(shownIn(f.page.get(), QStringLiteral("unified_model_m3")), nullptr);
  QStringList texts;
  for (auto* label : second->findChildren<QLabel*>()) {
    if (label->isVisibleTo(second)) texts.append(label->text());
  }
  // The kept card of m2 must also show its new state: reuse without an update would miss the
  // badge.
  EXPECT_TRUE(texts.contains(QString::fromUtf8("默认")));

  // A failed reload offers the retry; the focused retry keeps the focus through a second failure.
  QApplication::setActiveWindow(f.page.get());
  // Stays set for the rest of the test, so the click on the retry fails too.
  f.gateway.failing = {QStringLiteral("listUnifiedModels")};
  f.container.invalidate(allUnifiedModelsProvider);
  settle();
  QPointer<QPushButton> retry = shownIn<QPushButton>(f.page.get(), QStringLiteral("unified_models_retry"));
  ASSERT_TRUE(retry);
  // The model cards are not left visible beside the failure.
  EXPECT_EQ(shownIn(f.page.get(), QStringLiteral("unified_model_m1")), nullptr);
  retry->setFocus();
  retry->click();
  settle();
  // The guarded pointer would be null had the second failure built a new button, and the focus
  // would have gone with the old one.
  ASSERT_TRUE(retry);
  EXPECT_EQ(shownIn<QPushButton>(f.page.get(), QStringLiteral("unified_models_retry")), retry.data());
  EXPECT_EQ(QApplication::focusWidget(), retry.data());
}

// Holds the test call open with a gate, looks at the card meanwhile, then lets the call finish.
TEST(ModelProviderPage, ACardIsCoveredWhileItsTestRunsAndAFailedTestSaysSo) {
  PageFixture f;
  f.gateway.providers = {provider("p", {ProviderCapability::llm})};
  f.open();
  core::async::Completer<void> gate;
  f.gateway.gate = &gate;
  // Not awaited yet: the task is kept and waits at the gate while the card is checked.
  auto running = f.page->testProvider(f.gateway.providers[0]);
  settle();
  EXPECT_EQ(f.page->operatingProvider(), std::optional<QString>("p"));
  auto* card = f.card("p", "llm");
  EXPECT_NE(shownIn(card, QStringLiteral("provider_card_cover")), nullptr);
  // The cover takes the place of the status while the result is open.
  EXPECT_EQ(shownIn(card, QStringLiteral("provider_status_pill")), nullptr);
  gate.complete();
  // Awaited after the gate opens, so the checks below see the finished operation.
  blockingWait(std::move(running));
  settle();
  EXPECT_EQ(f.page->operatingProvider(), std::nullopt);
  EXPECT_EQ(shownIn(f.card("p", "llm"), QStringLiteral("provider_card_cover")), nullptr);
  EXPECT_NE(shownIn(f.card("p", "llm"), QStringLiteral("provider_status_pill")), nullptr);

  // The gate is a local object of this test; without it the next call runs straight into the
  // scripted failure.
  f.gateway.gate = nullptr;
  f.gateway.failing = {QStringLiteral("testProvider")};
  blockingWait(f.page->testProvider(f.gateway.providers[0]));
  EXPECT_EQ(f.lastFeedback(), QString::fromUtf8("测试连接失败"));
}

// ---- Add page ----

ProviderPreset preset(const char* id, int backend, ProviderCredentialRequirement credential,
                      QList<ProviderCapability> capabilities) {
  ProviderPreset p;
  p.presetId = QString::fromLatin1(id);
  // This text reappears in the form: choosing the preset "other" puts "Preset other" into the name
  // field.
  p.displayName = QStringLiteral("Preset ") + p.presetId;
  p.backendType = backend;
  p.defaultApiEndpoint = QStringLiteral("https://api.example.com/v1");
  p.credentialRequirement = credential;
  p.supportedCapabilities = std::move(capabilities);
  return p;
}

// The page is shown at once, so presets scripted later need the preset list to be invalidated.
struct AddFixture : Scope {
  AddFixture() {
    page = std::make_unique<AddProviderPage>();
    // Replaces the way back to the previous page; the flag tells whether the page asked to be
    // closed.
    page->setCloser([this] { closed = true; });
    core::state::attachScope(*page, container);
    page->resize(1000, 900);
    page->show();
    settle();
  }
  QLineEdit* field(const char* key) {
    return page->findChild<QLineEdit*>(core::debug::MCPDebugKeys::providerField(QString::fromLatin1(key)));
  }
  // setText does not count as user editing in Qt, so reactions to typed text stay out. Tests that
  // need them send key events.
  void type(const char* key, const QString& text) { field(key)->setText(text); }
  // Clicks the real chip instead of setting the selection, then lets the page redraw.
  void chip(ProviderCapability capability) {
    page->findChild<QPushButton*>(core::debug::MCPDebugKeys::providerCapability(providerCapabilityEnumName(capability)))
        ->click();
    settle();
  }
  // Waits for the whole submission, so additions and the closed flag can be read right after it.
  void create() {
    blockingWait(page->submit());
    settle();
  }
  std::unique_ptr<AddProviderPage> page;
  bool closed = false;
};

// Each row breaks at most one rule, and the page must stay open exactly when nothing was sent.
TEST(AddProviderPage, RulesOfTheFormDecideWhatIsSent) {
  struct Case {
    const char* name;
    ProviderPreset preset;
    QString endpoint;
    QString key;
    bool pickCapability;
    bool sent;
    // No value means that the request carries no key at all, which is not the same as an empty
    // one; the endpoint below follows the same pattern.
    std::optional<QString> sentKey;
    std::optional<QString> sentEndpoint;
  };
  const auto openai = preset("openai", 20, ProviderCredentialRequirement::required, {ProviderCapability::llm});
  const auto local = preset("local_e5", 1, ProviderCredentialRequirement::none, {ProviderCapability::llm});
  const auto custom = preset("custom_openai", 30, ProviderCredentialRequirement::optional, {ProviderCapability::llm});
  // The complete row also proves trimming: " sk-1 " goes out as "sk-1". The preset without
  // credentials has a key typed into the form, yet the request has neither key nor endpoint.
  const Case cases[] = {
      {"complete", openai, QStringLiteral("https://api.example.com/v1"), QStringLiteral(" sk-1 "), true, true,
       QStringLiteral("sk-1"), QStringLiteral("https://api.example.com/v1")},
      {"no capability", openai, QStringLiteral("https://api.example.com/v1"), QStringLiteral("sk-1"), false, false, {}, {}},
      {"required key missing", openai, QStringLiteral("https://api.example.com/v1"), QString(), true, false, {}, {}},
      {"key over plain http to another machine", openai, QStringLiteral("http://api.example.com/v1"),
       QStringLiteral("sk-1"), true, false, {}, {}},
      {"no credential preset never sends a key", local, QString(), QStringLiteral("typed-before"), true, true,
       std::nullopt, std::nullopt},
      {"custom endpoint required", custom, QString(), QString(), true, false, {}, {}},
  };
  for (const auto& c : cases) {
    AddFixture f;
    f.page->selectPreset(c.preset);
    settle();
    f.type("endpoint", c.endpoint);
    f.type("api_key", c.key);
    // Filled in for every row, so a missing model is never the reason for a refusal.
    f.type("model", QStringLiteral("model-1"));
    if (c.pickCapability) f.chip(ProviderCapability::llm);
    f.gateway.mutationResult.validationPassed = true;
    f.create();
    // Ends the test on a mismatch, because the code below reads the first addition.
    ASSERT_EQ(f.gateway.additions.size(), c.sent ? 1 : 0) << c.name;
    EXPECT_EQ(f.closed, c.sent) << c.name;
    if (!c.sent) continue;
    const auto& added = f.gateway.additions[0];
    EXPECT_EQ(added.apiKey, c.sentKey) << c.name;
    EXPECT_EQ(added.apiEndpoint, c.sentEndpoint) << c.name;
    EXPECT_EQ(added.presetId, c.preset.presetId) << c.name;
    EXPECT_EQ(added.capabilities, QList<ProviderCapability>{ProviderCapability::llm}) << c.name;
  }
}

TEST(AddProviderPage, ChipsAndSwitchesKeepTheirFocusAndThePresetCardsArePressable) {
  AddFixture f;
  // The page has already loaded its presets by now, so the new list takes effect through the
  // invalidation below.
  f.gateway.presets = {preset("custom_openai", 30, ProviderCredentialRequirement::optional,
                              {ProviderCapability::llm, ProviderCapability::vlm})};
  f.container.invalidate(presetListProvider);
  settle();
  QApplication::setActiveWindow(f.page.get());
  auto* card = f.page->findChild<QWidget*>(core::debug::MCPDebugKeys::providerPreset("custom_openai"));
  ASSERT_NE(card, nullptr);
  auto* iface = QAccessible::queryAccessibleInterface(card);
  ASSERT_NE(iface->actionInterface(), nullptr);
  // Pressed through the accessibility interface, as a screen reader would do it, rather than by a
  // mouse event.
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  ASSERT_TRUE(f.page->selectedPreset().has_value());

  auto* vlm = f.page->findChild<QPushButton*>(core::debug::MCPDebugKeys::providerCapability("vlm"));
  ASSERT_NE(vlm, nullptr);
  vlm->setFocus();
  vlm->click();
  settle();
  EXPECT_EQ(f.page->selectedCapabilities(), QList<ProviderCapability>{ProviderCapability::vlm});
  // The same pointer: the chip was updated where it is. A rebuilt one would have lost the focus
  // set before the click.
  EXPECT_EQ(f.page->findChild<QPushButton*>(core::debug::MCPDebugKeys::providerCapability("vlm")), vlm);
  EXPECT_EQ(QApplication::focusWidget(), vlm);
  EXPECT_TRUE(vlm->isChecked());

  auto* manual = f.page->findChild<QCheckBox*>(core::debug::MCPDebugKeys::providerField("manual_tool_override"));
  ASSERT_NE(manual, nullptr);
  manual->setFocus();
  // Ticking the manual override is what makes the tool call box available.
  manual->click();
  settle();
  auto* tools = f.page->findChild<QCheckBox*>(core::debug::MCPDebugKeys::providerField("supports_tool_calls"));
  // The override box keeps the focus although its click changes the state of another control.
  EXPECT_EQ(QApplication::focusWidget(), manual);
  EXPECT_TRUE(manual->isChecked());
  EXPECT_TRUE(tools->isEnabled());
}

// Submits twice against a refusing gateway: the form stays, and the second report replaces the
// content of the first, not its card.
TEST(AddProviderPage, ARefusedValidationKeepsThePageOpenWithTheReport) {
  AddFixture f;
  f.page->selectPreset(preset("openai", 20, ProviderCredentialRequirement::required, {ProviderCapability::llm}));
  settle();
  f.type("api_key", QStringLiteral("sk-1"));
  f.type("model", QStringLiteral("model-1"));
  f.chip(ProviderCapability::llm);
  // The provider is refused by the answer to the request and not by a rule of the form, which is
  // filled in correctly.
  f.gateway.mutationResult.validationPassed = false;
  f.gateway.mutationResult.validationReport.status = ProviderValidationStatus::failed;
  f.create();
  EXPECT_FALSE(f.closed);
  QPointer<QWidget> report = f.page->findChild<QWidget*>(core::debug::MCPDebugKeys::providerValidationReport("add_provider"));
  ASSERT_TRUE(report);
  // A refused addition leaves nothing new to show, so the provider list is not fetched again.
  EXPECT_FALSE(f.gateway.calls.contains(QStringLiteral("listProviders")));

  // The next refusal is shown on the same card, with the check it names.
  const QString first = report->accessibleName();
  // The first refusal named no check. This one does, so the card has to grow a line.
  f.gateway.mutationResult.validationReport.checks = {
      {ProviderValidationCheckKind::endpoint, ProviderValidationCheckStatus::failed,
       ProviderValidationIssueCode::networkUnreachable, 30}};
  f.gateway.mutationResult.validationReport.totalLatencyMs = 30;
  f.create();
  EXPECT_FALSE(f.closed);
  // Still set, so the first report card was not deleted in between.
  ASSERT_TRUE(report);
  EXPECT_EQ(f.page->findChild<QWidget*>(core::debug::MCPDebugKeys::providerValidationReport("add_provider")), report.data());
  EXPECT_NE(report->accessibleName(), first);
  EXPECT_NE(shownIn(report, QStringLiteral("provider_validation_check_add_provider_0")), nullptr);
}

TEST(AddProviderPage, RecommendedModelsFillTheCapabilitiesUntilTheTextChanges) {
  AddFixture f;
  auto p = preset("dash", 23, ProviderCredentialRequirement::required,
                  {ProviderCapability::llm, ProviderCapability::vlm, ProviderCapability::textEmbedding});
  // A preset can carry both kinds of recommendation. The expected matches hold "qwen-vl" alone, so
  // the options win over the plain names.
  p.recommendedModels = {QStringLiteral("ignored-when-options-exist")};
  p.recommendedModelOptions = {{QStringLiteral("qwen-vl"), {ProviderCapability::vlm, ProviderCapability::llm}}};
  f.page->selectPreset(p);
  settle();
  auto* model = f.page->findChild<ProviderModelField*>();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->matches(), (QList<ProviderModelOption>{{QStringLiteral("qwen-vl"), QString()}}));
  // A pick brings its own capabilities, and they are taken over in the order of the option: vlm,
  // then llm.
  f.page->selectModel(QStringLiteral("qwen-vl"), p.recommendedModelOptions[0].capabilities);
  EXPECT_EQ(f.page->selectedCapabilities(), (QList<ProviderCapability>{ProviderCapability::vlm, ProviderCapability::llm}));
  // One typed character drops the capabilities that came with the pick.
  QTest::keyClick(model->lineEdit(), Qt::Key_X);
  settle();
  EXPECT_TRUE(f.page->selectedCapabilities().isEmpty());

  // Choosing another preset keeps alias and model text but resets name, endpoint and secrets.
  f.type("alias", QStringLiteral("mine"));
  f.type("api_key", QStringLiteral("sk-secret"));
  // Back to the choice of presets, with the alias, the model text and the key still in the form.
  f.page->backToGrid();
  f.page->selectPreset(preset("other", 20, ProviderCredentialRequirement::required, {ProviderCapability::llm}));
  settle();
  EXPECT_EQ(f.field("alias")->text(), QStringLiteral("mine"));
  EXPECT_EQ(f.field("model")->text(), QStringLiteral("qwen-vlx"));
  EXPECT_EQ(f.field("name")->text(), QStringLiteral("Preset other"));
  // The key was typed for the former preset and must not travel on to the next one.
  EXPECT_TRUE(f.field("api_key")->text().isEmpty());
}

// ---- Model field keyboard ----

TEST(ProviderModelField, FilteringKeepsTheRowsOfTheModelsStillListed) {
  // Without an automation name the field uses its identity, so the row names begin with
  // "provider_model_f_".
  ProviderModelField field({.fieldIdentity = QStringLiteral("f"),
                            .fieldKey = QStringLiteral("model"),
                            .options = {{QStringLiteral("alpha"), QString()}, {QStringLiteral("beta"), QString()},
                                        {QStringLiteral("alphabet"), QString()}}},
                           std::nullopt);
  field.show();
  // Opens the list with all three models and highlights the first.
  QTest::keyClick(field.lineEdit(), Qt::Key_Down);
  settle();
  const auto row = [&](const char* id) {
    auto* button = field.findChild<QPushButton*>(providerModelRowKey(QStringLiteral("f"), QString::fromLatin1(id)));
    // A row that was removed and one that is hidden count alike as not listed.
    return button != nullptr && button->isVisibleTo(&field) ? button : nullptr;
  };
  QPointer<QPushButton> alpha = row("alpha");
  QPointer<QPushButton> alphabet = row("alphabet");
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(row("beta"), nullptr);
  // "alp" is contained in alpha and alphabet but not in beta. Typing also clears the highlight.
  QTest::keyClicks(field.lineEdit(), QStringLiteral("alp"));
  settle();
  EXPECT_EQ(row("alpha"), alpha.data());
  EXPECT_EQ(row("alphabet"), alphabet.data());
  EXPECT_EQ(row("beta"), nullptr);
  // The highlight moves over the same rows.
  QTest::keyClick(field.lineEdit(), Qt::Key_Down);
  EXPECT_EQ(field.highlighted(), std::optional<QString>("alpha"));
  // The marker appears on the button found before the filter was typed, so the kept row is also
  // the one being redrawn.
  EXPECT_TRUE(alpha->text().startsWith(QStringLiteral("\u25B8 ")));
}

TEST(ProviderModelField, KeyboardAndInputMethod) {
  // The third option repeats the id of the first, with a label that must never show up.
  const QList<ProviderModelOption> options = {{QStringLiteral("a-1"), QString()},
                                              {QStringLiteral("b-2"), QStringLiteral("Bravo")},
                                              {QStringLiteral("a-1"), QStringLiteral("duplicate")}};
  EXPECT_EQ(providerModelMatches(options, QString()).size(), 2);
  // Found by its label "Bravo": the id "b-2" does not contain the query.
  EXPECT_EQ(providerModelMatches(options, QStringLiteral("brav")), (QList<ProviderModelOption>{options[1]}));
  // Up without a highlight starts at the last option; down from the last wraps to the first.
  EXPECT_EQ(providerModelNextHighlight(options.mid(0, 2), std::nullopt, false), std::optional<QString>("b-2"));
  EXPECT_EQ(providerModelNextHighlight(options.mid(0, 2), QStringLiteral("b-2"), true), std::optional<QString>("a-1"));
  // The blank, the slash and the colon become %20, %2F and %3A, while the hyphen and the
  // underscore stay.
  EXPECT_EQ(providerModelRowKey(QStringLiteral("edit_p 1"), QStringLiteral("org/model:1")),
            QStringLiteral("provider_model_edit_p%201_org%2Fmodel%3A1"));

  QStringList selected;
  // onChanged is left empty, which the field allows: it checks both callbacks before calling them.
  ProviderModelField field({.fieldIdentity = QStringLiteral("f"),
                            .fieldKey = QStringLiteral("model"),
                            .options = options,
                            .onSelected = [&](const QString& text) { selected.append(text); }},
                           std::nullopt);
  field.show();
  auto* edit = field.lineEdit();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_TRUE(field.isListOpen());
  EXPECT_EQ(field.highlighted(), std::optional<QString>("a-1"));
  // Two steps through two distinct models lead from a-1 to b-2 and back to a-1.
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(field.highlighted(), std::optional<QString>("a-1"));  // wrapped
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(field.isListOpen());

  // While an input method composes, arrows and Enter belong to it.
  QInputMethodEvent composing(QStringLiteral("ni"), {});
  QApplication::sendEvent(edit, &composing);
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Return);
  // Had the field taken the down key, the list would be open; had it taken Enter, the selection
  // would not be empty.
  EXPECT_FALSE(field.isListOpen());
  EXPECT_TRUE(selected.isEmpty());
  // An empty preedit together with a commit string ends the composition, so the next Enter belongs
  // to the field again.
  QInputMethodEvent committed(QString(), {});
  committed.setCommitString(QStringLiteral("typed"));
  QApplication::sendEvent(edit, &committed);

  // Enter with the list closed commits the text as typed.
  QTest::keyClick(edit, Qt::Key_Return);
  // Exactly one entry, which also shows that the Enter during composition was not delivered late.
  EXPECT_EQ(selected, QStringList{edit->text()});
}

// ---- Edit form ----

struct EditFixture : Scope {
  // The form gets a save callback that records the values and returns the scripted result, so no
  // request has to be made to see what would be stored.
  explicit EditFixture(ProviderDetail edited) : provider(std::move(edited)) {
    form = std::make_unique<EditProviderForm>(
        provider, core::async::bindFrame(
                      [](auto* self, EditProviderValues values) -> QCoro::Task<ProviderMutationResult> {
                        self->saved.append(values);
                        co_return self->result;
                      },
                      this));
    core::state::attachScope(*form, container);
    form->resize(700, 900);
    form->show();
    settle();
  }
  QLineEdit* field(const char* key) {
    return form->findChild<QLineEdit*>(core::debug::MCPDebugKeys::providerField(QString::fromLatin1(key)));
  }
  // Inside the fixture this name hides the helper function of the same name. It is declared before
  // the form, which is built from it.
  ProviderDetail provider;
  // Read when a save runs, so a test may change it after the fixture is built.
  ProviderMutationResult result;
  QList<EditProviderValues> saved;
  std::unique_ptr<EditProviderForm> form;
};

// A provider that already has a key, an endpoint and a region, so that leaving out or changing
// each of them can be tested.
ProviderDetail stored() {
  auto p = provider("p1", {ProviderCapability::llm});
  p.hasApiKey = true;
  p.apiEndpoint = QStringLiteral("https://api.example.com/v1");
  p.serviceRegion = QStringLiteral("eastasia");
  return p;
}

// Decides whether the form still describes the stored connection. Blanks around the endpoint are
// ignored, but a single blank in the key field already counts as a new key.
TEST(EditProviderForm, SavedConfigurationFollowsTheConnectionFields) {
  const auto p = stored();
  struct Case {
    const char* name;
    QString endpoint;
    QString key;
    QString region;
    bool matches;
  };
  const Case cases[] = {
      {"unchanged", p.apiEndpoint, QString(), p.serviceRegion, true},
      {"blanks around the endpoint", QStringLiteral("  ") + p.apiEndpoint + QStringLiteral(" "), QString(), p.serviceRegion, true},
      {"one blank typed as key", p.apiEndpoint, QStringLiteral(" "), p.serviceRegion, false},
      {"other endpoint", QStringLiteral("https://api.example.com/v2"), QString(), p.serviceRegion, false},
      {"other region", p.apiEndpoint, QString(), QStringLiteral("westus"), false},
  };
  for (const auto& c : cases) {
    // The credential id is the stored one in each row, so it never causes the difference.
    EXPECT_EQ(providerSavedConfigurationMatches(p, c.endpoint, c.key, c.region, p.credentialId), c.matches) << c.name;
  }
}

// Moving to another host with just the stored key is refused; the same move with a newly typed key
// is saved.
TEST(EditProviderForm, AStoredKeyStaysUnlessANewOneIsTypedAndTheHostMayNotMoveWithoutOne) {
  EditFixture f(stored());
  f.result.validationPassed = true;
  auto* key = f.field("edit_api_key");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->accessibleName(), QString::fromUtf8("API Key（留空不修改）"));
  // The stored key is not put into the field; its label says that leaving it empty changes
  // nothing.
  EXPECT_TRUE(key->text().isEmpty());

  f.field("edit_endpoint")->setText(QStringLiteral("https://other.example.com/v1"));
  EXPECT_FALSE(blockingWait(f.form->save()));
  // The form refuses by itself: the save callback was not reached.
  EXPECT_TRUE(f.saved.isEmpty());

  key->setText(QStringLiteral("sk-new"));
  EXPECT_TRUE(blockingWait(f.form->save()));
  ASSERT_EQ(f.saved.size(), 1);
  EXPECT_EQ(f.saved[0].apiKey, QStringLiteral("sk-new"));
  // The opener's update leaves out an empty key, so the stored one stays.
  f.saved[0].apiKey.clear();
  EXPECT_EQ(providerUpdateFor("p1", f.saved[0]).apiKey, std::nullopt);
  // The name is still part of that update, so the missing key is a choice for this field and not
  // an empty update.
  EXPECT_EQ(providerUpdateFor("p1", f.saved[0]).name, std::optional<QString>(QStringLiteral("Name p1")));
}

// The stored provider has the LLM capability, so the first click takes it away and the second
// brings it back.
TEST(EditProviderForm, ATickedCapabilityKeepsItsChipFocused) {
  EditFixture f(stored());
  QApplication::setActiveWindow(f.form.get());
  auto* chip = f.form->findChild<QPushButton*>(core::debug::MCPDebugKeys::providerCapability("edit_llm"));
  ASSERT_NE(chip, nullptr);
  chip->setFocus();
  chip->click();
  settle();
  EXPECT_TRUE(f.form->selectedCapabilities().isEmpty());
  // Found again by name and compared by address, which fails if the redraw replaced the chip.
  EXPECT_EQ(f.form->findChild<QPushButton*>(core::debug::MCPDebugKeys::providerCapability("edit_llm")), chip);
  EXPECT_EQ(QApplication::focusWidget(), chip);
  chip->click();
  settle();
  EXPECT_EQ(f.form->selectedCapabilities(), QList<ProviderCapability>{ProviderCapability::llm});
  EXPECT_EQ(QApplication::focusWidget(), chip);
}

TEST(EditProviderForm, WithoutItsPresetAllCapabilitiesAreOfferedAndNoneMeansNoSave) {
  auto p = stored();
  // No preset of this id is scripted, so nothing narrows the choice and all eight capabilities are
  // offered.
  p.presetId = QStringLiteral("gone");
  EditFixture f(p);
  EXPECT_EQ(f.form->offeredCapabilities().size(), 8);
  // Removes the single capability the provider has, which leaves the form with none.
  f.form->findChild<QPushButton*>(core::debug::MCPDebugKeys::providerCapability("edit_llm"))->click();
  settle();
  EXPECT_TRUE(f.form->selectedCapabilities().isEmpty());
  EXPECT_FALSE(blockingWait(f.form->save()));
  settle();
  EXPECT_TRUE(f.saved.isEmpty());
  // The refusal is explained by a label in the form.
  EXPECT_NE(f.form->findChild<QLabel*>(QStringLiteral("provider_capability_required")), nullptr);
}

// The editor opened from a page of its window, held in its save: Escape, a click outside, the
// window's close and a reject leave it; then its page or its whole window closes and the answer
// comes, stored or refused. Nothing resumes into what went; an editor still shown keeps what was
// typed on a refusal.
TEST(EditProviderForm, TheEditorHeldInItsSaveTakesTheAnswerAfterItsOwnerWent) {
  // Four runs: page or window closed, each with a stored and a refused answer.
  for (const bool windowClosed : {false, true}) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (windowClosed ? "window closed" : "page closed")
                                        << (refused ? ", refused" : ", stored"));
      Scope s;
      s.gateway.providers = {stored()};
      s.gateway.mutationResult.validationPassed = true;
      // Holds the update until it is completed below, so the owner can go while the save is still
      // open.
      s.gateway.saveGate = std::make_shared<core::async::Completer<void>>();
      // The failure comes out when the gate opens, not at the click.
      if (refused) s.gateway.failing.insert(QStringLiteral("updateProvider"));
      auto* window = new QWidget;
      window->resize(1000, 800);
      core::state::attachScope(*window, s.container);
      // Guarded, since closing the owner may delete the page.
      QPointer<QWidget> page = new QWidget(window);
      window->show();
      settle();
      openEditProviderDialog(page, stored());
      settle();
      QPointer<QDialog> dialog;
      // The dialog is a window of its own, so it is looked for among the visible top-level windows
      // and recognised by the form inside it.
      for (auto* top : QApplication::topLevelWidgets()) {
        auto* shown = qobject_cast<QDialog*>(top);
        if (shown != nullptr && shown->isVisible() && shown->findChild<EditProviderForm*>() != nullptr) dialog = shown;
      }
      ASSERT_TRUE(dialog);
      // Looked up anew at each use, so no pointer to the field is kept across the closing of the
      // owner.
      const auto alias = [&] {
        return dialog->findChild<QLineEdit*>(core::debug::MCPDebugKeys::providerField(QStringLiteral("edit_alias")));
      };
      ASSERT_NE(alias(), nullptr);
      alias()->setText(QStringLiteral("kept"));
      dialog->findChild<QPushButton*>(QStringLiteral("provider_save"))->click();
      settle();
      // The request has gone out and now waits at the gate.
      EXPECT_EQ(s.gateway.updates.size(), 1);
      // Tries the ways of leaving the editor during the save; an empty list means that none of
      // them ended it.
      EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
      ASSERT_TRUE(dialog);

      deskui_testing::closeOwner(windowClosed, window, page);
      settle();
      // The answer arrives after the owner has gone, the moment this test is about.
      s.gateway.saveGate->complete();
      settle();
      // Still one: neither the closing nor the late answer sent the update a second time.
      EXPECT_EQ(s.gateway.updates.size(), 1);
      // The editor may have gone with its owner. If it is still there after a refusal, the typed
      // alias must be intact.
      if (dialog && refused) {
        EXPECT_TRUE(dialog->isVisible()) << "a refused save keeps the editor";
        EXPECT_EQ(alias()->text(), QStringLiteral("kept"));
        // With the save over, a reject has to work again.
        dialog->reject();
        settle();
      }
      EXPECT_FALSE(dialog && dialog->isVisible());
      // The window has no parent to free it, so it is deleted in each run before its container
      // goes.
      delete window;
      settle();
    }
  }
}

// ---- Catalogue ----

TEST(ProviderCatalogue, StatusWordsAndFailureMapping) {
  // The base snapshot; each copy below changes one property, so a different word can be traced to
  // that property.
  ProviderModelCatalogSnapshot ready;
  ready.configMatches = true;
  ready.status = ProviderModelCatalogStatus::ready;
  ready.models = {ProviderModelCatalogEntry{"m"}};
  auto stale = ready;
  stale.status = ProviderModelCatalogStatus::stale;
  auto empty = ready;
  empty.models.clear();
  auto mismatch = ready;
  mismatch.configMatches = false;
  struct Case {
    bool matches;
    ModelCatalogState state;
    const char* word;
  };
  // The draft row holds a ready snapshot and still reads "draft": a form that differs from the
  // stored configuration comes before the state. A ready phase is then split by its snapshot into
  // mismatch, stale, ready and empty.
  const Case cases[] = {
      {false, {ModelCatalogPhase::ready, ready, ProviderModelCatalogIssueCode::none}, "draft"},
      {true, {ModelCatalogPhase::failed, std::nullopt, ProviderModelCatalogIssueCode::providerNotFound}, "error.providerNotFound"},
      {true, {ModelCatalogPhase::loading, std::nullopt, ProviderModelCatalogIssueCode::none}, "loading"},
      {true, {ModelCatalogPhase::ready, mismatch, ProviderModelCatalogIssueCode::none}, "mismatch"},
      {true, {ModelCatalogPhase::ready, stale, ProviderModelCatalogIssueCode::none}, "stale"},
      {true, {ModelCatalogPhase::ready, ready, ProviderModelCatalogIssueCode::none}, "ready"},
      {true, {ModelCatalogPhase::ready, empty, ProviderModelCatalogIssueCode::none}, "empty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(providerCatalogStatusWord(c.matches, c.state), QString::fromLatin1(c.word)) << c.word;
  }
}

// Goes through three answers for one provider: an accepted one, one for another space and one that
// arrives after a cancel.
TEST(ProviderCatalogue, ScopeCheckedAnswersAndCancellationKeepTheOldModels) {
  Scope f;
  ProviderModelCatalogSnapshot snapshot;
  snapshot.providerId = QStringLiteral("p1");
  snapshot.spaceId = QStringLiteral("space-1");
  // The generation as text. It has to equal the 3 of the scope in the fixture, just as the space
  // id has to equal "space-1".
  snapshot.scopeGeneration = QStringLiteral("3");
  snapshot.configMatches = true;
  snapshot.issueCode = ProviderModelCatalogIssueCode::none;
  snapshot.models = {ProviderModelCatalogEntry{"m1"}};
  f.gateway.catalog = snapshot;
  // Listening keeps the provider alive and sets off its first load, so the ready state below needs
  // no explicit call to load. The subscription must last to the end of the test.
  const auto sub = f.container.listen(modelCatalogProvider(QStringLiteral("p1")), [](const auto&, const auto&) {});
  settle();
  auto state = f.container.read(modelCatalogProvider(QStringLiteral("p1")));
  EXPECT_EQ(state.phase, ModelCatalogPhase::ready);
  ASSERT_TRUE(state.snapshot);

  // An answer for another space is an invalid response: no models are kept.
  f.gateway.catalog.spaceId = QStringLiteral("space-9");
  blockingWait(f.container.read(modelCatalogProvider(QStringLiteral("p1")).notifier()).load(true));
  state = f.container.read(modelCatalogProvider(QStringLiteral("p1")));
  EXPECT_EQ(state.phase, ModelCatalogPhase::failed);
  EXPECT_EQ(state.issue, ProviderModelCatalogIssueCode::responseInvalid);
  // The models accepted before are dropped too, unlike after a cancel.
  EXPECT_FALSE(state.snapshot);

  // Cancelling a pending refresh keeps the snapshot on screen.
  f.gateway.catalog = snapshot;
  // Loads a good snapshot again, because the failure above left nothing that a cancel could keep.
  blockingWait(f.container.read(modelCatalogProvider(QStringLiteral("p1")).notifier()).load());
  core::async::Completer<void> gate;
  f.gateway.gate = &gate;
  auto& controller = f.container.read(modelCatalogProvider(QStringLiteral("p1")).notifier());
  auto pending = controller.load(true);
  settle();
  // Refreshing and not loading, as there is already a snapshot to show.
  EXPECT_EQ(f.container.read(modelCatalogProvider(QStringLiteral("p1"))).phase, ModelCatalogPhase::refreshing);
  // Cancelled before the gate opens, so the answer released on the next step is already out of
  // date.
  blockingWait(controller.cancel());
  gate.complete();
  // Waits for the old request to run to its end; otherwise a late change of the state could go
  // unnoticed.
  blockingWait(std::move(pending));
  state = f.container.read(modelCatalogProvider(QStringLiteral("p1")));
  EXPECT_EQ(state.phase, ModelCatalogPhase::cancelled);
  ASSERT_TRUE(state.snapshot);
  EXPECT_EQ(state.snapshot->models.size(), 1);
  // The cancel also reached the gateway, and just once.
  EXPECT_EQ(f.gateway.catalogCancels, 1);
}

// ---- Presentation ----

TEST(ProviderPresentation, UnifiedGroupsAndReportTexts) {
  const auto entry = [](const char* id, WorkerType type, ModelSource source) {
    UnifiedModelEntry e;
    e.modelId = QString::fromLatin1(id);
    e.workerType = type;
    e.source = source;
    return e;
  };
  // Given in a different order from the expected one, so the order of the groups cannot simply
  // come from the input.
  const auto groups = groupUnifiedModels({entry("asr", WorkerType::asr, ModelSource::local),
                                          entry("vlm", WorkerType::vlm, ModelSource::cloud),
                                          entry("llm-cloud", WorkerType::llm, ModelSource::cloud),
                                          entry("llm-lan", WorkerType::llm, ModelSource::lan),
                                          entry("llm-odd", WorkerType::llm, ModelSource::unspecified),
                                          entry("llm-lan-2", WorkerType::llm, ModelSource::lan)});
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].workerType, WorkerType::llm);
  // The entry without a known source counts in the total of four, but it gets no source group:
  // only lan and cloud remain.
  EXPECT_EQ(groups[0].total, 4);
  ASSERT_EQ(groups[0].sources.size(), 2u);
  // Lan comes before cloud although the cloud entry was listed first; inside a source the input
  // order stays.
  EXPECT_EQ(groups[0].sources[0].source, ModelSource::lan);
  EXPECT_EQ(groups[0].sources[0].entries[1].modelId, QStringLiteral("llm-lan-2"));
  EXPECT_EQ(groups[1].workerType, WorkerType::vlm);
  EXPECT_EQ(groups[2].workerType, WorkerType::asr);
  EXPECT_EQ(workerTypeWireName(groups[2].workerType), QStringLiteral("WORKER_TYPE_ASR"));

  // Single digits are padded to two places, as in 03-05 and 07:04:09.
  EXPECT_EQ(providerCheckedAtText(QDateTime(QDate(2025, 3, 5), QTime(7, 4, 9), Qt::LocalTime)),
            QStringLiteral("2025-03-05 07:04:09"));
  ProviderValidationCheck unspecifiedIssue{ProviderValidationCheckKind::model, ProviderValidationCheckStatus::passed,
                                           ProviderValidationIssueCode::unspecified, 0};
  // An unspecified issue has a text of its own even on a passed check. With no issue at all, the
  // text of the check status is used instead.
  EXPECT_EQ(providerCheckDetail(unspecifiedIssue).key, QStringLiteral("settings.provider.validation.issue.unspecified"));
  unspecifiedIssue.issueCode = ProviderValidationIssueCode::none;
  EXPECT_EQ(providerCheckDetail(unspecifiedIssue).key, QStringLiteral("settings.provider.validation.check_status.passed"));
}

}  // namespace
}  // namespace features::agent
