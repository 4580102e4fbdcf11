// Renders the space management page in Chinese and English, light and dark, to PNG
// (<build>/profile_gallery/), beside the account's other pages.

#include "features/account/auth/testing/account_gallery.h"
#include "features/account/spaces/presentation/space_management_page.h"

namespace features::auth::testing {

// The output directory comes from a macro that the build has to define for this test.
const char* AccountGalleryTest::galleryDir() { return PROFILE_GALLERY_DIR; }

namespace {

namespace spaces = features::space_management;

// The demo account's spaces, as the overview lists them.
class StoredSpaces final : public spaces::SpaceManagementService {
 public:
  QCoro::Task<spaces::SpaceOverview> getOverview(QString) override {
    // Filled in field order: 2 of 3 private spaces and 2 of 5 machines are used. The entries
    // differ on purpose of coverage: the public space has limit 0 and so shows the unlimited text,
    // the other two show figures such as "4 / 10", and the second machine is neither active nor
    // current, which brings out the unbind button.
    co_return spaces::SpaceOverview{
        {3, 2, 5, 2},
        {{"public", QString::fromUtf8("公共空间"), spaces::SpaceRole::member, 128, 0},
         {"space-team", QString::fromUtf8("产品团队"), spaces::SpaceRole::owner, 4, 10},
         {"space-lab", QString::fromUtf8("算法实验室"), spaces::SpaceRole::admin, 7, 20}},
        {{"demo-node-1", QString::fromUtf8("林安的工作站"), "1.0.0", true, true},
         {"demo-node-2", "MacBook Air", "0.9.8", false, false}}};
  }
  // The changes finish at once and alter nothing; they exist because the interface is purely
  // virtual, and the gallery only needs getOverview().
  QCoro::Task<void> createSpace(QString) override { co_return; }
  QCoro::Task<void> renameSpace(QString, QString) override { co_return; }
  QCoro::Task<void> deleteSpace(QString) override { co_return; }
  QCoro::Task<QList<spaces::SpaceMember>> listMembers(QString) override { co_return QList<spaces::SpaceMember>{}; }
  QCoro::Task<spaces::SpaceMember> updateMemberRole(QString, QString, spaces::SpaceRole) override {
    co_return spaces::SpaceMember{};
  }
  QCoro::Task<spaces::SpaceMember> setMemberRemark(QString, QString, QString) override { co_return spaces::SpaceMember{}; }
  QCoro::Task<void> removeMember(QString, QString) override { co_return; }
  QCoro::Task<spaces::SpaceInvite> createInvite(QString) override { co_return spaces::SpaceInvite{}; }
  QCoro::Task<void> acceptInvite(QString) override { co_return; }
  QCoro::Task<void> leaveSpace(QString) override { co_return; }
  QCoro::Task<void> unbindNode(QString) override { co_return; }
};

}  // namespace

std::vector<core::state::Override> AccountGalleryTest::galleryOverrides() {
  // Without this override the provider yields the service that fails every call, and the page
  // would show its error. The pointer is converted to the interface type that the provider holds.
  return {spaces::spaceManagementServiceProvider.overrideWithValue(
      std::shared_ptr<spaces::SpaceManagementService>(std::make_shared<StoredSpaces>()))};
}

namespace {

TEST_P(AccountGalleryTest, SpaceManagementPage) {
  auto* page = new spaces::SpaceManagementPage(&window_);
  mount(page);
  // Checked before rendering, so a picture of the loading or error body does not pass unnoticed.
  EXPECT_EQ(page->bodyState(), "overview");
  save(render(&window_), "spaces");
}

INSTANTIATE_TEST_SUITE_P(Looks, AccountGalleryTest, kGalleryLooks, galleryLookName);

}  // namespace
}  // namespace features::auth::testing
