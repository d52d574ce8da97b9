// SPDX-License-Identifier: LGPL-2.1-or-later
// The blank and white-space bytes, one definition for Tessara and Envolo (not installed).
#ifndef TESSARA_BLANKS_P_H
#define TESSARA_BLANKS_P_H

namespace Tessara {
namespace Internal {

/// A blank: SP or HT.
constexpr bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

/// White space: a blank, CR or LF.
constexpr bool isWhiteSpace(char ch)
{
    return isBlank(ch) || ch == '\r' || ch == '\n';
}

} // namespace Internal
} // namespace Tessara

#endif
