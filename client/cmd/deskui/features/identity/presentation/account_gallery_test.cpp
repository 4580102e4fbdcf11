// Renders the profile page in Chinese and English, light and dark, to PNG
// (<build>/profile_gallery/), so that its look can be checked by eye.

#include "features/auth/testing/account_gallery.h"
#include "features/identity/presentation/profile_edit_page.h"

namespace features::auth::testing {

const char* AccountGalleryTest::galleryDir() { return PROFILE_GALLERY_DIR; }

namespace {

TEST_P(AccountGalleryTest, ProfilePage) {
  mount(new features::identity::ProfileEditPage(&window_));
  save(render(&window_), "profile");
}

INSTANTIATE_TEST_SUITE_P(Looks, AccountGalleryTest, kGalleryLooks, galleryLookName);

}  // namespace
}  // namespace features::auth::testing
