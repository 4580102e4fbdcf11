#pragma once

// The chapters of a project with their size, lines, synthesis and status; a chapter opens in the
// editor. A project written by hand (no source file) adds chapters here.

#include "core/state/consumer.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QScrollArea;

namespace core::widgets {
class ElidedText;
template <class Row>
class KeyedRowList;
}

namespace features::voice_production {

class ChapterRow;

class ChapterListPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ChapterListPanel(QString projectId, std::function<void(const VoiceProductionChapter&)> onOpen,
                   QWidget* parent = nullptr);
  ~ChapterListPanel() override;

  // The title dialog, then the creation.
  QCoro::Task<void> addChapter();

 protected:
  void updateView() override;

 private:
  void buildBody();
  void openChapter(const QString& chapterId);

  QString projectId_;
  std::function<void(const VoiceProductionChapter&)> onOpen_;
  QScrollArea* body_;
  // One state of the list at a time, each made once.
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  core::widgets::ElidedText* errorText_ = nullptr;
  QWidget* empty_ = nullptr;
  core::widgets::ElidedText* emptyText_ = nullptr;
  core::widgets::ElidedText* emptyHint_ = nullptr;
  QWidget* emptyAdd_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* listAdd_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ChapterRow>> rows_;
  QList<VoiceProductionChapter> chapters_;
};

// The colour role (VpTone) of a chapter's status.
[[nodiscard]] int chapterStatusToneIndex(ChapterStatus status);

}  // namespace features::voice_production
