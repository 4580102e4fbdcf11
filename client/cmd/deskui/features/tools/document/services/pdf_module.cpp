// The PDF module's entry point: the only symbol App looks up in it.

#include "features/tools/document/services/pdf_module_abi.h"

namespace features::document_tools::pdf_module {

namespace {

// Forwards each call to one qpdf session held for the object's lifetime, so state left by one call
// is there for the next: openMergeInput, appendMergeInput and writeMerged must reach the same
// object, in that order.
class QpdfPageSession final : public PageSession {
 public:
  int pageCount(const qpdf_backend::SourceBytes& source) override { return session_.pageCount(source); }
  void extractPages(const qpdf_backend::SourceBytes& source, const std::vector<int>& indices,
                    const qpdf_backend::ByteSink& sink) override {
    session_.extractPages(source, indices, sink);
  }
  std::string rotatePages(const std::string& source, const std::vector<std::pair<int, int>>& angles) override {
    return session_.rotatePages(source, angles);
  }
  int openMergeInput(const char* data, std::size_t size) override { return session_.openMergeInput(data, size); }
  bool appendMergeInput(const std::vector<int>& indices) override { return session_.appendMergeInput(indices); }
  void writeMerged(const qpdf_backend::ByteSink& sink) override { session_.writeMerged(sink); }

 private:
  qpdf_backend::Session session_;
};

// Pages gather in the one document held here until write is called, so a new document needs a new
// object.
class QpdfImagesDocument final : public ImagesDocument {
 public:
  void addPage(const qpdf_backend::ImagePage& page) override { document_.addPage(page); }
  void write(const qpdf_backend::ByteSink& sink) override { document_.write(sink); }

 private:
  qpdf_backend::ImagesPdf document_;
};

}  // namespace

}  // namespace features::document_tools::pdf_module

// Typed as the loader calls it: a call through another function type is undefined.
extern "C" __attribute__((visibility("default"))) const void* corvane_pdf_module() {
  namespace pm = features::document_tools::pdf_module;
  // Static, so the pointer handed out stays valid for as long as the module is loaded. The lambdas
  // capture nothing and so convert to the table's plain function pointers. The objects they make
  // run code of this module, destructors included, so it must stay loaded until the last of them
  // is gone.
  static const pm::PdfModuleTable table{
      .abiVersion = pm::kPdfModuleAbiVersion,
      .openSession = []() -> std::unique_ptr<pm::PageSession> { return std::make_unique<pm::QpdfPageSession>(); },
      .openImagesDocument = []() -> std::unique_ptr<pm::ImagesDocument> { return std::make_unique<pm::QpdfImagesDocument>(); },
  };
  return &table;
}
