#pragma once

// Where the catalogue's tools open: "/convert/tool?id=<id>", whose page the route builds from the
// id (with the configuration the catalogue gives the generic and batch pages).

#include "features/tools/convert/data/services/convert_services.h"

#include <QString>

class QWidget;

namespace features::convert_tools {

// "/convert/tool?id=" + the id, percent-encoded.
[[nodiscard]] QString convertToolLocation(const QString& toolId);
// Whether the id opens a page (the supported-formats card opens a dialog instead).
[[nodiscard]] bool convertToolKnown(const QString& toolId);
// The tool's page; null for an id that opens none.
[[nodiscard]] QWidget* buildConvertToolPage(const QString& toolId, const ConvertServices& services = {});

}  // namespace features::convert_tools
