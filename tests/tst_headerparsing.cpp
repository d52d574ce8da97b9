// SPDX-License-Identifier: LGPL-2.1-or-later
// The grammar functions of header values, each over its own table of inputs.
#include <envolo/headerparsing.h>

#include <tessara/codecs.h>

#include <QLoggingCategory>
#include <QTest>

using namespace Envolo::HeaderParsing;

namespace {

// What lies between the cursor and the end shows where a parser stopped. The length is passed
// explicitly, so a NUL byte in the remainder is kept. Tests call it as ::rest because their
// fetched column of the same name hides it.
QByteArray rest(const char *scursor, const char *send)
{
    return QByteArray(scursor, int(send - scursor));
}

// Each call of ignoreMessage() stands for one message and the test fails if that message does not
// come. A text that is logged twice must therefore be listed twice, and a test that runs a parser
// twice must register its list before each run.
void expectMessages(const QStringList &messages)
{
    for (const QString &message : messages)
        QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
}

// The parser puts this prefix before its texts. ignoreMessage() compares the full message, so
// blanks and punctuation in the tables have to match exactly.
QString warning(const char *text)
{
    return QStringLiteral("Tokenizer Warning: ") + QString::fromUtf8(text);
}

// The parser reports an 8-bit byte as the Latin-1 character of the same number, so byte E4 appears
// as U+00E4 even where the input is meant as another charset.
const QString eightBitE4 = warning("8Bit character ' \u00e4 '");
const QString prematureQuoted = warning("Premature end of GenericQuotedString");
const QString prematureWord = warning("Premature end of EncodedWord");

} // namespace

// The usual shape of a test is to set a cursor on the input, call the function, and compare its
// return value, its output and the bytes left behind the cursor. The functions move the cursor
// through a reference, also in many cases where they return false, so the remainder is checked in
// failing rows too.
class HeaderParsingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void parseAtom_data();
    void parseAtom();
    void parseToken_data();
    void parseToken();
    void parseGenericQuotedString_data();
    void parseGenericQuotedString();
    void parseComment_data();
    void parseComment();
    void eatCFWS_data();
    void eatCFWS();
    void parsePhrase_data();
    void parsePhrase();
    void parseDotAtom_data();
    void parseDotAtom();
    void deepComments();

    void parseEncodedWord_data();
    void parseEncodedWord();
    void encodedWordDefaultCharset_data();
    void encodedWordDefaultCharset();

    void parseParameterList_data();
    void parseParameterList();
    void parseParameterListWithoutCharset();
    void hostileInput_data();
    void hostileInput();

    void cursorAfterFalse_data();
    void cursorAfterFalse();
};

void HeaderParsingTest::initTestCase()
{
    // The expected tokenizer messages are debug messages. With the category switched off they
    // would not arrive, and the rows that list them would fail. Tests that switch it off have to
    // switch it on again.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
}

void HeaderParsingTest::parseAtom_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("allow8Bit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("atom");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("stops-at-space") << QByteArray("abc def") << false << true << QByteArray("abc")
                                    << QByteArray(" def") << QStringList();
    // White space in front is not skipped at this level. The function fails with the cursor
    // unmoved; skipping is the task of eatCFWS().
    QTest::newRow("leading-space") << QByteArray(" abc") << false << false << QByteArray()
                                   << QByteArray(" abc") << QStringList();
    QTest::newRow("empty") << QByteArray() << false << false << QByteArray() << QByteArray()
                           << QStringList();
    // A dot is no atom character, so it ends the atom after a run of marks that all belong to one.
    // parseDotAtom() is the function that joins atoms across dots.
    QTest::newRow("marks") << QByteArray("a!#$%&'*+-/=?^_`{|}~b.c") << false << true
                           << QByteArray("a!#$%&'*+-/=?^_`{|}~b") << QByteArray(".c")
                           << QStringList();
    QTest::newRow("specials-stop") << QByteArray("x\"") << false << true << QByteArray("x")
                                   << QByteArray("\"") << QStringList();
    // The size is given because the literal's length would otherwise be taken up to the NUL. The
    // NUL ends the atom even though 8-bit characters are allowed in this row.
    QTest::newRow("nul-stops") << QByteArray("ab\0c", 4) << true << true << QByteArray("ab")
                               << QByteArray("\0c", 2) << QStringList();
    // The literal is split because "b" is a hexadecimal digit: written in one piece, "\xE4b" would
    // be a single escape and not two bytes.
    QTest::newRow("8bit-refused") << QByteArray("\xE4"
                                                "b")
                                  << false << false << QByteArray()
                                  << QByteArray("\xE4"
                                                "b")
                                  << QStringList();
    // The same bytes as above, now accepted as one atom. Allowing 8-bit input does not silence it:
    // the byte is still reported once per call.
    QTest::newRow("8bit-allowed") << QByteArray("\xE4"
                                                "b")
                                  << true << true
                                  << QByteArray("\xE4"
                                                "b")
                                  << QByteArray() << QStringList { eightBitE4 };
}

void HeaderParsingTest::parseAtom()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, allow8Bit);
    QFETCH(bool, ok);
    QFETCH(QByteArray, atom);
    QFETCH(QByteArray, rest);
    QFETCH(QStringList, messages);

    // Both forms share the rows; the byte-array form leaves its result alone on false.
    expectMessages(messages);
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // The preset values show whether the function fills the view at all, since a null pointer
    // would fail the check of view.first below.
    QPair<const char *, int> view(nullptr, -1);
    // The full qualification is needed because inside this class the plain name means the test
    // slot.
    QCOMPARE(Envolo::HeaderParsing::parseAtom(scursor, send, view, allow8Bit), ok);
    QCOMPARE(QByteArray(view.first, view.second), atom);
    // The view points into the input instead of at a copy. This holds on false as well, where it
    // is an empty view at the start, so the input must outlive it.
    QCOMPARE(view.first, input.constData());
    QCOMPARE(::rest(scursor, send), rest);

    // The first call has used up the registered messages, so the list is registered again for the
    // second form.
    expectMessages(messages);
    scursor = input.constData();
    QByteArray bytes("untouched");
    QCOMPARE(Envolo::HeaderParsing::parseAtom(scursor, send, bytes, allow8Bit), ok);
    QCOMPARE(bytes, ok ? atom : QByteArray("untouched"));
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::parseToken_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QStringList>("messages");

    // The flags travel through the table as int and are turned back into ParseTokenFlags at the
    // call, so the flag type needs no registration as a column type.
    const int none = ParseTokenNoFlag;
    QTest::newRow("slash-ends-token")
        << QByteArray("text/plain") << none << true << QByteArray("text") << QByteArray("/plain")
        << QStringList();
    QTest::newRow("slash-allowed") << QByteArray("text/plain;") << int(ParseTokenAllowSlash) << true
                                   << QByteArray("text/plain") << QByteArray(";") << QStringList();
    // Unlike in an atom, a dot is an ordinary token character, so "1.0" is read in one piece.
    QTest::newRow("dot-is-token-char") << QByteArray("1.0 x") << none << true << QByteArray("1.0")
                                       << QByteArray(" x") << QStringList();
    QTest::newRow("tspecials-stop") << QByteArray("a=b") << none << true << QByteArray("a")
                                    << QByteArray("=b") << QStringList();
    QTest::newRow("question-mark-stops")
        << QByteArray("a?") << none << true << QByteArray("a") << QByteArray("?") << QStringList();
    QTest::newRow("no-token") << QByteArray("(x)") << none << false << QByteArray()
                              << QByteArray("(x)") << QStringList();
    // Allowing the slash does not allow 8-bit bytes. The token ends before the byte, and as
    // nothing 8-bit was accepted no warning is expected.
    QTest::newRow("8bit-refused") << QByteArray("a\xE4") << int(ParseTokenAllowSlash) << true
                                  << QByteArray("a") << QByteArray("\xE4") << QStringList();
    // The reverse of the row before: the byte is taken and reported, while the slash ends the
    // token since its flag is not set.
    QTest::newRow("8bit-allowed") << QByteArray("a\xE4/") << int(ParseTokenAllowEightBit) << true
                                  << QByteArray("a\xE4") << QByteArray("/")
                                  << QStringList { eightBitE4 };
}

