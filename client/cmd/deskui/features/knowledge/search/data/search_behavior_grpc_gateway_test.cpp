/*
 * Checks which settings answers mapSearchBehaviorResponse accepts. A complete valid answer is
 * built afresh for each case, broken in one place by that case's callback, and the resulting
 * message is compared with the expected one. The intact answer is mapped first, so a refusal in
 * the table comes from the one change and not from the starting data.
 */
#include "features/knowledge/search/data/search_behavior_grpc_gateway.h"

#include "core/services/state_error.h"
#include "vantrel/facade/search/search_behavior.pb.h"

#include <gtest/gtest.h>

namespace features::search {
namespace {

namespace pb = vantrel::facade::search;

const core::services::ProfileIdentityScope kScope{"p1", 3};

// Every value here has to pass by itself: profile and generation equal kScope, and the digest has
// the 32 bytes of a SHA-256.
pb::SearchBehaviorSettingsResponse answer() {
  pb::SearchBehaviorSettingsResponse response;
  response.set_success(true);
  auto* s = response.mutable_settings();
  s->mutable_authority()->set_profile_id("p1");
  s->mutable_authority()->set_generation(3);
  s->set_collection_enabled(true);
  s->set_personalization_enabled(true);
  s->set_retention_days(90);
  s->set_revision(4);
  s->set_digest_sha256(std::string(32, 'z'));
  s->mutable_updated_at()->set_seconds(1'700'000'000);
  return response;
}

// An accepted answer gives a null string, which equals neither expected message, so a case that
// wrongly passes shows up as a mismatch.
QString failureOf(const pb::SearchBehaviorSettingsResponse& response) {
  try {
    (void)mapSearchBehaviorResponse(response, kScope);
  } catch (const core::services::StateError& e) {
    return e.message();
  }
  return QString();
}

TEST(SearchBehaviorAnswer, OnlyValidSettingsOfTheRequestedScopeAreUsed) {
  EXPECT_EQ(mapSearchBehaviorResponse(answer(), kScope), (SearchBehaviorSnapshot{kScope, {true, true, 90}, 4}));
  struct Case {
    const char* name;
    std::function<void(pb::SearchBehaviorSettingsResponse&)> change;
    const char* failure;
  };
  const char* incomplete = "search behavior response is incomplete";
  const char* violation = "search behavior protocol violation";
  for (const auto& c : std::initializer_list<Case>{
           {"refused", [](auto& r) { r.set_success(false); }, incomplete},
           {"no settings", [](auto& r) { r.clear_settings(); }, incomplete},
           {"another generation", [](auto& r) { r.mutable_settings()->mutable_authority()->set_generation(2); }, violation},
           {"digest of 31 bytes", [](auto& r) { r.mutable_settings()->set_digest_sha256(std::string(31, 'z')); }, violation},
           {"revision 0", [](auto& r) { r.mutable_settings()->set_revision(0); }, violation},
           {"no update time", [](auto& r) { r.mutable_settings()->clear_updated_at(); }, violation},
           {"366 days", [](auto& r) { r.mutable_settings()->set_retention_days(366); }, violation},
           {"personalised without collection", [](auto& r) { r.mutable_settings()->set_collection_enabled(false); },
            violation},
       }) {
    // A fresh answer keeps the changes apart; for instance the last case clears collection while
    // personalisation is still true from answer().
    auto response = answer();
    c.change(response);
    EXPECT_EQ(failureOf(response), QString::fromLatin1(c.failure)) << c.name;
  }
}

}  // namespace
}  // namespace features::search
