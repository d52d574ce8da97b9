// SPDX-License-Identifier: LGPL-2.1-or-later
// Growth of the cost with the size of hostile input: every shape of tests/hostileshapes.h
// (and a few more) is timed at the sizes n, 2n, 4n and 8n, and the time ratio of each doubling
// is printed with their mean. A ratio near 2 is linear; clearly above it (a scan per item, a
// copy per level) is a finding. Exits with 1 when a mean is above 2.3.
//
// Usage: scaling [--scale F] [SHAPE...]   (--scale multiplies every base size; default 1)
#include "hostileshapes.h"
#include "parsers/multipartsplitter.h"
#include "parsers/nonmimeparser.h"

#include <envolo/headerparsing.h>
#include <envolo/message.h>
#include <envolo/util.h>
#include <tessara/codecs.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace Envolo;

// Measures how run time grows as generated input doubles in size. The table from shapes pairs an
// input builder with the function to time; main picks rows, scales their base size and hands them
// to timesOf, which returns the best time for each size. From these main derives the ratios,
// prints a row and remembers the worst mean for the exit code. The functions before the table are
// the timed workloads, and they drop their results because only the time counts.
struct Shape
{
    // Printed in the first column and matched against the command line as a whole word, with case.
    const char *name;
    int base; // n
    // Gets the number of units, not of bytes, and is called outside the timed section.
    std::function<QByteArray(int)> make;
    std::function<void(const QByteArray &)> run;
};

// What a mail program does with a message it was handed: parse it, write it out again.
void messageRoundTrip(const QByteArray &input)
{
    // The message is local, so freeing its whole tree is part of the measured time, here and in
    // the other workloads that build one.
    Message message;
    message.setContent(input);
    message.parse();
    message.assemble();
    message.encodedContent(/*useCrLf=*/false);
}

void frozenRoundTrip(const QByteArray &input)
{
    Message message;
    // Set before the content is given and parsed. Unlike messageRoundTrip, this path has no
    // assemble step, so the paired rows of the table compare the two on equal input.
    message.setFrozen(true);
    message.setContent(input);
    message.parse();
    message.encodedContent(/*useCrLf=*/false);
}

// Reading every node's body as a mail program shows it.
void decodeEveryNode(const QByteArray &input)
{
    Message message;
    message.setContent(input);
    message.parse();
    QVector<Content *> nodes { &message };
    // The list grows while it is walked: each node appends its children, and size() is read again
    // on every turn. An index stays valid when the append reallocates, where an iterator would
    // not. The nodes belong to the message and must not be deleted here.
    for (int i = 0; i < nodes.size(); ++i) {
        nodes += nodes.at(i)->contents();
        nodes.at(i)->decodedContent();
        nodes.at(i)->decodedText(/*trimText=*/false, /*removeTrailingNewlines=*/false);
    }
    message.attachments();
    message.mainBodyPart(QByteArray());
}

// Takes the text just as nestedComment returns it; the comment-in-from shape puts a "(" before the
// same text to make a whole header of it.
void comment(const QByteArray &input)
{
    const char *scursor = input.constData();
    QString result;
    HeaderParsing::parseComment(scursor, input.constData() + input.size(), result,
        /*crlf=*/false, /*save=*/true);
}

void parameters(const QByteArray &input)
{
    const char *scursor = input.constData();
    QMap<QString, QString> result;
    HeaderParsing::parseParameterList(scursor, input.constData() + input.size(), result,
        /*crlf=*/false);
}

void addressList(const QByteArray &input)
{
    const char *scursor = input.constData();
    QVector<Types::Address> result;
    HeaderParsing::parseAddressList(scursor, input.constData() + input.size(), result,
        /*crlf=*/false);
}

QByteArray header(const char *name, const QByteArray &unit, int count)
{
    // The last argument is a length in bytes: "abc " with a count of 100000 asks for 400000. This
    // keeps n the number of repeats for every unit, whatever its length.
    return HostileShapes::longHeaderLine(name, unit, unit.size() * count);
}

