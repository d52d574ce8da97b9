// SPDX-License-Identifier: LGPL-2.1-or-later
#include <tessara/codecs.h>

#include "tessara/codecs_p.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace Tessara;

namespace {

// Deterministic bytes; every byte value occurs.
QByteArray randomBytes(int size, quint32 seed)
{
    // The seed fixes the whole sequence, so a failing row can be repeated with the same bytes. The
    // loop below fills each byte, which is why the array may start out uninitialized.
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Decodes @p in with the named codec, giving the decoder @p step bytes of room at a time, and
// checks that it reports a short output exactly when it still had work to do.
QByteArray decodeInSteps(const char *codecName, const QByteArray &in, int step)
{
    // Problems come back as a message in place of the decoded bytes, so the caller's QCOMPARE
    // shows the reason as the mismatch. The step must be above zero: an empty window would count
    // as used up without moving the loop on.
    Codec *codec = Codec::codecForName(codecName);
    const std::unique_ptr<Decoder> decoder(codec->createDecoder());
    // The codec's own size bound sets the buffer, so a bound that is too small shows up as a
    // failure as well.
    QByteArray out(codec->maxDecodedSizeFor(in.size()), Qt::Uninitialized);
    const char *s = in.constData();
    const char *const send = s + in.size();
    char *d = out.data();
    const char *const outEnd = out.constData() + out.size();
    while (true) {
        // qMin cuts the last window to the end of the buffer. The template argument is spelled out
        // because the two operands differ in constness and would not deduce to one type.
        const char *const dend = qMin<const char *>(d + step, outEnd);
        // decode() moves both s and d forward, so the next round goes on where this one stopped.
        // Decoders have no finish() call here: bytes held back at the end of the input must come
        // out of decode() itself before it answers true.
        if (decoder->decode(s, send, d, dend))
            break;
        if (d != dend || d == outEnd) // false only when the room given is used up
            return "decoder stopped with room left";
    }
    // A decoder that answers true must also have read the whole input, line ends and trailer lines
    // included.
    if (s != send)
        return "input left over";
    out.truncate(int(d - out.constData()));
    return out;
}

QByteArray encodeInSteps(
    const char *codecName, const QByteArray &in, int step, Codec::NewlineType nl = Codec::NewlineLF)
{
    // Works like decodeInSteps, but an encoder has a second phase: finish() writes what is still
    // pending once the input has been read, such as a last incomplete group.
    Codec *codec = Codec::codecForName(codecName);
    const std::unique_ptr<Encoder> encoder(codec->createEncoder(nl));
    QByteArray out(codec->maxEncodedSizeFor(in.size(), nl), Qt::Uninitialized);
    const char *s = in.constData();
    const char *const send = s + in.size();
    char *d = out.data();
    const char *const outEnd = out.constData() + out.size();
    // With a step of 1 a round yields at most one byte, so the guard allows 100000 bytes of
    // output. A much larger sample would need a higher count.
    for (int guard = 0; guard < 100000; ++guard) {
        const char *const dend = qMin<const char *>(d + step, outEnd);
        // finish() runs in the same window when encode() has taken all the input and answered
        // true. If encode() read everything but ran out of room, later rounds call finish() alone,
        // so that must write the leftovers too. Empty input goes straight to finish().
        const bool done = s < send
            ? encoder->encode(s, send, d, dend) && s == send && encoder->finish(d, dend)
            : encoder->finish(d, dend);
        if (done) {
            out.truncate(int(d - out.constData()));
            return out;
        }
        if (d != dend)
            return "encoder stopped with room left";
        // Output that fills the buffer exactly and is complete has already returned above; getting
        // here means that the encoder still has something to write.
        if (d == outEnd)
            return "maxEncodedSizeFor too small";
    }
    return "encoder does not finish";
}

// One decode() call with @p room bytes of output space (allocated to the byte, so that the
// sanitizer build sees any write beyond it): what it wrote, how far it read, and what it
// answered.
QByteArray decodeOnce(const char *codecName, const QByteArray &in, int room)
{
    Codec *codec = Codec::codecForName(codecName);
    const std::unique_ptr<Decoder> decoder(codec->createDecoder());
    // A room of 0 is allowed: the array then has no elements, and the start and end pointers given
    // to the decoder are equal.
    const std::unique_ptr<char[]> out(new char[size_t(room)]);
    const char *s = in.constData();
    char *d = out.get();
    const bool ok = decoder->decode(s, in.constData() + in.size(), d, out.get() + room);
    // Putting the bytes, the read position and the answer in one string lets a single comparison
    // cover all three. For "YWJj" in base64 with enough room the result is "abc read 4 ok".
    return QByteArray(out.get(), int(d - out.get())) + " read "
        + QByteArray::number(qint64(s - in.constData())) + (ok ? " ok" : " short");
}

// Empty when every vector level agrees with the scalar path on @p in for every room tried,
// else what differs.
QByteArray disagreement(const char *codecName, const QByteArray &in)
{
    using Internal::SimdLevel;
    // The full bound lets the decoder finish, half of it usually stops the decoder midway, and the
    // fixed 23 moves the stopping point relative to the input as the input grows.
    const int bound = Codec::codecForName(codecName)->maxDecodedSizeFor(in.size());
    for (const int room : { bound, bound / 2, 23 }) {
        // The level limit is global state, so it is set before decodeOnce creates its decoder. The
        // scalar result is taken anew for each room, because the room changes how far the decoder
        // gets.
        Internal::limitSimdLevel(SimdLevel::Scalar);
        const QByteArray scalar = decodeOnce(codecName, in, room);
        for (const SimdLevel level : { SimdLevel::Sse2, SimdLevel::Ssse3, SimdLevel::Avx2 }) {
            Internal::limitSimdLevel(level);
            // An early return leaves the level at the one that differed; cleanup() puts it back.
            // The input is percent-encoded so that control and 8-bit bytes can be read in the test
            // log.
            if (decodeOnce(codecName, in, room) != scalar)
                return "level " + QByteArray::number(int(level)) + " room "
                    + QByteArray::number(room) + " input " + in.toPercentEncoding();
        }
    }
    // QByteArray's comparison treats null and empty as equal, so callers can compare this with
    // QByteArray().
    return QByteArray();
}

bool nearVectorWidth(int length)
{
    // One below, at and one above each width: 31, 32 and 33 give true, 34 gives false. These are
    // the lengths where a block loop hands over to the code for the remainder.
    for (const int width : { 16, 32, 48, 64, 96, 128 }) {
        if (qAbs(length - width) <= 1)
            return true;
    }
    return false;
}

QStringList linesOf(const QByteArray &text)
{
    // Latin-1 turns each byte into one character, so the size of a line is its byte count. Empty
    // text gives one empty line, which keeps constLast() valid for the caller.
    return QString::fromLatin1(text).split(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data fills the table for
// the slot named without that suffix, which then runs once per row and reads the columns with
// QFETCH. Column names and types must therefore match between the two. The rows of a test share
// nothing but the global vector level, which cleanup() resets.
class TestTessara : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void codecForName_data();
    void codecForName();
    void base64AgainstQt_data();
    void base64AgainstQt();
    void base64DecodeMalformed_data();
    void base64DecodeMalformed();
    void quotedPrintableEncode_data();
    void quotedPrintableEncode();
    void quotedPrintableDecode_data();
    void quotedPrintableDecode();
    void quotedPrintableRoundTrip();
    void uudecode_data();
    void uudecode();
    void headerWordCodecs_data();
    void headerWordCodecs();
    void decoderShortOutput_data();
    void decoderShortOutput();
    void encoderShortOutput_data();
    void encoderShortOutput();
    void garbageStaysInBounds();
    void vectorPathsMatchScalar_data();
    void vectorPathsMatchScalar();
    void vectorEncodersMatchScalar_data();
    void vectorEncodersMatchScalar();
    void decodeRFC2047String_data();
    void decodeRFC2047String();
    void decodeRFC2047StringWithoutCharsetPointer();
};

void TestTessara::cleanup()
{
    // Runs after each row, also after a failed one. QCOMPARE returns from the test function at a
    // mismatch, so a reset at the end of a vector test would be skipped and the next test would
    // run at the wrong level.
    Internal::limitSimdLevel(Internal::SimdLevel::Avx2);
}

void TestTessara::codecForName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected"); // null: no codec

    QTest::newRow("base64") << QByteArray("base64") << QByteArray("base64");
    QTest::newRow("base64-upper") << QByteArray("BASE64") << QByteArray("base64");
    // Names match without regard to case, and the codec found reports its lower-case name.
    QTest::newRow("qp-mixed-case")
        << QByteArray("Quoted-Printable") << QByteArray("quoted-printable");
    QTest::newRow("b-upper") << QByteArray("B") << QByteArray("b");
    QTest::newRow("b-lower") << QByteArray("b") << QByteArray("b");
    QTest::newRow("q-upper") << QByteArray("Q") << QByteArray("q");
    QTest::newRow("q-lower") << QByteArray("q") << QByteArray("q");
    QTest::newRow("uuencode") << QByteArray("X-UUEncode") << QByteArray("x-uuencode");
    QTest::newRow("rfc2231") << QByteArray("x-envolo-rfc2231") << QByteArray("x-envolo-rfc2231");
    // An empty name that is not null still finds nothing. The near misses below require the whole
    // name to match: neither a shorter nor a longer spelling of "base64" will do.
    QTest::newRow("empty") << QByteArray("") << QByteArray();
    QTest::newRow("prefix") << QByteArray("base6") << QByteArray();
    QTest::newRow("longer") << QByteArray("base64x") << QByteArray();
    // The explicit length keeps the bytes after the NUL. A lookup that stopped at the NUL would
    // see just "b" and wrongly find that codec.
    QTest::newRow("embedded-nul") << QByteArray("b\0x", 3) << QByteArray();
    QTest::newRow("unknown") << QByteArray("x") << QByteArray();
}

void TestTessara::codecForName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);

