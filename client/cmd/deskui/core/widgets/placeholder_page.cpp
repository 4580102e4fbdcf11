/*
 * Builds a centred page from a bold title and, when there are arguments, one "key: value" line for
 * each.
 */
#include "core/widgets/placeholder_page.h"
#include "core/widgets/plain_text.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace core::widgets {

PlaceholderPage::PlaceholderPage(QString routeName, QString title, QHash<QString, QString> arguments,
                                 QWidget* parent)
    : QWidget(parent), routeName_(std::move(routeName)), title_(std::move(title)), arguments_(std::move(arguments)) {
  // Made from the member, since the routeName parameter has already been moved from.
  setObjectName(QStringLiteral("placeholder_") + routeName_);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  auto* heading = plainLabel(title_, this);
  heading->setAlignment(Qt::AlignCenter);
  QFont font = heading->font();
  font.setPointSizeF(font.pointSizeF() * 1.6);
  font.setBold(true);
  heading->setFont(font);
  layout->addWidget(heading);
  if (!arguments_.isEmpty()) {
    QStringList lines;
    for (auto it = arguments_.constBegin(); it != arguments_.constEnd(); ++it) {
      lines << it.key() + QStringLiteral(": ") + it.value();
    }
    // QHash iterates in no fixed order; sorting makes the same arguments read the same each time.
    std::sort(lines.begin(), lines.end());
    // One plain label holds all the lines, so a value that looks like markup shows as typed.
    auto* details = plainLabel(lines.join(QLatin1Char('\n')), this);
    details->setAlignment(Qt::AlignCenter);
    layout->addWidget(details);
  }
  layout->addStretch();
}

}  // namespace core::widgets
