#pragma once

// The texts of the installation flow that are built from the node agent's plan and checks.

#include "features/environment/domain/environment_models.h"
#include "features/environment/domain/software_install.h"

#include <QList>
#include <QString>

namespace features::environment {

// The confirmation text: an introduction, one line "- title: command args" per step (the blank
// after the command also without arguments), and the closing warning.
[[nodiscard]] QString planMessage(const QList<SoftwareInstallStep>& steps, const EnvironmentTexts& texts = std::nullopt);

// One line "name: reason" per unreachable endpoint ("连接失败" without a reason); without any,
// "镜像源连通性检查失败".
[[nodiscard]] QString registryFailureMessage(const QList<SoftwareRegistryCheckResult>& results,
                                             const EnvironmentTexts& texts = std::nullopt);

// The command line of a step as the confirmation and the log show it.
[[nodiscard]] QString stepCommandLine(const SoftwareInstallStep& step);

}  // namespace features::environment
