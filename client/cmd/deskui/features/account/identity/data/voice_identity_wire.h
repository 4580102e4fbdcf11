/*
 * Declares the free functions that turn facade protobuf messages into client records. Each takes
 * its message by const reference and returns a new value, so the caller keeps the message and owns
 * the result. Resource access is the one type mapped both ways, while everything else is only
 * read.
 */
#pragma once

// Mapping between the voice identity and guest messages and their client records. Nothing is
// checked here: presence is kept and unknown enum numbers read as 0.

#include "features/account/identity/domain/voice_identity_records.h"

#include "vantrel/facade/identity/guest/guest.pb.h"
#include "vantrel/facade/speech/voice_identity.pb.h"

namespace features::identity::wire {

[[nodiscard]] VoiceIdentityState identityStateOf(const vantrel::facade::speech::VoiceIdentityState& state);
[[nodiscard]] ListVoiceIdentitiesResponse templatesOf(const vantrel::facade::speech::ListVoiceIdentitiesResponse& list);
[[nodiscard]] VoiceTemplateRecord templateOf(const vantrel::facade::speech::VoiceTemplateRecord& record);
[[nodiscard]] VoiceIdentityEnrollmentOperation operationOf(
    const vantrel::facade::speech::VoiceIdentityEnrollmentOperation& operation);
[[nodiscard]] VoiceIdentityProtectionState protectionOf(const vantrel::facade::speech::VoiceIdentityProtectionState& state);
[[nodiscard]] VoiceIdentityModelDownloadProgress progressOf(
    const vantrel::facade::speech::VoiceIdentityModelDownloadProgress& progress);

[[nodiscard]] ProfileGuest guestOf(const vantrel::facade::identity::guest::ProfileGuest& guest);
[[nodiscard]] ListGuestsResponse guestsOf(const vantrel::facade::identity::guest::ListGuestsResponse& list);
[[nodiscard]] GuestCapabilityCatalog catalogOf(
    const vantrel::facade::identity::guest::GetGuestCapabilityCatalogResponse& catalog);
[[nodiscard]] GuestMutationResponse mutationOf(const vantrel::facade::identity::guest::GuestMutationResponse& response);

// accessOf and toProto are a pair and have to change together: a field handled by only one of them
// is lost when an access is read from a grant and written out again.
[[nodiscard]] AgentResourceAccess accessOf(const vantrel::facade::llm::AgentResourceAccess& access);
[[nodiscard]] vantrel::facade::llm::AgentResourceAccess toProto(const AgentResourceAccess& access);

}  // namespace features::identity::wire
