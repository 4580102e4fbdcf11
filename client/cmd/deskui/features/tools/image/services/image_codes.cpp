/*
 * Keeps one lazily loaded module object for the process and offers two ways to it: a blocking call
 * that returns the function table, and a coroutine that loads away from the calling thread. Both
 * log a failed load as a warning; the first then raises a tool error, the second yields false, and
 * any other exception passes through.
 */
#include "features/tools/image/services/image_codes.h"

#include "core/modules/module_loader.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QLoggingCategory>

namespace features::image_tools {

namespace {

Q_LOGGING_CATEGORY(imageCodesModuleLog, "corvane.image_codes.module")

core::modules::LazyModule<image_codes_module::ImageCodesModuleTable>& lazyImageCodesModule() {
  // Built on the first call and shared by the functions below, so they all ask about the same
  // load.
  static core::modules::LazyModule<image_codes_module::ImageCodesModuleTable> module(
      {.fileName = image_codes_module::kImageCodesModuleFileName,
       .entryName = image_codes_module::kImageCodesModuleEntryName,
       .title = "image codes module",
       .abiVersion = image_codes_module::kImageCodesModuleAbiVersion});
  return module;
}

}  // namespace

const image_codes_module::ImageCodesModuleTable& imageCodesModule() {
  try {
    return lazyImageCodesModule().table();
  } catch (const core::modules::ModuleUnavailableError& e) {
    qCWarning(imageCodesModuleLog).noquote() << e.message();
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片编码组件缺失或无法加载"));
  }
}

QCoro::Task<bool> loadImageCodesModule() {
  try {
    (void)co_await lazyImageCodesModule().loadOffThread();
    co_return true;
  } catch (const core::modules::ModuleUnavailableError& e) {
    qCWarning(imageCodesModuleLog).noquote() << e.message();
    co_return false;
  }
}

bool imageCodesModuleLoaded() { return lazyImageCodesModule().isLoaded(); }

}  // namespace features::image_tools
