#include "features/lan/presentation/lan_password_prompt.h"

#include "core/state/consumer.h"

namespace features::lan_sharing {

QCoro::Task<std::optional<QString>> askLanPassword(QWidget* context, bool hasExistingPassword) {
  auto* scope = core::state::findScope(context);
  if (scope == nullptr) co_return std::nullopt;
  const auto prompt = scope->read(lanPasswordPromptProvider);
  if (!prompt) co_return std::nullopt;
  co_return co_await prompt(context, hasExistingPassword);
}

}  // namespace features::lan_sharing

namespace features::lan_sharing {

const core::state::Provider<LanPasswordPrompt> lanPasswordPromptProvider(
    [](core::state::Ref&) { return LanPasswordPrompt(); }, {.name = "lanPasswordPromptProvider"});

}  // namespace features::lan_sharing
