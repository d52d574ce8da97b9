// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/mdn.h>

#include <QSysInfo>
#include <QTest>

using namespace Envolo::MDN;

using Modifiers = QVector<DispositionModifier>;
// Qt Test keeps the columns as metatype values, so the library's enums and the modifier list have
// to be declared before addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(DispositionType)
Q_DECLARE_METATYPE(ActionMode)
Q_DECLARE_METATYPE(SendingMode)
Q_DECLARE_METATYPE(Modifiers)

class MdnTest : public QObject
{
    Q_OBJECT

private:
    // The block's first line, written from the host name as Qt reads it.
    static QByteArray reportingUa()
    {
        // The host name differs between machines, so this line is put together at run time and
        // kept out of the data rows. The text after the semicolon is fixed and has to change
        // together with the library's own.
        return "Reporting-UA: " + QSysInfo::machineHostName().toLatin1() + "; Envolo 5.24.2\n";
    }

private Q_SLOTS:
    // Each row lists the arguments and the exact bytes expected after the first line. Lines appear
    // in a set order: original recipient, final recipient, message id, disposition, then at most
    // one line with the special text. An empty recipient or message id leaves its line out.
    void fieldBlock_data()
    {
        QTest::addColumn<QString>("finalRecipient");
        QTest::addColumn<QByteArray>("originalRecipient");
        QTest::addColumn<QByteArray>("messageId");
        QTest::addColumn<DispositionType>("type");
        QTest::addColumn<ActionMode>("action");
        QTest::addColumn<SendingMode>("sending");
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<QString>("special");
        QTest::addColumn<QByteArray>("rest"); // everything after the Reporting-UA line

        QTest::newRow("minimal") << "joe@example.org" << QByteArray() << QByteArray() << Displayed
                                 << ManualAction << SentManually << Modifiers() << QString()
                                 << QByteArray("Final-Recipient: rfc822; joe@example.org\n"
                                               "Disposition: manual-action/MDN-sent-manually; "
                                               "displayed\n");
        // Error and Warning are both named in the Disposition line, but only an Error line carries
        // the text. The line end that closes the special text is dropped, so "disk full\n" does
        // not produce an empty line after it.
        QTest::newRow("all-fields-error-beats-warning")
            << "joe@example.org" << QByteArray("rfc822; joe@example.org")
            << QByteArray("<1234@example.net>") << Deleted << AutomaticAction << SentAutomatically
            << Modifiers { Error, Warning } << "disk full\n"
            << QByteArray("Original-Recipient: rfc822; joe@example.org\n"
                          "Final-Recipient: rfc822; joe@example.org\n"
                          "Original-Message-ID: <1234@example.net>\n"
                          "Disposition: automatic-action/MDN-sent-automatically; "
                          "deleted/error,warning\n"
                          "Error: disk full\n");
        // Warning is found although it is not the first modifier, and the modifiers are written in
        // the order given, not sorted.
        QTest::newRow("warning-among-others")
            << QString() << QByteArray() << QByteArray() << Dispatched << ManualAction
            << SentAutomatically << Modifiers { Superseded, Warning, Expired } << "late"
            << QByteArray("Disposition: manual-action/MDN-sent-automatically; "
                          "dispatched/superseded,warning,expired\n"
                          "Warning: late\n");
        // Neither this modifier nor this type has a text line, so the special text is dropped
        // without a trace.
        QTest::newRow("modifier-without-text-line")
            << QString() << QByteArray() << QByteArray() << Processed << AutomaticAction
            << SentAutomatically << Modifiers { MailboxTerminated } << "not written"
            << QByteArray("Disposition: automatic-action/MDN-sent-automatically; "
                          "processed/mailbox-terminated\n");
        // Without modifiers the slash after the type is left out as well, so the line ends right
        // after "denied".
        QTest::newRow("denied-no-modifiers")
            << QString() << QByteArray() << QByteArray() << Denied << ManualAction << SentManually
            << Modifiers() << "ignored"
            << QByteArray("Disposition: manual-action/MDN-sent-manually; denied\n");
        // The Failure line depends on the type alone. With empty text it is still written, down to
        // the space after the colon.
        QTest::newRow("failed-empty-text-still-written")
            << QString() << QByteArray() << QByteArray() << Failed << AutomaticAction
            << SentAutomatically << Modifiers() << QString()
            << QByteArray("Disposition: automatic-action/MDN-sent-automatically; failed\n"
                          "Failure: \n");
        // The type decides before the modifiers do: with Failed the text goes to the Failure line,
        // and the Error modifier only shows up in the Disposition line.
        QTest::newRow("failed-beats-error")
            << QString() << QByteArray() << QByteArray() << Failed << ManualAction << SentManually
            << Modifiers { Warning, Error } << "quota"
            << QByteArray("Disposition: manual-action/MDN-sent-manually; failed/warning,error\n"
                          "Failure: quota\n");
        // Only the words holding a non-ASCII letter are encoded. The address in brackets and the
        // words "Platte voll" stay readable, and the field names are not touched.
        QTest::newRow("non-ascii-as-encoded-words")
            << QStringLiteral("J\u00fcrgen <j@example.org>") << QByteArray() << QByteArray()
            << Displayed << ManualAction << SentManually << Modifiers { Error }
            << QStringLiteral("Platte voll \u00fc")
            << QByteArray("Final-Recipient: rfc822; =?utf-8?B?SsO8cmdlbg==?= <j@example.org>\n"
                          "Disposition: manual-action/MDN-sent-manually; displayed/error\n"
                          "Error: Platte voll =?utf-8?B?w7w=?=\n");
        // These values lie outside the name tables and come out as empty names, while the
        // separators around them stay. Action and sending mode leave "/", the type leaves nothing
        // after "; ", and the unknown modifier leaves nothing between "/" and the comma before
        // "expired".
        QTest::newRow("values-outside-tables-keep-separators")
            << QString() << QByteArray() << QByteArray() << DispositionType(6) << ActionMode(2)
            << SendingMode(-1) << Modifiers { DispositionModifier(5), Expired } << "x"
            << QByteArray("Disposition: /; /,expired\n");
    }