void HeaderParsingTest::parseToken()
{
    QFETCH(QByteArray, input);
    QFETCH(int, flags);
    QFETCH(bool, ok);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, rest);
    QFETCH(QStringList, messages);

    expectMessages(messages);
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // As with atoms, both output forms run over the same row: the view is set to an empty range on
    // false, whereas the byte array keeps its old content.
    QPair<const char *, int> view(nullptr, -1);
    QCOMPARE(Envolo::HeaderParsing::parseToken(scursor, send, view, ParseTokenFlags(flags)), ok);
    QCOMPARE(QByteArray(view.first, view.second), token);
    QCOMPARE(::rest(scursor, send), rest);

    expectMessages(messages);
    scursor = input.constData();
    QByteArray bytes("untouched");
    QCOMPARE(Envolo::HeaderParsing::parseToken(scursor, send, bytes, ParseTokenFlags(flags)), ok);
    QCOMPARE(bytes, ok ? token : QByteArray("untouched"));
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::parseGenericQuotedString_data()
{
    QTest::addColumn<QByteArray>("input"); // behind the opening double quote
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("plain") << QByteArray("a b\" c") << false << true << QStringLiteral("a b")
                           << QByteArray(" c") << QStringList();
    QTest::newRow("empty-input") << QByteArray() << false << false << QString() << QByteArray()
                                 << QStringList();
    QTest::newRow("quoted-pair-quote") << QByteArray("a\\\"b\"") << false << true
                                       << QStringLiteral("a\"b") << QByteArray() << QStringList();
    QTest::newRow("quoted-pair-other") << QByteArray("\\a\\\\\"") << false << true
                                       << QStringLiteral("a\\") << QByteArray() << QStringList();
    // An escaped 8-bit byte is taken and reported just like a bare one in the next row.
    QTest::newRow("quoted-pair-8bit")
        << QByteArray("\\\xE4\"") << false << true << QStringLiteral("\u00e4") << QByteArray()
        << QStringList { eightBitE4 };
    QTest::newRow("raw-8bit") << QByteArray("\xE4\"") << false << true << QStringLiteral("\u00e4")
                              << QByteArray() << QStringList { eightBitE4 };
    // In a fold only the line break goes; the blank or tab behind it stays in the text. A CRLF
    // folds with either value of the crlf column, as the next row shows with a tab.
    QTest::newRow("crlf-fold") << QByteArray("a\r\n b\"") << false << true << QStringLiteral("a b")
                               << QByteArray() << QStringList();
    QTest::newRow("crlf-tab-fold") << QByteArray("a\r\n\tb\"") << true << true
                                   << QStringLiteral("a\tb") << QByteArray() << QStringList();
    // Without a blank behind it the CRLF is no fold. It is kept as text and reported, and reading
    // goes on.
    QTest::newRow("non-folding-crlf")
        << QByteArray("a\r\nx\"") << false << true << QStringLiteral("a\r\nx") << QByteArray()
        << QStringList { warning("Non-folding CRLF") };
    QTest::newRow("lonely-cr-kept")
        << QByteArray("a\rb\"") << false << true << QStringLiteral("a\rb") << QByteArray()
        << QStringList { warning("Lonely CR character") };
    // The character after a lonely CR is still read for its own meaning, so the quote closes the
    // string and is not taken as text.
    QTest::newRow("lonely-cr-then-close")
        << QByteArray("a\r\"x") << false << true << QStringLiteral("a\r") << QByteArray("x")
        << QStringList { warning("Lonely CR character") };
    // A bare LF before a blank counts as a fold only when the input is not said to use CRLF. With
    // crlf set, the next row has the same bytes keep their LF and gives a warning.
    QTest::newRow("lf-fold") << QByteArray("a\n b\"") << false << true << QStringLiteral("a b")
                             << QByteArray() << QStringList();
    QTest::newRow("lf-kept-with-crlf")
        << QByteArray("a\n b\"") << true << true << QStringLiteral("a\n b") << QByteArray()
        << QStringList { warning("Lonely LF character") };
    QTest::newRow("lonely-lf") << QByteArray("a\nb\"") << false << true << QStringLiteral("a\nb")
                               << QByteArray() << QStringList { warning("Lonely LF character") };
    // When the input ends inside an unfinished step, such as after a CR, a CRLF, an LF or a
    // backslash, the pending characters are dropped, the text before them is still delivered, and
    // the result is false with a warning.
    QTest::newRow("ends-after-cr") << QByteArray("a\r") << false << false << QStringLiteral("a")
                                   << QByteArray() << QStringList { prematureQuoted };
    QTest::newRow("ends-after-crlf") << QByteArray("a\r\n") << false << false << QStringLiteral("a")
                                     << QByteArray() << QStringList { prematureQuoted };
    QTest::newRow("ends-after-lf") << QByteArray("a\n") << false << false << QStringLiteral("a")
                                   << QByteArray() << QStringList { prematureQuoted };
    QTest::newRow("ends-after-backslash")
        << QByteArray("a\\") << false << false << QStringLiteral("a") << QByteArray()
        << QStringList { prematureQuoted };
    // A missing closing quote alone gives false without a warning. The text read so far is handed
    // over and the cursor is at the end.
    QTest::newRow("unterminated") << QByteArray("abc") << false << false << QStringLiteral("abc")
                                  << QByteArray() << QStringList();
    // An equals sign could begin an encoded word, and here nothing follows to decide that. The
    // sign is left out of the text, while in the next row, with "x" behind it, it is plain text.
    QTest::newRow("ends-after-equals") << QByteArray("a=") << false << false << QStringLiteral("a")
                                       << QByteArray() << QStringList();
    QTest::newRow("equals-ordinary") << QByteArray("=x\"") << false << true << QStringLiteral("=x")
                                     << QByteArray() << QStringList();
    // The white space between two encoded words only separates them and is dropped, as RFC 2047
    // asks. Before ordinary text, as in the next row, the blank stays.
    QTest::newRow("adjacent-encoded-words")
        << QByteArray("=?utf-8?q?a?= =?utf-8?q?b?=\"") << false << true << QStringLiteral("ab")
        << QByteArray() << QStringList();
    QTest::newRow("encoded-word-then-text")
        << QByteArray("=?utf-8?q?a?= x\"") << false << true << QStringLiteral("a x") << QByteArray()
        << QStringList();
    // The encoded word has no end, so its opening is kept as plain text and reading continues from
    // there. The closing quote is then found as usual and the result is true.
    QTest::newRow("broken-encoded-word-kept")
        << QByteArray("=?utf-8?q?a \"") << false << true << QStringLiteral("=?utf-8?q?a ")
        << QByteArray() << QStringList { prematureWord };
}

