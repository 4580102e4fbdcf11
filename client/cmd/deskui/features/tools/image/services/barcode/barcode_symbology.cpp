/*
 * Turns text into the bars and spaces of eight linear barcodes. Each symbology validates its data
 * and returns a row of equally wide modules (true is dark), or throws BarcodeException; the shared
 * layout step then merges equal neighbours into rectangles of the requested size. The retail codes
 * share their digit tables and check digit, and UPC-E is validated by expanding it to UPC-A and
 * compressing it again. Accessors at the end hand out one shared, stateless object per symbology.
 */
#include "features/tools/image/services/barcode/barcode_symbology.h"

#include <QStringView>

#include <array>
#include <limits>

namespace features::image_tools {

// The base class gets the prefixed text as UTF-8 for what(), while message_ keeps the bare
// message.
BarcodeException::BarcodeException(const QString& message)
    : std::runtime_error(("BarcodeException: " + message).toStdString()), message_(message) {}

QString BarcodeException::text() const { return "BarcodeException: " + message_; }

// Merges runs of equal modules, so 1101 at width 8 becomes dark 0–4, light 4–6 and dark 6–8. The
// elements alternate and fill the whole width; no quiet zone is added.
std::vector<BarcodeElement> BarcodeSymbology::layout(const QString& data, double width, double height) const {
  const std::vector<bool> bits = modules(data);
  std::vector<BarcodeElement> elements;
  if (bits.empty()) return elements;
  const double moduleWidth = width / static_cast<double>(bits.size());
  std::size_t start = 0;
  while (start < bits.size()) {
    std::size_t end = start + 1;
    while (end < bits.size() && bits[end] == bits[start]) ++end;
    // The left edge is computed from the module index, not summed up, so rounding errors don't
    // build up across the code.
    elements.push_back({.left = moduleWidth * static_cast<double>(start),
                        .top = 0,
                        .width = moduleWidth * static_cast<double>(end - start),
                        .height = height,
                        .dark = bits[start]});
    start = end;
  }
  return elements;
}

namespace {

QString barcodeQuoted(QStringView text) { return '"' + text.toString() + '"'; }

[[noreturn]] void throwBarcodeCharacter(QChar character, const QString& name) {
  throw BarcodeException("Unable to encode " + barcodeQuoted(QString(character)) + " to " + name + " Barcode");
}

[[noreturn]] void throwBarcodeTooLong(const QString& data, int maximum, const QString& name) {
  throw BarcodeException("Unable to encode " + barcodeQuoted(data) + ", maximum length is " +
                         QString::number(maximum) + " for " + name + " Barcode");
}

[[noreturn]] void throwBarcodeDigitCount(const QString& data, int required, const QString& name) {
  throw BarcodeException("Unable to encode " + barcodeQuoted(data) + " to " + name + " Barcode, it is not " +
                         QString::number(required) + " digits");
}

[[noreturn]] void throwBarcodeChecksum(const QString& data, QChar given, int correct, const QString& name) {
  throw BarcodeException("Unable to encode " + barcodeQuoted(data) + " to " + name + " Barcode, checksum " +
                         barcodeQuoted(QString(given)) + " should be " + barcodeQuoted(QString::number(correct)));
}

// Accepts ASCII digits only, unlike QChar::isDigit, because later code subtracts '0'. Empty text
// passes, so callers check the length themselves.
bool barcodeAllDigits(QStringView text) {
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Reports the first offending character; returns normally only if there is none.
void barcodeRequireDigits(const QString& data, const QString& name) {
  for (const QChar c : data)
    if (c < u'0' || c > u'9') throwBarcodeCharacter(c, name);
}

// Alternating bar/space widths in modules, starting with a bar.
void appendBarcodeWidths(std::vector<bool>& out, const char* widths) {
  // "311" gives three dark modules, one light and one dark. The colour starts dark on each call,
  // so a pattern must follow a space or begin the code.
  bool dark = true;
  for (const char* w = widths; *w != 0; ++w) {
    out.insert(out.end(), static_cast<std::size_t>(*w - '0'), dark);
    dark = !dark;
  }
}

// The lowest `count` bits of `bits`, most significant first, 1 = dark.
void appendBarcodeBits(std::vector<bool>& out, unsigned bits, int count) {
  // 0b01010 with a count of 5 gives light, dark, light, dark, light; the count is what keeps the
  // leading zeros.
  for (int i = count - 1; i >= 0; --i) out.push_back(((bits >> i) & 1U) != 0);
}

// ---------------------------------------------------------------------------------------------
// Code 128

constexpr std::array<const char*, 107> kCode128Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// The numbers matter: they index the search nodes and are added to 103 to give the start symbol.
enum Code128Set { code128A = 0, code128B = 1, code128C = 2 };
constexpr int kCode128Shift = 98;
// The stop pattern has seven widths (13 modules) and so ends in a bar; the other patterns have six
// widths and 11 modules.
constexpr int kCode128Stop = 106;

// Sets A (0–95) and B (32–127) together cover all of ASCII, so a character missing from one can be
// shifted to from the other.
bool code128InA(char16_t c) { return c < 96; }
bool code128InB(char16_t c) { return c >= 32 && c < 128; }
// Set A puts control characters behind the printable ones: tab (9) becomes 73, 'A' (65) becomes
// 33.
int code128ValueA(char16_t c) { return c < 32 ? c + 64 : c - 32; }
int code128ValueB(char16_t c) { return c - 32; }
bool code128Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value depends only on the target set. 98 is not among them, as it shifts a single character
// and leaves the set unchanged.
int code128SwitchValue(int from, int to) {
  if (to == code128C) return 99;
  if (to == code128B) return 100;
  (void)from;
  return 101;  // code A, from B or C
}

// The symbol values (start to check, without the stop) of the shortest encoding: a search over
// positions and code sets where starting, switching, shifting and each character cost one symbol.
std::vector<int> code128Values(const QString& data) {
  enum class Step { start, switchSet, single, pair, shift };
  // The cheapest known way to have encoded the characters before a position and be in a given set,
  // with a link back to the node it came from.
  struct Node {
    // Half the maximum, so adding 1 or 2 to the cost of an unreached node can't overflow.
    int cost = std::numeric_limits<int>::max() / 2;
    int fromPos = -1;
    int fromSet = -1;
    Step step = Step::start;
  };
  const auto n = static_cast<int>(data.size());
  std::vector<std::array<Node, 3>> nodes(static_cast<std::size_t>(n) + 1);
  // Each set may start the code, at the cost of its start symbol.
  for (int s = 0; s < 3; ++s) nodes[0][static_cast<std::size_t>(s)] = {.cost = 1, .step = Step::start};
  const auto relax = [&](int pos, int set, int cost, int fromPos, int fromSet, Step step) {
    Node& node = nodes[static_cast<std::size_t>(pos)][static_cast<std::size_t>(set)];
    if (cost < node.cost) node = {.cost = cost, .fromPos = fromPos, .fromSet = fromSet, .step = step};
  };
  for (int i = 0; i <= n; ++i) {
    auto& here = nodes[static_cast<std::size_t>(i)];
    // The costs are copied first so that the loop order has no influence. One round is enough,
    // since each set can be reached from any other by a single switch.
    const std::array<int, 3> before = {here[0].cost, here[1].cost, here[2].cost};
    for (int to = 0; to < 3; ++to)
      for (int from = 0; from < 3; ++from)
        if (from != to) relax(i, to, before[static_cast<std::size_t>(from)] + 1, i, from, Step::switchSet);
    // Past the last character there is nothing left to encode, and data.at(n) would be out of
    // range.
    if (i == n) break;
    const char16_t c = data.at(i).unicode();
    // Read after the switches above, so a character can be reached through a fresh switch at this
    // position.
    const int costA = here[code128A].cost;
    const int costB = here[code128B].cost;
    // A character outside set A costs two symbols, the shift and its value in B, and set A stays
    // in force after it.
    if (code128InA(c)) relax(i + 1, code128A, costA + 1, i, code128A, Step::single);
    else relax(i + 1, code128A, costA + 2, i, code128A, Step::shift);
    if (code128InB(c)) relax(i + 1, code128B, costB + 1, i, code128B, Step::single);
    else relax(i + 1, code128B, costB + 2, i, code128B, Step::shift);
    // Set C takes two digits per symbol and has no step for a single one, so an odd digit is left
    // to A or B.
    if (i + 1 < n && code128Digit(c) && code128Digit(data.at(i + 1).unicode()))
      relax(i + 2, code128C, here[code128C].cost + 1, i, code128C, Step::pair);
  }
  // On equal cost the lower set wins, as the comparison is strict. Empty data therefore becomes
  // start A with check value 0.
  int set = 0;
  for (int s = 1; s < 3; ++s)
    if (nodes[static_cast<std::size_t>(n)][static_cast<std::size_t>(s)].cost <
        nodes[static_cast<std::size_t>(n)][static_cast<std::size_t>(set)].cost)
      set = s;
  std::vector<int> reversed;
  int pos = n;
  // Walks the links back from the end, so the symbols come out last to first.
  while (true) {
    const Node node = nodes[static_cast<std::size_t>(pos)][static_cast<std::size_t>(set)];
    switch (node.step) {
      // Gives 103, 104 or 105 for a start in set A, B or C.
      case Step::start: reversed.push_back(103 + set); break;
      case Step::switchSet: reversed.push_back(code128SwitchValue(node.fromSet, set)); break;
      case Step::single: {
        const char16_t c = data.at(node.fromPos).unicode();
        reversed.push_back(set == code128A ? code128ValueA(c) : code128ValueB(c));
        break;
      }
      case Step::pair:
        reversed.push_back((data.at(node.fromPos).unicode() - u'0') * 10 + (data.at(node.fromPos + 1).unicode() - u'0'));
        break;
      case Step::shift: {
        const char16_t c = data.at(node.fromPos).unicode();
        // The shifted character is valued in the other set, not in the one that stays in force.
        reversed.push_back(set == code128A ? code128ValueB(c) : code128ValueA(c));
        // Pushed after its character because the list is reversed later, which puts the shift in
        // front.
        reversed.push_back(kCode128Shift);
        break;
      }
    }
    if (node.step == Step::start) break;
    pos = node.fromPos;
    set = node.fromSet;
  }
  std::vector<int> values(reversed.rbegin(), reversed.rend());
  // The start symbol has weight 1, like the first one after it. "1234" gives 105, 12, 34: 105 + 12
  // × 1 + 34 × 2 = 185, and 185 mod 103 = 82 is the check symbol.
  long long sum = values.front();
  for (std::size_t k = 1; k < values.size(); ++k) sum += static_cast<long long>(values[k]) * static_cast<long long>(k);
  values.push_back(static_cast<int>(sum % 103));
  return values;
}

class Code128Symbology final : public BarcodeSymbology {
 public:
  QString name() const override { return QStringLiteral("CODE 128"); }
  std::vector<bool> modules(const QString& data) const override {
    // The search relies on this test: a character above 127 would belong to neither A nor B.
    for (const QChar c : data)
      if (c.unicode() > 127) throwBarcodeCharacter(c, name());
    if (data.size() > kBarcodeMaxTextLength) throwBarcodeTooLong(data, kBarcodeMaxTextLength, name());
    std::vector<bool> out;
    for (const int value : code128Values(data)) appendBarcodeWidths(out, kCode128Patterns[static_cast<std::size_t>(value)]);
    appendBarcodeWidths(out, kCode128Patterns[kCode128Stop]);
    return out;
  }
};

// ---------------------------------------------------------------------------------------------
// Code 39: nine elements per character, a set bit is a wide element of two modules.

constexpr QStringView kCode39Alphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Indexed in step with kCode39Alphabet. Three of the nine bits are set in each pattern, so a
// character is 6 × 1 + 3 × 2 = 12 modules wide.
constexpr std::array<unsigned, 43> kCode39Patterns = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064, 0x109, 0x049, 0x148, 0x019, 0x118,
    0x058, 0x00D, 0x10C, 0x04C, 0x01C, 0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0, 0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A};
constexpr unsigned kCode39Asterisk = 0x094;

void appendCode39Character(std::vector<bool>& out, unsigned pattern) {
  for (int i = 8; i >= 0; --i) {
    // Even positions are bars, so a character begins and ends with one. '0' (0x034) gets the
    // widths 1, 1, 1, 2, 2, 1, 2, 1, 1.
    const bool dark = (8 - i) % 2 == 0;
    out.insert(out.end(), ((pattern >> i) & 1U) != 0 ? 2 : 1, dark);
  }
}

class Code39Symbology final : public BarcodeSymbology {
 public:
  QString name() const override { return QStringLiteral("CODE 39"); }
  // Shows the start and stop characters as asterisks. The data itself is not validated here.
  QString humanReadable(const QString& data) const override { return '*' + data + '*'; }
  std::vector<bool> modules(const QString& data) const override {
    std::vector<unsigned> patterns;
    for (const QChar c : data) {
      const qsizetype index = kCode39Alphabet.indexOf(c);
      // Lower-case letters are refused, not converted, and so is '*', which is reserved for start
      // and stop.
      if (index < 0) throwBarcodeCharacter(c, name());
      patterns.push_back(kCode39Patterns[static_cast<std::size_t>(index)]);
    }
    if (data.size() > kBarcodeMaxTextLength) throwBarcodeTooLong(data, kBarcodeMaxTextLength, name());
    std::vector<bool> out;
    appendCode39Character(out, kCode39Asterisk);
    for (const unsigned pattern : patterns) {
      // Characters begin and end with a bar, so without this light module two neighbours would
      // merge. "A" comes to 3 × 12 + 2 = 38 modules.
      out.push_back(false);
      appendCode39Character(out, pattern);
    }
    out.push_back(false);
    appendCode39Character(out, kCode39Asterisk);
    return out;
  }
};

// ---------------------------------------------------------------------------------------------
// Code 93: nine modules per character; the alphabet's last four values are the shift characters.

constexpr std::array<unsigned, 47> kCode93Patterns = {
    0x114, 0x148, 0x144, 0x142, 0x128, 0x124, 0x122, 0x150, 0x112, 0x10A, 0x1A8, 0x1A4, 0x1A2, 0x194, 0x192, 0x18A,
    0x168, 0x164, 0x162, 0x134, 0x11A, 0x158, 0x14C, 0x146, 0x12C, 0x116, 0x1B4, 0x1B2, 0x1AC, 0x1A6, 0x196, 0x19A,
    0x16C, 0x166, 0x136, 0x13A, 0x12E, 0x1D4, 0x1D2, 0x1CA, 0x16E, 0x176, 0x1AE, 0x126, 0x1DA, 0x1D6, 0x132};
constexpr unsigned kCode93StartStop = 0x15E;

// Weights grow from 1 at the rightmost value to maxWeight and then start over. For "AB" (10, 11)
// the first check is 11 × 1 + 10 × 2 = 31.
int code93Check(const std::vector<int>& values, int maxWeight) {
  long long sum = 0;
  const auto count = static_cast<int>(values.size());
  for (int i = 0; i < count; ++i) sum += static_cast<long long>(values[static_cast<std::size_t>(i)]) * (((count - 1 - i) % maxWeight) + 1);
  return static_cast<int>(sum % 47);
}

class Code93Symbology final : public BarcodeSymbology {
 public:
  QString name() const override { return QStringLiteral("CODE 93"); }
  std::vector<bool> modules(const QString& data) const override {
    std::vector<int> values;
    for (const QChar c : data) {
      const qsizetype index = kCode39Alphabet.indexOf(c);  // the same 43 characters, same order
      if (index < 0) throwBarcodeCharacter(c, name());
      values.push_back(static_cast<int>(index));
    }
    if (data.size() > kBarcodeMaxTextLength) throwBarcodeTooLong(data, kBarcodeMaxTextLength, name());
    values.push_back(code93Check(values, 20));
    // Must follow the first check, which it covers: 31 × 1 + 11 × 2 + 10 × 3 = 83, and 83 mod 47 =
    // 36 for "AB".
    values.push_back(code93Check(values, 15));
    std::vector<bool> out;
    appendBarcodeBits(out, kCode93StartStop, 9);
    // Check values can reach 46, beyond the 43 characters allowed as data, which is why the table
    // has 47 patterns.
    for (const int value : values) appendBarcodeBits(out, kCode93Patterns[static_cast<std::size_t>(value)], 9);
    appendBarcodeBits(out, kCode93StartStop, 9);
    // Each pattern, the stop included, ends in a space, which would have no right edge without
    // this bar.
    out.push_back(true);  // termination bar
    return out;
  }
};

// ---------------------------------------------------------------------------------------------
// EAN / UPC

constexpr std::array<unsigned, 10> kEanLCodes = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};
// Per leading digit, bit 5 − k set: the k-th left digit uses the G (even) code.
constexpr std::array<unsigned, 10> kEan13Parity = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};
// UPC-E with number system 0, per check digit, bit 5 − k set: the k-th digit uses the G code.
constexpr std::array<unsigned, 10> kUpcEParity = {0x38, 0x34, 0x32, 0x31, 0x2C, 0x26, 0x23, 0x2A, 0x29, 0x25};

