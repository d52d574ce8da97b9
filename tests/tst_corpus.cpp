// SPDX-License-Identifier: LGPL-2.1-or-later
// Every message of the shared corpus, read and written back.
#include <envolo/content.h>
#include <envolo/headers.h>

#include "testutil.h"

#include <QCryptographicHash>
#include <QTest>

using Envolo::Content;

class tst_Corpus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void frozenWritesBackExactly_data();
    void frozenWritesBackExactly();
    void assembledReadsBackTheSame_data();
    void assembledReadsBackTheSame();
    void rewriteKeepsEveryHeader_data();
    void rewriteKeepsEveryHeader();
    void secondRewriteIsTheFirst_data();
    void secondRewriteIsTheFirst();

private:
    void addMessageRows();
};

namespace {

// Messages that cannot survive assembling, with the reason.
struct KnownLoss
{
    const char *path;
    const char *reason;
};
// Causes that the writing side still has to mend; strike a line off when its cause is gone
// (the test then reports it as passing unexpectedly).
const char *const foldedBoundary = "run of spaces in a folded boundary";
const char *const unparsedDropped = "a header that parses to nothing is not written";
const char *const emptyGroupDropped = "an empty group is written as nothing";
const char *const blankValueFolded = "folding a blank value leaves nothing";
const char *const extendedNameUnreadable = "an RFC 2231 name written without its charset";

const KnownLoss knownLosses[] = {
    // Folding may break a quoted parameter at a space and unfolding turns the blanks around
    // the break into one, so a boundary with a run of spaces changes when written.
    { "james-mime4j/testmsgs/very-long-boundary.msg", foldedBoundary },
    { "james-mime4j/testmsgs/very-very-long-boundary.msg", foldedBoundary },
    { "james-mime4j/testmsgs/weird-boundary.msg", foldedBoundary },
};

// Messages with a header that a rewrite drops.
const KnownLoss droppedHeaders[] = {
    { "james-mime4j/testmsgs/very-long-boundary.msg", foldedBoundary },
    { "james-mime4j/testmsgs/very-very-long-boundary.msg", foldedBoundary },
    { "james-mime4j/testmsgs/weird-boundary.msg", foldedBoundary },
    { "flanker/messages/bounce/gmail-invalid-address.eml", unparsedDropped },
    { "flanker/messages/bounce/gmail-no-dns.eml", unparsedDropped },
    { "flanker/messages/bounce/no-mx.eml", unparsedDropped },
    { "flanker/messages/bounce/zed.eml", unparsedDropped },
    { "flanker/messages/enclosed-bad-encoding.eml", unparsedDropped },
    { "flanker/messages/mailformed-headers.eml", unparsedDropped },
    { "flanker/messages/torture.eml", unparsedDropped },
    { "inn/articles/wire-strange", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/ak-0696.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/bluedot-postcard.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/bluedot-simple.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/double-bound.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/dup-names.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/german.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/mp-msg-rfc822.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/multi-2evil.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/multi-2gifs-base64.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/multi-2gifs.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/multi-bad.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/multi-frag.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/multi-nested.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/multi-nested2.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/multi-nested3.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/multi-weirdspace.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/re-fwd.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/twopart.msg", unparsedDropped },
    { "james-mime4j/mimetools-testmsgs/uu-zeegee.msg", unparsedDropped },
    { "mimekit/benchmarks/startrek.eml", unparsedDropped },
    { "mimekit/messages/bounce.txt", unparsedDropped },
    { "mimekit/messages/delivery-status-no-blank-line.txt", unparsedDropped },
    { "mimekit/messages/delivery-status.anonymized.eml", unparsedDropped },
    { "mimekit/messages/delivery-status.txt", unparsedDropped },
    { "mimekit/messages/delivery-status2.txt", unparsedDropped },
    { "mimekit/messages/feedback-report.txt", unparsedDropped },
    { "mimekit/split/mbox/content-length.mbox.txt/0001.eml", unparsedDropped },
    { "mimekit/split/mbox/content-length.mbox.txt/0007.eml", unparsedDropped },
    { "mimekit/split/mbox/content-length.mbox.txt/0027.eml", unparsedDropped },
    { "mimekit/split/mbox/content-length.mbox.txt/0028.eml", unparsedDropped },
    { "notmuch/corpora/attachment/text-calendar.eml", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1354585346.000260:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1354585346.000261:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1354585346.000265:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1354585346.000323:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1354585346.000324:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1354585346.000325:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001724:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001730:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001731:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001732:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001733:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001734:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001735:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001736:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001738:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001739:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001740:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001887:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001892:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.001970:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.002228:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298587.002878:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001724:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001730:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001731:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001732:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001733:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001734:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001735:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001736:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001738:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001739:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001740:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001887:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.001892:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.002878:2,", unparsedDropped },
    { "notmuch/corpora/lkml/cur/1382298770.002930:2,", unparsedDropped },
    { "php-mime-mail-parser/mails/issue182", unparsedDropped },
    { "postal-mime/fixtures/bounce.eml", unparsedDropped },
    { "python-email/msg_05.txt", unparsedDropped },
    { "python-email/msg_15.txt", unparsedDropped },
    { "python-email/msg_16.txt", unparsedDropped },
    { "python-email/msg_22.txt", unparsedDropped },
    { "python-email/msg_36.txt", unparsedDropped },
    { "python-email/msg_43.txt", unparsedDropped },
    { "ruby-mail/emails/error_emails/bad_date_header.eml", unparsedDropped },
    { "ruby-mail/emails/error_emails/bad_date_header2.eml", unparsedDropped },
    { "ruby-mail/emails/error_emails/content_transfer_encoding_empty.eml", unparsedDropped },
    { "ruby-mail/emails/error_emails/content_transfer_encoding_x_uuencode.eml", unparsedDropped },
    { "ruby-mail/emails/error_emails/empty_group_lists.eml", unparsedDropped },
    { "ruby-mail/emails/error_emails/encoding_madness.eml", unparsedDropped },
    { "ruby-mail/emails/error_emails/missing_body.eml", unparsedDropped },
    { "ruby-mail/emails/error_emails/multiple_invalid_content_dispositions.eml", unparsedDropped },
    { "ruby-mail/emails/mime_emails/raw_email11.eml", unparsedDropped },
    { "ruby-mail/emails/mime_emails/raw_email_with_mimepart_without_content_type.eml",
        unparsedDropped },
    { "ruby-mail/emails/multipart_report_emails/multipart_report_multiple_status.eml",
        unparsedDropped },
    { "ruby-mail/emails/plain_emails/mix_caps_content_type.eml", unparsedDropped },
    { "ruby-mail/emails/plain_emails/raw_email_double_at_in_header.eml", unparsedDropped },
    { "ruby-mail/emails/plain_emails/raw_email_with_bad_date.eml", unparsedDropped },
    { "ruby-mail/emails/rfc2822/example04.eml", unparsedDropped },
    { "ruby-mail/emails/rfc2822/example10.eml", unparsedDropped },
    { "ruby-mail/emails/rfc6532/utf8_headers.eml", unparsedDropped },
    { "stalwart-mail-parser/eml/malformed/019.eml", unparsedDropped },
    { "stalwart-mail-parser/eml/rfc/000.eml", unparsedDropped },
    { "stalwart-mail-parser/eml/rfc/001.eml", unparsedDropped },
    { "stalwart-mail-parser/eml/rfc/004.eml", unparsedDropped },
    { "stalwart-mail-parser/eml/rfc/009.eml", unparsedDropped },
    { "stalwart-mail-parser/eml/thirdparty/007.eml", unparsedDropped },
};

// Messages whose second rewrite differs from the first.
const KnownLoss unstableRewrites[] = {
    { "james-mime4j/testmsgs/very-long-boundary.msg", foldedBoundary },
    { "james-mime4j/testmsgs/very-very-long-boundary.msg", foldedBoundary },
    { "james-mime4j/testmsgs/weird-boundary.msg", foldedBoundary },
    { "mimekit/messages/delivery-status-no-blank-line.txt", emptyGroupDropped },
    { "mimekit/messages/delivery-status.anonymized.eml", emptyGroupDropped },
    { "mimekit/messages/delivery-status.txt", emptyGroupDropped },
    { "mimekit/split/mbox/content-length.mbox.txt/0028.eml", emptyGroupDropped },
    { "notmuch/corpora/lkml/cur/1382298770.002930:2,", emptyGroupDropped },
    { "python-email/msg_36.txt", emptyGroupDropped },
    { "ruby-mail/emails/error_emails/empty_group_lists.eml", emptyGroupDropped },
    { "ruby-mail/emails/rfc2822/example04.eml", emptyGroupDropped },
    { "ruby-mail/emails/rfc2822/example10.eml", emptyGroupDropped },
    { "nodemailer-mailparser/fixtures/spam.eml", blankValueFolded },
    { "ruby-mail/emails/attachment_emails/attachment_with_encoded_name.eml",
        extendedNameUnreadable },
    { "ruby-mail/emails/plain_emails/raw_email8.eml", extendedNameUnreadable },
};

// The names of the fields of @p head whose value is not blank, lower-cased and trimmed, in
// head order.
QByteArrayList filledFields(const QByteArray &head)
{
    QByteArrayList names;
    QByteArray name;
    QByteArray value;
    const auto flush = [&]() {
        if (!name.isNull() && !value.trimmed().isEmpty())
            names << name.trimmed().toLower();
        name = QByteArray();
        value.clear();
    };
    for (const QByteArray &line : head.split('\n')) {
        if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t')) {
            value += line;
            continue;
        }
        flush();
        const int colon = line.indexOf(':');
        if (colon >= 0) {
            name = line.left(colon);
            value = line.mid(colon + 1);
        }
    }
    flush();
    return names;
}

// The filled fields of every node of the tree, depth first, one list per node.
void collectFields(Content *node, QVector<QByteArrayList> &fields)
{
    fields << filledFields(node->head());
    const QVector<Content *> contents = node->contents();
    for (Content *child : contents)
        collectFields(child, fields);
}

QByteArray withoutWhiteSpace(QByteArray bytes)
{
    bytes.replace(' ', QByteArray()).replace('\t', QByteArray()).replace('\n', QByteArray());
    return bytes.replace('\r', QByteArray());
}

std::unique_ptr<Content> parsed(const QByteArray &raw, bool frozen)
{
    auto node = std::make_unique<Content>();
    node->setFrozen(frozen);
    node->setContent(raw);
    node->parse();
    return node;
}

// Whether the head is ended by an empty line (otherwise the writer adds one).
bool headEndsWithEmptyLine(const QByteArray &raw)
{
    return raw.startsWith('\n') || raw.contains("\n\n");
}

// One line per node, depth first: its position, media type and, for a leaf, its decoded body.
void describe(Content *node, const QByteArray &path, QByteArrayList &lines)
{
    const QVector<Content *> contents = node->contents();
    QByteArray line = path + ' ' + node->contentType(true)->mimeType();
    if (contents.isEmpty()) {
        const QByteArray decoded = node->decodedContent();
        line += ' ' + QByteArray::number(decoded.size()) + ' '
            + QCryptographicHash::hash(decoded, QCryptographicHash::Sha1).toHex();
    }
    lines << line;
    for (int i = 0; i < contents.size(); ++i)
        describe(contents.at(i), path + '.' + QByteArray::number(i + 1), lines);
}

QByteArray description(Content *root)
{
    QByteArrayList lines;
    describe(root, "1", lines);
    return lines.join('\n');
}

// The message read, assembled and written.
QByteArray rewritten(const QByteArray &raw)
{
    auto root = parsed(raw, false);
    root->assemble();
    return root->encodedContent(false);
}

template<size_t N> void expectKnownLoss(const QString &path, const KnownLoss (&losses)[N])
{
    for (const KnownLoss &loss : losses) {
        if (loss.path[0] && path.endsWith(QLatin1String(loss.path)))
            QEXPECT_FAIL("", loss.reason, Abort);
    }
}

} // namespace

void tst_Corpus::initTestCase()
{
    if (TestUtil::corpusMessages().isEmpty())
        QSKIP("the message corpus is not there");
}

void tst_Corpus::addMessageRows()
{
    QTest::addColumn<QString>("path");
    const QString dir = TestUtil::corpusDir();
    for (const QString &path : TestUtil::corpusMessages())
        QTest::newRow(qPrintable(path.mid(dir.size() + 1))) << path;
}

void tst_Corpus::frozenWritesBackExactly_data()
{
    addMessageRows();
}

void tst_Corpus::frozenWritesBackExactly()
{
    QFETCH(QString, path);
    const QByteArray raw = TestUtil::toLf(TestUtil::readFile(path));
    if (!headEndsWithEmptyLine(raw))
        QSKIP("no empty line after the head");
    auto root = parsed(raw, true);
    root->assemble();
    QCOMPARE(root->encodedContent(false), raw);
}

void tst_Corpus::assembledReadsBackTheSame_data()
{
    addMessageRows();
}

void tst_Corpus::assembledReadsBackTheSame()
{
    QFETCH(QString, path);
    const QByteArray raw = TestUtil::toLf(TestUtil::readFile(path));
    auto first = parsed(raw, false);
    first->assemble();
    const QByteArray written = first->encodedContent(false);
    auto second = parsed(written, false);
    expectKnownLoss(path, knownLosses);
    QCOMPARE(description(second.get()), description(first.get()));
}

void tst_Corpus::rewriteKeepsEveryHeader_data()
{
    addMessageRows();
}

// Every field of the input with a value that is not blank is still there after a rewrite.
void tst_Corpus::rewriteKeepsEveryHeader()
{
    QFETCH(QString, path);
    const QByteArray raw = TestUtil::toLf(TestUtil::readFile(path));
    auto first = parsed(raw, false);
    QVector<QByteArrayList> before;
    collectFields(first.get(), before);
    first->assemble();
    auto second = parsed(first->encodedContent(false), false);
    QVector<QByteArrayList> after;
    collectFields(second.get(), after);
    QByteArrayList missing;
    if (after.size() != before.size())
        missing << "nodes:" + QByteArray::number(before.size()) + '>'
                + QByteArray::number(after.size());
    for (int i = 0; i < qMin(before.size(), after.size()); ++i) {
        QByteArrayList left = after.at(i);
        for (const QByteArray &name : before.at(i)) {
            if (!left.removeOne(name))
                missing << QByteArray::number(i) + ':' + name;
        }
    }
    expectKnownLoss(path, droppedHeaders);
    QCOMPARE(missing.join(", "), QByteArray());
}

void tst_Corpus::secondRewriteIsTheFirst_data()
{
    addMessageRows();
}

void tst_Corpus::secondRewriteIsTheFirst()
{
    QFETCH(QString, path);
    const QByteArray once = rewritten(TestUtil::toLf(TestUtil::readFile(path)));
    expectKnownLoss(path, unstableRewrites);
    QCOMPARE(withoutWhiteSpace(rewritten(once)), withoutWhiteSpace(once));
}

QTEST_GUILESS_MAIN(tst_Corpus)
#include "tst_corpus.moc"
