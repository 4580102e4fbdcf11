#pragma once

// One file of the file tab: its icon, name, status and the actions its status offers. Made once
// per file and shown anew for every change of the file state, so a streamed status keeps the
// focus, the hover and the expanded text where they are.

#include "features/translation/domain/models/translation_models.h"
#include "features/translation/presentation/translation_text.h"

#include <QFrame>

#include <functional>

class QPushButton;
class QToolButton;

namespace core::widgets {
class ElidedText;
class OutsideTextView;
class ProgressRing;
class ThemedIcon;
}  // namespace core::widgets

namespace features::translation {

class FileTranslationCard final : public QFrame {
 public:
  struct Actions {
    std::function<void(const QString& id)> toggleExpanded;
    std::function<void(const FileTranslateItem& item)> save;
    std::function<void(const QString& id)> retry;
    std::function<void(const QString& id)> remove;
    std::function<void(const QString& path)> copyPath;
  };
  FileTranslationCard(Actions actions, QWidget* parent = nullptr);

  // Sets what differs from what it shows; the same item, flag and table again change nothing.
  void present(const FileTranslateItem& item, bool expanded, const TranslationTable& table);
  [[nodiscard]] const FileTranslateItem& item() const { return item_; }
  // Its one-line texts make its height the same at every width. Saying so lets the list keep
  // every other card's size while one card changes, instead of asking each card's texts again at
  // each width the scroll area tries.
  [[nodiscard]] bool hasHeightForWidth() const override { return false; }

 private:
  void setStatus(const TranslationTable& table);
  void setContent();

  Actions actions_;
  FileTranslateItem item_;
  bool expanded_ = false;
  TranslationTable table_;
  bool shown_ = false;
  bool noted_ = false;

  core::widgets::ThemedIcon* icon_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  core::widgets::ThemedIcon* statusIcon_ = nullptr;
  core::widgets::ElidedText* status_ = nullptr;
  QPushButton* outputPath_ = nullptr;
  QToolButton* expand_ = nullptr;
  QToolButton* save_ = nullptr;
  QToolButton* retry_ = nullptr;
  QToolButton* remove_ = nullptr;
  core::widgets::OutsideTextView* content_ = nullptr;
};

}  // namespace features::translation
