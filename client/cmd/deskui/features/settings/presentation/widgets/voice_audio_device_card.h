#pragma once

// The choice of microphone and loudspeaker for voice features. The node agent's audio router
// owns devices and selection; the card shows the watched copy and turns a choice into a new pair
// of selections, sending the other kind's selection back unchanged.

#include "core/state/consumer.h"
#include "features/voice/domain/voice_device_state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace features::settings {

inline constexpr char kSystemDefaultDevice[] = "__system_default__";

// The value a choice shows for one kind: the fixed device id, or the system default.
[[nodiscard]] QString voiceAudioCurrentValue(const features::voice::VoiceDeviceState& state,
                                            features::voice::AudioRouterDeviceKind kind);
// The selections to send when the user picks `value` for `kind`; none while the state is not ready.
struct VoiceAudioSelections {
  features::voice::AudioRouterDeviceSelection input;
  features::voice::AudioRouterDeviceSelection output;
};
[[nodiscard]] std::optional<VoiceAudioSelections> voiceAudioSelectionsFor(const features::voice::VoiceDeviceState& state,
                                                                         features::voice::AudioRouterDeviceKind kind,
                                                                         const QString& value);

class VoiceAudioDeviceCard final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit VoiceAudioDeviceCard(QWidget* parent = nullptr);
  QCoro::Task<void> choose(features::voice::AudioRouterDeviceKind kind, QString value);
  [[nodiscard]] bool isSaving() const { return saving_; }

 protected:
  void updateView() override;

 private:
  void fill(QComboBox* combo, const features::voice::VoiceDeviceState& state, features::voice::AudioRouterDeviceKind kind,
            bool enabled);

  bool saving_ = false;
  std::optional<QString> errorText_;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QWidget* loading_ = nullptr;
  QLabel* inputLabel_ = nullptr;
  QComboBox* input_ = nullptr;
  QLabel* outputLabel_ = nullptr;
  QComboBox* output_ = nullptr;
  QWidget* saving_bar_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* retry_ = nullptr;
};

}  // namespace features::settings
