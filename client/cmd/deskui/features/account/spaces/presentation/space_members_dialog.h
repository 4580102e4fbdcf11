#pragma once

#include "features/account/spaces/domain/space_management.h"

#include <QCoroTask>

class QWidget;

namespace features::space_management {

// The members of one space: everyone may set a remark; owners and admins change the roles of
// members who are not owners and remove them. A change reloads the list and marks the overview
// stale so its counts are fetched again.
void openSpaceMembersDialog(QWidget* context, const SpaceSummary& space, bool mayManage);

// The text a failure is shown with on the space pages.
[[nodiscard]] QString spaceFailureText(const std::exception_ptr& error);

}  // namespace features::space_management
