#pragma once

// The voice identity of the demo account as pages show it: two owner samples, an active guest
// with grants (one of them no longer editable) and a revoked guest.

#include "features/account/identity/testing/fake_voice_identity_gateways.h"

namespace features::identity::testing {

inline std::shared_ptr<FakeVoiceWorld> demoVoiceWorld(const core::services::ProfileIdentityScope& scope) {
  auto world = std::make_shared<FakeVoiceWorld>(scope);
  world->identity.protection->enabled = true;
  world->addTemplate("tpl-owner-1", VoiceIdentitySubjectKind::owner);
  world->addTemplate("tpl-owner-2", VoiceIdentitySubjectKind::owner);
  auto& mum = world->addGuest("guest-mum", QString::fromUtf8("妈妈"));
  mum.remark = QString::fromUtf8("周末常来，帮忙查菜谱和家庭日程");
  mum.revision = 4;
  world->addTemplate("tpl-mum-1", VoiceIdentitySubjectKind::guest, "guest-mum");
  world->addGrant("guest-mum", "grant-kb", AgentResourceAccess::knowledge(1, "kb-family"), AgentPermissionDecision::ask);
  world->addGrant("guest-mum", "grant-memory", AgentResourceAccess::memory(1), AgentPermissionDecision::allow);
  world->addGrant("guest-mum", "grant-old", AgentResourceAccess::knowledge(2, "kb-removed"),
                  AgentPermissionDecision::allow);
  auto& li = world->addGuest("guest-li", QString::fromUtf8("小李"), GuestStatus::revoked);
  li.remark = QString::fromUtf8("实习期结束");
  li.revision = 2;
  return world;
}

}  // namespace features::identity::testing
