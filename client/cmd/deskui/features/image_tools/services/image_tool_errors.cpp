/*
 * Builds the image tools' exceptions and turns a caught exception_ptr into display text by
 * rethrowing it and matching its type.
 */
#include "features/image_tools/services/image_tool_errors.h"

#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"

namespace features::image_tools {

ImageToolError::ImageToolError(ImageToolErrorKind kind, const QString& message, QString path)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message), path_(std::move(path)) {}

ImageToolArgumentError::ImageToolArgumentError(QString argument, QString value, const QString& message)
    : ImageToolError(ImageToolErrorKind::invalidArgument, message), argument_(std::move(argument)),
      value_(std::move(value)) {}

// Catching ImageToolError by reference also covers ImageToolArgumentError. A null pointer skips
// the rethrow, which the standard does not allow for null, and ends at the public message like an
// unlisted type.
QString imageToolErrorMessage(const std::exception_ptr& error) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const ImageToolError& e) {
      return e.message();
    } catch (const core::file::OutputPathArgumentError& e) {
      return QString::fromUtf8(e.what());
    } catch (const core::file::OutputPathExhaustedError& e) {
      return QString::fromUtf8(e.what());
    } catch (...) {
    }
  }
  return core::services::publicErrorMessage(error);
}

}  // namespace features::image_tools
