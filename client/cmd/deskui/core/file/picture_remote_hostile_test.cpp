// App's side of the picture protocol against a reader that answers what it likes (one a file
// subverted): every size, row and stride is checked against what App asked and the memory it maps,
// a memory file is taken only sealed, every wait ends at the read's budget, and a reader that lied
// is ended. None of these answers may crash App, under the sanitizers too.

#include "core/file/picture_cap.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"
#include "core/file/picture_source.h"
#include "core/file/picture_wire.h"
#include "testing/hostile_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace core::file {
namespace {

using core::reader::FrameType;
using core::reader::PayloadWriter;
using core::reader::ReaderKind;
using core::reader::ReaderPool;
using core::reader::hostile::Script;
namespace wire = picture_wire;
using namespace std::chrono_literals;

// Any bytes: the hostile reader answers without reading them.
const QByteArray kSource = QByteArrayLiteral("\x89PNG\r\n\x1a\n any picture");

wire::SharedPicture shared(QSize size, qint64 stride, QImage::Format format = QImage::Format_ARGB32, qint64 offset = 0) {
  return {format, size.width(), size.height(), stride, offset, offset + stride * size.height()};
}

QByteArray decoded(QSize canvas, std::optional<wire::SharedPicture> picture, bool admitted = true) {
  wire::DecodeFacts facts;
  facts.check.format = "png";
  facts.check.canvas = canvas;
  facts.canvas = canvas;
  facts.admitted = admitted;
  facts.picture = picture;
  PayloadWriter out;
  wire::writeDecodeFacts(out, facts);
  return out.take();
}

Script::Memory memory(qint64 size, quint8 seals = 0xf, std::optional<qint64> cutTo = std::nullopt) {
  return {.size = size, .seals = seals, .fill = 0x7f, .cutTo = cutTo};
}

// A picture of 8 × 8 as a reader of this build hands it.
Script honest() { return Script().frame(FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32)), memory(256)); }

QByteArray header(quint32 magic, quint16 type, quint32 length) {
  PayloadWriter out;
  out.u32(magic);
  QByteArray bytes = out.take();
  bytes.append(char(core::reader::kReaderProtocolVersion & 0xff)).append(char(core::reader::kReaderProtocolVersion >> 8));
  bytes.append(char(type & 0xff)).append(char(type >> 8));
  PayloadWriter rest;
  rest.u32(0).u32(1).u32(length);
  return bytes + rest.take();
}

