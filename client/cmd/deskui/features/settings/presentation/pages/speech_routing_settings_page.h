#pragma once

// The voice assistant page: entries to the local voice input and voice guest settings, the audio
// device card, the permission profile speech backends run under, and one routing card per speech
// capability. Save turns the cards into a new speech routing policy. Nothing is kept locally;
// leaving the page drops unsaved choices.

#include "features/agent/domain/capabilities/provider_gateway.h"
#include "features/settings/domain/speech_routing_choices.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace features::settings {

struct SpeechRoutingPageServices {
  SpeechRoutingGateway* routing = nullptr;
  // Null: the page's scope's provider gateway.
  features::agent::ProviderGateway* providers = nullptr;
  SpeechPluginCatalog* plugins = nullptr;
  // Opens the local voice input settings and completes when they close; none leaves the entry off.
  std::function<QCoro::Task<void>(QWidget* context)> openLocalInputSettings;
};

class SpeechRoutingSettingsPage final : public SettingsPageFrame {
  Q_OBJECT
 public:
  SpeechRoutingSettingsPage(SpeechRoutingPageServices services, std::function<void()> onOpenVoiceGuestSettings = {},
                            QWidget* parent = nullptr);
  ~SpeechRoutingSettingsPage() override;

  QCoro::Task<void> load();
  QCoro::Task<void> save();

  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] const std::optional<QString>& errorText() const { return errorText_; }
  [[nodiscard]] SpeechRoutingChoices& choices() { return choices_; }
  void setChoices(SpeechRoutingChoices choices);

 protected:
  void attachedToScope() override;
  void updatePage() override;

 private:
  // The controls whose values follow the choices; set in place, so a toggle rebuilds nothing.
  struct CardControls {
    QComboBox* preferred = nullptr;
    QComboBox* cloud = nullptr;
    QComboBox* plugin = nullptr;
    QList<QLabel*> chips;
    QCheckBox* lan = nullptr;
    QCheckBox* remote = nullptr;
    QCheckBox* paid = nullptr;
  };
  void buildContent();
  // Registers a setter of texts from the table, run once built and again on every new table.
  void texts(std::function<void(const TextTable&)> apply);
  void applyValues();
  void applyCard(SpeechCapability capability, CardControls& card);
  QWidget* capabilityCard(QWidget* host, SpeechCapability capability);
  QCoro::Task<void> openLocalInput();

  SpeechRoutingPageServices services_;
  std::function<void()> openVoiceGuests_;
  std::optional<SpeechRoutingPolicy> policy_;
  QList<features::agent::ProviderDetail> providers_;
  std::map<SpeechCapability, QList<SpeechPluginOption>> pluginOptions_;
  SpeechRoutingChoices choices_;
  bool busy_ = true;
  bool saveFailed_ = false;
  std::optional<QString> errorText_;
  bool loadStarted_ = false;
  // The two kinds of state, each made once: the first load's spinner and the content.
  QWidget* loading_ = nullptr;
  QWidget* content_ = nullptr;
  std::vector<std::function<void(const TextTable&)>> retext_;
  int textsLanguage_ = -2;
  QLabel* status_ = nullptr;
  QPushButton* retry_ = nullptr;
  std::optional<QString> shownError_;
  QPushButton* localEntry_ = nullptr;
  QPushButton* guestEntry_ = nullptr;
  QComboBox* profile_ = nullptr;
  QPushButton* save_ = nullptr;
  bool focusSaveWhenEnabled_ = false;
  std::map<SpeechCapability, CardControls> cards_;
};

// The page over the process-wide services, for the settings destinations and the route table.
[[nodiscard]] QWidget* makeSpeechRoutingSettingsPage(
    std::function<void()> onOpenVoiceGuestSettings,
    std::function<QCoro::Task<void>(QWidget* context)> openLocalInputSettings = {});

}  // namespace features::settings