// The right-hand code is the left-hand one inverted within seven bits: digit 0 is 0001101 on the
// left and 1110010 on the right.
unsigned eanRCode(int digit) { return ~kEanLCodes[static_cast<std::size_t>(digit)] & 0x7FU; }
// The right-hand code mirrored: 1110010 becomes 0100111 for digit 0.
unsigned eanGCode(int digit) {
  const unsigned r = eanRCode(digit);
  unsigned g = 0;
  for (int i = 0; i < 7; ++i)
    if ((r >> i) & 1U) g |= 1U << (6 - i);
  return g;
}
// Checks neither index nor character; the result is used as a table index, so the digits must be
// validated before.
int eanDigitAt(const QString& digits, qsizetype i) { return digits.at(i).unicode() - u'0'; }

// The left/right halves shared by EAN-13 (13 digits) and EAN-8 (8 digits).
std::vector<bool> eanModules(const QString& digits) {
  std::vector<bool> out;
  appendBarcodeBits(out, 0b101, 3);
  // The length alone selects the layout, so anything other than 13 digits is drawn as EAN-8.
  const bool ean13 = digits.size() == 13;
  const qsizetype first = ean13 ? 1 : 0;
  const qsizetype half = ean13 ? 6 : 4;
  // The leading digit of an EAN-13 has no bars of its own; the mix of L and G codes carries it.
  // For 5 the entry 0x19 is 011001, so the left half reads L G G L L G.
  const unsigned parity = ean13 ? kEan13Parity[static_cast<std::size_t>(eanDigitAt(digits, 0))] : 0U;
  for (qsizetype k = 0; k < half; ++k) {
    const int d = eanDigitAt(digits, first + k);
    const bool even = ((parity >> (5 - k)) & 1U) != 0;
    appendBarcodeBits(out, even ? eanGCode(d) : kEanLCodes[static_cast<std::size_t>(d)], 7);
  }
  // The centre guard begins and ends light. With it EAN-13 has 3 + 42 + 5 + 42 + 3 = 95 modules
  // and EAN-8 has 67.
  appendBarcodeBits(out, 0b01010, 5);
  for (qsizetype k = 0; k < half; ++k) appendBarcodeBits(out, eanRCode(eanDigitAt(digits, first + half + k)), 7);
  appendBarcodeBits(out, 0b101, 3);
  return out;
}

