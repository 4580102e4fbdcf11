/*
 * Defines the client's white space and builds trimming, blank tests, caseless search and text
 * lengths on QStringView. The trims and isBlank share two scans, one from each end, that ask
 * isTrimSpace, so a change to the set reaches them all.
 */
#include "core/utils/text_rules.h"

namespace core::utils {

bool isPatternSpace(QChar c) {
  const char16_t u = c.unicode();
  if ((u >= 0x0009 && u <= 0x000D) || u == 0x0020 || u == 0x00A0) {
    return true;
  }
  // Ends the test early for common letters: no member of the set lies between U+00A0 and U+1680.
  if (u < 0x1680) {
    return false;
  }
  return u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 ||
         u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

bool isTrimSpace(QChar c) {
  return c.unicode() == 0x0085 || isPatternSpace(c);
}

namespace {

qsizetype firstKept(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && isTrimSpace(text[i])) {
    ++i;
  }
  return i;
}

// The lower bound matters for blank text: firstKept then answers size(), and a scan running below
// it would give trimmed a negative length.
qsizetype endKept(QStringView text, qsizetype from) {
  qsizetype end = text.size();
  while (end > from && isTrimSpace(text[end - 1])) {
    --end;
  }
  return end;
}

}  // namespace

QString trimmed(QStringView text) {
  const qsizetype begin = firstKept(text);
  return text.mid(begin, endKept(text, begin) - begin).toString();
}

QString trimmedLeft(QStringView text) {
  return text.mid(firstKept(text)).toString();
}

QString trimmedRight(QStringView text) {
  return text.left(endKept(text, 0)).toString();
}

bool isBlank(QStringView text) {
  return firstKept(text) == text.size();
}

bool containsIgnoreCase(QStringView haystack, QStringView needle) {
  if (needle.isEmpty()) {
    return true;
  }
  // Both sides are copied and lower-cased in full by Unicode rules, so "ÄPFEL" contains "äpf".
  return haystack.toString().toLower().contains(needle.toString().toLower());
}

qsizetype utf16Length(QStringView text) {
  return text.size();
}

qsizetype codePointLength(QStringView text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A high and a low surrogate together count once, and the extra step skips the low half. An
    // unpaired half falls through and counts by itself.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
    }
    ++count;
  }
  return count;
}

}  // namespace core::utils