void HeaderParsingTest::parseGenericQuotedString()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, crlf);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, rest);
    QFETCH(QStringList, messages);

    expectMessages(messages);
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // The marker in front makes a function that clears its output visible: for the input a b" the
    // result has to be ">a b".
    QString result = QStringLiteral(">");
    QCOMPARE(
        Envolo::HeaderParsing::parseGenericQuotedString(scursor, send, result, crlf, '"', '"'), ok);
    QCOMPARE(result, QStringLiteral(">") + text); // appended, not replaced
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::parseComment_data()
{
    QTest::addColumn<QByteArray>("input"); // behind the opening "("
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");

    // Inner parentheses stay part of the text, while the one that closes the whole comment is
    // consumed and left out.
    QTest::newRow("nested-kept") << QByteArray("a (b) c) d") << true << QStringLiteral("a (b) c")
                                 << QByteArray(" d");
    QTest::newRow("deeper") << QByteArray("(x(y))z)") << true << QStringLiteral("(x(y))z")
                            << QByteArray();
    // The backslash takes away the meaning of the parenthesis and is itself removed, so the
    // comment ends only at the second one.
    QTest::newRow("escaped-paren")
        << QByteArray("a\\) b)") << true << QStringLiteral("a) b") << QByteArray();
    // When no closing parenthesis is found, the cursor returns to the last place where everything
    // was balanced. Here that is the start, because the inner comment is open too, and no text is
    // delivered.
    QTest::newRow("unclosed-back-to-start")
        << QByteArray("a (b") << false << QString() << QByteArray("a (b");
    // The inner comment did close, so text and cursor fall back to just behind it: "a (b)" is
    // delivered and " c" is left, although the result is false.
    QTest::newRow("unclosed-after-last-close")
        << QByteArray("a (b) c") << false << QStringLiteral("a (b)") << QByteArray(" c");
    QTest::newRow("empty") << QByteArray(")") << true << QString() << QByteArray();
}

void HeaderParsingTest::parseComment()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, rest);

    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    QString result;
    QCOMPARE(Envolo::HeaderParsing::parseComment(scursor, send, result, false, true), ok);
    QCOMPARE(result, text);
    QCOMPARE(::rest(scursor, send), rest);

    // The second run does not ask for the text. Return value and cursor have to be the same, so a
    // caller that only skips a comment ends where one that reads it does.
    scursor = input.constData();
    QString unsaved;
    QCOMPARE(Envolo::HeaderParsing::parseComment(scursor, send, unsaved, false, false), ok);
    // isNull() is stricter than isEmpty(): the string must not even have been assigned an empty
    // text.
    QVERIFY(unsaved.isNull());
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::eatCFWS_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rest");

    // White space, comments, nested comments and a line break may follow each other in any number;
    // the cursor stops at the first byte of a word.
    QTest::newRow("all-kinds") << QByteArray(" (x) \r\n (y (z)) word") << QByteArray("word");
    // The blank is eaten but the open comment is not. The cursor stays on its parenthesis, so a
    // caller can see what stopped it.
    QTest::newRow("unclosed-comment") << QByteArray(" (open") << QByteArray("(open");
    QTest::newRow("nothing") << QByteArray("a ") << QByteArray("a ");
    QTest::newRow("to-end") << QByteArray("\t \n") << QByteArray();
}

void HeaderParsingTest::eatCFWS()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, rest);

    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    Envolo::HeaderParsing::eatCFWS(scursor, send, false);
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::parsePhrase_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QByteArray>("rest");

    // A dot ends a word and adds a blank of its own, and the blank in the input then adds another,
    // hence two blanks before "Public". In "A.B" below only the added one appears.
    QTest::newRow("dot-and-space") << QByteArray("John Q. Public <") << true
                                   << QStringLiteral("John Q.  Public") << QByteArray(" <");
    QTest::newRow("dot-inside") << QByteArray("A.B") << true << QStringLiteral("A. B")
                                << QByteArray();
    // Quoted strings and atoms are both words of a phrase; the quotes go and the words are joined
    // by one blank.
    QTest::newRow("quoted-and-atoms")
        << QByteArray("\"a b\" c,") << true << QStringLiteral("a b c") << QByteArray(",");
    QTest::newRow("comment-skipped")
        << QByteArray("a (note) b") << true << QStringLiteral("a b") << QByteArray();
    QTest::newRow("8bit-atom-as-latin1")
        << QByteArray("K\xF6ln") << true << QStringLiteral("K\u00f6ln") << QByteArray();
    QTest::newRow("equals-atom") << QByteArray("=x y") << true << QStringLiteral("=x y")
                                 << QByteArray();
    QTest::newRow("adjacent-encoded-words") << QByteArray("=?utf-8?q?a?= =?utf-8?q?b?=") << true
                                            << QStringLiteral("ab") << QByteArray();
    QTest::newRow("encoded-word-then-atom")
        << QByteArray("=?utf-8?q?a?= x") << true << QStringLiteral("a x") << QByteArray();
    // A comment between two encoded words makes them ordinary neighbours, so a blank remains.
    // Without the comment the same two words give "ab".
    QTest::newRow("comment-between-encoded-words") << QByteArray("=?utf-8?q?a?= (c) =?utf-8?q?b?=")
                                                   << true << QStringLiteral("a b") << QByteArray();
    QTest::newRow("atom-then-encoded-word")
        << QByteArray("x =?utf-8?q?=C3=A4?=") << true << QStringLiteral("x \u00e4") << QByteArray();
    // A phrase has to start with a word. A dot is accepted only behind one, and here the cursor
    // does not move.
    QTest::newRow("leading-dot") << QByteArray(".x") << false << QString() << QByteArray(".x");
    QTest::newRow("empty") << QByteArray() << false << QString() << QByteArray();
    QTest::newRow("no-word") << QByteArray("<a@b>") << false << QString() << QByteArray("<a@b>");
    // Once a word has been read, a quote that does not close no longer makes the phrase fail: its
    // text up to the end is added.
    QTest::newRow("unclosed-quote-after-word")
        << QByteArray("a \"b c") << true << QStringLiteral("a b c") << QByteArray();
    // Without a word before it the same open quote is a failure. Nothing is delivered, but the
    // cursor is at the end of the input all the same.
    QTest::newRow("unclosed-quote-only")
        << QByteArray("\"b c") << false << QString() << QByteArray();
    // The cursor goes back before the blank in front of the open comment, so the remainder begins
    // right behind the last word.
    QTest::newRow("unclosed-comment-stops")
        << QByteArray("a (b") << true << QStringLiteral("a") << QByteArray(" (b");
    // Each unclosed word tells so, the second one too although it is known not to close.
    QTest::newRow("unclosed-encoded-words") << QByteArray("=?a?q?b =?c?q?d") << true
                                            << QStringLiteral("=?a?q?b =?c?q?d") << QByteArray();
}

