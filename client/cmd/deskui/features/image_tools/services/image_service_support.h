#pragma once

// Steps the editing services share: is there an input file, read it whole, decode it. Pure file
// and pixel work, safe on a worker thread.

#include <QByteArray>
#include <QString>

namespace features::image_tools {

// "输入文件不存在: " — what every editing service answers for a missing input, before the path.
inline constexpr char kInputMissingPrefix[] = "输入文件不存在: ";

// A regular file (links followed) stands at the path.
[[nodiscard]] bool imageInputExists(const QString& path);
// The whole file; raises core::file::FileError when it cannot be read.
[[nodiscard]] QByteArray readImageFile(const QString& path);
// "输入文件不存在: " + path.
[[nodiscard]] QString inputMissingMessage(const QString& path);

}  // namespace features::image_tools
