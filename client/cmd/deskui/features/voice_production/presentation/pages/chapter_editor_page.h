#pragma once

// The lines of one chapter: filtered by role, counted, selected and deleted or assigned in
// batches, detected by AI, imported, added quickly, edited in place, and played as a chapter.
// The page keeps no line data: every change goes to the node agent and the shared list reloads.

#include "core/state/consumer.h"
#include "features/voice_production/domain/models/voice_production_models.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"

#include <QCoro/QCoroTask>

#include <map>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
}

namespace features::voice_production {

class QuickInsertBar;

class ChapterEditorPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ChapterEditorPage(QString projectId, QString chapterId, QString title, QWidget* parent = nullptr);

  void reload();
  void setEditMode(bool edit);
  void setRoleFilter(const QString& role);
  void setQuickInsertShown(bool shown);
  void toggleSelectAll();
  void setSelected(const QString& lineId, bool selected);
  void clearSelection();
  QCoro::Task<void> batchDelete();
  QCoro::Task<void> batchAssign(QString role);
  void showAssignRole();
  void showAutoDetect(std::optional<QStringList> lineIds);
  void openImport();
  void toggleChapterPlay();

  [[nodiscard]] bool editMode() const { return editMode_; }
  [[nodiscard]] const QStringList& selection() const { return selection_; }
  [[nodiscard]] const QString& roleFilter() const { return roleFilter_; }
  [[nodiscard]] QuickInsertBar* quickInsertBar() const { return quickBar_; }
  [[nodiscard]] QWidget* selectionBar() const { return selectionBar_; }
  [[nodiscard]] QWidget* filterRow() const { return filterRow_; }
  [[nodiscard]] QToolButton* playButton() const { return play_; }
  // Every tile of the list is built (a long list is built over several turns).
  [[nodiscard]] bool listComplete() const { return pendingAt_ >= pending_.size() && oldTiles_.empty(); }

 protected:
  void attachedToScope() override;
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildBar();
  void rebuildFilterRow(const QStringList& roles);
  void rebuildStats(const QList<DialogueLine>& lines);
  void rebuildList(const LineListState& state, const QList<DialogueLine>& visible);
  void updateBars(const QList<DialogueLine>& lines);
  void appendTiles();
  void placeAddButton();
  [[nodiscard]] QList<DialogueLine> visibleLines(const QList<DialogueLine>& lines) const;

  QString projectId_;
  QString chapterId_;
  QString title_;
  QString roleFilter_;
  QStringList selection_;
  bool editMode_ = false;
  bool quickInsert_ = false;
  QList<DialogueLine> lines_;
  QStringList shownFilterRoles_;

  QToolButton* back_ = nullptr;
  QToolButton* play_ = nullptr;
  QToolButton* mode_ = nullptr;
  QWidget* filterRow_ = nullptr;
  QHBoxLayout* filterLayout_ = nullptr;
  QWidget* stats_ = nullptr;
  QHBoxLayout* statsLayout_ = nullptr;
  QCheckBox* selectAll_ = nullptr;
  QScrollArea* body_ = nullptr;
  std::map<QString, QWidget*> tiles_;
  std::map<QString, QWidget*> oldTiles_;
  QList<DialogueLine> pending_;
  int pendingAt_ = 0;
  int buildNumber_ = 0;
  QVBoxLayout* listColumn_ = nullptr;
  QWidget* listContent_ = nullptr;
  QStringList roleOptions_;
  static constexpr int kTilesPerTurn = 50;
  QString listSignature_;
  QString filterSignature_;
  QString statsSignature_;
  QWidget* quickSlot_ = nullptr;
  QuickInsertBar* quickBar_ = nullptr;
  QWidget* selectionBar_ = nullptr;
  core::widgets::ElidedText* selectedText_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace features::voice_production