    void fieldBlock()
    {
        QFETCH(QString, finalRecipient);
        QFETCH(QByteArray, originalRecipient);
        QFETCH(QByteArray, messageId);
        QFETCH(DispositionType, type);
        QFETCH(ActionMode, action);
        QFETCH(SendingMode, sending);
        QFETCH(Modifiers, modifiers);
        QFETCH(QString, special);
        QFETCH(QByteArray, rest);

        // The whole block is compared byte for byte, so field order, spacing and the final line
        // end are all part of what is checked.
        QCOMPARE(dispositionNotificationBodyContent(finalRecipient, originalRecipient, messageId,
                     type, action, sending, modifiers, special),
            reportingUa() + rest);
    }

    // Line ends in caller text never start a field line of their own.
    void lineEndsCannotInjectFields_data()
    {
        QTest::addColumn<QString>("finalRecipient");
        QTest::addColumn<QByteArray>("originalRecipient");
        QTest::addColumn<QByteArray>("messageId");
        QTest::addColumn<QString>("special");

        // Each row puts line ends into one argument and leaves the others empty, so a failure
        // points to a single field. LF, CRLF and a lone CR are all covered.
        QTest::newRow("final-recipient-lf")
            << "a@example.org\nBcc: evil@example.com" << QByteArray() << QByteArray() << QString();
        QTest::newRow("final-recipient-crlf") << "a@example.org\r\nBcc: evil@example.com"
                                              << QByteArray() << QByteArray() << QString();
        QTest::newRow("original-recipient-crlf")
            << QString() << QByteArray("rfc822; a@example.org\r\nBcc: evil@example.com")
            << QByteArray() << QString();
        QTest::newRow("message-id-lf")
            << QString() << QByteArray() << QByteArray("<1@example.net>\nBcc: evil@example.com")
            << QString();
        QTest::newRow("message-id-lone-cr")
            << QString() << QByteArray() << QByteArray("<1@example.net>\rBcc: x@example.com")
            << QString();
        QTest::newRow("special-inner-lf")
            << QString() << QByteArray() << QByteArray() << "disk full\nBcc: evil@example.com\n";
        // Taking off just one line end would leave another behind, and with it an empty fourth
        // line. The count in the test would then no longer be 3.
        QTest::newRow("special-two-trailing-lf")
            << QString() << QByteArray() << QByteArray() << "disk full\n\n";
        QTest::newRow("special-crlf")
            << QString() << QByteArray() << QByteArray() << "disk full\r\nBcc: evil@example.com";
    }

