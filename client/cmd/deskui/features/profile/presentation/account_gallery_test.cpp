// Renders the profile, persona and self profile pages in Chinese and English, light and dark,
// to PNG (<build>/profile_gallery/), so that their look can be checked by eye.

#include "core/services/active_space_providers.h"
#include "features/account/auth/testing/account_gallery.h"
#include "features/account/identity/domain/profile_identity_scope.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/account/identity/domain/self_profile_controller.h"
#include "features/account/identity/testing/fake_profile_identity_gateway.h"
#include "features/account/identity/testing/voice_demo_world.h"
#include "features/agent/domain/capabilities/capability_gateways.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"
#include "features/knowledge/search/domain/search_behavior.h"
#include "features/profile/presentation/capability_permission_page.h"
#include "features/profile/presentation/persona_page.h"
#include "features/profile/presentation/profile_edit_page.h"
#include "features/profile/presentation/self_profile_page.h"

namespace features::auth::testing {

// Sends this suite's pictures to a folder of its own. PROFILE_GALLERY_DIR must expand to a C
// string that outlives the call, such as a literal.
const char* AccountGalleryTest::galleryDir() { return PROFILE_GALLERY_DIR; }

namespace identity = features::identity;

namespace {

// Answers each read with the same filled-in profile, under whatever scope the caller passed, so
// the page has a form to draw without a server.
class StoredSelfProfile final : public identity::UserSelfProfileGateway {
 public:
  QCoro::Task<identity::UserSelfProfileSnapshot> get(core::services::ProfileIdentityScope scope) override {
    co_return identity::UserSelfProfileSnapshot{
        scope,
        {.contextEnabled = true,
         .commonName = QString::fromUtf8("小安"),
         .timeZone = "Asia/Shanghai",
         .occupationRole = QString::fromUtf8("产品经理"),
         .communicationPreference = identity::SelfCommunicationPreference::stepByStep,
         .selfDescription = QString::fromUtf8("负责桌面端产品，常用 Agent 整理会议纪要和竞品资料。")},
        4};
  }
  // The draft, the number and the string are ignored: a save succeeds and returns the stored
  // profile unchanged. The scope is taken by value, so it lives in this coroutine while get is
  // awaited.
  QCoro::Task<identity::UserSelfProfileSnapshot> update(identity::UserSelfProfileDraft, qint64, QString,
                                                        core::services::ProfileIdentityScope scope) override {
    co_return co_await get(scope);
  }
};

// Works like StoredSelfProfile: reads return fixed settings under the caller's scope, updates
// return those same settings whatever the draft says, and clear answers 0 without touching
// anything.
class StoredSearchBehavior final : public features::search::SearchBehaviorGateway {
 public:
  QCoro::Task<features::search::SearchBehaviorSnapshot> get(core::services::ProfileIdentityScope scope) override {
    co_return features::search::SearchBehaviorSnapshot{scope, {true, true, 90}, 2};
  }
  QCoro::Task<features::search::SearchBehaviorSnapshot> update(features::search::SearchBehaviorDraft, qint64, QString,
                                                               core::services::ProfileIdentityScope scope) override {
    co_return co_await get(scope);
  }
  QCoro::Task<qint64> clear(QString, core::services::ProfileIdentityScope) override { co_return 0; }
};

// Builds a fake gateway whose load is already completed, so a page that awaits it gets the persona
// without the test having to release it. The scope {"profile-demo", 3} is also given to
// demoVoiceWorld in galleryOverrides; keep the two equal, so that the persona and the voice data
// belong to the same profile.
std::shared_ptr<identity::testing::FakeProfileIdentityGateway> storedPersona() {
  auto gateway = std::make_shared<identity::testing::FakeProfileIdentityGateway>();
  auto persona = identity::testing::personaSnapshot({"profile-demo", 3}, 7, "Corvane");
  // Replaces the draft that personaSnapshot made, and does so before the load is completed with
  // this snapshot.
  persona.draft = {QString::fromUtf8("小安"), "Corvane", identity::PersonaPreset::warm,
                   QString::fromUtf8("回答时先给结论，再列出要点。\n涉及命令时给出可复制的代码块。")};
  gateway->loaded.complete(persona);
  return gateway;
}

// Offers three tools; the last one has an empty description, so the list also holds an entry
// without text.
class StoredTools final : public features::agent::ToolGateway {
 public:
  QCoro::Task<QList<features::agent::ToolInfo>> listAvailableTools() override {
    co_return QList<features::agent::ToolInfo>{{"web_search", QString::fromUtf8("搜索网页并返回摘要")},
                                             {"knowledge_search", QString::fromUtf8("在知识库中检索资料")},
                                             {"calendar", QString()}};
  }
};

// Lists one base however often it is asked. Creating and updating return an empty base and
// deleting does nothing, so no call changes the list.
class StoredKnowledgeBases final : public features::knowledge_base::KnowledgeBaseGateway {
 public:
  QCoro::Task<QList<features::knowledge_base::KnowledgeBase>> listKnowledgeBases() override {
    features::knowledge_base::KnowledgeBase family;
    family.id = "kb-family";
    family.name = QString::fromUtf8("家庭资料");
    co_return QList<features::knowledge_base::KnowledgeBase>{family};
  }
  QCoro::Task<features::knowledge_base::KnowledgeBase> createKnowledgeBase(features::knowledge_base::KnowledgeBaseChanges) override {
    co_return features::knowledge_base::KnowledgeBase{};
  }
  QCoro::Task<features::knowledge_base::KnowledgeBase> updateKnowledgeBase(QString, features::knowledge_base::KnowledgeBaseChanges) override {
    co_return features::knowledge_base::KnowledgeBase{};
  }
  QCoro::Task<void> deleteKnowledgeBase(QString) override { co_return; }
};

// The provider takes a plain pointer and owns nothing, so the gateway must outlive each container
// that uses it. A function-local static does, and sharing it between tests is harmless because it
// keeps no state.
features::agent::ToolGateway* storedTools() {
  static StoredTools tools;
  return &tools;
}

}  // namespace

// The account's identity data over the fixture's signed-in account.
std::vector<core::state::Override> AccountGalleryTest::galleryOverrides() {
  // One object serves both the identity and the space gateway below, so the two providers see the
  // same fake state.
  const auto persona = storedPersona();
  std::vector<core::state::Override> overrides{identity::signedInProfileIdentityScope(),
          identity::profileIdentityGatewayProvider.overrideWithValue(std::shared_ptr<identity::ProfileIdentityGateway>(persona)),
          identity::profileSpaceGatewayProvider.overrideWithValue(std::shared_ptr<identity::ProfileSpaceGateway>(persona)),
          identity::userSelfProfileGatewayProvider.overrideWithValue(
              std::shared_ptr<identity::UserSelfProfileGateway>(std::make_shared<StoredSelfProfile>())),
          features::search::searchBehaviorGatewayProvider.overrideWithValue(
              std::shared_ptr<features::search::SearchBehaviorGateway>(std::make_shared<StoredSearchBehavior>())),
          core::services::workspaceListProvider.overrideWithValue(QList<core::services::WorkspaceItem>{
              {.spaceId = "space-team", .label = QString::fromUtf8("产品团队")}})};
  for (auto& voice : identity::testing::voiceWorldOverrides(identity::testing::demoVoiceWorld({"profile-demo", 3}))) {
    overrides.push_back(std::move(voice));
  }
  overrides.push_back(features::agent::toolGatewayProvider.overrideWithValue(storedTools()));
  overrides.push_back(features::knowledge_base::knowledgeBaseGatewayProvider.overrideWithValue(
      std::shared_ptr<features::knowledge_base::KnowledgeBaseGateway>(std::make_shared<StoredKnowledgeBases>())));
  // The provider's own body would ask the plugin manager gateway for its installed plugins.
  // Replacing the whole provider gives one fixed target and needs no such gateway here.
  overrides.push_back(identity::capabilityPluginTargetsProvider.overrideWith(
      [](core::state::Ref&) -> QCoro::Task<QList<identity::CapabilityTarget>> {
        co_return QList<identity::CapabilityTarget>{{"plugin-ocr", QString::fromUtf8("文字识别")}};
      }));
  return overrides;
}

namespace {

// Like the other TEST_P cases, this runs once for each look in kGalleryLooks. The window is the
// page's Qt parent and so owns it.
TEST_P(AccountGalleryTest, ProfilePage) {
  mount(new features::identity::ProfileEditPage(&window_));
  save(render(&window_), "profile");
}

// The stored profile and the real-name state could not be read: both say so, saving waits.
TEST_P(AccountGalleryTest, ProfilePageWithUnreadableReads) {
  // Both failures are set before the page is mounted, so that its first reads already meet them.
  // They share one error, the first of readFailures, which therefore must not be empty.
  gateway_->profileFailure = features::auth::testing::readFailures().front().error;
  gateway_->realNameFailure = gateway_->profileFailure;
  mount(new features::identity::ProfileEditPage(&window_));
  save(render(&window_), "profile_unreadable");
}

TEST_P(AccountGalleryTest, PersonaPage) {
  auto* page = new identity::PersonaPage(&window_);
  mount(page);
  // Catches a picture of some state other than the filled form. The check does not stop the test,
  // so the picture is still written and can show what went wrong.
  EXPECT_EQ(page->bodyState(), "form");
  save(render(&window_), "persona");
}

TEST_P(AccountGalleryTest, SelfProfilePage) {
  auto* page = new identity::SelfProfilePage(&window_);
  mount(page);
  EXPECT_EQ(page->bodyState(), "form");
  save(render(&window_), "self_profile");
}

// Supplies the looks that the TEST_P cases run with; without it they would have no parameters and
// draw nothing.
INSTANTIATE_TEST_SUITE_P(Looks, AccountGalleryTest, kGalleryLooks, galleryLookName);

}  // namespace
}  // namespace features::auth::testing