// Length, check digit, then characters; answers the digits with their check digit.
QString eanValidated(const QString& data, int fullLength, const QString& name) {
  if (data.size() != fullLength && data.size() != fullLength - 1) throwBarcodeDigitCount(data, fullLength, name);
  // The checksum is compared only for pure digits. Other text falls through to
  // barcodeRequireDigits, which names the wrong character.
  if (data.size() == fullLength && barcodeAllDigits(data)) {
    const int correct = eanCheckDigit(data.left(fullLength - 1));
    if (eanDigitAt(data, fullLength - 1) != correct) throwBarcodeChecksum(data, data.back(), correct, name);
  }
  barcodeRequireDigits(data, name);
  return data.size() == fullLength ? data : data + QString::number(eanCheckDigit(data));
}

// Serves EAN-13, EAN-8 and UPC-A, which differ only in length and in the zero put in front of
// UPC-A.
class EanSymbology final : public BarcodeSymbology {
 public:
  EanSymbology(QString name, int fullLength, bool upcA) : name_(std::move(name)), fullLength_(fullLength), upcA_(upcA) {}
  QString name() const override { return name_; }
  QString humanReadable(const QString& data) const override {
    // Data that can't be encoded is shown unchanged, so asking for the text does not fail where
    // modules would throw.
    try {
      return eanValidated(data, fullLength_, name_);
    } catch (const BarcodeException&) {
      return data;
    }
  }
  std::vector<bool> modules(const QString& data) const override {
    const QString digits = eanValidated(data, fullLength_, name_);
    // A UPC-A is drawn as the EAN-13 with a leading 0, which selects L codes throughout. The check
    // digit stays valid, since a zero adds nothing to the sum.
    return eanModules(upcA_ ? '0' + digits : digits);
  }

