// The PDF module's entry point: the only symbol App looks up in it.

#include "features/document_tools/services/pdf_module_abi.h"
#include "features/document_tools/services/pdf_render.h"

namespace features::document_tools::pdf_module {

namespace {

class QpdfPageSession final : public PageSession {
 public:
  int pageCount(const std::string& bytes) override { return session_.pageCount(bytes); }
  std::string extractPages(const std::string& source, const std::vector<int>& indices) override {
    return session_.extractPages(source, indices);
  }
  std::string merge(const std::vector<std::string>& sources) override { return session_.merge(sources); }
  std::string rotatePages(const std::string& source, const std::vector<std::pair<int, int>>& angles) override {
    return session_.rotatePages(source, angles);
  }

 private:
  qpdf_backend::Session session_;
};

}  // namespace

}  // namespace features::document_tools::pdf_module

// Typed as the loader calls it: a call through another function type is undefined.
extern "C" __attribute__((visibility("default"))) const void* corvane_pdf_module() {
  namespace pm = features::document_tools::pdf_module;
  static const pm::PdfModuleTable table{
      .abiVersion = pm::kPdfModuleAbiVersion,
      .openSession = []() -> std::unique_ptr<pm::PageSession> { return std::make_unique<pm::QpdfPageSession>(); },
      .buildImagesPdf = &features::document_tools::qpdf_backend::buildImagesPdf,
      .renderAllPages = &features::document_tools::pdf_render::renderAllPages,
  };
  return &table;
}
