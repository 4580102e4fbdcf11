/*
 * Checks the menu rules and the naming of members as tables of plain values, with no service or
 * provider involved. The cases pin the order of the actions as well as their presence, because the
 * lists are compared whole.
 */
#include "features/account/spaces/domain/space_management.h"

#include <gtest/gtest.h>

namespace features::space_management {
namespace {

using A = SpaceAction;

TEST(SpaceActions, FollowTheRoleAndWhetherTheSpaceIsPublic) {
  struct Case {
    const char* name;
    SpaceSummary space;
    QList<SpaceAction> actions;
  };
  // The braces fill SpaceSummary in field order: id, name, role. The counts keep their defaults,
  // as no action depends on them. The id "public" alone makes a space public, whatever its name.
  for (const auto& c : std::initializer_list<Case>{
           {"owner of a private space", {"s1", "Team", SpaceRole::owner}, {A::invite, A::rename, A::remove}},
           {"admin of a private space", {"s1", "Team", SpaceRole::admin}, {A::invite, A::rename, A::leave}},
           {"member of a private space", {"s1", "Team", SpaceRole::member}, {A::leave}},
           {"viewer of a private space", {"s1", "Team", SpaceRole::viewer}, {A::leave}},
           {"unknown role", {"s1", "Team", SpaceRole::unspecified}, {A::leave}},
           {"admin of the public space", {"public", "Public", SpaceRole::admin}, {A::invite}},
           {"member of the public space", {"public", "Public", SpaceRole::member}, {}},
       }) {
    EXPECT_EQ(spaceActions(c.space), c.actions) << c.name;
  }
}

TEST(SpaceMembers, NamesInitialsAndWhatCanBeChanged) {
  struct Case {
    SpaceMember member;
    const char* name;
    const char* initial;
  };
  // Each row drops the text that won in an earlier one, walking down the fallbacks: remark,
  // display name, e-mail, user id. The last row shows where the two functions part: the name is
  // "u-7", the initial "?".
  for (const auto& c : std::initializer_list<Case>{
           {{"u1", "ann@x.io", "Ann", SpaceRole::member, "boss"}, "boss", "B"},
           {{"u1", "ann@x.io", "ann", SpaceRole::member, ""}, "ann", "A"},
           {{"u1", "ann@x.io", "", SpaceRole::member, ""}, "ann@x.io", "A"},
           {{"u-7", "", "", SpaceRole::member, ""}, "u-7", "?"},
       }) {
    EXPECT_EQ(memberName(c.member), QString::fromUtf8(c.name));
    EXPECT_EQ(memberInitial(c.member), QString::fromUtf8(c.initial)) << c.name;
  }
  EXPECT_EQ(memberInitial({"u1", "", QString::fromUtf8("😀 Ann")}), QString::fromUtf8("😀"));  // one whole character

  const SpaceMember owner{"u1", "", "", SpaceRole::owner};
  const SpaceMember member{"u2", "", "", SpaceRole::member};
  // The right to manage is given here, so it is the owner role alone that holds the changes back;
  // the next line holds them back by the missing right instead.
  EXPECT_EQ(memberActions(owner, true), QList<MemberAction>{MemberAction::remark});
  EXPECT_EQ(memberActions(member, false), QList<MemberAction>{MemberAction::remark});
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(memberActions(member, true), (QList<MemberAction>{MemberAction::remark, MemberAction::makeAdmin,
                                                              MemberAction::makeMember, MemberAction::makeViewer,
                                                              MemberAction::remove}));
  EXPECT_EQ(spaceRoleKey(SpaceRole::unspecified), "space_management.role.unknown");
}

}  // namespace
}  // namespace features::space_management
