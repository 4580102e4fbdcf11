#pragma once

// The file tab (text-like files translated by the node agent in a stream, with the output
// settings) and the subtitle tab (one SRT file, translated cue by cue and exported) of the
// translation page.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>

class QDialog;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class OutsideTextLabel;
}  // namespace core::widgets

namespace features::translation {

class FileTranslationCard;
struct FileTranslateItem;
class TranslationDropZone;

// Where the node agent wrote a translated file, with a way to copy the path; writes nothing.
QDialog* showTranslationFileSavedDialog(QWidget* context, const QString& path);

class FileTranslationTab final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit FileTranslationTab(QWidget* parent = nullptr);
  // Picked or dropped paths: the supported ones are added; none supported gives a message.
  void addPaths(const QStringList& paths);

 protected:
  void updateView() override;

 private:
  FileTranslationCard* makeCard();
  QCoro::Task<> saveTranslated(FileTranslateItem item);

  QToolButton* outputToggle_ = nullptr;
  QLabel* stats_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* translateAll_ = nullptr;
  QWidget* outputPanel_ = nullptr;
  TranslationDropZone* drop_ = nullptr;
  QWidget* list_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<FileTranslationCard>> cards_;
  bool panelShown_ = false;
  QStringList expanded_;
};

class SubtitleTranslationTab final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit SubtitleTranslationTab(QWidget* parent = nullptr);
  void loadFile(const QString& path);
  // Writes the translated cues to a file the user names, off the Qt thread.
  QCoro::Task<> exportSrt();

 protected:
  void updateView() override;

 private:
  QLabel* fileName_ = nullptr;
  QPushButton* another_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* run_ = nullptr;
  QPushButton* rest_ = nullptr;
  QPushButton* export_ = nullptr;
  QWidget* progress_ = nullptr;
  core::widgets::OutsideTextLabel* error_ = nullptr;
  TranslationDropZone* drop_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* cues_ = nullptr;
};

}  // namespace features::translation
