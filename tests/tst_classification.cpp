// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QTest>

#include <memory>

using namespace Envolo;

namespace {

// A node from "type|disposition|filename|name"; an empty type leaves it without Content-Type,
// a disposition of "attachment" or "inline" gives it a Content-Disposition.
Content *makeNode(const QByteArray &description)
{
    // Fields left off the end read as empty through value(), so "image/png" alone works like
    // "image/png|||".
    const QList<QByteArray> fields = description.split('|');
    auto *node = new Content;
    if (!fields.value(0).isEmpty())
        node->contentType(true)->setMimeType(fields.at(0));
    const QByteArray disposition = fields.value(1);
    // With any other value, including an empty one, no Content-Disposition is made and the
    // filename field is ignored. That is how "application/octet-stream|||msg.asc" gets a name
    // parameter but no filename.
    if (disposition == "attachment" || disposition == "inline") {
        Headers::ContentDisposition *cd = node->contentDisposition(true);
        cd->setDisposition(disposition == "attachment" ? Headers::DispositionAttachment
                                                       : Headers::DispositionInline);
        if (!fields.value(2).isEmpty())
            cd->setFilename(QString::fromLatin1(fields.at(2)));
    }
    // contentType(true) creates the header if it is missing, so a node stays without Content-Type
    // only when both the type and the name are empty.
    if (!fields.value(3).isEmpty())
        node->contentType(true)->setName(QString::fromLatin1(fields.at(3)), QByteArray());
    // The node has no parent yet; the caller must put it in a smart pointer or hand it to a parent
    // through addContent().
    return node;
}

// A root from its description, with the parts below it (the root must then be multipart).
Content *makeTree(const QByteArrayList &nodes)
{
    // The list must hold at least the root's description, since at(0) does not accept an empty
    // list.
    Content *root = makeNode(nodes.at(0));
    for (int i = 1; i < nodes.size(); ++i)
        root->addContent(makeNode(nodes.at(i)));
    return root;
}

// Node 0 is the root, n its n-th part.
Content *nodeAt(Content *root, int n)
{
    // This relies on makeTree() adding the parts in list order, so that an index into the
    // description list also finds the node built from it. The caller keeps n within that list.
    return n == 0 ? root : root->contents().at(n - 1);
}

} // namespace

// Checks how the free functions in Envolo classify message nodes: as crypto parts, attachments,
// invitations, signed or encrypted. Qt Test runs the private slots and calls a test once for each
// row of its matching _data slot. Most trees are built node by node from short descriptions, while
// the signed and encrypted cases parse raw message text. Beyond the results, the tests pin down
// side effects, namely which functions leave a node's headers alone and which add a Content-Type.
class tst_Classification : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void isCryptoPart_data();
    void isCryptoPart();
    void isAttachment_data();
    void isAttachment();
    void hasAttachment_data();
    void hasAttachment();
    void invitations();
    void signedAndEncrypted_data();
    void signedAndEncrypted();
    void signedCreatesContentType();
    void nullArguments();
};

void tst_Classification::isCryptoPart_data()
{
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<bool>("crypto");
    QTest::newRow("pgp-signature") << QByteArray("application/pgp-signature") << true;
    // The type is compared without regard to case.
    QTest::newRow("upper-pgp-encrypted") << QByteArray("APPLICATION/PGP-Encrypted") << true;
    QTest::newRow("pkcs7-mime") << QByteArray("application/pkcs7-mime") << true;
    QTest::newRow("x-pkcs7-signature") << QByteArray("application/x-pkcs7-signature") << true;
    // A generic octet-stream counts as crypto through its filename, again in any case. The key.asc
    // row below shows that the .asc ending is not enough.
    QTest::newRow("msg-asc-upper")
        << QByteArray("application/octet-stream|attachment|MSG.ASC") << true;
    QTest::newRow("encrypted-asc")
        << QByteArray("application/octet-stream|inline|encrypted.asc") << true;
    QTest::newRow("other-asc") << QByteArray("application/octet-stream|attachment|key.asc")
                               << false;
    // The name parameter of Content-Type does not stand in for the Content-Disposition filename
    // here, although isAttachment() does accept it as a name.
    QTest::newRow("asc-as-name-only") << QByteArray("application/octet-stream|||msg.asc") << false;
    QTest::newRow("octet-stream-no-disposition") << QByteArray("application/octet-stream") << false;
    QTest::newRow("pgp-keys") << QByteArray("application/pgp-keys") << false;
    // The subtype matches but the media type must be application. isSigned() is looser for a
    // message's own type, see the text-pgp-signature row there.
    QTest::newRow("text-media-type") << QByteArray("text/pgp-signature") << false;
    QTest::newRow("no-content-type") << QByteArray("|attachment|msg.asc") << false;
}

void tst_Classification::isCryptoPart()
{
    QFETCH(QByteArray, node);
    QFETCH(bool, crypto);
    std::unique_ptr<Content> content(makeNode(node));
    // The qualification is needed: inside this slot the plain name would find the slot itself, not
    // the free function. The same goes for isAttachment() and hasAttachment() below.
    QCOMPARE(Envolo::isCryptoPart(content.get()), crypto);
}