    Codec *byArray = Codec::codecForName(name);
    // Rows without a codec return before the const char * lookup below. That matters for
    // "embedded-nul", which as a C string is just "b" and would find a codec.
    if (expected.isNull()) {
        QVERIFY(!byArray);
        return;
    }
    QVERIFY(byArray);
    QCOMPARE(QByteArray(byArray->name()), expected);
    QCOMPARE(Codec::codecForName(name.constData()), byArray); // the same shared object
}

void TestTessara::base64AgainstQt_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    // Sizes 1 to 4 go through the padding cases. 57 bytes make exactly one 76-character line (19
    // groups of 4), 56 make the same length with padding, 58 start a second line, and 114 fill two
    // lines.
    for (int size : { 1, 2, 3, 4, 56, 57, 58, 114, 1000, 4099 })
        QTest::addRow("random-%d", size) << randomBytes(size, quint32(size));
}

void TestTessara::base64AgainstQt()
{
    QFETCH(QByteArray, data);

    const QByteArray plain = base64Encode(data);
    QCOMPARE(plain, data.toBase64());

    QByteArray wrapped;
    base64Encode(data, wrapped, /*insertLFs=*/true);
    const QStringList lines = linesOf(wrapped);
    // Each line but the last must be full. The last one may be shorter, and line breaks stand
    // between lines only, so the output does not end in one.
    for (int i = 0; i < lines.size() - 1; ++i)
        QCOMPARE(lines.at(i).size(), 76);
    QVERIFY(lines.constLast().size() <= 76);
    QVERIFY(!wrapped.endsWith('\n'));
    QCOMPARE(QByteArray(wrapped).replace('\n', QByteArray()), data.toBase64());
    // For base64 the bound is exact, not just large enough: 58 bytes give 80 characters plus one
    // line break, so 81. Rounding the bound up would fail here.
    QCOMPARE(Codec::codecForName("base64")->maxEncodedSizeFor(data.size()), wrapped.size());

    QCOMPARE(base64Decode(wrapped), data);
    QCOMPARE(base64Decode(QByteArray(wrapped).replace("\n", "\r\n")), data);
    QCOMPARE(decodeInSteps("base64", wrapped, 1 << 20), data);
    // fromBase64() skips characters outside the alphabet by default, so Qt can read the wrapped
    // text as it is.
    QCOMPARE(QByteArray::fromBase64(wrapped), data);
}

