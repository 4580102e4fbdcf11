// Outside the presentation folders Chinese literals are log lines and messages that are matched.
#include "plain_service.h"

void PlainService::fail() { throw StateError(QStringLiteral("更新检查失败")); }
