#pragma once

// What the views of the dictionary management tab share: their text lookup, the placeholder rows
// and the failed-load line, a card that reacts to a click, the cancel and primary buttons of its
// dialogs and the form dialog, a labelled field, the file box of the import dialogs, and the native pickers
// behind a provider so that tests and renders can answer for the user.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_models.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QTableWidget;
class QTabBar;

namespace features::plugin_manager::analysis {

class DictionaryFileBox;
class DictionaryOperationNotifier;

[[nodiscard]] QString dictText(const QWidget* context, const char* key, const char* fallback,
                               const core::i18n::I18nArgs& args = {});

// Three shimmering rows, the look of a list that is still loading.
[[nodiscard]] QWidget* dictionaryPlaceholderRows(int count = 3);
// The centred "Load failed" line of a list that could not be read.
[[nodiscard]] QWidget* dictionaryLoadFailed(QWidget* context);

// Holds one child at a time; set() deletes the one before.
class DictionarySlot final : public QWidget {
  Q_OBJECT

 public:
  explicit DictionarySlot(QWidget* parent = nullptr);
  void set(QWidget* child);
  [[nodiscard]] QWidget* current() const { return child_; }

 private:
  QVBoxLayout* layout_ = nullptr;
  QWidget* child_ = nullptr;
};

// A rounded card on the low surface that a click anywhere no child takes opens; read as a button,
// it stays out of the Tab chain, which reaches the switch and menu it holds.
class DictionaryCard final : public QWidget {
  Q_OBJECT

 public:
  explicit DictionaryCard(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

struct DictionaryPickers final {
  // One file with one of the extensions (without dots); none when cancelled.
  std::function<std::optional<QString>(QWidget* parent, const QStringList& extensions)> pickFile;
  std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& suggested,
                                       const QStringList& extensions)>
      pickSaveFile;
};
[[nodiscard]] DictionaryPickers nativeDictionaryPickers();
extern const core::state::Provider<DictionaryPickers> dictionaryPickersProvider;

// "取消": a text button that closes the dialog it is placed in.
[[nodiscard]] QPushButton* dictionaryCancelButton(QWidget* context, const QString& key = {});
// The filled button at the right end.
[[nodiscard]] QPushButton* dictionaryPrimaryButton(const QString& text, const QString& key, const QString& icon = {});
// Closes the dialog that holds widget.
void closeDictionaryDialog(QWidget* widget);

// The body of a form dialog: a column without margins.
struct DictionaryFormBody {
  QWidget* widget = nullptr;
  QVBoxLayout* column = nullptr;
};
[[nodiscard]] DictionaryFormBody dictionaryFormBody(int spacing = 12);
// What the filled button of a form sends once its dialog is closed; nothing keeps the dialog open
// (the reader has said why, or has nothing to say).
using DictionaryFormSend = std::function<void()>;
// A form dialog: body over Cancel (or the one given) and primary. On primary, read runs while
// context lives and reads the fields; what it returns runs after the dialog is closed.
void openDictionaryForm(QWidget* context, const QString& title, QWidget* body, QPushButton* primary,
                        const QString& objectName, std::function<DictionaryFormSend()> read, bool scrollable = false,
                        QPushButton* cancel = nullptr);

// The tab's write operations, as the scope of view holds them (none outside a scope).
[[nodiscard]] DictionaryOperationNotifier* dictionaryOperations(QWidget* view);
// The reader of an import form: a warning while file has no path, else the file imported as type
// into the language view has when it is sent.
[[nodiscard]] std::function<DictionaryFormSend()> dictionaryImportReader(QWidget* view, DictionaryFileBox* file,
                                                                         DictionaryType type,
                                                                         std::function<QString()> language);

// A table in the theme's colours (the application style sheet leaves item views to the platform).
void styleDictionaryTable(QTableWidget* table);
// The table under a row of column captions of its own (Qt's header view is not read by a screen
// reader): widths in pixels, 0 for the column that takes the rest.
[[nodiscard]] QWidget* tableWithCaptions(QTableWidget* table, const QStringList& captions, const QList<int>& widths);

// A tab bar in a horizontally scrolling strip, for more tabs than the width holds.
[[nodiscard]] QWidget* scrollingTabStrip(QTabBar* bar, QWidget* parent);

// A caption above a one-line field.
struct LabelledLine final {
  QWidget* box = nullptr;
  QLineEdit* edit = nullptr;
};
[[nodiscard]] LabelledLine labelledLine(const QString& label, const QString& text, const QString& objectName,
                                        const QString& hint = {});
struct LabelledText final {
  QWidget* box = nullptr;
  QPlainTextEdit* edit = nullptr;
};
[[nodiscard]] LabelledText labelledText(const QString& label, const QString& text, const QString& objectName,
                                        int lines, const QString& hint = {}, bool monospace = false);

// "导入文件": the picked path (or "未选择文件") and "Select file", which opens the picker for one txt
// file; a cancelled picker changes nothing.
class DictionaryFileBox final : public QWidget {
  Q_OBJECT

 public:
  explicit DictionaryFileBox(QWidget* context, QWidget* parent = nullptr);
  [[nodiscard]] const QString& path() const { return path_; }
  [[nodiscard]] QPushButton* selectButton() const { return select_; }

 private:
  void pick();
  QWidget* context_;
  QLabel* shown_ = nullptr;
  QPushButton* select_ = nullptr;
  QString path_;
};

}  // namespace features::plugin_manager::analysis
