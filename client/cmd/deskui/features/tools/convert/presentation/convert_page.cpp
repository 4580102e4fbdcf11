#include "features/tools/convert/presentation/convert_page.h"

#include "features/tools/convert/presentation/pages/hub/convert_full_page.h"

#include <QVBoxLayout>

namespace features::convert_tools {

ConvertPage::ConvertPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("convert_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new ConvertFullPage({}, this));
}

}  // namespace features::convert_tools
