// SPDX-License-Identifier: LGPL-2.1-or-later
// Transfer-encoding choice, the Outlook switch, unique strings and multipart boundaries.
#include <envolo/headers.h>
#include <envolo/util.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QtGlobal>

#include <atomic>
#include <ctime>
#include <iterator>

namespace {

// Counts of one pass over a body; they decide which transfer encodings can carry it.
struct ByteStatistics
{
    quint32 nuls = 0;
    // Bytes below 0x20 other than NUL, tab, CR and LF, and also 0x7F.
    quint32 controls = 0;
    // Every CR, those of CR LF pairs included; equal to crlfs when no CR stands alone.
    quint32 crs = 0;
    quint32 lfs = 0;
    quint32 crlfs = 0;
    quint32 printables = 0;
    quint32 eightBits = 0;
    quint32 total = 0;
    // In bytes, without the LF or CR LF that ends the line.
    quint32 longestLine = 0;

    // For "ab", CR LF, "c" this gives total 5, printables 3, crs, lfs and crlfs 1 each, and
    // longestLine 2.
    explicit ByteStatistics(const QByteArray &data)
    {
        quint32 lineLength = 0;
        bool lastWasCr = false;
        for (const char ch : data) {
            const uchar c = uchar(ch);
            ++total;
            if (c == '\n') {
                ++lfs;
                // The CR of a CR LF pair belongs to the line end, not to the line.
                if (lastWasCr) {
                    ++crlfs;
                    // Cannot wrap below zero: the CR before this LF was counted into the same
                    // line.
                    --lineLength;
                }
                longestLine = qMax(longestLine, lineLength);
                lineLength = 0;
                lastWasCr = false;
                continue;
            }
            ++lineLength;
            lastWasCr = c == '\r';
            if (c == 0)
                ++nuls;
            else if (c == '\r')
                ++crs;
            else if (c == '\t' || (c >= 0x20 && c <= 0x7E))
                ++printables;
            else if (c >= 0x80)
                ++eightBits;
            else
                ++controls;
        }
        // The last line may have no LF, so it is measured here.
        longestLine = qMax(longestLine, lineLength);
    }

    // The shares are single-precision quotients compared with double constants: a share of
    // exactly 1/5 (or 5/6) rounds to a float just above (below) the constant.
    static double share(quint32 part, quint32 whole) { return double(float(part) / float(whole)); }

    // Line ends must be uniform, all LF or all CR LF, with no lone CR. One control byte in five is
    // already too many, one in six is accepted. Empty data passes, the total being tested before
    // the division.
    bool isTextLike() const
    {
        return longestLine <= 988 && (crlfs == 0 || crlfs == lfs) && crs == crlfs
            && (total == 0 || share(controls, total) <= 0.2);
    }

    // Five printables in six bytes are not enough, six in seven are. Line ends count in the total
    // but not as printables.
    bool prefersQuotedPrintable() const
    {
        return total != 0 && share(printables, total) > 0.8333333333333334;
    }
};

std::atomic<bool> &outlookAttachmentEncoding()
{
    static std::atomic<bool> enabled { false };
    return enabled;
}

// floor(range * r / 2^31) for a draw r in [0, 2^31): a value in [0, range).
quint64 scaledBelow(quint64 range, quint32 draw)
{
    return range * (draw & 0x7fffffffu) >> 31;
}

} // namespace

namespace Envolo {

bool isUsAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x0001 || c.unicode() > 0x007F)
            return false;
    }
    return true;
}

QString nameForEncoding(Headers::contentEncoding encoding)
{
    switch (encoding) {
    case Headers::Enc7Bit:
        return QStringLiteral("7bit");
    case Headers::Enc8Bit:
        return QStringLiteral("8bit");
    case Headers::EncQuotedPrintable:
        return QStringLiteral("quoted-printable");
    case Headers::EncBase64:
        return QStringLiteral("base64");
    case Headers::EncUuencode:
        return QStringLiteral("uuencode");
    case Headers::EncBinary:
        return QStringLiteral("binary");
    }
    // Reached when a number outside the enumeration was cast to the type.
    return QStringLiteral("unknown");
}

QVector<Headers::contentEncoding> encodingsForData(const QByteArray &data)
{
    const ByteStatistics stats(data);
    if (stats.nuls > 0)
        return { Headers::EncBase64 };

    QVector<Headers::contentEncoding> pair;
    if (stats.prefersQuotedPrintable())
        pair = { Headers::EncQuotedPrintable, Headers::EncBase64 };
    else
        pair = { Headers::EncBase64, Headers::EncQuotedPrintable };

    using Encodings = QVector<Headers::contentEncoding>;
    const bool textLike = stats.isTextLike();
    if (stats.eightBits == 0)
        return textLike ? Encodings { Headers::Enc7Bit, Headers::Enc8Bit } + pair : pair;
    return textLike ? Encodings { Headers::Enc8Bit } + pair : Encodings { Headers::EncBase64 };
}

void setUseOutlookAttachmentEncoding(bool violateStandard)
{
    outlookAttachmentEncoding().store(violateStandard, std::memory_order_relaxed);
}

bool useOutlookAttachmentEncoding()
{
    return outlookAttachmentEncoding().load(std::memory_order_relaxed);
}

QByteArray uniqueIdString()
{
    // 61 characters: there is no lower-case "w".
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static_assert(sizeof(alphabet) - 1 == 61, "the alphabet has 61 characters");

    // The divisor first, then the ten characters. Qt's global generator is seeded once per
    // process from the system's entropy and safe across threads; one call takes all draws.
    quint32 draws[11];
    QRandomGenerator::global()->generate(std::begin(draws), std::end(draws));

    const qint64 now = qint64(std::time(nullptr));
    const qint64 divisor = qint64(scaledBelow(1000, draws[0])) + 1;
    const qint64 pid = QCoreApplication::applicationPid();

    char random[10];
    for (int i = 0; i < 10; ++i)
        random[i] = alphabet[scaledBelow(61, draws[i + 1])];

    const quint32 number = quint32(quint64(pid + now / divisor));
    return QByteArray::number(number) + '.' + QByteArray(random, int(sizeof(random)));
}

QByteArray multiPartBoundary()
{
    // At most 8 + 10 + 1 + 10 = 29 characters, well below the 70 that MIME allows a boundary.
    return QByteArrayLiteral("nextPart") + uniqueIdString();
}

} // namespace Envolo