void TestTessara::base64DecodeMalformed_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // All the "abc" rows are "YWJj" with other bytes mixed in, which the decoder has to skip
    // without losing its place in the group of four.
    QTest::newRow("blanks-and-breaks") << QByteArray("YW\r\nJ j\t") << QByteArray("abc");
    QTest::newRow("outside-alphabet") << QByteArray("!Y*W-J.j~") << QByteArray("abc");
    // Two characters carry 12 bits: one whole byte comes out and the 4 bits left over are dropped.
    // Three characters carry 18 bits and give two bytes; one alone has just 6 bits and gives
    // nothing.
    QTest::newRow("unpadded-one") << QByteArray("YQ") << QByteArray("a");
    QTest::newRow("unpadded-two") << QByteArray("YWI") << QByteArray("ab");
    QTest::newRow("lone-character") << QByteArray("Y") << QByteArray();
    // Padding after two characters closes the group, and decoding goes on with a fresh one: "YQ=="
    // gives "a", then "YWI=" gives "ab".
    QTest::newRow("padding-in-the-middle") << QByteArray("YQ==YWI=") << QByteArray("aab");
    // Padding that comes before a group has two characters is skipped, so the Y is kept and still
    // joins up with "WJj".
    QTest::newRow("stray-padding") << QByteArray("=Y=WJj") << QByteArray("abc");
    QTest::newRow("only-garbage") << QByteArray("!!\n==") << QByteArray();
    QTest::newRow("nul-bytes") << QByteArray("Y\0WJj", 5) << QByteArray("abc");
}

void TestTessara::base64DecodeMalformed()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    QCOMPARE(base64Decode(input), expected);
    QCOMPARE(decodeInSteps("base64", input, 1), expected);
    // "b" has to treat malformed input just as "base64" does. Room for one or two bytes also
    // splits the three bytes of a group over several calls.
    QCOMPARE(decodeInSteps("b", input, 2), expected);
}

void TestTessara::quotedPrintableEncode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QByteArray>("expected");

    // The longest run without a soft break: 75 characters leave the 76th column for the "=" of the
    // break.
    const QByteArray a75(75, 'a');
    QTest::newRow("plain") << QByteArray("Hello, World!") << false << QByteArray("Hello, World!");
    QTest::newRow("equals-sign") << QByteArray("a=b") << false << QByteArray("a=3Db");
    // The literal is cut after \xdf because a hex escape takes in all hex digits that follow, and
    // the "e" would become part of it.
    QTest::newRow("eight-bit") << QByteArray("Gr\xfc\xdf"
                                             "e")
                               << false << QByteArray("Gr=FC=DFe");
    QTest::newRow("control") << QByteArray("a\x01\x7f") << false << QByteArray("a=01=7F");
    QTest::newRow("inner-blanks-kept") << QByteArray("a \tb") << false << QByteArray("a \tb");
    QTest::newRow("trailing-space") << QByteArray("a \nb") << false << QByteArray("a=20\nb");
    QTest::newRow("trailing-tab-at-end") << QByteArray("a\t") << false << QByteArray("a=09");
    // Only the blank right before the line end needs escaping. Once it is written as =20, the one
    // before it no longer ends the line.
    QTest::newRow("only-last-blank-encoded")
        << QByteArray("a  \n") << false << QByteArray("a =20\n");
    QTest::newRow("empty-lines") << QByteArray("\n\n") << false << QByteArray("\n\n");
    // A CR directly before an LF belongs to the line end, which is written in the chosen newline
    // style. A CR anywhere else is data and becomes =0D, even as the last byte of the input, as
    // the "lone-cr" row shows.
    QTest::newRow("crlf-input-to-lf") << QByteArray("a\r\nb") << false << QByteArray("a\nb");
    QTest::newRow("lf-to-crlf") << QByteArray("a\nb \n") << true << QByteArray("a\r\nb=20\r\n");
    QTest::newRow("lone-cr") << QByteArray("a\rb\r") << false << QByteArray("a=0Db=0D");
    // The encoder must look past the CR to see that the blank ends its line.
    QTest::newRow("blank-before-crlf") << QByteArray("a \r\n") << false << QByteArray("a=20\n");
    QTest::newRow("75-fit") << a75 << false << a75;
    // The break comes after 75 characters even though the 76th would still fit on a last line.
    QTest::newRow("76-soft-break") << QByteArray(76, 'a') << false << a75 + "=\na";
    QTest::newRow("soft-break-crlf") << QByteArray(76, 'a') << true << a75 + "=\r\na";
    // An escape takes three columns and is not divided: 74 + 3 is over 75, so the break goes in
    // front of the whole "=3D".
    QTest::newRow("escape-not-split")
        << QByteArray(74, 'a') + '=' << false << QByteArray(74, 'a') + "=\n=3D";
    QTest::newRow("line-end-resets-count") << a75 + '\n' + a75 << false << a75 + '\n' + a75;
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
}

