void PendingView::updateView() {
  while (auto* item = column_->takeAt(0)) delete item;  // expect: takeAt
}
