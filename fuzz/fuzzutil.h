// SPDX-License-Identifier: LGPL-2.1-or-later
// Shared bits of the fuzz targets: quiet logging, hard checks, exact-size buffers.
#ifndef ENVOLO_FUZZUTIL_H
#define ENVOLO_FUZZUTIL_H

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace FuzzUtil {

// Diagnostics about malformed input are expected by the thousand; writing them would make
// the run crawl and bury the one report that matters.
inline void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

inline void quietLogging()
{
    qInstallMessageHandler(dropMessage);
}

// A broken invariant is a finding: say which, then abort so libFuzzer keeps the input.
inline void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// @p bytes with everything but printable ASCII written as \n or \xNN, for a report.
inline QByteArray printable(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        if (c == '\n')
            out += "\\n";
        else if (c >= 0x20 && c < 0x7f && c != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    }
    return out;
}

inline void checkEqual(const QByteArray &got, const QByteArray &want, const char *what)
{
    if (got != want) {
        std::fprintf(stderr,
            "fuzz check failed: %s\n  got  (%d bytes): %s\n  want (%d bytes): %s\n", what,
            int(got.size()), printable(got.left(400)).constData(), int(want.size()),
            printable(want.left(400)).constData());
        std::abort();
    }
}

// A heap block of exactly @p size bytes, so that AddressSanitizer sees a write one past its
// end (a QByteArray has room for a terminating NUL and often more).
inline std::unique_ptr<char[]> exactBuffer(size_t size)
{
    return std::unique_ptr<char[]>(new char[size]);
}

} // namespace FuzzUtil

#endif
