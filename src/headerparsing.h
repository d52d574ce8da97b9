// SPDX-License-Identifier: LGPL-2.1-or-later
// The grammar of header values: tokens, encoded words, addresses, parameters, dates.
#ifndef ENVOLO_HEADERPARSING_H
#define ENVOLO_HEADERPARSING_H

#include <envolo/envolo_export.h>

#include <QByteArray>

namespace Envolo {
namespace Headers {
class Base;
}

namespace HeaderParsing {

// ---- Head splitting -----------------------------------------------------------------------

/// Splits @p input (LF line ends) at its first empty line: @p head gets everything up to and
/// including the LF before it, @p body everything after it (a body that starts with an LF
/// gets one more in front). Without an empty line all of @p input is the head.
ENVOLO_EXPORT void extractHeaderAndBody(const QByteArray &input, QByteArray &head,
                                        QByteArray &body);
/// The first header of @p head, owned by the caller, with its bytes and closing LF removed
/// from @p head; null, and @p head cleared, when @p head holds no further header.
ENVOLO_EXPORT Headers::Base *extractFirstHeader(QByteArray &head);

} // namespace HeaderParsing
} // namespace Envolo

#endif
