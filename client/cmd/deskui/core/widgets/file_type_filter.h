#pragma once

// The filter a file dialog offers, named in the window's language after what the extensions are
// ("PDF 文件 (*.pdf *.PDF)", "图片 (*.png *.PNG …)"), with the upper-case spellings too: the native
// filter is case-sensitive on Linux.

#include <QString>
#include <QStringList>

class QWidget;

namespace core::widgets {

// Empty for no extensions (every file). The name is context's table's; a mix of kinds is
// "支持的文件".
[[nodiscard]] QString fileTypeFilter(const QWidget* context, const QStringList& extensions);

}  // namespace core::widgets