 private:
  QString name_;
  int fullLength_;
  bool upcA_;
};

// Works on the 12-digit UPC-A form throughout: from it come the six digits to draw, the number
// system and the check digit.
class UpcESymbology final : public BarcodeSymbology {
 public:
  QString name() const override { return QStringLiteral("UPC E"); }
  QString humanReadable(const QString& data) const override {
    try {
      const QString upcA = validatedUpcA(data);
      return upcA.left(1) + upcAToUpcE(upcA) + upcA.right(1);
    } catch (const BarcodeException&) {
      return data;
    }
  }
  std::vector<bool> modules(const QString& data) const override {
    const QString upcA = validatedUpcA(data);
    const QString six = upcAToUpcE(upcA);
    const int system = eanDigitAt(upcA, 0);
    const int check = eanDigitAt(upcA, 11);
    // Neither the number system nor the check digit is drawn; the L and G mix carries both. For
    // system 1 every choice is flipped: check digit 4 is 101100 in system 0 and 010011 in system
    // 1.
    const unsigned parity = kUpcEParity[static_cast<std::size_t>(check)] ^ (system == 1 ? 0x3FU : 0U);
    std::vector<bool> out;
    appendBarcodeBits(out, 0b101, 3);
    for (int k = 0; k < 6; ++k) {
      const int d = eanDigitAt(six, k);
      const bool even = ((parity >> (5 - k)) & 1U) != 0;
      appendBarcodeBits(out, even ? eanGCode(d) : kEanLCodes[static_cast<std::size_t>(d)], 7);
    }
    // UPC-E has no centre guard and no right half, so the code is 3 + 42 + 6 = 51 modules wide.
    appendBarcodeBits(out, 0b010101, 6);
    return out;
  }