void TestTessara::quotedPrintableEncode()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, crlf);
    QFETCH(QByteArray, expected);

    // The qualifier is needed: inside the class the plain name finds the test slot, which takes no
    // arguments and hides the library function.
    QCOMPARE(Tessara::quotedPrintableEncode(input, crlf), expected);
    const Codec::NewlineType nl = crlf ? Codec::NewlineCRLF : Codec::NewlineLF;
    // With one byte of room at a time the encoder must keep the rest of an escape or a line end
    // between calls.
    QCOMPARE(encodeInSteps("quoted-printable", input, 1, nl), expected);
}

void TestTessara::quotedPrintableDecode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("escape") << QByteArray("a=3D\n") << QByteArray("a=\n");
    QTest::newRow("lower-case-hex") << QByteArray("=e9=Fc") << QByteArray("\xe9\xfc");
    QTest::newRow("soft-break") << QByteArray("ab=\ncd") << QByteArray("abcd");
    QTest::newRow("soft-break-crlf") << QByteArray("ab=\r\ncd") << QByteArray("abcd");
    // Blanks after "=" can't be judged until the next byte is seen. Before a line end they vanish
    // with the soft break; before other text, as in "equals-blank-text", both the "=" and the
    // blanks are given back.
    QTest::newRow("soft-break-blanks") << QByteArray("ab= \t\ncd") << QByteArray("abcd");
    QTest::newRow("soft-break-at-end") << QByteArray("ab=") << QByteArray("ab");
    QTest::newRow("plain-lines-kept") << QByteArray("a \r\nb\n") << QByteArray("a \r\nb\n");
    QTest::newRow("bad-hex-kept") << QByteArray("a=G1b") << QByteArray("a=G1b");
    QTest::newRow("half-escape-at-end") << QByteArray("a=4") << QByteArray("a=4");
    // The first "=" is followed by no hex digit and stays as text. The second must still be tried
    // as the start of an escape, which gives "A" for 41.
    QTest::newRow("equals-then-escape") << QByteArray("==41") << QByteArray("=A");
    QTest::newRow("equals-blank-text") << QByteArray("a= b") << QByteArray("a= b");
    // A soft break needs an LF, with or without a CR before it; a CR alone leaves the text as it
    // was.
    QTest::newRow("equals-cr-only") << QByteArray("a=\rb") << QByteArray("a=\rb");
    QTest::newRow("eight-bit-passes") << QByteArray("\xe9=\n\xff") << QByteArray("\xe9\xff");
    QTest::newRow("nul-passes") << QByteArray("a\0=00", 5) << QByteArray("a\0\0", 3);
}

void TestTessara::quotedPrintableDecode()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    QCOMPARE(Tessara::quotedPrintableDecode(input), expected);
    QCOMPARE(decodeInSteps("quoted-printable", input, 1), expected);
}

void TestTessara::quotedPrintableRoundTrip()
{
    for (int size : { 1, 100, 5000 }) {
        // A CR before an LF is written as a plain line end, so leave those pairs out.
        const QByteArray data = randomBytes(size, quint32(size) + 7).replace("\r\n", "\n");
        for (bool crlf : { false, true }) {
            const QByteArray encoded = Tessara::quotedPrintableEncode(data, crlf);
            // Splitting at LF leaves the CR on the line in CRLF mode, hence the one extra byte
            // allowed.
            for (const QByteArray &line : encoded.split('\n')) {
                QVERIFY2(line.size() <= 76 + (crlf ? 1 : 0), line.constData());
                QVERIFY(!line.endsWith(' ') && !line.endsWith('\t'));
                // The range holds whether char is signed or not: an 8-bit byte is either negative
                // and below the blank, or above "~".
                for (char c : line)
                    QVERIFY(c == '\t' || c == '\r' || (c >= ' ' && c <= '~'));
            }
            const QByteArray back = Tessara::quotedPrintableDecode(encoded);
            QCOMPARE(crlf ? QByteArray(back).replace("\r\n", "\n") : back, data);
            QVERIFY(
                Codec::codecForName("quoted-printable")->maxEncodedSizeFor(size) >= encoded.size());
        }
    }
}

