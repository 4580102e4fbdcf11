#pragma once

// The picture entry points as they run in the process that reads the bytes: the reader process
// (client/cmd/reader), where the per-format readers decode. App's own calls of checkPicture,
// decodeCheckedPicture, readPicture, readPictureHeader and pictureDataIsWhole (picture_cap.h,
// picture_reader.h, picture_data.h) go to
// the reader; in the reader (once setPicturesReadHere is called) they are these. Any thread.

#include "core/file/picture_cap.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"

namespace core::file {

// This process reads pictures itself (the reader's first call): the entry points run here.
void setPicturesReadHere();
[[nodiscard]] bool picturesReadHere();

namespace here {

[[nodiscard]] PictureCheck checkPicture(const PictureSource& source, const PictureLimits& limits = {});
[[nodiscard]] CheckedPicture decodeCheckedPicture(const PictureSource& source, const PictureDecodeOptions& options = {});
[[nodiscard]] std::optional<PictureHeader> readPictureHeader(const PictureSource& source, const QByteArray& format);
[[nodiscard]] PictureRead readPicture(const PictureSource& source, const QByteArray& format, const PictureReadRequest& request);
[[nodiscard]] PictureRowsOpened openPictureRows(const PictureSource& source, const PictureRowsAsk& ask);
[[nodiscard]] std::optional<JpegFrame> readJpegFrame(const PictureSource& source);
[[nodiscard]] bool pictureDataIsWhole(const PictureSource& source, const QByteArray& format);

}  // namespace here

}  // namespace core::file
