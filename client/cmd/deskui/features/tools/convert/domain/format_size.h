#pragma once

// Byte counts as the conversion tools and the file-change review show them: "512 B", "1.5 KB",
// "2.0 MB" (powers of 1024, one decimal, a dot whatever the locale).

#include <QString>

namespace features::convert_tools {

[[nodiscard]] QString formatSize(qint64 bytes);

}  // namespace features::convert_tools