void TestTessara::uudecode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // Each character stands for its code minus 32. "#" says three bytes follow, and "86)C" gives
    // 24, 22, 9 and 35, whose 24 bits are "abc". The backquote line has length zero.
    QTest::newRow("begin-and-end")
        << QByteArray("begin 644 a.txt\n#86)C\n`\nend\n") << QByteArray("abc");
    QTest::newRow("text-around") << QByteArray("Hello\nbegin 644 a.txt\n#86)C\n`\nend\nBye\n")
                                 << QByteArray("abc");
    QTest::newRow("no-begin-line") << QByteArray("#86)C\n`\n") << QByteArray("abc");
    // Without a begin line, text must not be taken for data. The "H" of "Hello" would announce 40
    // bytes, which need 56 characters, and the line has only four more.
    QTest::newRow("no-begin-text-before") << QByteArray("Hello\n#86)C\nBye\n") << QByteArray("abc");
    QTest::newRow("crlf-lines") << QByteArray("begin 644 a\r\n#86)C\r\n`\r\nend\r\n")
                                << QByteArray("abc");
    // One byte is announced by "!". A blank and a backquote both stand for zero, so this row and
    // the next give the same single NUL.
    QTest::newRow("blank-for-zero")
        << QByteArray("begin 644 a\n!    \n`\nend\n") << QByteArray("\0", 1);
    QTest::newRow("backquote-for-zero")
        << QByteArray("begin 644 a\n!````\n`\nend\n") << QByteArray("\0", 1);
    // Three bytes need just four characters, so the extra one at the end of the line is ignored.
    QTest::newRow("check-character") << QByteArray("#86)CX\n") << QByteArray("abc");
    // After a begin line a short data line is still used: of three announced bytes, the two
    // characters present hold one whole byte.
    QTest::newRow("short-line-keeps-what-is-there")
        << QByteArray("begin 644 a\n#86\nend\n") << QByteArray("a");
    QTest::newRow("no-end-line") << QByteArray("begin 644 a\n#86)C") << QByteArray("abc");
    QTest::newRow("second-block-ignored")
        << QByteArray("begin 644 a\n#86)C\n`\nend\nbegin 644 b\n#86)C\n`\nend\n")
        << QByteArray("abc");
    QTest::newRow("plain-text") << QByteArray("Hello world\nnothing here\n") << QByteArray();
    QTest::newRow("begin-only") << QByteArray("begin 644 a\n") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestTessara::uudecode()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    QCOMPARE(Tessara::uudecode(input), expected);
    // Old content shows whether the overload replaces its output argument or appends to it. This
    // matters most in rows that expect nothing.
    QByteArray out("stale");
    Tessara::uudecode(input, out);
    QCOMPARE(out, expected);
    QCOMPARE(decodeInSteps("x-uuencode", input, 1), expected);
}

void TestTessara::headerWordCodecs_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<QByteArray>("encoded");

    // A blank becomes "_", so a real underscore has to be escaped as =5F, or it would decode to a
    // blank.
    QTest::newRow("q") << QByteArray("q")
                       << QByteArray("Gr\xfc\xdf"
                                     "e a-b_c?")
                       << QByteArray("Gr=FC=DFe_a=2Db=5Fc=3F");
    QTest::newRow("b") << QByteArray("b") << QByteArray("W\xc3\xb6rld") << QByteArray("V8O2cmxk");
    QTest::newRow("b-padding") << QByteArray("b") << QByteArray("a") << QByteArray("YQ==");
    QTest::newRow("percent") << QByteArray("x-envolo-rfc2231") << QByteArray("a b%\xe9.txt")
                             << QByteArray("a%20b%25%E9.txt");
}

void TestTessara::headerWordCodecs()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, decoded);
    QFETCH(QByteArray, encoded);

    QCOMPARE(encodeInSteps(codec.constData(), decoded, 1), encoded);
    QCOMPARE(decodeInSteps(codec.constData(), encoded, 1), decoded);
}

void TestTessara::decoderShortOutput_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray data = randomBytes(300, 42);
    QTest::newRow("base64") << QByteArray("base64") << base64Encode(data, true) << data;
    // An escape that turns out to be broken, such as "=zz" here or "%4" below, comes out as
    // several bytes at once. With little room the decoder has to hold the rest until the next
    // call.
    QTest::newRow("qp") << QByteArray("quoted-printable") << QByteArray("caf=C3=A9 =\nsoft=3D=zz")
                        << QByteArray("caf\xc3\xa9 soft==zz");
    QTest::newRow("q") << QByteArray("q") << QByteArray("a_b=3F=x") << QByteArray("a b?=x");
    // "%41" gives "A". The first "%" of "%%4" has no hex digit after it, and "%4" lacks its second
    // digit when the input ends, so both stay as text.
    QTest::newRow("percent") << QByteArray("x-envolo-rfc2231") << QByteArray("%41b%%4")
                             << QByteArray("Ab%%4");
    QTest::newRow("uuencode") << QByteArray("x-uuencode")
                              << QByteArray("begin 644 f\n#86)C\n#86)C\n`\nend\n")
                              << QByteArray("abcabc");
}

// Output space that runs short stops the decoder; more space lets it go on where it stopped.
void TestTessara::decoderShortOutput()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    // Small steps stop the decoder at different points within groups and escapes, while the last
    // step gives it all the room in one call.
    for (int step : { 1, 2, 3, 5, 1 << 20 })
        QCOMPARE(decodeInSteps(codec.constData(), input, step), expected);

    // No room at all: nothing consumed that would have needed any.
    Codec *c = Codec::codecForName(codec);
    const std::unique_ptr<Decoder> decoder(c->createDecoder());
    // An array can't have zero elements, so it has one, and passing its start as the end as well
    // leaves no room. The read cursor may move, since a decoder can take bytes into its state, but
    // it must not reach the end.
    char buffer[1];
    const char *s = input.constData();
    char *d = buffer;
    QVERIFY(!decoder->decode(s, input.constData() + input.size(), d, buffer));
    QVERIFY(d == buffer);
    QVERIFY(s < input.constData() + input.size());
}