// Every answer App must refuse (undecodable, the reader ended) or take as an interrupted read, from
// a decode with the options given; the honest one is taken.
TEST(PictureFromAHostileReader, EveryDecodeAnswerIsCheckedAgainstTheAskAndItsMemory) {
  const deskui_testing::ScopedHostileReaders readers(ReaderKind::picture);
  const PictureDecodeOptions whole{.keepGrey = false};
  const PictureDecodeOptions preview{.fitInside = QSize(160, 160), .keepGrey = false};
  const PictureDecodeOptions few{.limits = {.maxPixels = 1000}, .keepGrey = false};
  const struct {
    const char* name;
    Script script;
    PictureDecodeOptions options;
    std::optional<PictureRefusal> refusal;
  } cases[] = {
      {"honest", honest(), whole, std::nullopt},
      {"a preview of 160 answered at 65535 x 17321", Script().frame(FrameType::pictureDecoded, decoded({16000, 16000}, shared({65535, 17321}, 65535 * 4)), memory(1 << 20)),
       preview, PictureRefusal::undecodable},
      {"a preview of 160 answered at 1000 x 1000", Script().frame(FrameType::pictureDecoded, decoded({4000, 4000}, shared({1000, 1000}, 4000)), memory(4'000'000)),
       preview, PictureRefusal::undecodable},
      {"a canvas past the cap", Script().frame(FrameType::pictureDecoded, decoded({20000, 20000}, shared({8, 8}, 32)), memory(256)), whole,
       PictureRefusal::undecodable},
      {"a picture larger than its canvas", Script().frame(FrameType::pictureDecoded, decoded({4, 4}, shared({8, 8}, 32)), memory(256)), whole,
       PictureRefusal::undecodable},
      {"past the caller's limits", Script().frame(FrameType::pictureDecoded, decoded({100, 100}, shared({100, 100}, 400)), memory(40000)), few,
       PictureRefusal::undecodable},
      {"a stride not a multiple of 4", Script().frame(FrameType::pictureDecoded, decoded({5, 5}, shared({5, 5}, 15, QImage::Format_RGB888)), memory(75)),
       whole, PictureRefusal::undecodable},
      {"a row start not aligned", Script().frame(FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32, QImage::Format_ARGB32, 2)), memory(258)),
       whole, PictureRefusal::undecodable},
      {"a format not asked for", Script().frame(FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 8, QImage::Format_Grayscale8)), memory(64)),
       whole, PictureRefusal::undecodable},
      {"memory not sealed, cut once sent", Script().frame(FrameType::pictureDecoded, decoded({64, 64}, shared({64, 64}, 256)), memory(16384, 0, 0)),
       whole, PictureRefusal::undecodable},
      {"memory sealed against growing alone", Script().frame(FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32)), memory(256, 2)), whole,
       PictureRefusal::undecodable},
      {"memory smaller than its rows", Script().frame(FrameType::pictureDecoded, decoded({64, 64}, shared({64, 64}, 256)), memory(100)), whole,
       PictureRefusal::undecodable},
      {"no memory at all", Script().frame(FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32))), whole, PictureRefusal::undecodable},
      {"a picture beside a refusal", Script().frame(FrameType::pictureDecoded, [] {
         wire::DecodeFacts facts;
         facts.check.format = "png";
         facts.check.canvas = QSize(8, 8);
         facts.check.refusal = PictureRefusal::tooLarge;
         facts.picture = shared({8, 8}, 32);
         PayloadWriter out;
         wire::writeDecodeFacts(out, facts);
         return out.take();
       }(), memory(256)),
       whole, PictureRefusal::undecodable},
      {"an answer of another kind", Script().frame(FrameType::markdownTree, "tree"), whole, PictureRefusal::undecodable},
      {"an answer to another request", Script().frame(FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32)), memory(256), 0, 1), whole,
       PictureRefusal::undecodable},
      {"a question App did not ask", Script().frame(FrameType::pictureAdmit, PayloadWriter().varint(9).varint(9).data()).await().frame(
                                         FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32)), memory(256)),
       whole, PictureRefusal::undecodable},
      {"another protocol", Script().raw(header(0x12345678, 27, 0)), whole, PictureRefusal::undecodable},
      {"a frame past the protocol's length", Script().raw(header(core::reader::kReaderMagic, 27, core::reader::kMaxFramePayload + 1)), whole,
       PictureRefusal::undecodable},
      {"a frame cut short", Script().raw(header(core::reader::kReaderMagic, 27, 100) + "cut").exit(), whole, PictureRefusal::interrupted},
      {"never answers", Script().hang(), whole, PictureRefusal::interrupted},
      {"ends in the middle", Script().exit(), whole, PictureRefusal::interrupted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!readers.arm(c.script)) continue;
    const auto started = std::chrono::steady_clock::now();
    const CheckedPicture got = decodeCheckedPicture(kSource, c.options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "every wait ends at the read's budget";
    EXPECT_EQ(got.check.refusal, c.refusal);
    if (!c.refusal) {
      ASSERT_EQ(got.image.size(), QSize(8, 8));
      EXPECT_EQ(got.image.pixel(7, 7), 0x7f7f7f7fu);
      continue;
    }
    EXPECT_TRUE(got.image.isNull());
    EXPECT_EQ(ReaderPool::shared().running(ReaderKind::picture), 0) << "the reader that lied or hung serves no other read";
  }
}