void HeaderParsingTest::parsePhrase()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, phrase);
    QFETCH(QByteArray, rest);

    // This table has no column for messages because only two of its rows log any, so those are
    // picked by their tag. Renaming either row means changing the comparison here too.
    if (QByteArray(QTest::currentDataTag()) == "8bit-atom-as-latin1")
        QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: 8Bit character ' \u00f6 '");
    if (QByteArray(QTest::currentDataTag()) == "unclosed-encoded-words")
        expectMessages({ prematureWord, prematureWord });
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    QString result;
    QCOMPARE(Envolo::HeaderParsing::parsePhrase(scursor, send, result, false), ok);
    QCOMPARE(result, phrase);
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::parseDotAtom_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("dotAtom");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("three-atoms") << QByteArray("a.b.c d") << true << QByteArray("a.b.c")
                                 << QByteArray(" d");
    // A dot is consumed only together with an atom behind it. The second dot is none, so both dots
    // are left for the caller.
    QTest::newRow("double-dot") << QByteArray("a..b") << true << QByteArray("a")
                                << QByteArray("..b");
    QTest::newRow("trailing-dot") << QByteArray("a.") << true << QByteArray("a") << QByteArray(".");
    QTest::newRow("comment-first")
        << QByteArray(" (c) a.b") << true << QByteArray("a.b") << QByteArray();
    // White space may stand in front of the dot-atom but not within it, so the reading ends at "1"
    // and the dot stays.
    QTest::newRow("no-space-around-dot")
        << QByteArray("1. 0") << true << QByteArray("1") << QByteArray(". 0");
    // 8-bit bytes are not accepted here, and as the byte cannot start an atom the dot before it is
    // given back too.
    QTest::newRow("8bit-after-dot")
        << QByteArray("a.\xE4") << true << QByteArray("a") << QByteArray(".\xE4");
    // On failure the white space in front stays consumed, while "@x" is untouched. Callers must
    // not expect the cursor back at the start.
    QTest::newRow("none-cfws-consumed")
        << QByteArray("  @x") << false << QByteArray() << QByteArray("@x");
}

void HeaderParsingTest::parseDotAtom()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, dotAtom);
    QFETCH(QByteArray, rest);

    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    QByteArray result;
    QCOMPARE(Envolo::HeaderParsing::parseDotAtom(scursor, send, result, false), ok);
    QCOMPARE(result, dotAtom);
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::deepComments()
{
    // Nesting comes from the input: a hundred thousand levels must neither recurse nor crawl.
    const int depth = 100000;
    // The "x" behind the last parenthesis proves that the skipping ends exactly where the nesting
    // does.
    const QByteArray closed = QByteArray(depth, '(') + QByteArray(depth, ')') + "x";
    const QByteArray unclosed = QByteArray(depth, '(') + "x";

    const char *scursor = closed.constData();
    const char *send = scursor + closed.size();
    Envolo::HeaderParsing::eatCFWS(scursor, send, false);
    QCOMPARE(::rest(scursor, send), QByteArray("x"));

    // parseComment() starts behind the opening parenthesis, so the cursor is moved past the first
    // one.
    scursor = closed.constData() + 1;
    QString text;
    QVERIFY(Envolo::HeaderParsing::parseComment(scursor, send, text, false, true));
    // The outermost pair is not part of the text, which leaves 99999 opening and 99999 closing
    // parentheses, 199998 characters in all.
    QCOMPARE(text.size(), 2 * (depth - 1));

    // None of the levels closes, so the cursor must not move. Trying each level again from its own
    // start would take about five thousand million steps, half the square of the depth.
    scursor = unclosed.constData();
    send = scursor + unclosed.size();
    Envolo::HeaderParsing::eatCFWS(scursor, send, false);
    QCOMPARE(scursor, unclosed.constData());
}

