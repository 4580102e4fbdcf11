#pragma once

// The image services' side of the image codes module (exiv2, qrencode, ZXing): loaded by its first
// use, on the thread of that use, which for every service is a worker.

#include "features/tools/image/services/image_codes_module_abi.h"

#include <QCoro/QCoroTask>

namespace features::image_tools {

// Blocks on the first call. A module that cannot be had raises ImageToolError (state) with a fixed
// text; the reason, which may name paths, goes to the log.
[[nodiscard]] const image_codes_module::ImageCodesModuleTable& imageCodesModule();

// The load on a worker, for work that must stay on the Qt thread afterwards (the QR preview);
// false when the module cannot be had.
[[nodiscard]] QCoro::Task<bool> loadImageCodesModule();
[[nodiscard]] bool imageCodesModuleLoaded();

}  // namespace features::image_tools
