#pragma once

// The lines of one chapter: filtered by role, counted, selected and deleted or assigned in
// batches, detected by AI, imported, added quickly, edited in place, and played as a chapter.
// The page keeps no line data: every change goes to the node agent and the shared list reloads.
// A reload updates the rows it has, found by the line's id: a line being typed in, the selection,
// the focus and the scroll position stay.

#include "core/state/consumer.h"
#include "features/voice_production/domain/models/voice_production_models.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
template <class Row>
class KeyedRowList;
}

namespace features::voice_production {

class QuickInsertBar;

class ChapterEditorPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ChapterEditorPage(QString projectId, QString chapterId, QString title, QWidget* parent = nullptr);
  ~ChapterEditorPage() override;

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
  [[nodiscard]] bool listComplete() const { return missingRows_ == 0; }
  // The tile of a line, if it is built.
  [[nodiscard]] QWidget* tileOf(const QString& lineId) const;

 protected:
  void attachedToScope() override;
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class BodyState { list, blocked, loading, failed, empty };

  void buildBar();
  void buildStats();
  void buildBody();
  void updateFilterRow(const QStringList& roles);
  void updateStats(const QList<DialogueLine>& visible);
  void updateBody(const LineListState& state, const QList<DialogueLine>& visible);
  void buildState(BodyState kind, const LineListState& state);
  // Brings the tiles to rowLines_, making at most kTilesPerTurn new ones per turn of the loop.
  void syncRows();
  void updateBars(const QList<DialogueLine>& lines);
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
  int lineTotal_ = 0;  // as the node agent counts them

  QToolButton* back_ = nullptr;
  QToolButton* play_ = nullptr;
  QToolButton* mode_ = nullptr;
  QWidget* filterRow_ = nullptr;
  QHBoxLayout* filterLayout_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QPushButton>> filterChips_;
  QWidget* stats_ = nullptr;
  QCheckBox* selectAll_ = nullptr;
  core::widgets::ElidedText* total_ = nullptr;
  core::widgets::ElidedText* completed_ = nullptr;
  core::widgets::ElidedText* failed_ = nullptr;
  core::widgets::ElidedText* editLabel_ = nullptr;
  QScrollArea* body_ = nullptr;
  QVBoxLayout* content_ = nullptr;
  // The loading, failure, blocked or empty view, built again only when the kind changes.
  QWidget* state_ = nullptr;
  QVBoxLayout* stateLayout_ = nullptr;
  QString stateKey_;
  core::widgets::ElidedText* stateText_ = nullptr;
  QPushButton* addFirst_ = nullptr;
  QPushButton* importText_ = nullptr;
  int tailStretch_ = 0;
  QVBoxLayout* rowsLayout_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QWidget>> rows_;
  QList<DialogueLine> rowLines_;
  int missingRows_ = 0;
  bool rowsTurnQueued_ = false;
  QString playingId_;
  QStringList roleOptions_;
  static constexpr int kTilesPerTurn = 50;
  QWidget* quickSlot_ = nullptr;
  QuickInsertBar* quickBar_ = nullptr;
  QWidget* selectionBar_ = nullptr;
  core::widgets::ElidedText* selectedText_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace features::voice_production
