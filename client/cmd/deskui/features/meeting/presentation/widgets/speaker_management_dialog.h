#pragma once

// The speakers of one meeting: their colour, whether their voice is registered, how much they
// spoke; renaming, merging one into another and pre-registering a speaker with a voice sample.
// Failures of the list, of a rename, a merge or a registration are told to the user.

#include "core/widgets/responsive_dialog.h"
#include "features/meeting/domain/models/meeting_models.h"

#include <QCoro/QCoroTask>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace core::widgets {
class BusyButton;
}

namespace features::meeting {

// "{sec}秒" below a minute, else "{min}分{sec}秒"; no hour unit.
[[nodiscard]] QString speakingTimeText(const QWidget* context, qint64 ms);

class SpeakerManagementDialog final : public core::widgets::ResponsiveDialog {
 public:
  SpeakerManagementDialog(QWidget* context, QString meetingId);

  QCoro::Task<void> loadSpeakers();
  [[nodiscard]] const QList<SpeakerInfo>& speakers() const { return speakers_; }
  QCoro::Task<void> rename(SpeakerInfo speaker);
  QCoro::Task<void> merge(SpeakerInfo source);
  QCoro::Task<void> preregister();

 private:
  void render();

  QString meetingId_;
  QList<SpeakerInfo> speakers_;
  bool loading_ = true;
  QWidget* content_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* spinner_ = nullptr;
};

class RegisterSpeakerDialog final : public core::widgets::ResponsiveDialog {
 public:
  RegisterSpeakerDialog(QWidget* context, QString meetingId, std::function<void()> onRegistered);

  QCoro::Task<void> pickAudioFile();
  QCoro::Task<void> registerSpeaker();
  [[nodiscard]] QLineEdit* nameField() const { return name_; }

 private:
  void applyFile();

  QString meetingId_;
  std::function<void()> onRegistered_;
  QLineEdit* name_ = nullptr;
  QPushButton* file_ = nullptr;
  QLabel* formatHint_ = nullptr;
  QPushButton* cancel_ = nullptr;
  core::widgets::BusyButton* register_ = nullptr;
  QString fileName_;
  std::optional<QByteArray> sample_;
  bool registering_ = false;
};

}  // namespace features::meeting
