// Renders the voice guest pages and the enrolment dialog in Chinese and English, light and dark,
// beside the other account pages (<build>/profile_gallery/).

#include "features/account/auth/testing/account_gallery.h"
#include "features/profile/presentation/capability_permission_page.h"
#include "features/profile/presentation/guest_detail_page.h"
#include "features/profile/presentation/voice_enrollment_dialog.h"
#include "features/profile/presentation/voice_guest_settings_page.h"

#include <QScrollArea>
#include <QScrollBar>

namespace features::auth::testing {
namespace {

namespace identity = features::identity;

TEST_P(AccountGalleryTest, VoiceGuestSettingsPage) {
  auto* page = new identity::VoiceGuestSettingsPage({}, &window_);
  mount(page);
  // Checked before the picture is taken, so that a page without its cards fails here and isn't
  // saved as a good image.
  EXPECT_EQ(page->bodyState(), "cards");
  save(render(&window_), "voice_guests");
  // The guests and the voice data further down.
  auto* scroll = page->findChild<QScrollArea*>();
  // An assertion, not an expectation: the pointer is used on the next line.
  ASSERT_NE(scroll, nullptr);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  save(render(&window_), "voice_guests_lower");
}

TEST_P(AccountGalleryTest, VoiceGuestDetailPage) {
  // The id has to exist in the gallery's data; for an unknown guest the page reports "not_found"
  // and not "cards".
  auto* page = new identity::GuestDetailPage("guest-mum", {}, &window_);
  mount(page);
  EXPECT_EQ(page->bodyState(), "cards");
  save(render(&window_), "voice_guest_detail");
}

TEST_P(AccountGalleryTest, VoiceGuestCapabilityPage) {
  auto* page = new identity::CapabilityPermissionPage("guest-mum", {}, &window_);
  mount(page);
  EXPECT_EQ(page->bodyState(), "editor");
  // The key names one entry of the editor, and ask has to differ from its current choice, or the
  // page wouldn't turn dirty.
  page->choose("workspace:1:1", identity::GrantChoice::ask);  // shows the action bar
  settle();
  EXPECT_TRUE(page->isDirty());
  save(render(&window_), "voice_guest_capabilities");
}

TEST_P(AccountGalleryTest, VoiceEnrollmentDialog) {
  auto* page = new identity::VoiceGuestSettingsPage({}, &window_);
  mount(page);
  auto* dialog = identity::VoiceEnrollmentDialog::open(page, {"profile-demo", 3},
                                                       identity::VoiceIdentitySubjectKind::owner);
  // Consent without startRun(): the picture shows the consent stage with the box checked, and no
  // voice session is started.
  dialog->setConsent(true);
  settle();
  save(render(dialog), "voice_enrollment");
}

}  // namespace
}  // namespace features::auth::testing
