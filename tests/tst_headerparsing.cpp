// SPDX-License-Identifier: LGPL-2.1-or-later
// The grammar functions of header values, each over its own table of inputs.
#include <envolo/headerparsing.h>

#include <tessara/codecs.h>

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>

using namespace Envolo::HeaderParsing;

namespace {

QByteArray rest(const char *scursor, const char *send)
{
    return QByteArray(scursor, int(send - scursor));
}

void expectMessages(const QStringList &messages)
{
    for (const QString &message : messages)
        QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
}

QString warning(const char *text)
{
    return QStringLiteral("Tokenizer Warning: ") + QString::fromUtf8(text);
}

const QString eightBitE4 = warning("8Bit character ' \u00e4 '");
const QString prematureQuoted = warning("Premature end of GenericQuotedString");
const QString prematureWord = warning("Premature end of EncodedWord");

} // namespace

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
};

void HeaderParsingTest::initTestCase()
{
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
    QTest::newRow("leading-space") << QByteArray(" abc") << false << false << QByteArray()
                                   << QByteArray(" abc") << QStringList();
    QTest::newRow("empty") << QByteArray() << false << false << QByteArray() << QByteArray()
                           << QStringList();
    QTest::newRow("marks") << QByteArray("a!#$%&'*+-/=?^_`{|}~b.c") << false << true
                           << QByteArray("a!#$%&'*+-/=?^_`{|}~b") << QByteArray(".c")
                           << QStringList();
    QTest::newRow("specials-stop") << QByteArray("x\"") << false << true << QByteArray("x")
                                   << QByteArray("\"") << QStringList();
    QTest::newRow("nul-stops") << QByteArray("ab\0c", 4) << true << true << QByteArray("ab")
                               << QByteArray("\0c", 2) << QStringList();
    QTest::newRow("8bit-refused") << QByteArray("\xE4" "b") << false << false << QByteArray()
                                  << QByteArray("\xE4" "b") << QStringList();
    QTest::newRow("8bit-allowed") << QByteArray("\xE4" "b") << true << true
                                  << QByteArray("\xE4" "b") << QByteArray()
                                  << QStringList{eightBitE4};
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
    QPair<const char *, int> view(nullptr, -1);
    QCOMPARE(Envolo::HeaderParsing::parseAtom(scursor, send, view, allow8Bit), ok);
    QCOMPARE(QByteArray(view.first, view.second), atom);
    QCOMPARE(view.first, input.constData());
    QCOMPARE(::rest(scursor, send), rest);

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

    const int none = ParseTokenNoFlag;
    QTest::newRow("slash-ends-token") << QByteArray("text/plain") << none << true
                                      << QByteArray("text") << QByteArray("/plain")
                                      << QStringList();
    QTest::newRow("slash-allowed") << QByteArray("text/plain;") << int(ParseTokenAllowSlash)
                                   << true << QByteArray("text/plain") << QByteArray(";")
                                   << QStringList();
    QTest::newRow("dot-is-token-char") << QByteArray("1.0 x") << none << true << QByteArray("1.0")
                                       << QByteArray(" x") << QStringList();
    QTest::newRow("tspecials-stop") << QByteArray("a=b") << none << true << QByteArray("a")
                                    << QByteArray("=b") << QStringList();
    QTest::newRow("question-mark-stops") << QByteArray("a?") << none << true << QByteArray("a")
                                         << QByteArray("?") << QStringList();
    QTest::newRow("no-token") << QByteArray("(x)") << none << false << QByteArray()
                              << QByteArray("(x)") << QStringList();
    QTest::newRow("8bit-refused") << QByteArray("a\xE4") << int(ParseTokenAllowSlash) << true
                                  << QByteArray("a") << QByteArray("\xE4") << QStringList();
    QTest::newRow("8bit-allowed") << QByteArray("a\xE4/") << int(ParseTokenAllowEightBit) << true
                                  << QByteArray("a\xE4") << QByteArray("/")
                                  << QStringList{eightBitE4};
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
    QTest::newRow("quoted-pair-8bit") << QByteArray("\\\xE4\"") << false << true
                                      << QStringLiteral("\u00e4") << QByteArray()
                                      << QStringList{eightBitE4};
    QTest::newRow("raw-8bit") << QByteArray("\xE4\"") << false << true << QStringLiteral("\u00e4")
                              << QByteArray() << QStringList{eightBitE4};
    QTest::newRow("crlf-fold") << QByteArray("a\r\n b\"") << false << true << QStringLiteral("a b")
                               << QByteArray() << QStringList();
    QTest::newRow("crlf-tab-fold") << QByteArray("a\r\n\tb\"") << true << true
                                   << QStringLiteral("a\tb") << QByteArray() << QStringList();
    QTest::newRow("non-folding-crlf") << QByteArray("a\r\nx\"") << false << true
                                      << QStringLiteral("a\r\nx") << QByteArray()
                                      << QStringList{warning("Non-folding CRLF")};
    QTest::newRow("lonely-cr-kept") << QByteArray("a\rb\"") << false << true
                                    << QStringLiteral("a\rb") << QByteArray()
                                    << QStringList{warning("Lonely CR character")};
    QTest::newRow("lonely-cr-then-close") << QByteArray("a\r\"x") << false << true
                                          << QStringLiteral("a\r") << QByteArray("x")
                                          << QStringList{warning("Lonely CR character")};
    QTest::newRow("lf-fold") << QByteArray("a\n b\"") << false << true << QStringLiteral("a b")
                             << QByteArray() << QStringList();
    QTest::newRow("lf-kept-with-crlf") << QByteArray("a\n b\"") << true << true
                                       << QStringLiteral("a\n b") << QByteArray()
                                       << QStringList{warning("Lonely LF character")};
    QTest::newRow("lonely-lf") << QByteArray("a\nb\"") << false << true << QStringLiteral("a\nb")
                               << QByteArray() << QStringList{warning("Lonely LF character")};
    QTest::newRow("ends-after-cr") << QByteArray("a\r") << false << false << QStringLiteral("a")
                                   << QByteArray() << QStringList{prematureQuoted};
    QTest::newRow("ends-after-crlf") << QByteArray("a\r\n") << false << false
                                     << QStringLiteral("a") << QByteArray()
                                     << QStringList{prematureQuoted};
    QTest::newRow("ends-after-lf") << QByteArray("a\n") << false << false << QStringLiteral("a")
                                   << QByteArray() << QStringList{prematureQuoted};
    QTest::newRow("ends-after-backslash") << QByteArray("a\\") << false << false
                                          << QStringLiteral("a") << QByteArray()
                                          << QStringList{prematureQuoted};
    QTest::newRow("unterminated") << QByteArray("abc") << false << false << QStringLiteral("abc")
                                  << QByteArray() << QStringList();
    QTest::newRow("ends-after-equals") << QByteArray("a=") << false << false
                                       << QStringLiteral("a") << QByteArray() << QStringList();
    QTest::newRow("equals-ordinary") << QByteArray("=x\"") << false << true << QStringLiteral("=x")
                                     << QByteArray() << QStringList();
    QTest::newRow("adjacent-encoded-words") << QByteArray("=?utf-8?q?a?= =?utf-8?q?b?=\"") << false
                                            << true << QStringLiteral("ab") << QByteArray()
                                            << QStringList();
    QTest::newRow("encoded-word-then-text") << QByteArray("=?utf-8?q?a?= x\"") << false << true
                                            << QStringLiteral("a x") << QByteArray()
                                            << QStringList();
    QTest::newRow("broken-encoded-word-kept") << QByteArray("=?utf-8?q?a \"") << false << true
                                              << QStringLiteral("=?utf-8?q?a ")
                                              << QByteArray() << QStringList{prematureWord};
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
    QString result = QStringLiteral(">");
    QCOMPARE(Envolo::HeaderParsing::parseGenericQuotedString(scursor, send, result, crlf, '"', '"'),
             ok);
    QCOMPARE(result, QStringLiteral(">") + text); // appended, not replaced
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::parseComment_data()
{
    QTest::addColumn<QByteArray>("input"); // behind the opening "("
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("nested-kept") << QByteArray("a (b) c) d") << true << QStringLiteral("a (b) c")
                                 << QByteArray(" d");
    QTest::newRow("deeper") << QByteArray("(x(y))z)") << true << QStringLiteral("(x(y))z")
                            << QByteArray();
    QTest::newRow("escaped-paren") << QByteArray("a\\) b)") << true << QStringLiteral("a) b")
                                   << QByteArray();
    QTest::newRow("unclosed-back-to-start") << QByteArray("a (b") << false << QString()
                                            << QByteArray("a (b");
    QTest::newRow("unclosed-after-last-close") << QByteArray("a (b) c") << false
                                               << QStringLiteral("a (b)")
                                               << QByteArray(" c");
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

    scursor = input.constData();
    QString unsaved;
    QCOMPARE(Envolo::HeaderParsing::parseComment(scursor, send, unsaved, false, false), ok);
    QVERIFY(unsaved.isNull());
    QCOMPARE(::rest(scursor, send), rest);
}

void HeaderParsingTest::eatCFWS_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("all-kinds") << QByteArray(" (x) \r\n (y (z)) word") << QByteArray("word");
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

    QTest::newRow("dot-and-space") << QByteArray("John Q. Public <") << true
                                   << QStringLiteral("John Q.  Public") << QByteArray(" <");
    QTest::newRow("dot-inside") << QByteArray("A.B") << true << QStringLiteral("A. B")
                                << QByteArray();
    QTest::newRow("quoted-and-atoms") << QByteArray("\"a b\" c,") << true
                                      << QStringLiteral("a b c") << QByteArray(",");
    QTest::newRow("comment-skipped") << QByteArray("a (note) b") << true << QStringLiteral("a b")
                                     << QByteArray();
    QTest::newRow("8bit-atom-as-latin1") << QByteArray("K\xF6ln") << true
                                         << QStringLiteral("K\u00f6ln") << QByteArray();
    QTest::newRow("equals-atom") << QByteArray("=x y") << true << QStringLiteral("=x y")
                                 << QByteArray();
    QTest::newRow("adjacent-encoded-words") << QByteArray("=?utf-8?q?a?= =?utf-8?q?b?=") << true
                                            << QStringLiteral("ab") << QByteArray();
    QTest::newRow("encoded-word-then-atom") << QByteArray("=?utf-8?q?a?= x") << true
                                            << QStringLiteral("a x") << QByteArray();
    QTest::newRow("comment-between-encoded-words")
        << QByteArray("=?utf-8?q?a?= (c) =?utf-8?q?b?=") << true << QStringLiteral("a b")
        << QByteArray();
    QTest::newRow("atom-then-encoded-word") << QByteArray("x =?utf-8?q?=C3=A4?=") << true
                                            << QStringLiteral("x \u00e4") << QByteArray();
    QTest::newRow("leading-dot") << QByteArray(".x") << false << QString() << QByteArray(".x");
    QTest::newRow("empty") << QByteArray() << false << QString() << QByteArray();
    QTest::newRow("no-word") << QByteArray("<a@b>") << false << QString() << QByteArray("<a@b>");
    QTest::newRow("unclosed-quote-after-word") << QByteArray("a \"b c") << true
                                               << QStringLiteral("a b c") << QByteArray();
    QTest::newRow("unclosed-quote-only") << QByteArray("\"b c") << false << QString()
                                         << QByteArray();
    QTest::newRow("unclosed-comment-stops") << QByteArray("a (b") << true << QStringLiteral("a")
                                            << QByteArray(" (b");
}

