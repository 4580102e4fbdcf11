#include "core/reader/pdf_wire.h"

#include <gtest/gtest.h>

namespace core::reader::pdf_wire {
namespace {

PagePixels roundTrip(const PagePixels& sent, const PageAsk& asked) {
  PayloadWriter out;
  writePagePixels(out, sent);
  PayloadReader in(out.data());
  return readPagePixels(in, asked);
}

// App takes a page's rows only as the picture it asked for: its width, within its most pixels and
// rows, each row at least a row of pixels long and starting on a pixel, all of them inside the
// memory file's mapping.
TEST(PdfWire, APageIsTakenOnlyAsThePictureAsked) {
  const PageAsk asked{.index = 0, .width = 150, .maxPixels = 150 * 1000};
  const PageAsk topOnly{.index = 0, .width = 150, .maxPixels = 150 * 1000, .mostRows = 200};
  const PagePixels good{.width = 150, .height = 212, .bytesPerLine = 600, .offset = 0, .length = 600 * 212};
  const PagePixels back = roundTrip(good, asked);
  EXPECT_EQ(back.height, 212);
  EXPECT_EQ(back.length, 600 * 212);
  const struct {
    const char* what;
    PagePixels pixels;
  } refused[] = {
      {"another width", {.width = 151, .height = 212, .bytesPerLine = 604, .offset = 0, .length = 604 * 212}},
      {"past the most pixels", {.width = 150, .height = 1001, .bytesPerLine = 600, .offset = 0, .length = 600 * 1001}},
      {"no rows", {.width = 150, .height = 0, .bytesPerLine = 600, .offset = 0, .length = 600}},
      {"rows shorter than a row", {.width = 150, .height = 212, .bytesPerLine = 596, .offset = 0, .length = 596 * 212}},
      {"rows not of whole pixels", {.width = 150, .height = 212, .bytesPerLine = 602, .offset = 0, .length = 602 * 212}},
      {"rows past the mapping", {.width = 150, .height = 212, .bytesPerLine = 600, .offset = 64, .length = 600 * 212}},
      {"a negative offset", {.width = 150, .height = 212, .bytesPerLine = 600, .offset = -600, .length = 600 * 212}},
      {"a mapping far larger than its rows", {.width = 150, .height = 2, .bytesPerLine = 600, .offset = 0, .length = qint64(1) << 40}},
      {"rows that start off a pixel", {.width = 150, .height = 212, .bytesPerLine = 600, .offset = 2, .length = 600 * 212 + 2}},
      {"rows that start off a pixel by one", {.width = 150, .height = 212, .bytesPerLine = 600, .offset = 1, .length = 600 * 212 + 1}},
  };
  for (const auto& c : refused) {
    EXPECT_THROW((void)roundTrip(c.pixels, asked), ProtocolError) << c.what;
  }
  // Rows a page of its own start are taken, as a picture's are; past the rows asked, none.
  EXPECT_EQ(roundTrip({.width = 150, .height = 212, .bytesPerLine = 600, .offset = 64, .length = 600 * 212 + 64}, asked).offset, 64);
  EXPECT_EQ(roundTrip({.width = 150, .height = 200, .bytesPerLine = 600, .offset = 0, .length = 600 * 200}, topOnly).height, 200);
  EXPECT_THROW((void)roundTrip(good, topOnly), ProtocolError) << "more rows than asked";
  // A page asked at no size, and a failure or a document count of no known kind, are not taken.
  PayloadWriter noSize;
  writePageAsk(noSize, {.index = 0, .width = 0, .maxPixels = 10});
  PayloadReader noSizeIn(noSize.data());
  EXPECT_THROW((void)readPageAsk(noSizeIn), ProtocolError);
  const QByteArray unknown(1, char(9));
  PayloadReader failureIn(unknown);
  EXPECT_THROW((void)readPageFailure(failureIn), ProtocolError);
  const QByteArray unknownRefusal(2, char(9));
  PayloadReader refusalIn(unknownRefusal);
  EXPECT_THROW((void)readRefusal(refusalIn), ProtocolError);
  PayloadWriter tooMany;
  tooMany.varint(quint64(kMostPages) + 1);
  PayloadReader countIn(tooMany.data());
  EXPECT_THROW((void)readOpened(countIn), ProtocolError);
}

}  // namespace
}  // namespace core::reader::pdf_wire
