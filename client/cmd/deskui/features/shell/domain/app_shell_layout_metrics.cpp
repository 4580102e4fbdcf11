/*
 * Defines the one provider object through which the shell's content inset is shared.
 */
#include "features/shell/domain/app_shell_layout_metrics.h"

namespace features::shell {

const core::state::NotifierProvider<AppShellLayoutMetricsNotifier> appShellLayoutMetricsProvider{
    core::state::ProviderOptions{.name = "appShellLayoutMetricsProvider"}};

}  // namespace features::shell
