#pragma once

// Applies one of 37 text transforms, grouped under seven tabs, to a typed, pasted or loaded text
// and shows the result at once; the result can be copied, swapped into the input or saved. Large
// texts are transformed off the Qt thread; only the newest run's answer is shown.

#include "core/widgets/keyed_rows.h"
#include "features/tools/document/presentation/widgets/document_tool_page.h"

#include <QList>
#include <QString>

#include <memory>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace features::document_tools {

enum class TextTransformTab { caseConvert, chinese, pinyin, width, clean, extract, lines };

struct TextTransformInfo final {
  QString key;        // "toUpperCase"
  QString group;      // "case"
  const char* labelKey;
  QString fallbackLabel;
  QString icon;
};
// The 37 transforms in their fixed order; the first of a group is its default.
[[nodiscard]] const QList<TextTransformInfo>& textTransformTable();
[[nodiscard]] QString textTransformGroupId(TextTransformTab tab);
[[nodiscard]] QString defaultTransformOf(const QString& group);
// Runs a transform by key; raises what the transform raises.
[[nodiscard]] QString runTextTransform(const QString& key, const QString& text);

class TextTransformPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit TextTransformPage(TextTransformTab initialTab = TextTransformTab::caseConvert, QWidget* parent = nullptr);

  [[nodiscard]] QString selectedTransform() const { return selected_; }
  [[nodiscard]] QPlainTextEdit* input() const { return input_; }
  [[nodiscard]] QPlainTextEdit* output() const { return output_; }
  [[nodiscard]] int currentTab() const { return currentTab_; }
  // As a click on the tab: switches the chips, keeps the output.
  void setCurrentTab(int index);

  void selectTransform(const QString& key);
  void transform();
  void paste();
  void copy();
  void swap();
  void loadFile();
  void saveFile();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupChips();
  void onTabChanged(int index);
  void setOutput(const QString& text);

  QString selected_;
  std::uint64_t run_ = 0;
  bool settingText_ = false;

  QToolButton* open_ = nullptr;
  QToolButton* save_ = nullptr;
  QList<QPushButton*> tabButtons_;
  int currentTab_ = 0;
  QScrollArea* chipStrip_ = nullptr;
  QWidget* chipRow_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> chipRows_;
  QList<QPushButton*> chips_;
  QBoxLayout* editors_ = nullptr;
  QBoxLayout* centre_ = nullptr;
  QLabel* inputTitle_ = nullptr;
  QLabel* inputCount_ = nullptr;
  QToolButton* pasteButton_ = nullptr;
  QToolButton* clearButton_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QToolButton* apply_ = nullptr;
  QToolButton* swapButton_ = nullptr;
  QLabel* outputTitle_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* outputCount_ = nullptr;
  QToolButton* copyButton_ = nullptr;
  QPlainTextEdit* output_ = nullptr;
  bool wide_ = true;
};

}  // namespace features::document_tools
