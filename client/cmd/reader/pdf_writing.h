#pragma once

// What every document the reader writes shares. Built as C++17 with qpdf's headers.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cctype>
#include <string>

namespace corvane_reader {

// A header's version qpdf itself cannot read back (digits past a 64-bit number, no minor part) is
// written as 1.7, so that the output opens in other tools; any other version stays as it was.
inline void keepReadableVersion(QPDF& pdf, QPDFWriter& writer) {
  const std::string version = pdf.getPDFVersion();
  const auto dot = version.find('.');
  const auto digits = [](const std::string& part) {
    if (part.empty() || part.size() > 4) return false;
    for (const unsigned char c : part) {
      if (!std::isdigit(c)) return false;
    }
    return true;
  };
  if (dot == std::string::npos || !digits(version.substr(0, dot)) || !digits(version.substr(dot + 1))) {
    writer.forcePDFVersion("1.7");
  }
}

}  // namespace corvane_reader