 private:
  // The 12-digit UPC-A number of a content that a UPC-E symbol can carry.
  QString validatedUpcA(const QString& data) const {
    // Nine and ten characters are too long for the short form and too short for the full one.
    if (data.size() == 9 || data.size() == 10)
      throw BarcodeException("Unable to encode " + barcodeQuoted(data) + ", minimum length is 11 for UPC E Barcode");
    QString upcA = data;
    // Up to eight characters are taken as the short form; upcEToUpcA answers an empty string for
    // lengths it doesn't know.
    if (data.size() <= 8) {
      upcA = upcEToUpcA(data);
      if (upcA.isEmpty()) throw BarcodeException("Unable to convert " + barcodeQuoted(data) + " to UPC A Barcode");
    }
    if (upcA.size() != 11 && upcA.size() != 12) throwBarcodeDigitCount(data, 12, name());
    if (upcA.size() == 12 && barcodeAllDigits(upcA)) {
      const int correct = eanCheckDigit(upcA.left(11));
      // Quotes the data as entered, though the check digit was computed on the expanded number.
      if (eanDigitAt(upcA, 11) != correct) throwBarcodeChecksum(data, upcA.back(), correct, name());
    }
    barcodeRequireDigits(upcA, name());
    if (upcA.size() == 11) upcA += QString::number(eanCheckDigit(upcA));
    // Many correct UPC-A numbers lack the zeros needed for the short form. Refusing them here lets
    // the callers count on six digits from upcAToUpcE.
    if (upcAToUpcE(upcA).isEmpty())
      throw BarcodeException("Unable to convert " + barcodeQuoted(data) + " to UPC E Barcode");
    return upcA;
  }
};

