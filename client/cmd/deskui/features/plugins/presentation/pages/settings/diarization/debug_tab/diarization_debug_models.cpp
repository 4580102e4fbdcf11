#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_models.h"

#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace features::plugin_manager {

namespace {

quint32 diarizationLe32(const QByteArray& b, qsizetype at) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData() + at));
}
quint16 diarizationLe16(const QByteArray& b, qsizetype at) {
  return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData() + at));
}

DiarizationAudioDescription diarizationDescribeWav(const QByteArray& b) {
  DiarizationAudioDescription d;
  d.format = DiarizationAudioFormat::wav;
  qsizetype at = 12;
  while (at + 8 <= b.size()) {
    const QByteArray id = b.mid(at, 4);
    const quint32 size = diarizationLe32(b, at + 4);
    if (id == "fmt " && at + 8 + 16 <= b.size()) {
      d.channels = diarizationLe16(b, at + 10);
      d.sampleRateHz = static_cast<int>(diarizationLe32(b, at + 12));
      return d;
    }
    at += 8 + static_cast<qsizetype>(size) + (size & 1U);
  }
  return d;
}

DiarizationAudioDescription diarizationDescribeFlac(const QByteArray& b) {
  DiarizationAudioDescription d;
  d.format = DiarizationAudioFormat::flac;
  // STREAMINFO is the first metadata block: 20 bits of rate, 3 bits of channels - 1.
  if (b.size() >= 8 + 18 && (static_cast<uchar>(b[4]) & 0x7F) == 0) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + 8);
    d.sampleRateHz = static_cast<int>((p[10] << 12) | (p[11] << 4) | (p[12] >> 4));
    d.channels = ((p[12] >> 1) & 0x07) + 1;
  }
  return d;
}

DiarizationAudioDescription diarizationDescribeOgg(const QByteArray& b) {
  DiarizationAudioDescription d;
  const qsizetype head = b.indexOf("OpusHead");
  if (head < 0 || head > 512) {
    return d;  // Ogg of another codec: not a format the protocol names
  }
  d.format = DiarizationAudioFormat::oggOpus;
  if (head + 16 <= b.size()) {
    d.channels = static_cast<uchar>(b[head + 9]);
    // Opus always decodes at 48 kHz; the header's rate is only the source's.
    d.sampleRateHz = 48000;
  }
  return d;
}

DiarizationAudioDescription diarizationDescribeMp3(const QByteArray& b) {
  DiarizationAudioDescription d;
  qsizetype at = 0;
  if (b.startsWith("ID3") && b.size() >= 10) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    at = 10 + ((p[6] & 0x7F) << 21 | (p[7] & 0x7F) << 14 | (p[8] & 0x7F) << 7 | (p[9] & 0x7F));
  }
  for (qsizetype i = at; i + 4 <= b.size() && i < at + 4096; ++i) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + i);
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) {
      continue;
    }
    const int version = (p[1] >> 3) & 0x03;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 0x03;
    const int rateIndex = (p[2] >> 2) & 0x03;
    if (version == 1 || layer == 0 || rateIndex == 3) {
      continue;
    }
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const int divisor = version == 3 ? 1 : (version == 2 ? 2 : 4);
    d.format = DiarizationAudioFormat::mp3;
    d.sampleRateHz = kRates[rateIndex] / divisor;
    d.channels = ((p[3] >> 6) & 0x03) == 3 ? 1 : 2;
    return d;
  }
  return d;
}

}  // namespace

namespace {

DiarizationAudioDescription diarizationDescribeBytes(const QByteArray& bytes, const QString& fileName) {
  if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE") {
    return diarizationDescribeWav(bytes);
  }
  if (bytes.startsWith("fLaC")) {
    return diarizationDescribeFlac(bytes);
  }
  if (bytes.startsWith("OggS")) {
    return diarizationDescribeOgg(bytes);
  }
  const auto mp3 = diarizationDescribeMp3(bytes);
  if (mp3.format == DiarizationAudioFormat::mp3) {
    return mp3;
  }
  if (QFileInfo(fileName).suffix().compare(QLatin1String("pcm"), Qt::CaseInsensitive) == 0) {
    return {DiarizationAudioFormat::pcmS16le, 0, 0};
  }
  return {};
}

}  // namespace

DiarizationAudioDescription describeDiarizationAudio(const QByteArray& bytes, const QString& fileName) {
  auto d = diarizationDescribeBytes(bytes, fileName);
  // What the bytes do not tell is declared as 16 kHz mono WAV, never as 0 Hz and 0 channels.
  if (d.format == DiarizationAudioFormat::unspecified) {
    d.format = DiarizationAudioFormat::wav;
  }
  if (d.sampleRateHz <= 0) {
    d.sampleRateHz = 16000;
  }
  if (d.channels <= 0) {
    d.channels = 1;
  }
  return d;
}

DiarizationExtractRequest buildExtractEmbeddingRequest(const QString& requestId, const QByteArray& bytes,
                                                       const QString& fileName) {
  const auto described = describeDiarizationAudio(bytes, fileName);
  return DiarizationExtractRequest{requestId, bytes, described.sampleRateHz, described.channels, described.format};
}

double diarizationCosineSimilarity(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size() || a.empty()) {
    return 0;
  }
  double dot = 0;
  double normA = 0;
  double normB = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    dot += static_cast<double>(a[i]) * b[i];
    normA += static_cast<double>(a[i]) * a[i];
    normB += static_cast<double>(b[i]) * b[i];
  }
  if (normA == 0 || normB == 0) {
    return 0;
  }
  return dot / (std::sqrt(normA) * std::sqrt(normB));
}

QList<SimilarityRow> buildSimilarityMatrix(const QList<EmbeddingEntry>& entries) {
  QList<SimilarityRow> rows;
  for (int i = 0; i < entries.size(); ++i) {
    for (int j = i + 1; j < entries.size(); ++j) {
      const double s = diarizationCosineSimilarity(entries[i].embedding, entries[j].embedding);
      rows.push_back({i, j, s, s > 0.75});
    }
  }
  return rows;
}

QString similarityText(double similarity) {
  return std::isnan(similarity) ? QStringLiteral("NaN") : QString::number(similarity, 'f', 4);
}

std::vector<float> embeddingBarSamples(const std::vector<float>& values) {
  std::vector<float> samples;
  const auto n = static_cast<qsizetype>(values.size());
  if (n == 0) {
    return samples;
  }
  const qsizetype step = std::clamp<qsizetype>((n + 199) / 200, 1, n);
  for (qsizetype i = 0; i < n; i += step) {
    samples.push_back(values[static_cast<std::size_t>(i)]);
  }
  return samples;
}

QString embeddingTopTenText(const std::vector<float>& values) {
  QStringList shown;
  for (std::size_t i = 0; i < values.size() && i < 10; ++i) {
    shown.push_back(QString::number(values[i], 'f', 4));
  }
  return shown.join(QStringLiteral(", ")) + QStringLiteral("...");
}

QString embeddingClipboardText(const std::vector<float>& values) {
  QStringList all;
  all.reserve(static_cast<qsizetype>(values.size()));
  for (const float v : values) {
    all.push_back(QString::number(v, 'f', 6));
  }
  return QLatin1Char('[') + all.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace features::plugin_manager
