#pragma once

// Small pictures written at test time by the tools people make pictures with (ImageMagick's
// convert, ffmpeg, libtiff's tiffcp), one of each kind those tools write by default or on a common
// option: TIFF plain, LZW, Deflate, PackBits, JPEG-in-TIFF, tiled, BigTIFF; JPEG baseline and
// progressive; PNG of 8 and 16 bits, palette, grey and alpha; GIF, BMP, WebP. A picture that every
// tool taking its format must read to a success.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace deskui_testing {

struct CommonToolPicture final {
  QString name;     // what made it, for the failure message
  QString path;
  QByteArray format;  // as pictureFormatOf names it
  QSize size;
};

// Runs a program; the error output on a failure, empty on success.
inline QString runCommonTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return program + QStringLiteral(" ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
           QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
  }
  return {};
}

// The pictures, made in `folder`; `problems` gets a line for each one a tool could not make.
inline std::vector<CommonToolPicture> makeCommonToolPictures(const QString& folder, QStringList& problems) {
  const QDir dir(folder);
  std::vector<CommonToolPicture> out;
  const QSize size(64, 48);
  // A gradient with a bright corner: every decode of it has varied pixels to compare.
  const QStringList scene{QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("gradient:red-blue"),
                          QStringLiteral("-fill"), QStringLiteral("yellow"), QStringLiteral("-draw"),
                          QStringLiteral("rectangle 0,0 15,11")};
  const auto magick = [&](const char* name, const char* format, QStringList options, const char* target, QSize made = {}) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QStringList arguments = scene;
    arguments << options << QString::fromLatin1(target) + path;
    const QString problem = runCommonTool(QStringLiteral("convert"), arguments);
    if (!problem.isEmpty()) {
      problems << problem;
      return;
    }
    out.push_back({QStringLiteral("convert ") + QString::fromLatin1(name), path, format, made.isValid() ? made : size});
  };
  magick("im-plain.tif", "tiff", {QStringLiteral("-compress"), QStringLiteral("none")}, "");
  magick("im-lzw.tif", "tiff", {QStringLiteral("-compress"), QStringLiteral("lzw")}, "");
  magick("im-deflate.tif", "tiff", {QStringLiteral("-compress"), QStringLiteral("zip")}, "");
  magick("im-packbits.tif", "tiff", {QStringLiteral("-compress"), QStringLiteral("rle")}, "");
  magick("im-jpeg.tif", "tiff", {QStringLiteral("-compress"), QStringLiteral("jpeg")}, "");
  magick("im-tiled.tif", "tiff", {QStringLiteral("-define"), QStringLiteral("tiff:tile-geometry=16x16")}, "");
  magick("im-big.tif", "tiff", {}, "TIFF64:");
  magick("im-8bit.tif", "tiff", {QStringLiteral("-depth"), QStringLiteral("8")}, "");
  magick("im-grey.tif", "tiff", {QStringLiteral("-colorspace"), QStringLiteral("Gray")}, "");
  magick("im-alpha.tif", "tiff", {QStringLiteral("-alpha"), QStringLiteral("set"), QStringLiteral("-channel"),
                                  QStringLiteral("A"), QStringLiteral("-evaluate"), QStringLiteral("set"),
                                  QStringLiteral("60%")},
         "");
  {
    // A 16 × 16 TIFF, the smallest the tools usually see.
    const QString path = dir.filePath(QStringLiteral("im-16.tif"));
    const QString problem = runCommonTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("16x16"),
                                                                      QStringLiteral("gradient:green-white"), path});
    if (problem.isEmpty()) {
      out.push_back({QStringLiteral("convert im-16.tif"), path, "tiff", QSize(16, 16)});
    } else {
      problems << problem;
    }
  }
  magick("im-baseline.jpg", "jpeg", {QStringLiteral("-quality"), QStringLiteral("90")}, "");
  magick("im-progressive.jpg", "jpeg", {QStringLiteral("-interlace"), QStringLiteral("Plane")}, "");
  magick("im-grey.jpg", "jpeg", {QStringLiteral("-colorspace"), QStringLiteral("Gray")}, "");
  magick("im-rgb8.png", "png", {}, "PNG24:");
  magick("im-rgb16.png", "png", {QStringLiteral("-depth"), QStringLiteral("16")}, "PNG48:");
  magick("im-palette.png", "png", {}, "PNG8:");
  magick("im-grey.png", "png", {QStringLiteral("-colorspace"), QStringLiteral("Gray")}, "");
  magick("im-grey16.png", "png", {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-depth"),
                                  QStringLiteral("16")},
         "");
  magick("im-alpha.png", "png", {QStringLiteral("-alpha"), QStringLiteral("set"), QStringLiteral("-channel"),
                                 QStringLiteral("A"), QStringLiteral("-evaluate"), QStringLiteral("set"), QStringLiteral("60%")},
         "PNG32:");
  magick("im.gif", "gif", {}, "");
  magick("im.bmp", "bmp", {}, "BMP3:");
  magick("im.webp", "webp", {}, "");
  magick("im-lossless.webp", "webp", {QStringLiteral("-define"), QStringLiteral("webp:lossless=true")}, "");

  const auto ffmpeg = [&](const char* name, const char* format, QStringList options) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QStringList arguments{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                          QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=64x48"),
                          QStringLiteral("-frames:v"), QStringLiteral("1")};
    arguments << options << path;
    const QString problem = runCommonTool(QStringLiteral("ffmpeg"), arguments);
    if (!problem.isEmpty()) {
      problems << problem;
      return;
    }
    out.push_back({QStringLiteral("ffmpeg ") + QString::fromLatin1(name), path, format, size});
  };
  ffmpeg("ff.tif", "tiff", {});
  ffmpeg("ff.jpg", "jpeg", {});
  ffmpeg("ff.png", "png", {});
  ffmpeg("ff.bmp", "bmp", {});
  ffmpeg("ff.gif", "gif", {});

  // libtiff's own copier, from the plain TIFF above: strips of a few rows, and tiles.
  const QString plain = dir.filePath(QStringLiteral("im-8bit.tif"));
  const auto tiffcp = [&](const char* name, QStringList options) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QStringList arguments = options;
    arguments << plain << path;
    const QString problem = runCommonTool(QStringLiteral("tiffcp"), arguments);
    if (!problem.isEmpty()) {
      problems << problem;
      return;
    }
    out.push_back({QStringLiteral("tiffcp ") + QString::fromLatin1(name), path, "tiff", size});
  };
  tiffcp("tc-lzw-pred.tif", {QStringLiteral("-c"), QStringLiteral("lzw:2"), QStringLiteral("-r"), QStringLiteral("5")});
  tiffcp("tc-deflate.tif", {QStringLiteral("-c"), QStringLiteral("zip")});
  tiffcp("tc-tiled.tif", {QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("16"), QStringLiteral("-l"), QStringLiteral("16")});
  tiffcp("tc-big.tif", {QStringLiteral("-8")});
  tiffcp("tc-separate.tif", {QStringLiteral("-p"), QStringLiteral("separate")});
  return out;
}

}  // namespace deskui_testing
