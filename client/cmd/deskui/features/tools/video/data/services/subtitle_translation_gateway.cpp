/*
 * Hands out the process-wide translation service as a shared_ptr whose deleter does nothing, so
 * releasing the last copy never destroys the singleton it points at.
 */
#include "features/tools/video/data/services/subtitle_translation_gateway.h"

#include "features/translation/data/services/translation_facade_grpc_service.h"

namespace features::video_tools {

std::shared_ptr<translation::TranslationFacadeGateway> processTranslationGateway() {
  return std::shared_ptr<translation::TranslationFacadeGateway>(&translation::TranslationFacadeGrpcService::instance(),
                                                                [](translation::TranslationFacadeGateway*) {});
}

}  // namespace features::video_tools