// ---------------------------------------------------------------------------------------------
// Interleaved 2 of 5: narrow one module, wide three; a set bit of the five is a wide element.

constexpr std::array<unsigned, 10> kItfPatterns = {0x06, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x0A};

// Digits go in pairs, the first in the bars and the second in the spaces between them. No check
// digit is added.
class ItfSymbology final : public BarcodeSymbology {
 public:
  QString name() const override { return QStringLiteral("ITF"); }
  std::vector<bool> modules(const QString& data) const override {
    barcodeRequireDigits(data, name());
    if (data.size() > kItfMaxDigits) throwBarcodeTooLong(data, kItfMaxDigits, name());
    // An odd count is refused, not padded with a zero, because the last digit would have no
    // partner for the spaces.
    if (data.size() % 2 != 0) throw BarcodeException("ITF barcode can only encode an even number of digits.");
    std::vector<bool> out;
    appendBarcodeWidths(out, "1111");
    for (qsizetype i = 0; i < data.size(); i += 2) {
      const unsigned bars = kItfPatterns[static_cast<std::size_t>(eanDigitAt(data, i))];
      const unsigned spaces = kItfPatterns[static_cast<std::size_t>(eanDigitAt(data, i + 1))];
      // "12" pairs 10001 with 01001: bars 3, 1, 1, 1, 3 and spaces 1, 3, 1, 1, 3, together 18
      // modules.
      for (int k = 4; k >= 0; --k) {
        out.insert(out.end(), ((bars >> k) & 1U) != 0 ? 3 : 1, true);
        out.insert(out.end(), ((spaces >> k) & 1U) != 0 ? 3 : 1, false);
      }
    }
    // Ends with a wide bar, a narrow space and a narrow bar, unlike the start of four narrow
    // elements, so the reading direction can be told.
    appendBarcodeWidths(out, "311");
    return out;
  }
};

}  // namespace

