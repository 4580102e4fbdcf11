#pragma once

// The chapters of a project with their size, lines, synthesis and status; a chapter opens in the
// editor. A project written by hand (no source file) adds chapters here.

#include "core/state/consumer.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>

#include <functional>

class QScrollArea;

namespace features::voice_production {

class ChapterListPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ChapterListPanel(QString projectId, std::function<void(const VoiceProductionChapter&)> onOpen,
                   QWidget* parent = nullptr);

  // The title dialog, then the creation.
  QCoro::Task<void> addChapter();

 protected:
  void updateView() override;

 private:
  QString projectId_;
  std::function<void(const VoiceProductionChapter&)> onOpen_;
  QScrollArea* body_;
};

// The colour role (VpTone) of a chapter's status.
[[nodiscard]] int chapterStatusToneIndex(ChapterStatus status);

}  // namespace features::voice_production