void HeaderParsingTest::parseEncodedWord_data()
{
    QTest::addColumn<QByteArray>("input"); // behind the "="
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("q-utf8") << QByteArray("?utf-8?q?caf=C3=A9?=") << true
                            << QStringLiteral("caf\u00e9") << QByteArray() << QByteArray()
                            << QStringList();
    // A language may follow the charset behind a star and is delivered separately. The "=" before
    // "?=" is base64 padding and belongs to the text.
    QTest::newRow("b-with-language")
        << QByteArray("?UTF-8*de?B?w6Q=?= x") << true << QStringLiteral("\u00e4")
        << QByteArray("de") << QByteArray(" x") << QStringList();
    // A question mark not followed by "=" does not end a Q-encoded text. It is kept and reported.
    QTest::newRow("stray-question-mark")
        << QByteArray("?iso-8859-1?q?a?b?=") << true << QStringLiteral("a?b") << QByteArray()
        << QByteArray() << QStringList { warning("Stray '?' in q-encoded word, ignoring this.") };
    // The literal is split so that it does not contain two question marks followed by an equals
    // sign, which older C++ standards read as a trigraph for "#".
    QTest::newRow("empty-text") << QByteArray("?utf-8?q?"
                                              "?=")
                                << true << QString() << QByteArray() << QByteArray()
                                << QStringList();
    // With an unknown charset, or an empty one and no default as in the next row, the bytes are
    // read as Latin-1, so a word of sound form is still delivered.
    QTest::newRow("unknown-charset-latin1")
        << QByteArray("?no-such-charset?q?=E4?=") << true << QStringLiteral("\u00e4")
        << QByteArray() << QByteArray() << QStringList();
    QTest::newRow("empty-charset-latin1")
        << QByteArray("??q?=E4?=") << true << QStringLiteral("\u00e4") << QByteArray()
        << QByteArray() << QStringList();
    QTest::newRow("unterminated-text")
        << QByteArray("?utf-8?q?abc") << false << QString() << QByteArray() << QByteArray()
        << QStringList { prematureWord };
    QTest::newRow("ends-on-question-mark")
        << QByteArray("?utf-8?q?abc?") << false << QString() << QByteArray() << QByteArray()
        << QStringList { prematureWord };
    QTest::newRow("no-encoding-field") << QByteArray("?utf-8") << false << QString() << QByteArray()
                                       << QByteArray() << QStringList { prematureWord };
    QTest::newRow("only-question-mark") << QByteArray("?") << false << QString() << QByteArray()
                                        << QByteArray() << QStringList { prematureWord };
    QTest::newRow("unknown-encoding")
        << QByteArray("?utf-8?x?abc?=") << false << QString() << QByteArray() << QByteArray()
        << QStringList { warning("unknown Encoding: \" \"x\" \"") };
    // Without a question mark at the start this is no encoded word at all, so the cursor stays put
    // and nothing is logged.
    QTest::newRow("not-a-word") << QByteArray("x?utf-8?q?a?=") << false << QString() << QByteArray()
                                << QByteArray("x?utf-8?q?a?=") << QStringList();
}

void HeaderParsingTest::parseEncodedWord()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, rest);
    QFETCH(QStringList, messages);

    expectMessages(messages);
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // Text and language start with a marker, because a failing call has to leave both as they
    // were.
    QString result = QStringLiteral("old");
    QByteArray lang("old");
    QByteArray charset;
    QCOMPARE(Envolo::HeaderParsing::parseEncodedWord(
                 scursor, send, result, lang, charset, QByteArray(), false),
        ok);
    QCOMPARE(result, ok ? text : QStringLiteral("old"));
    QCOMPARE(lang, ok ? language : QByteArray("old"));
    // In a failing row an empty remainder means "not checked", and a remainder that is given is
    // compared. A new failing row that expects the cursor at the end would not be tested for it.
    if (!ok && rest.isEmpty())
        return; // the cursor stands somewhere inside a broken word
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::encodedWordDefaultCharset_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("defaultCharset");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("text");

    // The bytes C3 A4 tell the charsets apart: read as UTF-8 they are one character, U+00E4, and
    // read as Latin-1 they are the two characters U+00C3 and U+00A4.
    QTest::newRow("own-charset") << QByteArray("?iso-8859-1?q?=C3=A4?=") << QByteArray("utf-8")
                                 << false << QStringLiteral("\u00c3\u00a4");
    // The last argument makes the default win over the charset the word itself names. Without it
    // the default serves only words whose charset is empty, as in the next row.
    QTest::newRow("forced-default") << QByteArray("?iso-8859-1?q?=C3=A4?=") << QByteArray("utf-8")
                                    << true << QStringLiteral("\u00e4");
    QTest::newRow("default-for-empty")
        << QByteArray("??q?=C3=A4?=") << QByteArray("utf-8") << false << QStringLiteral("\u00e4");
    // A default that is no known charset does not make the word fail; it is read as Latin-1 like a
    // word with an unknown charset of its own.
    QTest::newRow("unknown-default-latin1") << QByteArray("??q?=C3=A4?=") << QByteArray("x-none")
                                            << false << QStringLiteral("\u00c3\u00a4");
}

void HeaderParsingTest::encodedWordDefaultCharset()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, defaultCharset);
    QFETCH(bool, force);
    QFETCH(QString, text);

    const char *scursor = input.constData();
    QString result;
    QByteArray language;
    QByteArray charset;
    QVERIFY(Envolo::HeaderParsing::parseEncodedWord(
        scursor, scursor + input.size(), result, language, charset, defaultCharset, force));
    QCOMPARE(result, text);
    QCOMPARE(charset, charset.toUpper()); // interned
}

using ParameterMap = QMap<QString, QString>;