int eanCheckDigit(const QString& digits) {
  int sum = 0;
  const qsizetype n = digits.size();
  // Weights are counted from the right, so the same loop fits 7, 11 and 12 digits: the last digit
  // has weight 3, the one before it 1.
  for (qsizetype i = 0; i < n; ++i) sum += eanDigitAt(digits, n - 1 - i) * (i % 2 == 0 ? 3 : 1);
  // The outer remainder turns 10 into 0 when the sum is a multiple of ten. The sum 46 gives 4.
  return (10 - sum % 10) % 10;
}

// Answers an empty string for anything it can't expand. A given check digit is copied to the end
// without being verified.
QString upcEToUpcA(const QString& data) {
  if (!barcodeAllDigits(data)) return {};
  QString system = QStringLiteral("0");
  QString six;
  QString check;
  if (data.size() == 6) {
    six = data;
  } else if (data.size() == 7 || data.size() == 8) {
    system = data.left(1);
    six = data.mid(1, 6);
    // Empty for seven digits, so the result then has 11 digits and no check digit.
    check = data.mid(7);
  } else {
    return {};
  }
  if (system != u"0" && system != u"1") return {};
  // The sixth digit tells where the dropped zeros belong. 425261 ends in 1, so it becomes 42, 1,
  // 0000, 526, and with system 0 in front 04210000526.
  const QChar last = six.at(5);
  QString body;
  if (last <= u'2') body = six.left(2) + last + "0000" + six.mid(2, 3);
  else if (last == u'3') body = six.left(3) + "00000" + six.mid(3, 2);
  else if (last == u'4') body = six.left(4) + "00000" + six.mid(4, 1);
  else body = six.left(5) + "0000" + last;
  return system + body + check;
}