// The caller's rule sees the canvas; a reader that decodes another one, or decodes one the rule
// refused, is refused.
TEST(PictureFromAHostileReader, ADecodeIsTakenOnlyForTheCanvasTheCallersRuleAdmitted) {
  const deskui_testing::ScopedHostileReaders readers(ReaderKind::picture);
  const auto asked = [](QSize size) { return PayloadWriter().varint(quint64(size.width()) + 1).varint(quint64(size.height()) + 1).take(); };
  const struct {
    const char* name;
    Script script;
    bool admit;
    bool taken;
  } cases[] = {
      {"admitted", Script().frame(FrameType::pictureAdmit, asked({8, 8})).await().frame(FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32)),
                                                                                        memory(256)),
       true, true},
      {"refused, decoded anyway", Script().frame(FrameType::pictureAdmit, asked({8, 8})).await().frame(
                                      FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32)), memory(256)),
       false, false},
      {"another canvas than the one admitted", Script().frame(FrameType::pictureAdmit, asked({8, 8})).await().frame(
                                                   FrameType::pictureDecoded, decoded({4000, 4000}, shared({8, 8}, 32)), memory(256)),
       true, false},
      {"never asked", Script().frame(FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32)), memory(256)), true, false},
      {"asked twice", Script().frame(FrameType::pictureAdmit, asked({8, 8})).await().frame(FrameType::pictureAdmit, asked({8, 8})).await().frame(
                          FrameType::pictureDecoded, decoded({8, 8}, shared({8, 8}, 32)), memory(256)),
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!readers.arm(c.script)) continue;
    const PictureRead read = readPicture(kSource, "png", {.admit = [&c](QSize) { return c.admit; }});
    EXPECT_EQ(!read.image.isNull(), c.taken);
    EXPECT_FALSE(read.interrupted);
  }
}