void tst_Classification::isAttachment_data()
{
    QTest::addColumn<QByteArrayList>("tree");
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("attachment");
    // An embedded message counts without any disposition or name.
    QTest::newRow("message-part") << QByteArrayList({ "multipart/mixed", "text/plain",
        "message/rfc822" }) << 2 << true;
    // Neither the attachment disposition nor the filename makes a multipart node an attachment.
    QTest::newRow("multipart-never")
        << QByteArrayList({ "multipart/mixed|attachment|a.zip", "text/plain" }) << 0 << false;
    // The first text part is taken as the message's main text, which outweighs its disposition and
    // filename.
    QTest::newRow("main-text-despite-disposition")
        << QByteArrayList({ "multipart/mixed", "text/plain|attachment|a.txt" }) << 1 << false;
    // The same type in second place is no longer the main text, and the attachment disposition is
    // enough without a filename.
    QTest::newRow("second-text-part")
        << QByteArrayList({ "multipart/mixed", "text/plain", "text/plain|attachment" }) << 2
        << true;
    QTest::newRow("name-parameter-only")
        << QByteArrayList({ "multipart/mixed", "text/plain", "image/png|||a.png" }) << 2 << true;
    // For an inline part the filename decides: this row has none and is false, the next one adds
    // a.png and is true.
    QTest::newRow("inline-without-name")
        << QByteArrayList({ "multipart/mixed", "text/plain", "image/png|inline" }) << 2 << false;
    QTest::newRow("inline-with-filename")
        << QByteArrayList({ "multipart/mixed", "text/plain", "image/png|inline|a.png" }) << 2
        << true;
    // Being a crypto part outweighs both the attachment disposition and the filename. The next row
    // reaches the same result by the MSG.ASC filename rule.
    QTest::newRow("signature-with-filename") << QByteArrayList(
        { "multipart/signed", "text/plain", "application/pgp-signature|attachment|s.asc" })
                                             << 2 << false;
    QTest::newRow("octet-stream-msg-asc") << QByteArrayList(
        { "multipart/mixed", "text/plain", "application/octet-stream|attachment|MSG.ASC" })
                                          << 2 << false;
    QTest::newRow("part-without-content-type")
        << QByteArrayList({ "multipart/mixed", "text/plain", "" }) << 2 << false;
    // A first part without Content-Type is treated as text, so it is the main text in spite of its
    // filename.
    QTest::newRow("text-part-without-content-type")
        << QByteArrayList({ "multipart/mixed", "|attachment|a.txt", "image/png|||b.png" }) << 1
        << false;
    // Without a parent the text-part rule does not apply.
    QTest::newRow("text-root-with-filename")
        << QByteArrayList({ "text/plain|attachment|a.txt" }) << 0 << true;
    QTest::newRow("plain-root") << QByteArrayList({ "text/plain" }) << 0 << false;
}

void tst_Classification::isAttachment()
{
    QFETCH(QByteArrayList, tree);
    QFETCH(int, node);
    QFETCH(bool, attachment);
    std::unique_ptr<Content> root(makeTree(tree));
    // The counts are taken after the tree is complete, so headers added while building it do not
    // matter.
    QVector<int> headerCounts;
    for (int n = 0; n < tree.size(); ++n)
        headerCounts.append(nodeAt(root.get(), n)->headers().size());
    QCOMPARE(Envolo::isAttachment(nodeAt(root.get(), node)), attachment);
    // The result is dropped on purpose; the call is here so that the header check below covers
    // hasAttachment() as well.
    Envolo::hasAttachment(root.get());
    // Classifying only reads: no node gets a Content-Type it did not have.
    for (int n = 0; n < tree.size(); ++n)
        QCOMPARE(nodeAt(root.get(), n)->headers().size(), headerCounts.at(n));
}

void tst_Classification::hasAttachment_data()
{
    QTest::addColumn<QByteArrayList>("tree");
    QTest::addColumn<bool>("attachment");
    QTest::newRow("mixed-with-image")
        << QByteArrayList({ "multipart/mixed", "text/plain", "image/png|||a.png" }) << true;
    // Apart from the HTML text this is the tree of the row above, yet the named image does not
    // count because its parent is multipart/related.
    QTest::newRow("related-images")
        << QByteArrayList({ "multipart/related", "text/html", "image/png|||a.png" }) << false;
    QTest::newRow("alternative") << QByteArrayList({ "multipart/alternative", "text/plain",
        "text/html" }) << false;
    // A root without parts is judged itself.
    QTest::newRow("single-named-image") << QByteArrayList({ "image/png|||a.png" }) << true;
    QTest::newRow("single-text") << QByteArrayList({ "text/plain" }) << false;
}

