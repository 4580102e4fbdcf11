// The reader App starts to read outside Markdown and pictures (core/reader/outside_reader.h).
//
//   corvane_reader --serve [--test-behaviours]   serves on descriptor 3, as App starts it
//   corvane_reader --version                     its protocol's version

#include "reader_serve.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  bool serve = false;
  corvane_reader::ServeOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--serve") == 0) {
      serve = true;
    } else if (std::strcmp(argv[i], "--test-behaviours") == 0) {
      options.testBehaviours = true;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("corvane_reader protocol %u\n", unsigned(core::reader::kReaderProtocolVersion));
      return 0;
    } else {
      std::fprintf(stderr, "corvane_reader: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (!serve) {
    std::fprintf(stderr, "usage: corvane_reader --serve [--test-behaviours] | --version\n");
    return 2;
  }
  return corvane_reader::serve(3, options);
}