void TestTessara::encoderShortOutput_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("data");

    const QByteArray data = randomBytes(500, 9);
    for (const char *name :
        { "base64", "quoted-printable", "b", "q", "x-uuencode", "x-envolo-rfc2231" })
        QTest::newRow(name) << QByteArray(name) << data;
}

// Whatever room the encoder gets at a time, the output is the same and decodes back.
void TestTessara::encoderShortOutput()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, data);

    // With this step the encoder gets the whole buffer in one window. That result is the reference
    // for the smaller steps.
    const QByteArray whole = encodeInSteps(codec.constData(), data, 1 << 20);
    for (int step : { 1, 3, 77 })
        QCOMPARE(encodeInSteps(codec.constData(), data, step), whole);
    const QByteArray back = decodeInSteps(codec.constData(), whole, 1 << 20);
    // Quoted-printable takes a CR LF pair in the data as a line end and writes an LF here, so that
    // pair can't come back unchanged. The other codecs must return the exact bytes.
    if (codec == "quoted-printable")
        QCOMPARE(back, QByteArray(data).replace("\r\n", "\n"));
    else
        QCOMPARE(back, data);
    if (codec == "base64")
        QCOMPARE(whole, base64Encode(data, true));
    if (codec == "quoted-printable")
        QCOMPARE(whole, Tessara::quotedPrintableEncode(data, false));
}

// Arbitrary bytes: no decoder writes past its bound (the sanitizer build checks the rest).
void TestTessara::garbageStaysInBounds()
{
    // Made of characters that start or end something in these formats, so escapes, padding and
    // line ends turn up far more often than in evenly spread bytes. Odd seeds draw from it, even
    // seeds from all byte values.
    const QByteArray alphabet("=?_%\r\n \tbBqQM`#begin end 0aZ+/\xe9");
    for (quint32 seed = 1; seed <= 200; ++seed) {
        QRandomGenerator generator(seed);
        QByteArray input(int(generator.bounded(200)), Qt::Uninitialized);
        for (char &c : input)
            c = seed % 2 ? alphabet.at(int(generator.bounded(alphabet.size())))
                         : char(generator.bounded(256));
        for (const char *name :
            { "base64", "quoted-printable", "b", "q", "x-uuencode", "x-envolo-rfc2231" }) {
            const QByteArray out = decodeInSteps(name, input, 1 << 20);
            // The first message also stands for a size bound that was too small. Other content is
            // accepted, since there is no expected result for garbage.
            QVERIFY(out != "decoder stopped with room left" && out != "input left over");
            // The bound holds for a second piece too, whatever the first left in the decoder.
            Codec *codec = Codec::codecForName(name);
            const std::unique_ptr<Decoder> decoder(codec->createDecoder());
            // The split may fall at either end, so one piece can be empty. Both pieces go through
            // the same decoder, which may carry a partial group or escape from the first into the
            // second.
            const int split = int(generator.bounded(input.size() + 1));
            const char *s = input.constData();
            // The list of piece ends is built once, before s moves, so s + split counts from the
            // start of the input. Inside the loop s is the start of the current piece.
            for (const char *pieceEnd : { s + split, input.constData() + input.size() }) {
                QByteArray piece(codec->maxDecodedSizeFor(int(pieceEnd - s)), Qt::Uninitialized);
                char *d = piece.data();
                QVERIFY(decoder->decode(s, pieceEnd, d, piece.constData() + piece.size()));
                QVERIFY(s == pieceEnd);
            }
        }
        QVERIFY(base64Decode(input).size() <= input.size());
        QVERIFY(Tessara::quotedPrintableDecode(input).size() <= input.size());
        QVERIFY(Tessara::uudecode(input).size() <= input.size());
        QByteArray charset;
        // Puts the garbage both inside an encoded word and in the plain text after it. The call
        // just has to get through; its result is not compared.
        Tessara::decodeRFC2047String(
            "=?utf-8?q?" + input + "?= " + input, &charset, "ISO-8859-1", NoOption);
    }
}