std::vector<Shape> shapes()
{
    using namespace HostileShapes;
    // The inner function keeps only the pointer, so the unit has to outlive the table; string
    // literals do.
    const auto repeat
        = [](const char *unit) { return [unit](int n) { return QByteArray(unit).repeated(n); }; };
    const auto sectionsInContentType
        = [](int n) { return "Content-Type: text/plain" + rfc2231Sections(n) + "\n\nx\n"; };
    const auto filesInBody = [](int n) { return "Subject: files\n\n" + uuencodedBlocks(n); };
    return {
        { "nested-multipart", 1000, nestedMultipart, messageRoundTrip },
        { "nested-multipart-frozen", 1000, nestedMultipart, frozenRoundTrip },
        { "nested-message", 1000, nestedMessage, messageRoundTrip },
        { "nested-message-frozen", 1000, nestedMessage, frozenRoundTrip },
        { "many-headers", 25000, manyHeaders, messageRoundTrip },
        { "many-parts", 10000, manyParts, messageRoundTrip },
        { "many-parts-frozen", 10000, manyParts, frozenRoundTrip },
        { "one-char-boundary", 10000, oneCharBoundary, messageRoundTrip },
        { "long-subject", 100000, [](int n) { return header("Subject", "abc ", n); },
            messageRoundTrip },
        { "long-subject-8bit", 100000, [](int n) { return header("Subject", "\xe4\xf6\xfc ", n); },
            messageRoundTrip },
        { "long-unknown-header", 100000, [](int n) { return header("X-Long", "abc ", n); },
            messageRoundTrip },
        { "folded-subject", 100000, [](int n) { return header("Subject", "abc\n ", n); },
            messageRoundTrip },
        { "encoded-words", 20000, [](int n) { return header("Subject", "=?utf-8?q?=C3=A4?= ", n); },
            messageRoundTrip },
        { "unclosed-encoded-words", 50000,
            [](int n) { return header("Subject", "=?utf-8?q?a ", n); }, messageRoundTrip },
        { "long-to", 10000, [](int n) { return header("To", "Some Name <a.b@c.example>, ", n); },
            messageRoundTrip },
        { "to-group-members", 10000,
            [](int n) { return "To: g: " + QByteArray("a@b.c, ").repeated(n) + "x@y.z;\n\n"; },
            messageRoundTrip },
        { "long-references", 10000,
            [](int n) { return header("References", "<a.b@c.example> ", n); }, messageRoundTrip },
        { "long-newsgroups", 20000, [](int n) { return header("Newsgroups", "a.b.c,", n); },
            messageRoundTrip },
        { "long-content-type-name", 100000,
            [](int n) {
                // One parameter with a value of 4n characters, whereas many-parameters below has n
                // parameters with short values.
                return "Content-Type: text/plain; name=\"" + QByteArray("abc ").repeated(n)
                    + "\"\n\nbody\n";
            },
            messageRoundTrip },
        { "many-parameters", 5000,
            [](int n) {
                QByteArray list = "Content-Type: text/plain";
                // The number makes each name distinct: n = 3 gives "; p0=v; p1=v; p2=v". With
                // equal names the parameters could collapse into one map entry and the growth
                // would not be seen.
                for (int i = 0; i < n; ++i)
                    list += "; p" + QByteArray::number(i) + "=v";
                return list + "\n\nbody\n";
            },
            messageRoundTrip },
        { "keywords", 20000, [](int n) { return header("Keywords", "word, \"quoted word\", ", n); },
            messageRoundTrip },
        { "empty-groups", 20000, [](int n) { return header("To", "g:;, ", n); }, messageRoundTrip },
        { "bidi-in-name", 20000,
            [](int n) {
                // Each unit decodes to U+202E, a right-to-left override, and an "a". No override
                // is closed, so n of them are open at the end of the name.
                return "From: =?utf-8?q?" + QByteArray("=E2=80=AEa").repeated(n)
                    + "?= <a@b.c>\n\nx\n";
            },
            messageRoundTrip },
        { "bidi-text", 100000,
            [](int n) {
                // The literal is split because a hex escape takes in every hex digit that follows,
                // so "\xae" would swallow the "a". Here each U+202E is closed by a U+202C, unlike
                // in bidi-in-name.
                return QByteArray("\xe2\x80\xae"
                                  "a\xe2\x80\xac")
                    .repeated(n);
            },
            [](const QByteArray &in) {
                // The conversion from UTF-8 is timed along with the two calls.
                const QString text = QString::fromUtf8(in);
                removeBidiControlChars(text);
                balanceBidiState(text);
            } },
        { "qp-body", 100000,
            [](int n) {
                // Each unit decodes to "abc=def ", as both line ends are soft breaks. The decoded
                // body is thus a single line of 8n characters.
                return "Content-Transfer-Encoding: quoted-printable\n\n"
                    + QByteArray("abc=3D=\ndef =\n").repeated(n);
            },
            decodeEveryNode },
        { "base64-parts", 2000,
            [](int n) {
                // Gives n attachments of three bytes each ("QUJD" is "ABC"), so the cost per part
                // outweighs that of decoding.
                return "Content-Type: multipart/mixed; boundary=b\n\n"
                    + QByteArray("--b\nContent-Type: application/octet-stream\n"
                                 "Content-Transfer-Encoding: base64\n"
                                 "Content-Disposition: attachment; filename=a.bin\n\nQUJD\n")
                          .repeated(n)
                    + "--b--\n";
            },
            decodeEveryNode },
        { "message-parts", 2000,
            [](int n) {
                return "Content-Type: multipart/digest; boundary=b\n\n"
                    + QByteArray("--b\nContent-Type: message/rfc822\n\nSubject: s\n\nx\n")
                          .repeated(n)
                    + "--b--\n";
            },
            decodeEveryNode },
        { "head-only", 100000, [](int n) { return QByteArray("X-A: b\n").repeated(n); },
            messageRoundTrip },
        { "huge-preamble", 40000,
            [](int n) {
                // The preamble lines begin with two dashes and contain "--b" further on, yet none
                // is a delimiter, as that has to stand at the start of the line. One real part
                // follows, then n lines of epilogue.
                return "Content-Type: multipart/mixed; boundary=b\n\n"
                    + QByteArray("-- b --b- text\n").repeated(n) + "--b\n\nx\n--b--\n"
                    + QByteArray("epilogue\n").repeated(n);
            },
            messageRoundTrip },
        { "long-line-no-blanks", 200000, [](int n) { return header("X-Long", "abcd", n); },
            messageRoundTrip },
        { "rfc2231-sections", 2500, rfc2231Sections, parameters },
        { "rfc2231-in-content-type", 2500, sectionsInContentType, messageRoundTrip },
        // Up to hundreds of thousands of sections, where a tree of keys outgrew the caches.
        { "rfc2231-many-sections", 25000, sectionsInContentType, messageRoundTrip },
        { "nested-comment", 50000, nestedComment, comment },
        { "comment-in-from", 20000,
            [](int n) { return "From: " + nestedComment(n).prepend("(") + " a@b.c\n\nx\n"; },
            messageRoundTrip },
        { "quoted-pairs", 100000,
            [](int n) { return "From: \"" + QByteArray("\\\"").repeated(n) + "\" <a@b.c>\n\nx\n"; },
            messageRoundTrip },
        { "address-list-commas", 100000, repeat(","), addressList },
        { "address-list-angles", 100000, repeat("<"), addressList },
        { "uuencode-back-to-back", 2000, [](int n) { return uuencodedBlocks(n); },
            [](const QByteArray &in) { Parser::UUEncoded(in, QByteArray()).parse(); } },
        { "uuencode-in-body", 2000, filesInBody, messageRoundTrip },
        // Up to a hundred thousand files: the heap of every part decides.
        { "uuencode-many-files", 16000, filesInBody, messageRoundTrip },
        { "uuencode-begin-lines", 20000, repeat("begin 644 x\n"),
            [](const QByteArray &in) { Parser::UUEncoded(in, QByteArray()).parse(); } },
        { "yenc-begin-lines", 20000, repeat("=ybegin line=1 size=1 name=x\n"),
            [](const QByteArray &in) { Parser::YENCEncoded(in).parse(); } },
        { "yenc-body", 200000,
            [](int n) {
                // Both size fields state the true length, 4n, since no byte of the body is an
                // escape. The data is one line, however long, whatever the line field says.
                return "=ybegin line=128 size=" + QByteArray::number(n * 4) + " name=a.bin\n"
                    + QByteArray("abcd").repeated(n) + "\n=yend size=" + QByteArray::number(n * 4)
                    + "\n";
            },
            [](const QByteArray &in) { Parser::YENCEncoded(in).parse(); } },
        { "base64-decode", 250000, repeat("QUJD"),
            [](const QByteArray &in) { Tessara::base64Decode(in); } },
        { "qp-decode", 250000, repeat("=41="),
            [](const QByteArray &in) { Tessara::quotedPrintableDecode(in); } },
        { "rfc2047-decode", 50000, repeat("=?utf-8?b?w6Q=?= "),
            [](const QByteArray &in) {
                // Each unit is one encoded word for a single letter: "w6Q=" stands for the bytes
                // C3 A4, an a with diaeresis in UTF-8.
                Tessara::decodeRFC2047String(in, nullptr, QByteArray(), Tessara::NoOption);
            } },
    };
}