void HeaderParsingTest::parseParameterList_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<ParameterMap>("parameters"); // besides the "pre"-filled entry
    QTest::addColumn<QByteArray>("charset"); // "keep": left as the caller set it
    QTest::addColumn<QStringList>("messages");

    // The test presets the used charset with this value, so a row expecting it says that no
    // extended value named a charset.
    const QByteArray keep("keep");
    // These texts have no blank between their sentences because the parser logs them that way, and
    // the comparison is exact.
    const QString emptyStar
        = warning("attribute ends with \"*\", but value is empty!Chopping away \"*\".");
    const QString quotedStar
        = warning("attribute ends with \"*\", but value is a quoted-string!Chopping away \"*\".");
    const QString noCharset
        = warning("No charset in extended-initial-value.Assuming \"iso-8859-1\".");
    const QString noLanguage = warning("No language in extended-initial-value.Trying to recover.");

    QTest::newRow("leading-semicolon")
        << QByteArray("; charset=UTF-8; format=flowed") << true
        << ParameterMap { { "charset", "UTF-8" }, { "format", "flowed" } } << keep << QStringList();
    // Names are stored in lower case, so both spellings are one parameter and the second value
    // replaces the first.
    QTest::newRow("later-name-wins")
        << QByteArray("Name=value; NAME=other") << true << ParameterMap { { "name", "other" } }
        << keep << QStringList();
    QTest::newRow("slash-in-token") << QByteArray("name=a/b") << true
                                    << ParameterMap { { "name", "a/b" } } << keep << QStringList();
    // Raw 8-bit bytes are part of an unquoted value, read as in any header: UTF-8 when they
    // read so, else the default charset.
    QTest::newRow("8bit-value-kept")
        << QByteArray("name=\xE4; b=2") << true
        << ParameterMap { { "name", QStringLiteral("\u00e4") }, { "b", "2" } } << keep
        << QStringList { eightBitE4 };
    QTest::newRow("8bit-utf8-value-kept")
        << QByteArray("name=ci\xC3\xABle.txt") << true
        << ParameterMap { { "name", QStringLiteral("ci\u00eble.txt") } } << keep
        << QStringList { warning("8Bit character ' \u00c3 '"),
               warning("8Bit character ' \u00ab '") };
    // A part without "=" is dropped and reading resumes behind the next semicolon. One damaged
    // part does not cost the parameters around it.
    QTest::newRow("name-without-value-skipped")
        << QByteArray("a=1; b; c=3") << true << ParameterMap { { "a", "1" }, { "c", "3" } } << keep
        << QStringList();
    QTest::newRow("no-name-skipped")
        << QByteArray("a=1; =2") << true << ParameterMap { { "a", "1" } } << keep << QStringList();
    QTest::newRow("flag-after-charset")
        << QByteArray("charset=utf-8; flag") << true << ParameterMap { { "charset", "utf-8" } }
        << keep << QStringList();
    // "a" is not followed by "=", so this part is skipped. The skipping knows quoted strings: the
    // semicolon in "x;y" does not end it, otherwise the remains of the quoted text would be read
    // as a parameter.
    QTest::newRow("skip-passes-quoted-semicolon")
        << QByteArray("a b=\"x;y\"; c=3") << true << ParameterMap { { "c", "3" } } << keep
        << QStringList();
    // The result is false only when damaged parts are all there was. With one good parameter
    // beside them, as in the rows above, it is true.
    QTest::newRow("only-damaged-fails")
        << QByteArray("flag; =2") << false << ParameterMap() << keep << QStringList();
    // An unquoted value may hold characters the token grammar excludes, such as "=" and, in the
    // following rows, "?" and "@". Boundaries are often sent that way, and cutting them short
    // would lose the parts of a message.
    QTest::newRow("tspecials-in-unquoted-value")
        << QByteArray("boundary=----=_Part_12_3.45; charset=x") << true
        << ParameterMap { { "boundary", "----=_Part_12_3.45" }, { "charset", "x" } } << keep
        << QStringList();
    // A blank ends an unquoted value, and the next parameter is found although no semicolon stands
    // between them.
    QTest::newRow("unquoted-value-ends-at-blank")
        << QByteArray("b==_a?b c=3") << true << ParameterMap { { "b", "=_a?b" }, { "c", "3" } }
        << keep << QStringList();
    QTest::newRow("unquoted-value-ends-at-comment")
        << QByteArray("a=x@y(c); b=2") << true << ParameterMap { { "a", "x@y" }, { "b", "2" } }
        << keep << QStringList();
    QTest::newRow("missing-semicolon")
        << QByteArray("a=1 c=3") << true << ParameterMap { { "a", "1" }, { "c", "3" } } << keep
        << QStringList();
    QTest::newRow("comments-around") << QByteArray(" (x) a (y) = (z) \"1\" (w) ; ") << true
                                     << ParameterMap { { "a", "1" } } << keep << QStringList();
    // An empty value is stored as an empty string, so the name is in the map. With a star behind
    // the name, as in the next row, the result is the same but a warning is logged.
    QTest::newRow("empty-value") << QByteArray("a=") << true << ParameterMap { { "a", "" } } << keep
                                 << QStringList();
    QTest::newRow("empty-extended-value")
        << QByteArray("a*=") << true << ParameterMap { { "a", "" } } << keep
        << QStringList { emptyStar };
    // The value lacks the charset and language marks of an extended value, so the star is dropped
    // and the text is taken as it stands.
    QTest::newRow("quoted-extended-value")
        << QByteArray("a*=\"x\"") << true << ParameterMap { { "a", "x" } } << keep
        << QStringList { quotedStar };
    // Senders quote extended values; read as mature readers do when the value has the form.
    QTest::newRow("quoted-extended-value-decoded")
        << QByteArray("boundary*=\"ansi-x3.4-1968''EeQf%41\"") << true
        << ParameterMap { { "boundary", "EeQfA" } } << QByteArray("ansi-x3.4-1968")
        << QStringList { quotedStar };
    QTest::newRow("quoted-extended-sections-decoded")
        << QByteArray("title*0*=\"us-ascii'en'This%20is%20even%20more%20\";\n"
                      " title*1*=\"%2A%2A%2Afun%2A%2A%2A%20\";\n title*2=\"isn't it!\"")
        << true << ParameterMap { { "title", "This is even more ***fun*** isn't it!" } }
        << QByteArray("us-ascii") << QStringList { quotedStar, quotedStar };
    // Two apostrophes alone do not turn a quoted value into an extended one: the text stays whole
    // and the caller's charset is left as it was.
    QTest::newRow("quoted-apostrophes-not-extended")
        << QByteArray("a*=\"it's Bob's\"") << true << ParameterMap { { "a", "it's Bob's" } } << keep
        << QStringList { quotedStar };
    // The initial section is plain and names no charset, so the quoted section behind it is not
    // decoded and "%41" stays as written.
    QTest::newRow("quoted-section-after-plain-initial")
        << QByteArray("a*0=\"x\"; a*1*=\"%41\"") << true << ParameterMap { { "a", "x%41" } } << keep
        << QStringList { quotedStar };
    // The quote never closes, so "a" is dropped. Reading goes on behind the next semicolon and not
    // at the end of the input, which is why "b" is still found.
    QTest::newRow("unterminated-quote-dropped")
        << QByteArray("a=\"xyz; b=2") << true << ParameterMap { { "b", "2" } } << keep
        << QStringList();
    // Within quotes "=", an escaped quote and parentheses are all plain text; "(c)" is not skipped
    // as a comment here.
    QTest::newRow("quoted-runs-around-specials")
        << QByteArray("a=\"x=y\\\"z(c)\"") << true << ParameterMap { { "a", "x=y\"z(c)" } } << keep
        << QStringList();
    // The quote meant to open b's value closes a's; "y" is no parameter.
    QTest::newRow("quote-closed-by-next-parameter")
        << QByteArray("a=\"x; b=\"y; c=3") << true
        << ParameterMap { { "a", "x; b=" }, { "c", "3" } } << keep << QStringList();
    QTest::newRow("upper-case-extended-name")
        << QByteArray("TITLE*=us-ascii''A%42") << true << ParameterMap { { "title", "AB" } }
        << QByteArray("us-ascii") << QStringList();
    QTest::newRow("extended") << QByteArray(
        "title*=us-ascii'en-us'This%20is%20%2A%2A%2Afun%2A%2A%2A")
                              << true << ParameterMap { { "title", "This is ***fun***" } }
                              << QByteArray("us-ascii") << QStringList();
    // Only sections whose name ends in a star are percent-decoded. The first one carries charset
    // and language for those behind it, and the last one is an ordinary quoted string joined on as
    // it is.
    QTest::newRow("continued-mixed")
        << QByteArray("title*0*=us-ascii'en'This%20is%20even%20more%20;\n"
                      " title*1*=%2A%2A%2Afun%2A%2A%2A%20;\n title*2=\"isn't it!\"")
        << true << ParameterMap { { "title", "This is even more ***fun*** isn't it!" } }
        << QByteArray("us-ascii") << QStringList();
    // Sections are joined by number and not by position or by text. Sorted as text, 10 and 11
    // would come before 2 and give "abklcdefghij".
    QTest::newRow("twelve-sections-numeric-order")
        << QByteArray("x*10=k; x*0=a; x*11=l; x*1=b; x*2=c; x*3=d; x*4=e; x*5=f; x*6=g; "
                      "x*7=h; x*8=i; x*9=j")
        << true << ParameterMap { { "x", "abcdefghijkl" } } << keep << QStringList();
    // The largest number here does not fit into 64 bits and still has to sort last, while the
    // zero-padded one counts as 2. The order is 0, 1, 2 and the huge one, and the gap between the
    // last two does no harm.
    QTest::newRow("huge-and-zero-padded-numbers")
        << QByteArray("a*0=x; a*99999999999999999999=w; a*00000000000000000002=z; a*1=y") << true
        << ParameterMap { { "a", "xyzw" } } << keep << QStringList();
    // The two numbers differ only in their last digit. Clamping them to a largest integer would
    // make them equal and lose one section or the order.
    QTest::newRow("huge-numbers-ordered-by-all-digits")
        << QByteArray("a*0=x; a*100000000000000000002=z; a*100000000000000000001=y") << true
        << ParameterMap { { "a", "xyz" } } << keep << QStringList();
    // The sections of both names come mixed and out of order, and one name begins with the other.
    // Each section has to join its own name.
    QTest::newRow("long-names-sharing-a-prefix")
        << QByteArray("parameter*0=a; parameterx*1=q; parameter*1=b; parameterx*0=p") << true
        << ParameterMap { { "parameter", "ab" }, { "parameterx", "pq" } } << keep << QStringList();
    // Section names are compared without regard to case as well, so "A*1" replaces the text of
    // "a*1" and the "y" is gone.
    QTest::newRow("repeated-section-later-wins")
        << QByteArray("a*0=x; a*1=y; A*1=z; a*2=w") << true << ParameterMap { { "a", "xzw" } }
        << keep << QStringList();
    // The charset of the first section holds for the next one, which has a star but names no
    // charset. The last section has no star, so "%41" stays literal.
    QTest::newRow("continuation-keeps-charset")
        << QByteArray("a*0*=utf-8''%C3%A4; a*1*=%C3%B6; a*2=%41") << true
        << ParameterMap { { "a", "\u00e4\u00f6%41" } } << QByteArray("utf-8") << QStringList();
    // The sections hold the bytes "x" C3, then A4 E2 82, then AC. Only joined do they form C3 A4
    // and E2 82 AC, so the bytes have to be collected across sections before they are decoded.
    QTest::newRow("multibyte-split-across-sections")
        << QByteArray("a*0*=utf-8''x%C3; a*1*=%A4%E2%82; a*2*=%AC") << true
        << ParameterMap { { "a", "x\u00e4\u20ac" } } << QByteArray("utf-8") << QStringList();
    // A section without a star is text already and ends the run of collected bytes. What came
    // before it is decoded first, and a new run starts behind it.
    QTest::newRow("split-sequence-ends-at-plain-section")
        << QByteArray("a*0*=utf-8''%C3%A4; a*1=%41; a*2*=%C3%B6") << true
        << ParameterMap { { "a", "\u00e4%41\u00f6" } } << QByteArray("utf-8") << QStringList();
    QTest::newRow("stateful-charset-sections") // each section shifts back to ASCII at its end
        << QByteArray("a*0*=iso-2022-jp''%1B$B%25F%1B%28B; a*1*=%1B$B%259%1B%28B") << true
        << ParameterMap { { "a", "\u30c6\u30b9" } } << QByteArray("iso-2022-jp") << QStringList();
    // Without a section 0 there is nothing to continue. The number then stays part of the name,
    // only the last star goes, and the value is not decoded.
    QTest::newRow("section-without-initial")
        << QByteArray("title*1*=%41") << true << ParameterMap { { "title*1", "%41" } } << keep
        << QStringList { noCharset };
    // An empty charset between the marks is still a statement: the value is decoded and the used
    // charset becomes empty instead of staying "keep".
    QTest::newRow("empty-charset")
        << QByteArray("a*=''abc%41") << true << ParameterMap { { "a", "abcA" } } << QByteArray("")
        << QStringList();
    QTest::newRow("empty-charset-sections")
        << QByteArray("filename*0*=''This%20is%20it.pdf") << true
        << ParameterMap { { "filename", "This is it.pdf" } } << QByteArray("") << QStringList();
    QTest::newRow("empty-charset-8bit-default")
        << QByteArray("a*=''%E4%20b") << true << ParameterMap { { "a", "\u00e4 b" } }
        << QByteArray("") << QStringList();
    // With no apostrophe at all the value is stored as text and the caller's charset is left
    // alone. With just one, as in the next row, the part before it is taken as the charset and the
    // rest is decoded.
    QTest::newRow("no-charset") << QByteArray("a*=abc") << true << ParameterMap { { "a", "abc" } }
                                << keep << QStringList { noCharset };
    QTest::newRow("no-language") << QByteArray("a*=utf-8'%C3%A4") << true
                                 << ParameterMap { { "a", "\u00e4" } } << QByteArray("utf-8")
                                 << QStringList { noLanguage };
    QTest::newRow("encoded-word-in-quotes")
        << QByteArray("name=\"=?utf-8?q?=C3=A4.txt?=\"") << true
        << ParameterMap { { "name", "\u00e4.txt" } } << keep << QStringList();
    // Once the star is removed nothing is left of the name, so the value is stored under an empty
    // key.
    QTest::newRow("only-star-name") << QByteArray("*=x") << true << ParameterMap { { "", "x" } }
                                    << keep << QStringList { noCharset };
}

