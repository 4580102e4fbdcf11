#pragma once

#include "features/support/domain/support_case.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace features::support {

// One selectable line "label: value", a blank value shown as "—".
[[nodiscard]] QWidget* supportIdentityRow(QWidget* parent, const QString& label, const QString& value);

// Shows the case as the node agent answered it and waits until the dialog is closed.
QCoro::Task<> showSupportCaseDialog(QWidget* context, const SupportCaseDetail& detail);

}  // namespace features::support
