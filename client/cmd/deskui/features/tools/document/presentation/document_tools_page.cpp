#include "features/tools/document/presentation/document_tools_page.h"

#include "core/theme/spacing.h"
#include "features/tools/document/presentation/pages/hub/document_tools_full_page.h"

#include <QVBoxLayout>

using core::theme::Insets;

namespace features::document_tools {

DocumentToolsPage::DocumentToolsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("document_tools_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  catalogue_ = new DocumentToolsFullPage({}, this);
  column->addWidget(catalogue_);
}

}  // namespace features::document_tools