// The reverse of upcEToUpcA; empty if the number has no short form. A twelfth digit is accepted
// but not read.
QString upcAToUpcE(const QString& upcA) {
  if ((upcA.size() != 11 && upcA.size() != 12) || !barcodeAllDigits(upcA)) return {};
  if (upcA.at(0) != u'0' && upcA.at(0) != u'1') return {};
  const QString m = upcA.mid(1, 5);
  const QString p = upcA.mid(6, 5);
  // For 04210000526 m is 42100 and p is 00526, giving 42 + 526 + 1 = 425261. The order of the
  // rules matters: 42100 with 00000 fits the next rule too, but this one wins and gives 420001.
  if (m.at(2) <= u'2' && m.mid(3) == u"00" && p.left(2) == u"00") return m.left(2) + p.mid(2) + m.at(2);
  if (m.mid(3) == u"00" && p.left(3) == u"000") return m.left(3) + p.mid(3) + '3';
  if (m.at(4) == u'0' && p.left(4) == u"0000") return m.left(4) + p.at(4) + '4';
  // The last digit must be 5 to 9, since 0 to 4 in that place mark the other three rules.
  if (p.left(4) == u"0000" && p.at(4) >= u'5') return m + p.at(4);
  return {};
}

// Each object is created on first use and lives until the program ends, so the reference may be
// kept. They have no changing state and can be shared.
const BarcodeSymbology& code128Symbology() { static const Code128Symbology s; return s; }
const BarcodeSymbology& code39Symbology() { static const Code39Symbology s; return s; }
const BarcodeSymbology& code93Symbology() { static const Code93Symbology s; return s; }
const BarcodeSymbology& ean13Symbology() { static const EanSymbology s(QStringLiteral("EAN 13"), 13, false); return s; }
const BarcodeSymbology& ean8Symbology() { static const EanSymbology s(QStringLiteral("EAN 8"), 8, false); return s; }
const BarcodeSymbology& upcASymbology() { static const EanSymbology s(QStringLiteral("UPC A"), 12, true); return s; }
const BarcodeSymbology& upcESymbology() { static const UpcESymbology s; return s; }
const BarcodeSymbology& itfSymbology() { static const ItfSymbology s; return s; }

}  // namespace features::image_tools