// Rows are taken only in the layout App asked for, whose buffers App sized by it: a row longer than
// that, an alpha the bytes do not hold, a size the rule refused are refused at the open. App's own
// memory for the rows is sealed: a reader that cuts it cannot fault App.
TEST(PictureFromAHostileReader, RowsAreTakenOnlyInTheLayoutAsked) {
  const deskui_testing::ScopedHostileReaders readers(ReaderKind::picture);
  const auto opened = [](QSize size, bool grey, bool alpha, qint64 rowBytes) {
    PayloadWriter out;
    wire::writeRowsFacts(out, {.size = size, .grey = grey, .alpha = alpha, .rowBytes = rowBytes});
    return out.take();
  };
  const PictureRowsAsk rgb{.format = "png", .layout = PngRowLayout::rgb};
  const struct {
    const char* name;
    Script script;
    PictureRowsAsk ask;
    bool opens;
  } cases[] = {
      {"as asked", Script().frame(FrameType::pictureRowsOpened, opened({100, 10}, false, false, 300)), rgb, true},
      {"rows longer than their layout's", Script().frame(FrameType::pictureRowsOpened, opened({100, 10}, false, false, 400)), rgb, false},
      {"alpha in 3 bytes a pixel", Script().frame(FrameType::pictureRowsOpened, opened({100, 10}, false, true, 300)), rgb, false},
      {"grey not asked for", Script().frame(FrameType::pictureRowsOpened, opened({100, 10}, true, false, 100)), rgb, false},
      {"past the cap", Script().frame(FrameType::pictureRowsOpened, opened({20000, 20000}, false, false, 60000)), rgb, false},
      {"a JPEG's rows of 3 bytes", Script().frame(FrameType::pictureRowsOpened, opened({100, 10}, false, false, 300)), {.format = "jpeg"}, false},
      {"never asked the caller's rule", Script().frame(FrameType::pictureRowsOpened, opened({100, 10}, false, false, 300)),
       {.format = "png", .layout = PngRowLayout::rgb, .admit = [](QSize) { return true; }}, false},
      {"refused by the caller's rule, opened anyway",
       Script().frame(FrameType::pictureAdmit, PayloadWriter().varint(101).varint(11).data()).await().frame(
           FrameType::pictureRowsOpened, opened({100, 10}, false, false, 300)),
       {.format = "png", .layout = PngRowLayout::rgb, .admit = [](QSize) { return false; }}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!readers.arm(c.script)) continue;
    PictureRowsOpened got = openPictureRows(kSource, c.ask);
    EXPECT_EQ(got.rows != nullptr, c.opens);
    if (!c.opens) EXPECT_EQ(ReaderPool::shared().running(ReaderKind::picture), 0) << "the reader that lied is ended";
  }
  // The reader takes App's memory for the rows (a row a batch), tries to cut it, says the first
  // row is ready, and goes quiet: the next row ends at the read's budget, as an interrupted read.
  constexpr int kWide = 1'000'000;
  ASSERT_TRUE(readers.arm(Script()
                              .frame(FrameType::pictureRowsOpened, opened({kWide, 3}, false, false, 3 * kWide))
                              .await()
                              .cutApps(0)
                              .frame(FrameType::pictureRowsReady, PayloadWriter().u8(1).data())
                              .hang()));
  PictureRowsOpened rows = openPictureRows(kSource, rgb);
  ASSERT_TRUE(rows.rows);
  std::vector<uchar> row(3 * kWide, 0xff);
  EXPECT_TRUE(rows.rows->readRows(row.data(), 3 * kWide, 1));
  EXPECT_EQ(row.back(), 0) << "the rows App's memory held, whole";
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(rows.rows->readRows(row.data(), 3 * kWide, 1));
  EXPECT_EQ(rows.rows->failure(), PictureRowsRefusal::interrupted);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

// A reader that answers a frame at a time, each within the budget a wait would have alone, stretches
// nothing: a row stream has one budget for the whole read, and its close one deadline, however many
// frames the reader drips meanwhile (a close that waited afresh for each held its thread for as long
// as the reader went on).
TEST(PictureFromAHostileReader, ADrippingReaderHoldsARowStreamNoLongerThanItsBudget) {
  constexpr auto kBudget = 2000ms;
  const deskui_testing::ScopedHostileReaders readers(ReaderKind::picture, kBudget);
  const auto opened = [](QSize size, qint64 rowBytes) {
    PayloadWriter out;
    wire::writeRowsFacts(out, {.size = size, .rowBytes = rowBytes});
    return out.take();
  };
  const QByteArray ready = PayloadWriter().u8(1).take();
  const PictureRowsAsk rgb{.format = "png", .layout = PngRowLayout::rgb};

  // Rows of one batch each, every batch ready a little before a wait of its own would end.
  constexpr int kWide = 1'500'000;
  constexpr int kRows = 40;
  Script slow;
  slow.frame(FrameType::pictureRowsOpened, opened({kWide, kRows}, 3 * kWide));
  for (int i = 0; i < kRows; ++i) slow.await().pause(kBudget / 4).frame(FrameType::pictureRowsReady, ready);
  ASSERT_TRUE(readers.arm(slow));
  PictureRowsOpened stream = openPictureRows(kSource, rgb);
  ASSERT_TRUE(stream.rows);
  std::vector<uchar> row(3 * kWide);
  int read = 0;
  while (read < kRows && stream.rows->readRows(row.data(), 3 * kWide, 1)) ++read;
  EXPECT_LT(read, kRows) << "the reader's time on the whole read is bounded, not each batch's";
  EXPECT_EQ(stream.rows->failure(), PictureRowsRefusal::interrupted);
  stream.rows.reset();

  // A stream closed after its rows: the reader goes on saying a batch is ready, one every quarter of
  // a second, for a minute.
  Script dripping;
  dripping.frame(FrameType::pictureRowsOpened, opened({100, 10}, 300)).await().frame(FrameType::pictureRowsReady, ready).await();
  for (int i = 0; i < 240; ++i) dripping.pause(250ms).frame(FrameType::pictureRowsReady, ready);
  ASSERT_TRUE(readers.arm(dripping));
  PictureRowsOpened closing = openPictureRows(kSource, rgb);
  ASSERT_TRUE(closing.rows);
  std::vector<uchar> rows(300);
  ASSERT_TRUE(closing.rows->readRows(rows.data(), 300, 1));
  const auto started = std::chrono::steady_clock::now();
  closing.rows.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "the close ended at its one deadline";
  EXPECT_EQ(ReaderPool::shared().running(ReaderKind::picture), 0) << "the reader that dripped is ended";
}

// Every picture reader busy past the wait's bound: the picture was not read at all, which is its own
// failure naming the file (told as busy, never as an interrupted read nor as anything of the picture).
TEST(PictureFromAHostileReader, APictureNoReaderTookIsToldAsBusy) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("waiting.png"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kSource);
  file.close();
  core::reader::ReaderSettings settings = ReaderPool::defaults();
  settings.arguments = {QStringLiteral("--test-behaviours")};
  settings.picture.most = 1;
  settings.picture.warm = 0;
  settings.picture.budget = 4000ms;
  settings.picture.waitBound = 200ms;
  const core::reader::ScopedReaderSettings use(settings);
  const auto arm = [](const Script& script) {
    const core::reader::Frame armed = ReaderPool::shared().ask(ReaderKind::picture, FrameType::testBehaviour,
                                                               PayloadWriter().u8(core::reader::hostile::kPlay).tail(script.data()).data(),
                                                               {.budget = std::chrono::seconds(60)});
    return armed.payload == QByteArrayLiteral("armed");
  };
  ASSERT_TRUE(arm(Script().hang()));
  std::thread holding([] { (void)checkPicture(kSource); });
  while (ReaderPool::shared().readingPids(ReaderKind::picture).empty()) std::this_thread::sleep_for(1ms);
  const PictureSource waiting = PictureSource::openFile(path);
  const std::function<void()> calls[] = {
      [&] { (void)checkPicture(waiting); },
      [&] { (void)decodeCheckedPicture(waiting, {}); },
      [&] { (void)readPicture(waiting, "png", {}); },
      [&] { (void)readPictureHeader(waiting, "png"); },
      [&] { (void)pictureDataIsWhole(waiting, "png"); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "a read no reader took answered";
    } catch (const LocalFileError& error) {
      EXPECT_EQ(error.cause(), LocalFailureCause::readersBusy);
      EXPECT_EQ(error.path(), path);
    } catch (const std::exception& other) {
      ADD_FAILURE() << "told as something else: " << other.what();
    }
  }
  holding.join();
}

