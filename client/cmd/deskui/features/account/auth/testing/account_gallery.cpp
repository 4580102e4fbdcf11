#include "features/account/auth/testing/account_gallery.h"

namespace features::auth::testing {

const core::state::StateProvider<std::optional<core::i18n::I18nService>> galleryTable([](core::state::Ref&) {
  return std::optional<core::i18n::I18nService>();
});

}  // namespace features::auth::testing
