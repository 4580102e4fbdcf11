#pragma once

#include "features/support/data/support_repository.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace features::support {

// One selectable line "label: value", a blank value shown as "—".
[[nodiscard]] QWidget* supportIdentityRow(QWidget* parent, const QString& label, const QString& value);

// Shows the case as the node agent answered it and waits until the dialog is closed.
QCoro::Task<> showSupportCaseDialog(QWidget* context, const spb::GetSupportCaseResponse& response);

}  // namespace features::support