// A header or a JPEG's frame whose reader ended first raises that, neither damaged nor too large.
TEST(PictureFromAHostileReader, AHeaderWhoseReaderEndedFirstSaysSo) {
  const deskui_testing::ScopedHostileReaders readers(ReaderKind::picture, 500ms);
  for (const Script& script : {Script().exit(), Script().hang()}) {
    ASSERT_TRUE(readers.arm(script));
    EXPECT_THROW((void)readPictureHeader(kSource, "png"), PictureReadInterrupted);
    ASSERT_TRUE(readers.arm(script));
    EXPECT_THROW((void)readJpegFrame(kSource), PictureReadInterrupted);
    ASSERT_TRUE(readers.arm(script));
    EXPECT_TRUE(readPicture(kSource, "png", {}).interrupted);
    ASSERT_TRUE(readers.arm(script));
    EXPECT_EQ(checkPicture(kSource).refusal, PictureRefusal::interrupted);
  }
  // A header that does not read is no header, and its reader is ended.
  ASSERT_TRUE(readers.arm(Script().frame(FrameType::pictureHeaderRead, "\x01")));
  EXPECT_FALSE(readPictureHeader(kSource, "png"));
  EXPECT_EQ(ReaderPool::shared().running(ReaderKind::picture), 0);
}

}  // namespace
}  // namespace core::file
