#pragma once

// What App and the PDF module share. The module (libcorvane_pdf.so beside App) holds the page
// engine over qpdf, so that App's start loads none of it; App loads it
// on the first PDF work, on the worker that runs it. Both are built from the same sources in one
// build: the table hands over C++ objects, and its version only keeps a module of another build out.

#include "features/tools/document/services/pdf_engine.h"
#include "features/tools/document/services/pdf_qpdf.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace features::document_tools::pdf_module {

inline constexpr unsigned kPdfModuleAbiVersion = 4;
inline constexpr char kPdfModuleFileName[] = "libcorvane_pdf.so";
inline constexpr char kPdfModuleEntryName[] = "corvane_pdf_module";

// qpdf_backend::Session behind virtual calls, which need none of the module's symbols in App.
class PageSession {
 public:
  virtual ~PageSession() = default;
  virtual int pageCount(const qpdf_backend::SourceBytes& source) = 0;
  virtual void extractPages(const qpdf_backend::SourceBytes& source, const std::vector<int>& indices,
                            const qpdf_backend::ByteSink& sink) = 0;
  virtual std::string rotatePages(const std::string& source, const std::vector<std::pair<int, int>>& angles) = 0;
  virtual int openMergeInput(const char* data, std::size_t size) = 0;
  virtual bool appendMergeInput(const std::vector<int>& indices) = 0;
  virtual void writeMerged(const qpdf_backend::ByteSink& sink) = 0;
};

// qpdf_backend::ImagesPdf, likewise.
class ImagesDocument {
 public:
  virtual ~ImagesDocument() = default;
  virtual void addPage(const qpdf_backend::ImagePage& page) = 0;
  virtual void write(const qpdf_backend::ByteSink& sink) = 0;
};

struct PdfModuleTable {
  unsigned abiVersion = 0;
  std::unique_ptr<PageSession> (*openSession)() = nullptr;
  std::unique_ptr<ImagesDocument> (*openImagesDocument)() = nullptr;

  [[nodiscard]] bool complete() const { return openSession != nullptr && openImagesDocument != nullptr; }
};

using PdfModuleEntry = const PdfModuleTable* (*)();

}  // namespace features::document_tools::pdf_module
