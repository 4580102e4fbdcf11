#pragma once

// What the voice guest pages share: their navigation, the template list, the guest editor and
// the confirmations that lead to a change through the scope's voice identity state holder.

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/account/identity/domain/voice_identity_page_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::identity {

// Pages open each other by location; empty functions do nothing.
struct VoiceGuestNavigation {
  std::function<void(const QString& location)> push;
  std::function<void()> pop;
};

inline constexpr char kVoiceGuestsLocation[] = "/settings/voice-guests";
[[nodiscard]] QString guestDetailLocation(const QString& guestId);
[[nodiscard]] QString guestCapabilitiesLocation(const QString& guestId);

// One row per template, in list order, each with its delete action. Rows are kept by template, so
// a new state sets texts and states on the rows that stay.
class VoiceTemplateList final : public QWidget {
 public:
  explicit VoiceTemplateList(QWidget* parent = nullptr);
  ~VoiceTemplateList() override;
  void setTemplates(const core::services::ProfileIdentityScope& scope, const VoiceIdentityPageState& state,
                    const QList<VoiceTemplateRecord>& shown);

 private:
  std::unique_ptr<core::widgets::KeyedRowList<QWidget>> rows_;
};
[[nodiscard]] QWidget* voiceTemplateList(QWidget* context, const core::services::ProfileIdentityScope& scope,
                                         const VoiceIdentityPageState& state, const QList<VoiceTemplateRecord>& shown);

// Asks, then deletes; a success notice only for a deletion that happened.
QCoro::Task<void> confirmTemplateDeletion(QWidget* context, core::services::ProfileIdentityScope scope,
                                          VoiceTemplateRecord record, bool onlyOneShown);

// The editor of a new guest (with its consent box) or of an existing one. Saving a name of
// blanks alone sends nothing.
QCoro::Task<void> editGuest(QWidget* context, core::services::ProfileIdentityScope scope,
                            std::optional<ProfileGuest> guest);

// Waits for work to end; failure holds what it threw, or null when it went through.
QCoro::Task<void> awaitChange(QCoro::Task<void> work, std::exception_ptr& failure);

// The notice for a change the state holder refused because another one runs; other failures
// show through the page state. Answers whether the change went through.
bool reportVoiceChange(QWidget* context, const std::exception_ptr& failure);
bool reportVoiceChange(core::state::ProviderContainer* container, const std::exception_ptr& failure);

}  // namespace features::identity
