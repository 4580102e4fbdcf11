#include "features/voice_production/domain/models/chapter_text.h"

#include "core/file/outside_file.h"

#include <QStringDecoder>

namespace features::voice_production {

namespace {

// A surrogate without its partner: the decoders let it through, and no other encoding can hold it.
bool hasLoneSurrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      return true;
    }
  }
  return false;
}

std::optional<QString> decodeWith(QStringDecoder decoder, const QByteArray& bytes) {
  if (!decoder.isValid()) return std::nullopt;
  QString text = decoder(bytes);
  if (decoder.hasError() || hasLoneSurrogate(text)) return std::nullopt;
  return text;
}

// Control characters other than tab, line feed, carriage return and form feed: a binary file.
bool looksBinary(const QString& text) {
  qsizetype odd = 0;
  for (const QChar c : text) {
    const auto u = c.unicode();
    if (u == 0 || (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f')) ++odd;
  }
  return odd > 0 && odd * 100 > text.size();
}

}  // namespace

ChapterTextRead decodeChapterText(const QByteArray& bytes) {
  if (bytes.size() > kMaxChapterTextBytes * 2) return {{}, ChapterTextProblem::tooLarge};
  std::optional<QString> text;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    text = decodeWith(QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless), bytes.mid(3));
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    text = decodeWith(QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                                     QStringDecoder::Flag::Stateless),
                      bytes.mid(2));
  } else {
    text = decodeWith(QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless), bytes);
    if (!text) text = decodeWith(QStringDecoder("GB18030", QStringDecoder::Flag::Stateless), bytes);
  }
  if (!text || looksBinary(*text)) return {{}, ChapterTextProblem::notText};
  if (chapterTextTooLarge(*text)) return {{}, ChapterTextProblem::tooLarge};
  return {*text, std::nullopt};
}

ChapterTextRead readChapterTextFile(const QString& path) {
  // Through the one opener: a pipe or a device is no text, and one that changed while it was read
  // is not taken either.
  try {
    return decodeChapterText(core::file::readOutsideFile(path, kMaxChapterTextBytes * 2));
  } catch (const core::file::LocalFileError& e) {
    return {{}, e.cause() == core::file::LocalFailureCause::tooLarge ? ChapterTextProblem::tooLarge : ChapterTextProblem::unreadable};
  }
}

bool chapterTextTooLarge(const QString& text) {
  // A UTF-8 character takes at most three bytes per UTF-16 unit; count exactly only near the limit.
  if (text.size() * 3 <= kMaxChapterTextBytes) return false;
  return text.toUtf8().size() > kMaxChapterTextBytes;
}

bool hasVisibleText(const QString& text) {
  for (const QChar c : text) {
    if (!c.isSpace() && c != QChar(0xFEFF)) return true;
  }
  return false;
}

}  // namespace features::voice_production
