#pragma once

// Failures of the local image services that carry a fixed text of their own (an unsupported
// padding format, a broken file layout, a missing input). Editing services turn every caught
// failure into a result; the analysis services raise these.

#include <QString>

#include <exception>
#include <stdexcept>

namespace features::image_tools {

enum class ImageToolErrorKind { invalidArgument, unsupported, format, state, fileSystem };

class ImageToolError : public std::runtime_error {
 public:
  ImageToolError(ImageToolErrorKind kind, const QString& message, QString path = {});

  [[nodiscard]] ImageToolErrorKind kind() const { return kind_; }
  // The fixed text (for file-system errors it names the path after ": " already when given).
  [[nodiscard]] const QString& message() const { return message_; }
  [[nodiscard]] const QString& path() const { return path_; }

 private:
  ImageToolErrorKind kind_;
  QString message_;
  QString path_;
};

// An argument outside what the operation knows: its name and the value given.
class ImageToolArgumentError final : public ImageToolError {
 public:
  ImageToolArgumentError(QString argument, QString value, const QString& message);

  [[nodiscard]] const QString& argument() const { return argument_; }
  [[nodiscard]] const QString& value() const { return value_; }

 private:
  QString argument_;
  QString value_;
};

// The text to show for a caught failure: the fixed text of an image tool failure or of the
// output writer ("输出文件不能为空", "无法生成不覆盖已有文件的输出路径"), otherwise the public
// message with its diagnostic id. Never a library's own text, which may hold a path.
[[nodiscard]] QString imageToolErrorMessage(const std::exception_ptr& error);

}  // namespace features::image_tools