void tst_Classification::hasAttachment()
{
    QFETCH(QByteArrayList, tree);
    QFETCH(bool, attachment);
    std::unique_ptr<Content> root(makeTree(tree));
    QCOMPARE(Envolo::hasAttachment(root.get()), attachment);

    // The same tree one level down: found through a mixed parent, never through a related one.
    for (const QByteArray &outer :
        { QByteArray("multipart/mixed"), QByteArray("multipart/related") }) {
        // The leading text part makes the nested tree the second part, so a nested leaf is not
        // taken for the main text. For example, a named image gives true below mixed and false
        // below related, and plain text stays false in both.
        std::unique_ptr<Content> top(makeTree({ outer, "text/plain" }));
        top->addContent(makeTree(tree));
        QCOMPARE(Envolo::hasAttachment(top.get()), attachment && outer == "multipart/mixed");
    }
}

void tst_Classification::invitations()
{
    std::unique_ptr<Content> single(makeNode("text/calendar"));
    QVERIFY(isInvitation(single.get()));
    QVERIFY(hasInvitation(single.get()));

    std::unique_ptr<Content> upper(makeNode("TEXT/Calendar"));
    QVERIFY(isInvitation(upper.get()));

    std::unique_ptr<Content> alternative(
        makeTree({ "multipart/alternative", "text/plain", "text/calendar" }));
    // The multipart node is not an invitation itself; hasInvitation() finds the calendar part
    // below it.
    QVERIFY(!isInvitation(alternative.get()));
    QVERIFY(hasInvitation(alternative.get()));

    // Only multipart nodes are searched.
    std::unique_ptr<Content> image(makeNode("image/png"));
    QVERIFY(!hasInvitation(image.get()));

    std::unique_ptr<Content> bare(new Content);
    // The order of these checks matters. isInvitation() must leave the node without Content-Type,
    // whereas hasInvitation() adds an empty one, so calling it first would make the hasHeader()
    // check fail.
    QVERIFY(!isInvitation(bare.get()));
    QVERIFY(!bare->hasHeader("Content-Type"));
    QVERIFY(!hasInvitation(bare.get()));
    QVERIFY(bare->hasHeader("Content-Type"));
    QVERIFY(bare->contentType()->isEmpty());
}

void tst_Classification::signedAndEncrypted_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<bool>("isEncrypted");
    // Builds a raw multipart message with boundary b whose two bodies are "one" and "two". The
    // outer type is copied as given, so a row can also test its case.
    const auto twoParts
        = [](const char *outer, const char *first, const char *second = "text/plain") {
              return QByteArray("Content-Type: ") + outer + "; boundary=b\n\n--b\nContent-Type: "
                  + first + "\n\none\n--b\nContent-Type: " + second + "\n\ntwo\n--b--\n";
          };
    QTest::newRow("multipart-signed")
        << twoParts("multipart/signed", "text/plain") << true << false;
    QTest::newRow("multipart-encrypted")
        << twoParts("Multipart/Encrypted", "text/plain") << false << true;
    // The outer type says nothing about signing here; the result comes from the first part.
    QTest::newRow("main-part-pkcs7-signature")
        << twoParts("multipart/mixed", "application/pkcs7-signature") << true << false;
    QTest::newRow("main-part-x-pkcs7-mime")
        << twoParts("multipart/mixed", "application/x-pkcs7-mime") << false << true;
    // The main body part is the first one only.
    QTest::newRow("signature-second")
        << twoParts("multipart/mixed", "text/plain", "application/pgp-signature") << false << false;
    QTest::newRow("single-pkcs7-mime")
        << QByteArray("Content-Type: application/pkcs7-mime\n\nx\n") << false << true;
    // Only the subtype counts for the message's own type.
    QTest::newRow("text-pgp-signature")
        << QByteArray("Content-Type: text/pgp-signature\n\nx\n") << true << false;
    QTest::newRow("plain") << QByteArray("Subject: x\n\nbody\n") << false << false;
}

void tst_Classification::signedAndEncrypted()
{
    QFETCH(QByteArray, message);
    // These locals hide the functions of the same name, which is why the calls below are
    // qualified.
    QFETCH(bool, isSigned);
    QFETCH(bool, isEncrypted);
    Message m;
    m.setContent(message);
    // setContent() only stores the raw text; the headers and parts that the checks look at come
    // from parse().
    m.parse();
    QCOMPARE(Envolo::isSigned(&m), isSigned);
    QCOMPARE(Envolo::isEncrypted(&m), isEncrypted);
}

void tst_Classification::signedCreatesContentType()
{
    Message m;
    // The message has no content at all, yet asking whether it is signed leaves a Content-Type
    // header behind, unlike isAttachment().
    QVERIFY(!Envolo::isSigned(&m));
    QVERIFY(m.hasHeader("Content-Type"));
    QVERIFY(!Envolo::isSigned(nullptr));
    QVERIFY(!Envolo::isEncrypted(nullptr));
}

void tst_Classification::nullArguments()
{
    // Null is a valid argument and gives false, so callers may pass on the result of a lookup
    // unchecked.
    QVERIFY(!Envolo::isCryptoPart(nullptr));
    QVERIFY(!Envolo::isAttachment(nullptr));
    QVERIFY(!Envolo::hasAttachment(nullptr));
    QVERIFY(!isInvitation(nullptr));
    QVERIFY(!hasInvitation(nullptr));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Classification)

#include "tst_classification.moc"