void TestTessara::decodeRFC2047String_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("fallback");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("expected");
    // Holds the charset reported back: that of the first word decoded, in upper case, or the
    // fallback just as it was passed in when no word was decoded.
    QTest::addColumn<QByteArray>("charset");

    const QByteArray latin1("ISO-8859-1");
    QTest::newRow("q-word") << QByteArray("=?utf-8?q?caf=C3=A9?=") << latin1 << false
                            << QStringLiteral("café") << QByteArray("UTF-8");
    QTest::newRow("b-word") << QByteArray("=?UTF-8?B?R3LDvMOfZQ==?=") << latin1 << false
                            << QStringLiteral("Grüße") << QByteArray("UTF-8");
    QTest::newRow("q-underscore") << QByteArray("=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=") << latin1
                                  << false << QStringLiteral("Grüße aus Köln")
                                  << QByteArray("ISO-8859-1");
    QTest::newRow("text-around") << QByteArray("Re: =?utf-8?q?caf=C3=A9?= ok") << latin1 << false
                                 << QStringLiteral("Re: café ok") << QByteArray("UTF-8");
    QTest::newRow("adjacent-words-blank-dropped")
        << QByteArray("=?utf-8?q?a?= =?utf-8?q?b?=\n\t=?utf-8?b?Yw==?=") << latin1 << false
        << QStringLiteral("abc") << QByteArray("UTF-8");
    QTest::newRow("words-touching") << QByteArray("=?utf-8?q?a?==?utf-8?q?b?=") << latin1 << false
                                    << QStringLiteral("ab") << QByteArray("UTF-8");
    QTest::newRow("text-between-words-kept")
        << QByteArray("=?utf-8?q?a?= x =?utf-8?q?b?=") << latin1 << false << QStringLiteral("a x b")
        << QByteArray("UTF-8");
    // The words hold the bytes C3 and A9, which are one character only together. Neighbouring
    // words in the same charset must therefore be joined as bytes before they are converted.
    QTest::newRow("character-split-over-words")
        << QByteArray("=?utf-8?b?ww==?= =?utf-8?b?qQ==?=") << latin1 << false << QStringLiteral("é")
        << QByteArray("UTF-8");
    QTest::newRow("stateful-charset-words") // each word shifts back to ASCII at its end
        << QByteArray("=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\n  =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=")
        << latin1 << false << QStringLiteral("\u30C6\u30B9\u30C8\u30C6\u30B9\u30C8")
        << QByteArray("ISO-2022-JP");
    // A4 is the euro sign in ISO-8859-15 but not in ISO-8859-1, so the row shows that each word is
    // read in its own charset while the first one is reported.
    QTest::newRow("first-word-charset-reported")
        << QByteArray("=?iso-8859-15?q?=A4?= =?utf-8?q?=C3=A9?=") << latin1 << false
        << QStringLiteral("€é") << QByteArray("ISO-8859-15");
    QTest::newRow("language-tag") << QByteArray("=?UTF-8*de?B?w6Q=?=") << latin1 << false
                                  << QStringLiteral("ä") << QByteArray("UTF-8");
    QTest::newRow("stray-question-mark") << QByteArray("=?iso-8859-1?q?a?b?=") << latin1 << false
                                         << QStringLiteral("a?b") << QByteArray("ISO-8859-1");
    QTest::newRow("empty-charset-uses-fallback")
        << QByteArray("=??q?=E9?=") << latin1 << false << QStringLiteral("é") << latin1;
    // A word that can't be decoded stays as plain text, so the blank after it is kept as well, and
    // the charset comes from the next word that can be decoded.
    QTest::newRow("unknown-charset-kept")
        << QByteArray("=?x-no-such?q?abc?= =?utf-8?q?=C3=A9?=") << latin1 << false
        << QStringLiteral("=?x-no-such?q?abc?= é") << QByteArray("UTF-8");
    QTest::newRow("unknown-charset-only") << QByteArray("=?x-no-such?q?abc?=") << latin1 << false
                                          << QStringLiteral("=?x-no-such?q?abc?=") << latin1;
    QTest::newRow("eight-bit-text-latin1") << QByteArray("Gr\xfc\xdf"
                                                         "e")
                                           << latin1 << false << QStringLiteral("Grüße") << latin1;
    QTest::newRow("eight-bit-text-utf8")
        << QByteArray("Gr\xc3\xbc\xc3\x9f"
                      "e")
        << QByteArray("utf-8") << false << QStringLiteral("Grüße") << QByteArray("utf-8");
    QTest::newRow("eight-bit-text-and-word")
        << QByteArray("\xe9 =?utf-8?q?=C3=A9?=") << latin1 << false << QStringLiteral("é é")
        << QByteArray("UTF-8");
    QTest::newRow("empty-fallback-reads-latin1")
        << QByteArray("a\xe9") << QByteArray() << false << QStringLiteral("aé") << QByteArray();
    // E9 alone is not valid UTF-8 but is "é" in ISO-8859-1, so the result shows that the forced
    // charset replaces the one named in the word.
    QTest::newRow("force-default")
        << QByteArray("=?utf-8?q?=E9?= x") << latin1 << true << QStringLiteral("é x") << latin1;
    QTest::newRow("force-decodes-unknown-charset")
        << QByteArray("=?x-no-such?q?=E9?=") << latin1 << true << QStringLiteral("é") << latin1;
    QTest::newRow("unclosed-word") << QByteArray("a =?utf-8?q?abc") << latin1 << false
                                   << QStringLiteral("a =?utf-8?q?abc") << latin1;
    QTest::newRow("unknown-encoding") << QByteArray("=?utf-8?x?abc?=") << latin1 << false
                                      << QStringLiteral("=?utf-8?x?abc?=") << latin1;
    QTest::newRow("word-does-not-cross-line") << QByteArray("=?utf-8?q?a\nb?=") << latin1 << false
                                              << QStringLiteral("=?utf-8?q?a\nb?=") << latin1;
    QTest::newRow("blank-in-charset") << QByteArray("=?utf 8?q?a?=") << latin1 << false
                                      << QStringLiteral("=?utf 8?q?a?=") << latin1;
    QTest::newRow("empty-text") << QByteArray("=?utf-8?q?"
                                              "?=x")
                                << latin1 << false << QStringLiteral("x") << QByteArray("UTF-8");
    // The "=?" at the very end must not make the search for a word read past the input.
    QTest::newRow("lone-equals") << QByteArray("a = b =?") << latin1 << false
                                 << QStringLiteral("a = b =?") << latin1;
    QTest::newRow("empty") << QByteArray() << latin1 << false << QString() << latin1;
}