// The fastest of several runs at each size, in seconds: the least disturbed by other load on
// the machine. The sizes take turns, so that a slow spell hits all of them alike.
std::vector<double> timesOf(const Shape &shape, int n, int sizes)
{
    std::vector<QByteArray> inputs;
    // With four sizes this makes n, 2n, 4n and 8n, all before the clock starts. The largest must
    // still fit an int.
    for (int k = 0; k < sizes; ++k)
        inputs.push_back(shape.make(n << k));
    // The start value, 1e9 seconds, is above any real run, so the first round replaces it.
    std::vector<double> best(size_t(sizes), 1e9);
    QElapsedTimer total;
    total.start();
    // Three rounds are run however slow they are; up to six more start while less than two seconds
    // have passed. Rounds of 0.5 s give four, rounds of 5 s give three. The limit is checked
    // between rounds only, so every size gets the same number of runs.
    for (int round = 0; round < 9 && (round < 3 || total.elapsed() < 2000); ++round) {
        for (int k = 0; k < sizes; ++k) {
            QElapsedTimer timer;
            timer.start();
            shape.run(inputs[size_t(k)]);
            best[size_t(k)] = std::min(best[size_t(k)], timer.nsecsElapsed() / 1e9);
        }
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
#if defined(__GLIBC__)
    // Keep freed memory for the next run instead of handing it back to the system: otherwise
    // the page faults of every fresh large buffer, not the code, decide the larger sizes.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Requests below 32 MiB now come from the heap, which is trimmed only when over 1 GiB lies
    // free at its top. Both settings have to be made before the first timed run.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    // Hostile input may trigger many log messages; with them on, the time to write them would be
    // measured too.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=false\nenvolo.warning=false"));
    double scale = 1;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        // A --scale without a value after it is taken as a shape name. Text that is not a number
        // gives a scale of 0, and so n = 1 for every shape.
        if (arg == "--scale" && i + 1 < argc)
            scale = QByteArray(argv[++i]).toDouble();
        else
            only << QString::fromLocal8Bit(arg);
    }

    std::printf("%-26s %9s %10s %10s %10s %10s   %-17s %s\n", "shape", "n", "t(n) ms", "t(2n) ms",
        "t(4n) ms", "t(8n) ms", "factor per doubling", "mean");
    // Stays 0 if no shape is run, and the exit code is then 0.
    double worst = 0;
    for (const Shape &shape : shapes()) {
        if (!only.isEmpty() && !only.contains(QLatin1String(shape.name)))
            continue;
        // The product is cut to a whole number: base 1000 with a scale of 0.0005 gives 0, which is
        // raised to 1 because doubling 0 would not grow the input.
        const int n = std::max(1, int(shape.base * scale));
        const std::vector<double> t = timesOf(shape, n, 4);
        double factors[3];
        for (int k = 0; k < 3; ++k)
            factors[k] = t[size_t(k) + 1] / std::max(t[size_t(k)], 1e-7);
        // The mean over the three doublings evens out single noisy steps.
        const double mean = std::cbrt(t[3] / std::max(t[0], 1e-7));
        // The mean is geometric: in the product of the three ratios the middle times cancel,
        // leaving t(8n)/t(n). Times of 1, 2, 4 and 8 ms give 2, and a quadratic 1, 4, 16 and 64 ms
        // give 4.
        worst = std::max(worst, mean);
        std::printf("%-26s %9d %10.2f %10.2f %10.2f %10.2f   %5.2f %5.2f %5.2f   %5.2f%s\n",
            shape.name, n, t[0] * 1e3, t[1] * 1e3, t[2] * 1e3, t[3] * 1e3, factors[0], factors[1],
            factors[2], mean, mean > 2.3 ? "  <-- superlinear" : "");
        // Shows each row at once even when the output goes to a pipe or file, so finished rows are
        // not lost if a later shape hangs or crashes.
        std::fflush(stdout);
    }
    std::printf("worst mean factor per doubling: %.2f\n", worst);
    // A mean of 2.3 corresponds to t(8n) being about 12.2 times t(n), against 8 for linear growth,
    // which leaves room for noise. The unrounded value decides, so a printed 2.30 can still fail.
    return worst > 2.3 ? 1 : 0;
}
