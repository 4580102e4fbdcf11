#include "features/files/presentation/files_view.h"

// A comment may say while (layout->takeAt(0)) or clearRowsLayout(x) or takeWidget().
static const char* kNote = "takeAt(0) clearRowsLayout( takeWidget()";
static const char* kRaw = R"(takeWidget())";

void clearRowsLayout(QLayout* layout) {  // expect: clearLayout
  while (auto* item = layout->takeAt( 0 )) {  // expect: takeAt
    delete item;
  }
}

void FilesView::updateView() {
  clearRowsLayout(rows_);  // expect: clearLayout
  while (rows_->count() > 0) delete rows_->takeAt(rows_->count() - 1);  // expect: takeAt
  QLayoutItem* second = rows_->takeAt(1);
  delete scroll_->
      takeWidget();  // expect: takeWidget
  scroll_->setWidget(buildList());
  const char c = '"';
  layout_->clearLayoutLater;
}

void FilesView::showStatus() {
  const auto state = watch(statusProvider);
  if (content_ != nullptr) {
    layout()->removeWidget(content_);
    content_->deleteLater();  // expect: replaceMember
  }
  content_ = buildContent(state);
  layout()->addWidget(content_);
}

void FilesView::showMode(Mode mode) {
  delete this->editor_;  // update-in-place-ok: the mode decides which controls exist
  this->editor_ = new QWidget(this);
}

void FilesView::dropSummary() {
  delete summary_;
  summary_ = nullptr;
}