void TestTessara::decodeRFC2047String()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, fallback);
    QFETCH(bool, force);
    QFETCH(QString, expected);
    QFETCH(QByteArray, charset);

    // Starting from old content shows that the charset is set in each row, including those where
    // nothing is decoded and the row with an empty fallback.
    QByteArray used("stale");
    QCOMPARE(Tessara::decodeRFC2047String(
                 input, &used, fallback, force ? ForceDefaultCharset : NoOption),
        expected);
    QCOMPARE(used, charset);
}

void TestTessara::decodeRFC2047StringWithoutCharsetPointer()
{
    // Callers that don't need the charset may pass a null pointer.
    QCOMPARE(Tessara::decodeRFC2047String("=?utf-8?q?=C3=A9?=", nullptr, "ISO-8859-1", NoOption),
        QStringLiteral("é"));
}

void TestTessara::vectorPathsMatchScalar_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<QByteArray>("specials"); // each put in at every position

    // The literal has nine characters, so a length of 10 also takes in its closing NUL as a
    // special byte.
    const QByteArray base64Specials("=\n\r !\x80\xff+/", 10);
    const QByteArray qpSpecials("A=\n\r \t\x80", 7);
    // 120 bytes give 160 characters plus two line breaks, which goes beyond 129, the longest
    // length nearVectorWidth() accepts.
    QTest::newRow("base64-76-char-lines")
        << QByteArray("base64") << Tessara::base64Encode(randomBytes(120, 1), true)
        << base64Specials;
    QTest::newRow("base64-one-line")
        << QByteArray("base64") << Tessara::base64Encode(randomBytes(120, 2), false)
        << base64Specials;
    QTest::newRow("b") << QByteArray("b") << Tessara::base64Encode(randomBytes(120, 3), false)
                       << base64Specials;
    QTest::newRow("qp-text")
        << QByteArray("quoted-printable")
        << Tessara::quotedPrintableEncode(
               "Gr\xc3\xbc\xc3\x9f"
               "e aus M\xc3\xbcnchen, the budget meeting "
               "is moved to Thursday \xe2\x82\xac 12.\nSee you there. caf\xc3\xa9 "
               "and a line that goes on long enough for a soft break to appear.")
        << qpSpecials;
    QTest::newRow("qp-bytes") << QByteArray("quoted-printable")
                              << Tessara::quotedPrintableEncode(randomBytes(80, 4)) << qpSpecials;
    // The encoded lines get a begin line and an end line around them, so prefixes of the sample
    // also stop inside those.
    QTest::newRow("uuencode") << QByteArray("x-uuencode")
                              << "begin 644 f\n"
            + encodeInSteps("x-uuencode", randomBytes(100, 5), 1 << 20) + "end\n"
                              << QByteArray("\n` a\x80M", 6);
}

// The vector paths of the decoders against their scalar paths: the same bytes, the same cursors
// and the same answer, at every length around the vector widths, with a byte the fast paths do
// not take at every position, and with output room that runs short.
void TestTessara::vectorPathsMatchScalar()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, sample);
    QFETCH(QByteArray, specials);

    // Prefixes of every length also cut the sample in the middle of groups, escapes and lines.
    for (int length = 0; length <= sample.size(); ++length) {
        const QByteArray prefix = sample.left(length);
        QCOMPARE(disagreement(codec.constData(), prefix), QByteArray());
        // Putting in specials is costly: each disagreement() call that finds no difference decodes
        // 12 times (3 rooms, 4 levels), so length 128 with 10 specials takes 15360 decodes. Only
        // the lengths next to a vector width get that.
        if (!nearVectorWidth(length))
            continue;
        for (int at = 0; at < length; ++at) {
            for (const char special : qAsConst(specials)) {
                QByteArray in = prefix;
                // The copy shares its data with prefix until this write detaches it, so prefix
                // stays intact for the next special.
                in[at] = special;
                QCOMPARE(disagreement(codec.constData(), in), QByteArray());
            }
        }
    }
}

void TestTessara::vectorEncodersMatchScalar_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::newRow("base64") << QByteArray("base64");
    QTest::newRow("b") << QByteArray("b");
}

// Every length around the vector widths and the line length, with ample room and in pieces.
void TestTessara::vectorEncodersMatchScalar()
{
    using Internal::SimdLevel;
    QFETCH(QByteArray, codec);
    const QByteArray data = randomBytes(200, 6);
    // 200 bytes run past three full lines of 57 input bytes, so a line break falls at different
    // places within a vector block.
    for (int length = 0; length <= data.size(); ++length) {
        const QByteArray in = data.left(length);
        // Has to be set again for each length, as the loop below leaves the level at Avx2.
        Internal::limitSimdLevel(SimdLevel::Scalar);
        const QByteArray whole = encodeInSteps(codec.constData(), in, 1 << 20);
        // Base64 groups have four characters, so windows of 7 keep cutting them at changing
        // places, and the encoder must carry the rest over to the next call.
        const QByteArray pieces = encodeInSteps(codec.constData(), in, 7);
        for (const SimdLevel level : { SimdLevel::Sse2, SimdLevel::Ssse3, SimdLevel::Avx2 }) {
            Internal::limitSimdLevel(level);
            QCOMPARE(encodeInSteps(codec.constData(), in, 1 << 20), whole);
            QCOMPARE(encodeInSteps(codec.constData(), in, 7), pieces);
        }
    }
}

// Starts with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestTessara)

#include "tst_tessara.moc"