void HeaderParsingTest::parsePhrase()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, phrase);
    QFETCH(QByteArray, rest);

    if (QByteArray(QTest::currentDataTag()) == "8bit-atom-as-latin1")
        QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: 8Bit character ' \u00f6 '");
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
    QTest::newRow("double-dot") << QByteArray("a..b") << true << QByteArray("a")
                                << QByteArray("..b");
    QTest::newRow("trailing-dot") << QByteArray("a.") << true << QByteArray("a") << QByteArray(".");
    QTest::newRow("comment-first") << QByteArray(" (c) a.b") << true << QByteArray("a.b")
                                   << QByteArray();
    QTest::newRow("no-space-around-dot") << QByteArray("1. 0") << true << QByteArray("1")
                                         << QByteArray(". 0");
    QTest::newRow("8bit-after-dot") << QByteArray("a.\xE4") << true << QByteArray("a")
                                    << QByteArray(".\xE4");
    QTest::newRow("none-cfws-consumed") << QByteArray("  @x") << false << QByteArray()
                                        << QByteArray("@x");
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
    const QByteArray closed = QByteArray(depth, '(') + QByteArray(depth, ')') + "x";
    const QByteArray unclosed = QByteArray(depth, '(') + "x";
    QElapsedTimer timer;
    timer.start();

    const char *scursor = closed.constData();
    const char *send = scursor + closed.size();
    Envolo::HeaderParsing::eatCFWS(scursor, send, false);
    QCOMPARE(::rest(scursor, send), QByteArray("x"));

    scursor = closed.constData() + 1;
    QString text;
    QVERIFY(Envolo::HeaderParsing::parseComment(scursor, send, text, false, true));
    QCOMPARE(text.size(), 2 * (depth - 1));

    scursor = unclosed.constData();
    send = scursor + unclosed.size();
    Envolo::HeaderParsing::eatCFWS(scursor, send, false);
    QCOMPARE(scursor, unclosed.constData());
    QVERIFY(timer.elapsed() < 5000);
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
    QTest::newRow("b-with-language") << QByteArray("?UTF-8*de?B?w6Q=?= x") << true
                                     << QStringLiteral("\u00e4") << QByteArray("de")
                                     << QByteArray(" x") << QStringList();
    QTest::newRow("stray-question-mark")
        << QByteArray("?iso-8859-1?q?a?b?=") << true << QStringLiteral("a?b") << QByteArray()
        << QByteArray() << QStringList{warning("Stray '?' in q-encoded word, ignoring this.")};
    QTest::newRow("empty-text") << QByteArray("?utf-8?q?" "?=") << true << QString() << QByteArray()
                                << QByteArray() << QStringList();
    QTest::newRow("unknown-charset-latin1") << QByteArray("?no-such-charset?q?=E4?=") << true
                                            << QStringLiteral("\u00e4") << QByteArray()
                                            << QByteArray() << QStringList();
    QTest::newRow("empty-charset-latin1") << QByteArray("??q?=E4?=") << true
                                          << QStringLiteral("\u00e4") << QByteArray()
                                          << QByteArray() << QStringList();
    QTest::newRow("unterminated-text") << QByteArray("?utf-8?q?abc") << false << QString()
                                       << QByteArray() << QByteArray()
                                       << QStringList{prematureWord};
    QTest::newRow("ends-on-question-mark") << QByteArray("?utf-8?q?abc?") << false << QString()
                                           << QByteArray() << QByteArray()
                                           << QStringList{prematureWord};
    QTest::newRow("no-encoding-field") << QByteArray("?utf-8") << false << QString()
                                       << QByteArray() << QByteArray()
                                       << QStringList{prematureWord};
    QTest::newRow("only-question-mark") << QByteArray("?") << false << QString() << QByteArray()
                                        << QByteArray() << QStringList{prematureWord};
    QTest::newRow("unknown-encoding")
        << QByteArray("?utf-8?x?abc?=") << false << QString() << QByteArray() << QByteArray()
        << QStringList{warning("unknown Encoding: \" \"x\" \"")};
    QTest::newRow("not-a-word") << QByteArray("x?utf-8?q?a?=") << false << QString()
                                << QByteArray() << QByteArray("x?utf-8?q?a?=") << QStringList();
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
    QString result = QStringLiteral("old");
    QByteArray lang("old");
    QByteArray charset;
    QCOMPARE(Envolo::HeaderParsing::parseEncodedWord(scursor, send, result, lang, charset,
                                                     QByteArray(), false),
             ok);
    QCOMPARE(result, ok ? text : QStringLiteral("old"));
    QCOMPARE(lang, ok ? language : QByteArray("old"));
    if (!ok && rest.isEmpty())
        return; // the cursor stands somewhere inside a broken word
    QCOMPARE(::rest(scursor, send), rest);
}

QTEST_GUILESS_MAIN(HeaderParsingTest)

#include "tst_headerparsing.moc"
