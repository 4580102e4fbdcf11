/*
 * Maps the OCR engine choice to and from its number, gives it a display name, and applies partial
 * changes to a set of options. Auto is the common fallback in both directions and for the name, so
 * an unknown engine never stops a caller.
 */
#include "features/plugins/domain/image_ocr/ocr_records.h"

namespace features::plugin_manager::ocr_debug {

int engineValue(OcrEngineType type) {
  switch (type) {
    case OcrEngineType::auto_:
      return 1;
    case OcrEngineType::paddleServer:
      return 10;
    case OcrEngineType::paddleMobile:
      return 11;
  }
  // Reached only when the value matches no enumerator, which a cast from a number can produce.
  return 1;
}

OcrEngineType engineFromValue(int value) {
  // Searches through engineValue so that the numbers stand in one place; a new engine must also
  // join this list to be found. 11 gives paddleMobile, while an unlisted 2 gives auto_ and would
  // be written back as 1.
  for (const auto type : {OcrEngineType::auto_, OcrEngineType::paddleServer, OcrEngineType::paddleMobile}) {
    if (engineValue(type) == value) {
      return type;
    }
  }
  return OcrEngineType::auto_;
}

QString engineDisplayName(OcrEngineType type) {
  switch (type) {
    case OcrEngineType::auto_:
      return QStringLiteral("Auto");
    case OcrEngineType::paddleServer:
      return QStringLiteral("PaddleOCR Server");
    case OcrEngineType::paddleMobile:
      return QStringLiteral("PaddleOCR Mobile");
  }
  return QStringLiteral("Auto");
}

OcrOptions OcrOptions::copyWith(const OcrOptionsPatch& patch) const {
  // Starting from a full copy keeps any field that the patch doesn't cover.
  OcrOptions next = *this;
  // A patch field that is set wins even when it holds false or zero; only an unset one keeps the
  // current value. A new patch field needs its own line here to take effect.
  next.engineType = patch.engineType.value_or(engineType);
  next.detectOrientation = patch.detectOrientation.value_or(detectOrientation);
  next.enableLayoutAnalysis = patch.enableLayoutAnalysis.value_or(enableLayoutAnalysis);
  next.enableTableRecognition = patch.enableTableRecognition.value_or(enableTableRecognition);
  next.enableFormulaRecognition = patch.enableFormulaRecognition.value_or(enableFormulaRecognition);
  next.enableHandwritingRecognition = patch.enableHandwritingRecognition.value_or(enableHandwritingRecognition);
  next.confidenceThreshold = patch.confidenceThreshold.value_or(confidenceThreshold);
  next.returnBoundingBoxes = patch.returnBoundingBoxes.value_or(returnBoundingBoxes);
  next.returnCharLevel = patch.returnCharLevel.value_or(returnCharLevel);
  next.timeoutSeconds = patch.timeoutSeconds.value_or(timeoutSeconds);
  return next;
}

}  // namespace features::plugin_manager::ocr_debug