void HeaderParsingTest::parseParameterList()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    // The alias is needed for this macro: the comma in QMap<QString, QString> would be read as the
    // border between two macro arguments.
    QFETCH(ParameterMap, parameters);
    QFETCH(QByteArray, charset);
    QFETCH(QStringList, messages);

    expectMessages(messages);
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    ParameterMap result { { "pre", "kept" } }; // the map is added to, not cleared
    QByteArray usedCharset("keep");
    QCOMPARE(Envolo::HeaderParsing::parseParameterListWithCharset(
                 scursor, send, result, usedCharset, false),
        ok);
    // The tables leave out the entry that was in the map before the call, so it is added to the
    // expected map here. A parser that clears the map fails in each row.
    parameters.insert(QStringLiteral("pre"), QStringLiteral("kept"));
    QCOMPARE(result, parameters);
    QCOMPARE(usedCharset, charset);
}

// This form has no output for the charset, but the value is still decoded by the charset it names:
// the bytes C3 A4 come out as the one character U+00E4.
void HeaderParsingTest::parseParameterListWithoutCharset()
{
    const QByteArray input("a*=utf-8''%C3%A4; b=\"c\"");
    const char *scursor = input.constData();
    ParameterMap result;
    QVERIFY(
        Envolo::HeaderParsing::parseParameterList(scursor, scursor + input.size(), result, false));
    QCOMPARE(result, (ParameterMap { { "a", "\u00e4" }, { "b", "c" } }));
}

