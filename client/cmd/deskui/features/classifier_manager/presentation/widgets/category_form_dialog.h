#pragma once

// The dialog that adds a category or edits one: label names, example texts, the embedding model and
// the share switch. Its state lives in categoryFormProvider, held by each dialog for itself (set up
// from the entry, or empty); the dialog edits it, submits it and closes itself on success. A click
// outside does not close it.

#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "core/state/consumer.h"
#include "features/classifier_manager/domain/classifier_models.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QCheckBox;

namespace core::widgets {
class KeyedRows;
}  // namespace core::widgets

namespace features::classifier_manager {

class CategoryFormContent final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // With an entry, an edit of that category (named by what identifies it, not by its place).
  explicit CategoryFormContent(std::optional<CategoryEntry> entry, QWidget* parent = nullptr);
  ~CategoryFormContent() override;
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
  [[nodiscard]] QPushButton* confirmButton() const { return confirm_; }
  [[nodiscard]] const QList<QLineEdit*>& labelFields() const { return labelEdits_; }
  [[nodiscard]] const QList<QPlainTextEdit*>& textFields() const { return textEdits_; }
  [[nodiscard]] QComboBox* modelBox() const { return modelBox_; }

 signals:
  void finished(bool saved);

 protected:
  void updateView() override;

 private:
  // Rows are kept per field: adding or removing one leaves the others, and what is typed in them.
  void rebuildLabelRows();
  void rebuildTextRows();
  [[nodiscard]] QString keyOf(QObject* edit);
  void confirm();

  std::optional<CategoryEntry> entry_;
  QLabel* banner_ = nullptr;
  QWidget* bannerBox_ = nullptr;
  QVBoxLayout* labelRows_ = nullptr;
  QVBoxLayout* textRows_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> labelRowList_;
  std::unique_ptr<core::widgets::KeyedRows> textRowList_;
  int nextRowKey_ = 0;
  QVBoxLayout* modelSlot_ = nullptr;
  QWidget* modelWidget_ = nullptr;
  QComboBox* modelBox_ = nullptr;
  QCheckBox* share_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QList<QLineEdit*> labelEdits_;
  QList<QPlainTextEdit*> textEdits_;
  int modelKind_ = -1;
  QStringList shownProviderIds_;
  bool defaultScheduled_ = false;
};

// Opens the dialog; done receives true after a saved category, false after Cancel.
void showCategoryFormDialog(QWidget* context, std::optional<CategoryEntry> entry, std::function<void(bool)> done);

}  // namespace features::classifier_manager
