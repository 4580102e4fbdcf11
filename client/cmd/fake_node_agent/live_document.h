#pragma once

// The node agent's document services as the demo and the tests meet them. Every operation that
// writes answers with a small valid file of the right kind, made by the fake itself, at the path
// (or in the folder) the client names: PDFs (a PDF input is copied; the others get a one-page
// PDF), page and slide images, a DOCX holding the Markdown's lines, Markdown, CSV and HTML text.
// A taken output path is refused, never replaced. A signed PDF keeps its signature (a marker after
// its end, with the space, the signer and a digest of what it signed), so that verifying it later
// finds the signature valid for its space, and a changed file or another space invalid. Document
// information describes the real file: its name, size, kind, and a PDF's page count; page images
// are refused for a page range that reaches past that count, as the node agent refuses them.
//
// Scenario rules name it per method: {"live": "document", "options": {...}}. Options:
//   "failWhen"  an input path containing this text is refused with the protocol's error

#include <string>

#include "generic_service.h"

namespace fake_node_agent {

class LiveDocument final : public LiveMethods {
 public:
  static constexpr const char* kName = "document";

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;
};

// The pages of a PDF as the fake counts them (its page objects); 1 for what it cannot count.
[[nodiscard]] int fakePdfPageCount(const std::string& bytes);

}  // namespace fake_node_agent