void HeaderParsingTest::hostileInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("size"); // parameters read, or length of the phrase

    // The count is large enough that reading the rest of the input again for each item, about n
    // times n / 2 or 200 million item steps, would stand out in the running time.
    const int n = 20000;
    QByteArray sections;
    for (int i = 0; i < n; ++i)
        sections += "x*" + QByteArray::number(i) + "=a;";
    QTest::newRow("many-sections") << sections << "parameters" << true << 1;
    // The open quote drops "a", and the 20000 parts behind it all name "b", so a single parameter
    // is left.
    QTest::newRow("unterminated-quote")
        << "a=\"x" + QByteArray(";b=1").repeated(n) << "parameters" << true << 1;
    // Every quote opens a read whose encoded word runs over all later quotes.
    QTest::newRow("words-spanning-quotes") << QByteArray("a=\"=?x?q?;").repeated(n) + "b=1 (?=)"
                                           << "parameters" << true << 1;
    // The first quote closes at the second; what cannot be read behind it is skipped.
    QTest::newRow("unclosed-words-in-quotes")
        << QByteArray("a=\"=?a?b?c;").repeated(n) << "parameters" << true << 1;
    // All these names are empty without their star, so the values replace each other under one
    // key.
    QTest::newRow("star-names") << QByteArray("*=\"x\";").repeated(n) << "parameters" << true << 1;
    QTest::newRow("8bit-values") << QByteArray("a=\xE4;").repeated(n) << "parameters" << true << 1;
    // Each of the 20000 broken words takes 8 bytes and is kept as plain text. The last blank is
    // not part of the phrase, hence the length of 20000 * 8 - 1 = 159999.
    QTest::newRow("unclosed-words-in-phrase")
        << QByteArray("=?a?b?c ").repeated(n) << "phrase" << true << n * 8 - 1;
}

void HeaderParsingTest::hostileInput()
{
    // Each case is read in about linear time: no stretch is scanned again for every item.
    QFETCH(QByteArray, input);
    QFETCH(QString, function);
    QFETCH(bool, ok);
    QFETCH(int, size);

    // These inputs would log a message for nearly each item. The output would drown the results,
    // and its cost would hide the cost of the parsing.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=false"));
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    if (function == QLatin1String("parameters")) {
        ParameterMap result;
        QCOMPARE(Envolo::HeaderParsing::parseParameterList(scursor, send, result, false), ok);
        QCOMPARE(result.size(), size);
    } else {
        QString result;
        QCOMPARE(Envolo::HeaderParsing::parsePhrase(scursor, send, result, false), ok);
        QCOMPARE(result.size(), size);
    }
    // The following tests wait for debug messages, so the category is switched on again.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
}

void HeaderParsingTest::cursorAfterFalse_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rest"); // where a caller goes on reading

    // Domain, phrase and dot-atom share a rule seen in these rows: white space and comments in
    // front stay consumed although the result is false.
    QTest::newRow("domain-behind-cfws") << "domain" << QByteArray(" (c) <x") << QByteArray("<x");
    // A domain literal without its closing bracket takes the cursor to the end of the input.
    QTest::newRow("domain-open-literal") << "domain" << QByteArray("[1.2") << QByteArray();
    // The local part and the "@" stay consumed when the domain is missing; the cursor is where
    // parseDomain() gave up and not back at "a".
    QTest::newRow("bare-address-where-domain-stops")
        << "addrSpec" << QByteArray("a@ <x") << QByteArray("<x");
    // A bare address follows where no "<" was found.
    QTest::newRow("angle-addr-behind-cfws")
        << "angleAddr" << QByteArray(" (c) a@b") << QByteArray("a@b");
    QTest::newRow("phrase-behind-comment")
        << "phrase" << QByteArray("(c) <a@b>") << QByteArray("<a@b>");
    QTest::newRow("dot-atom-behind-comment")
        << "dotAtom" << QByteArray("(c) @x") << QByteArray("@x");
    // The two list functions read past damaged items until the input ends, so false means that
    // nothing usable was found and not that reading stopped early.
    QTest::newRow("address-list-to-end") << "addressList" << QByteArray("@@@, <>") << QByteArray();
    QTest::newRow("parameters-to-end") << "parameters" << QByteArray("a; =b") << QByteArray();
}

void HeaderParsingTest::cursorAfterFalse()
{
    QFETCH(QString, function);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, rest);

    // The rows of this test list no messages, so the category is silenced for the call.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=false"));
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    QString text;
    QByteArray bytes;
    Envolo::Types::AddrSpec addr;
    // The value starts as true so that the check below can only pass if the called function itself
    // returned false.
    bool ok = true;
    if (function == QLatin1String("domain")) {
        ok = Envolo::HeaderParsing::parseDomain(scursor, send, text, false);
    } else if (function == QLatin1String("addrSpec")) {
        ok = Envolo::HeaderParsing::parseAddrSpec(scursor, send, addr, false);
    } else if (function == QLatin1String("angleAddr")) {
        ok = Envolo::HeaderParsing::parseAngleAddr(scursor, send, addr, false);
    } else if (function == QLatin1String("phrase")) {
        ok = Envolo::HeaderParsing::parsePhrase(scursor, send, text, false);
    } else if (function == QLatin1String("dotAtom")) {
        ok = Envolo::HeaderParsing::parseDotAtom(scursor, send, bytes, false);
    } else if (function == QLatin1String("addressList")) {
        QVector<Envolo::Types::Address> list;
        ok = Envolo::HeaderParsing::parseAddressList(scursor, send, list, false);
    } else {
        ParameterMap map;
        ok = Envolo::HeaderParsing::parseParameterList(scursor, send, map, false);
    }
    // The rule is restored before the checks, because a failing QVERIFY or QCOMPARE returns from
    // the function at once and would leave the messages switched off for later tests.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
    QVERIFY(!ok);
    QCOMPARE(::rest(scursor, send), rest);
}

// The parsers need no display, so a QCoreApplication is enough. The moc output goes last, since it
// needs the complete class from this source file.
QTEST_GUILESS_MAIN(HeaderParsingTest)

#include "tst_headerparsing.moc"
