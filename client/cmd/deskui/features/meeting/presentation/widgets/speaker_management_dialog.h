#pragma once

// The speakers of one meeting: their colour, whether their voice is registered, how much they
// spoke; renaming, merging one into another and pre-registering a speaker with a voice sample.
// Failures of the list, of a rename, a merge or a registration are told to the user.

#include "core/widgets/responsive_dialog.h"
#include "features/meeting/domain/models/meeting_models.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace core::widgets {
class BusyButton;
template <class Row>
class KeyedRowList;
}

namespace features::meeting {

class SpeakerRow;

// The largest voice sample sent: a message to the node agent carries 4 MiB, less room for the rest.
inline constexpr qint64 kMaxSpeakerSampleBytes = 4 * 1024 * 1024 - 64 * 1024;

// A voice sample's bytes, read off the Qt thread after its size; one that is too large or cannot
// be read raises a core::file::LocalFileError with the cause.
[[nodiscard]] QCoro::Task<QByteArray> readSpeakerSample(QString path);

// "{sec}秒" below a minute, else "{min}分{sec}秒"; no hour unit.
[[nodiscard]] QString speakingTimeText(const QWidget* context, qint64 ms);

class SpeakerManagementDialog final : public core::widgets::ResponsiveDialog {
 public:
  SpeakerManagementDialog(QWidget* context, QString meetingId);
  ~SpeakerManagementDialog() override;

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
  std::unique_ptr<core::widgets::KeyedRowList<SpeakerRow>> rows_;
  QWidget* empty_ = nullptr;
  QWidget* spinner_ = nullptr;
};

class RegisterSpeakerDialog final : public core::widgets::ResponsiveDialog {
 public:
  RegisterSpeakerDialog(QWidget* context, QString meetingId, std::function<void()> onRegistered);

  QCoro::Task<void> pickAudioFile();
  // Takes the file at path as the sample (what a pick does once the user chose it).
  QCoro::Task<void> takeAudioFile(QString path);
  QCoro::Task<void> registerSpeaker();
  [[nodiscard]] QLineEdit* nameField() const { return name_; }

 private:
  void applyFile();
  void applyBusy();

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
  bool reading_ = false;
};

}  // namespace features::meeting