    void lineEndsCannotInjectFields()
    {
        QFETCH(QString, finalRecipient);
        QFETCH(QByteArray, originalRecipient);
        QFETCH(QByteArray, messageId);
        QFETCH(QString, special);

        // The Error modifier is passed in every row, so the special text always has a line to go
        // to and that line is the last of the block.
        const QByteArray block
            = dispositionNotificationBodyContent(finalRecipient, originalRecipient, messageId,
                Displayed, ManualAction, SentManually, Modifiers { Error }, special);
        // This has to hold before the block is split: the last byte is cut off on the assumption
        // that it is the line end, which keeps split() from returning an empty last entry.
        QVERIFY(block.endsWith('\n'));
        QVERIFY(!block.contains('\r'));
        const QList<QByteArray> lines = block.left(block.size() - 1).split('\n');
        // Three lines are there in any case: Reporting-UA, Disposition and Error. Each filled
        // argument adds one, as a bool counts as 0 or 1, so the row "final-recipient-lf" expects 3
        // + 1 = 4. An injected line would raise the number.
        const int expectedLines
            = 3 + !finalRecipient.isEmpty() + !originalRecipient.isEmpty() + !messageId.isEmpty();
        QCOMPARE(lines.size(), expectedLines);
        for (const QByteArray &line : lines)
            QVERIFY2(!line.startsWith("Bcc:"), block.constData());
        // The text line is there even when the special text is empty, so the check needs no
        // exception for the rows that fill another field.
        QCOMPARE(lines.last().left(7), QByteArray("Error: "));
    }

    // The ${date}, ${to} and ${subject} marks are expected unchanged in the result: the function
    // returns a template, and filling it in is left to its caller.
    void descriptionFor_data()
    {
        QTest::addColumn<DispositionType>("type");
        QTest::addColumn<QString>("description");

        QTest::newRow("displayed")
            << Displayed
            << "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
               "displayed. This is no guarantee that the message has been read or understood.";
        QTest::newRow("deleted")
            << Deleted
            << "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
               "deleted unseen. This is no guarantee that the message will not be "
               "\"undeleted\" and nonetheless read later on.";
        QTest::newRow("dispatched")
            << Dispatched
            << "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
               "dispatched. This is no guarantee that the message will not be read later on.";
        QTest::newRow("processed")
            << Processed
            << "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
               "processed by some automatic means.";
        QTest::newRow("denied")
            << Denied
            << "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
               "acted upon. The sender does not wish to disclose more details to you than that.";
        QTest::newRow("failed")
            << Failed
            << "Generation of a Message Disposition Notification for the message sent on "
               "${date} to ${to} with subject \"${subject}\" failed. Reason is given in the "
               "Failure: header field below.";
    }

    void descriptionFor()
    {
        QFETCH(DispositionType, type);
        QFETCH(QString, description);

        // The full name is needed because the test slot is called descriptionFor too and would
        // hide the library function inside this class.
        QCOMPARE(Envolo::MDN::descriptionFor(type), description);
        // Passing modifiers must not alter the text, which depends on the type alone.
        QCOMPARE(Envolo::MDN::descriptionFor(type, Modifiers { Error }), description);
    }

    // Tries a value just past the last type and one below zero. Both have to warn with the number
    // they were given and return a null string instead of reading outside the table.
    void descriptionForUnknownType()
    {
        // The message is matched as a whole, number included, and has to be registered before the
        // call. Each registration covers one warning, so the second value needs its own.
        QTest::ignoreMessage(
            QtWarningMsg, "Envolo::MDN::descriptionFor(): No such disposition type: 6");
        QVERIFY(Envolo::MDN::descriptionFor(DispositionType(6)).isNull());
        QTest::ignoreMessage(
            QtWarningMsg, "Envolo::MDN::descriptionFor(): No such disposition type: -1");
        QVERIFY(Envolo::MDN::descriptionFor(DispositionType(-1)).isNull());
    }
};

QTEST_GUILESS_MAIN(MdnTest)

#include "tst_mdn.moc"
