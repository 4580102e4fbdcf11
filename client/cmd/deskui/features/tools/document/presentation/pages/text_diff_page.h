#pragma once

// Two texts side by side, typed, pasted or loaded, compared line by line: coloured blocks on both
// sides, the line counts and the similarity above them, and panels that can scroll together. The
// Qt thread stays free with large texts: a file is read and decoded off it and put into its editor
// a slice per turn of the event loop (the panel saying how far it is), a comparison takes the text
// as loaded, or reads an edited one a slice per turn, and compares off the thread.

#include "features/tools/document/presentation/pages/text_diff_lines_view.h"
#include "features/tools/document/presentation/widgets/document_tool_page.h"
#include "features/tools/document/services/text_diff_service.h"

#include <array>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace core::widgets {
class WrapLayout;
}

namespace features::document_tools {

// The similarity's colour: success from 0.9, warning from 0.5, error below.
enum class SimilarityTone { success, warning, error };
[[nodiscard]] SimilarityTone similarityTone(double similarity);

class TextDiffPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit TextDiffPage(QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<DiffResult>& result() const { return result_; }
  [[nodiscard]] bool isComparing() const { return comparing_; }
  [[nodiscard]] QPlainTextEdit* editor(int side) const { return panels_[side].editor; }
  [[nodiscard]] DiffLinesView* diffView(int side) const { return panels_[side].view; }
  [[nodiscard]] bool syncScroll() const { return syncScroll_; }
  // From the pick of a file until its text is all in the editor (read-only until then).
  [[nodiscard]] bool isLoading(int side) const { return panels_[side].loading; }
  void setSyncScroll(bool on);

  void compare();
  void loadFile(int side);
  void clearPanel(int side);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Panel {
    QFrame* frame = nullptr;
    QLabel* title = nullptr;
    QLabel* fileName = nullptr;
    QPushButton* open = nullptr;
    QToolButton* clear = nullptr;
    QStackedWidget* stack = nullptr;
    QPlainTextEdit* editor = nullptr;
    DiffLinesView* view = nullptr;
    DiffLinesModel* model = nullptr;
    QWidget* loadingRing = nullptr;
    QLabel* loadingText = nullptr;
    std::optional<QString> path;
    std::uint64_t edits = 0;  // changes of the text, so a comparison can tell its texts are gone
    // The editor's text as a comparison takes it, while no edit has come since it was loaded or read.
    std::optional<QString> kept;
    // A file on its way into the editor: its text, how much of it is in, the load's number.
    bool loading = false;
    QString loadingName;
    QString incoming;
    qsizetype filled = 0;
    std::uint64_t load = 0;
    // An edited text being read out for a comparison, a slice per turn.
    QString reading;
    int readBlock = 0;
  };
  void buildTextPanel(int side);
  void buildStatsBar();
  void onScroll(int side, int value, bool diffMode);
  void dropResult();
  void endLoad(int side);
  void fillStep(int side, std::uint64_t load);
  // Reads one slice of each text not yet taken; true once both are.
  [[nodiscard]] bool readSlice();
  void readStep(std::uint64_t run, std::array<std::uint64_t, 2> edits);
  void startComparison(std::uint64_t run, std::array<std::uint64_t, 2> edits);

  std::array<Panel, 2> panels_;
  std::optional<DiffResult> result_;
  bool comparing_ = false;
  bool syncScroll_ = true;
  bool syncing_ = false;
  std::uint64_t run_ = 0;
  std::uint64_t loads_ = 0;

  QCheckBox* sync_ = nullptr;
  QToolButton* compare_ = nullptr;
  QWidget* compareBusy_ = nullptr;
  QWidget* statsBar_ = nullptr;
  core::widgets::WrapLayout* statsFlow_ = nullptr;
  std::array<QLabel*, 4> statChips_{};
  QLabel* similarity_ = nullptr;
  QBoxLayout* panelsLayout_ = nullptr;
  QFrame* panelDivider_ = nullptr;
  bool wide_ = true;
};

}  // namespace features::document_tools
