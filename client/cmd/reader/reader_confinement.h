#pragma once

// The reader's confinement, taken on at its start, before it reads anything App hands it: an empty
// environment, `/` as its working directory, no descriptor but its socket, stderr (a pipe App
// reads into its log) and what App hands it later, a small file limit, no new privileges, and a seccomp filter that lets decoding
// run and refuses every way to a file, a socket, another program or another process. A decoder a
// file subverted keeps only what the filter allows: memory, time, and the descriptors it holds.

#include <vector>

namespace corvane_reader {

struct Confinement final {
  // Descriptors kept open (the socket it serves on; stderr is always kept).
  std::vector<int> keep;
  // The seccomp filter; off only where a sanitizer's runtime needs calls it refuses.
  bool filter = true;
};

// Confines the process for the rest of its life; false (with why on stderr) when a step failed,
// and the reader must not serve.
[[nodiscard]] bool confine(const Confinement& confinement);

// Whether this build installs the filter (not under a sanitizer: see reader_confinement.cpp).
[[nodiscard]] bool filterInThisBuild();

}  // namespace corvane_reader
