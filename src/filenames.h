// SPDX-License-Identifier: LGPL-2.1-or-later
// File names of attachments: the one the sender proposes, and a safe one to save under.
#ifndef ENVOLO_FILENAMES_H
#define ENVOLO_FILENAMES_H

#include <envolo/envolo_export.h>

#include <QString>

namespace Envolo {

class Content;

/// The file name the sender gave @p attachment: the "filename" parameter of its
/// Content-Disposition, else the "name" parameter of its Content-Type; empty when it has
/// neither or @p attachment is null. The name comes from the sender: pass it through
/// safeFileName() before it touches a file system. Adds no header to @p attachment.
ENVOLO_EXPORT QString attachmentFileName(Content *attachment);

/// A name that is safe to create in a directory of one's choosing, made from the name
/// @p proposed by a sender: the last path component ("/" and "\" both separate), without a
/// drive letter, trimmed, and cut to 240 bytes of UTF-8 keeping a short extension.
/// @p fallback, returned as it is, when nothing is left of it, when it is "." or "..", or
/// when it holds a control character or a bidirectional formatting character (which can
/// make "gpj.exe" read as "exe.jpg").
ENVOLO_EXPORT QString safeFileName(const QString &proposed, const QString &fallback);

} // namespace Envolo

#endif
