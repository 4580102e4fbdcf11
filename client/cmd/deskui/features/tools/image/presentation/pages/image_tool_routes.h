#pragma once

// Where the hub's tools open: every tool id has a location under the image tools branch,
// "/image-tools/tool?id=<id>", whose page the route builds from the id. Pages not built yet show
// the placeholder of their tool with the argument they will be given.

#include <QString>

#include <optional>

class QWidget;

namespace features::image_tools {

// The page a tool id opens and the argument it passes ("text" for the text watermark, the
// initial tab of the QR code and effects pages); none for an id that opens nothing.
struct ImageToolTarget final {
  QString page;      // "ImageResizePage", "ImageQRCodePage", ...
  QString argument;  // "" when the page takes none
};
[[nodiscard]] std::optional<ImageToolTarget> imageToolTarget(const QString& toolId);

// "/image-tools/tool?id=" + the id, percent-encoded.
[[nodiscard]] QString imageToolLocation(const QString& toolId);

// The page of the location's id: the tool's page (placeholder until built); for an id that opens
// nothing, the router's plain placeholder of the route.
[[nodiscard]] QWidget* buildImageToolPage(const QString& toolId);

}  // namespace features::image_tools
