#pragma once

// The custom dictionaries of one language: the list of dictionaries with create, enable, export and
// delete, and the entry editor of one dictionary with its search, pages of 50 entries, single and
// batch adds, edits and removals. Every change goes through the operation notifier; the view shows
// no outcome itself.

#include <QHash>
#include <QString>
#include <optional>

#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_models.h"

class QLineEdit;
class QStackedLayout;

namespace core::widgets {
class StoreBoundSwitch;
}

namespace features::plugin_manager::analysis {

class DictionarySlot;

inline constexpr int kDictionaryEntryPageSize = 50;

// "共 N 条，第 P 页" and the pager's state for a total and a page index.
struct DictionaryEntryPager final {
  int pageCount = 0;
  bool previousEnabled = false;
  bool nextEnabled = false;
  bool operator==(const DictionaryEntryPager&) const = default;
};
[[nodiscard]] DictionaryEntryPager dictionaryEntryPager(int totalCount, int pageIndex);
// The weight field's number; 1 when it does not parse.
[[nodiscard]] double dictionaryWeightOf(const QString& text);

class CustomDictionaryView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit CustomDictionaryView(QString language, QWidget* parent = nullptr);
  void setLanguage(const QString& language);

  [[nodiscard]] const std::optional<QString>& openedDictionaryId() const { return openedId_; }
  [[nodiscard]] int pageIndex() const { return pageIndex_; }
  [[nodiscard]] const QString& committedKeyword() const { return keyword_; }
  [[nodiscard]] QLineEdit* searchField() const { return search_; }
  void openDictionary(const QString& id);
  void closeDictionary();

 protected:
  void updateView() override;

 private:
  void showList(const QList<DictionaryInfo>& dictionaries);
  // Each card's switch and its "disabled" chip, in place, from the store of the list.
  void showSwitches(const QList<DictionaryInfo>& dictionaries);
  void showEditor(const DictionaryInfo& dictionary);
  QWidget* buildEntryPage(const DictionaryInfo& dictionary, const DictionaryEntriesResult& result);
  void showCreateDialog();
  void showImportDialog();
  void showExportDialog(const DictionaryInfo& dictionary);
  void showTemplateDialog();
  void confirmDelete(const DictionaryInfo& dictionary);
  void showAddEntryDialog(const DictionaryInfo& dictionary);
  void showEditEntryDialog(const DictionaryInfo& dictionary, const DictionaryEntry& entry);
  void showBatchAddDialog(const DictionaryInfo& dictionary);

  QString language_;
  std::optional<QString> openedId_;
  QString keyword_;
  int pageIndex_ = 0;
  bool searchIconPending_ = false;
  QStackedLayout* pages_ = nullptr;
  DictionarySlot* listSlot_ = nullptr;
  QWidget* editor_ = nullptr;
  DictionarySlot* editorHeader_ = nullptr;
  DictionarySlot* entrySlot_ = nullptr;
  QLineEdit* search_ = nullptr;
  // What the slots show now, so that a rebuild with the same data keeps the widgets; the list's
  // switches are not part of it: they change in place.
  std::optional<QList<DictionaryInfo>> shownList_;
  struct CardSwitch {
    core::widgets::StoreBoundSwitch* bound = nullptr;
    QWidget* disabledChip = nullptr;
  };
  QHash<QString, CardSwitch> switches_;
  int shownListKind_ = -1;
  std::optional<DictionaryInfo> shownHeader_;
  std::optional<DictionaryEntriesResult> shownEntries_;
  int shownEntriesKind_ = -1;
  QString shownEntriesKey_;
};

}  // namespace features::plugin_manager::analysis
