/*
 * Builds a bare widget that holds the conversion catalogue edge to edge; the catalogue gets an
 * empty open callback and this widget as the parent that owns it.
 */
#include "features/tools/convert/presentation/convert_page.h"

#include "core/theme/spacing.h"
#include "features/tools/convert/presentation/pages/hub/convert_full_page.h"

#include <QVBoxLayout>

using core::theme::Insets;

namespace features::convert_tools {

ConvertPage::ConvertPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("convert_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->addWidget(new ConvertFullPage({}, this));
}

}  // namespace features::convert_tools
