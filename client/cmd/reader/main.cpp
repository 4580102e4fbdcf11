// The reader App starts to read outside Markdown and pictures (core/reader/outside_reader.h).
//
//   corvane_reader --serve [--test-behaviours [--picture-memory-bound BYTES]]
//                                                serves on descriptor 3, as App starts it
//   corvane_reader --version                     its protocol's version

#include "reader_confinement.h"
#include "reader_serve.h"

#include "core/file/picture_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// The socket App hands it.
constexpr int kServeDescriptor = 3;

}  // namespace

int main(int argc, char** argv) {
  bool serve = false;
  corvane_reader::ServeOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--serve") == 0) {
      serve = true;
    } else if (std::strcmp(argv[i], "--test-behaviours") == 0) {
      options.testBehaviours = true;
    } else if (std::strcmp(argv[i], "--picture-memory-bound") == 0 && i + 1 < argc) {
      options.pictureMemoryBound = std::strtoll(argv[++i], nullptr, 10);
      if (options.pictureMemoryBound <= 0) {
        std::fprintf(stderr, "corvane_reader: --picture-memory-bound takes a number of bytes\n");
        return 2;
      }
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("corvane_reader protocol %u\n", unsigned(core::reader::kReaderProtocolVersion));
      return 0;
    } else {
      std::fprintf(stderr, "corvane_reader: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (!serve || (options.pictureMemoryBound > 0 && !options.testBehaviours)) {
    std::fprintf(stderr, "usage: corvane_reader --serve [--test-behaviours [--picture-memory-bound BYTES]] | --version\n");
    return 2;
  }
  std::optional<core::file::ScopedPictureMemoryBound> bound;
  if (options.pictureMemoryBound > 0) bound.emplace(options.pictureMemoryBound);
  // Libraries that must set themselves up before the filter (open a file, read the machine) do so
  // above this line: from here on the reader reaches no file, no socket and no other program.
  if (!corvane_reader::confine({.keep = {kServeDescriptor}})) return 4;
  return corvane_reader::serve(kServeDescriptor, options);
}
