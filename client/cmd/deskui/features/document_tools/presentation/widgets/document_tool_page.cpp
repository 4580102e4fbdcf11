/*
 * Gives document tool pages their common frame: an app bar, a divider and an empty body layout
 * that takes the remaining height. Back requests go through the virtual requestBack(), so a
 * derived page can ask about unsaved work first. updateView() fetches the translation table and
 * then calls render().
 */
#include "features/document_tools/presentation/widgets/document_tool_page.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"

#include <QVBoxLayout>

namespace features::document_tools {

DocumentToolPage::DocumentToolPage(const QString& objectPrefix, QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(objectPrefix + QStringLiteral("_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  appBar_ = new DocumentToolAppBar(objectPrefix, this);
  connect(appBar_, &DocumentToolAppBar::backRequested, this, [this] { requestBack(); });
  column->addWidget(appBar_);
  column->addWidget(dtDivider(this));
  body_ = new QVBoxLayout();
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  column->addLayout(body_, 1);
}

// Ends the lifetime before any member is destroyed.
DocumentToolPage::~DocumentToolPage() { lifetime_.end(); }

QString DocumentToolPage::t(const char* key, const QString& fallback, const core::i18n::I18nArgs& args) const {
  return core::i18n::tr(table_, QString::fromUtf8(key), fallback, args);
}

// Null while the page has no provider scope, so callers must check the result.
core::feedback::AppFeedbackNotifier* DocumentToolPage::feedback() const {
  auto* container = scope();
  return container == nullptr ? nullptr : &container->read(core::feedback::appFeedbackProvider.notifier());
}

std::shared_ptr<DocumentFileDialogs> DocumentToolPage::dialogs() const { return documentFileDialogsFor(this); }

void DocumentToolPage::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  // Parts built before the page had its place may have read the theme of no place: read it again
  // once, now that the page stands where it is shown.
  if (!shownOnce_) {
    // Set before the notification, so later shows do not repeat it.
    shownOnce_ = true;
    core::theme::notifyThemeChanged(this);
  }
}

void DocumentToolPage::updateView() {
  // Must come before render(), because t() looks up its texts in table_.
  table_ = watch(core::i18n::effectiveI18nProvider);
  render();
}

}  // namespace features::document_tools
