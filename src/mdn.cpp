// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mdn.h"

#include <envolo/util.h>

#include "envolo_debug.h"
#include "i18n_p.h"

#include <unistd.h>

namespace {

using namespace Envolo::MDN;

// Untranslated here; descriptionFor() runs them through the catalogue.
const char *const dispositionDescriptions[] = {
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been displayed. "
    "This is no guarantee that the message has been read or understood.",
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been deleted "
    "unseen. This is no guarantee that the message will not be \"undeleted\" and nonetheless "
    "read later on.",
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been dispatched. "
    "This is no guarantee that the message will not be read later on.",
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been processed by "
    "some automatic means.",
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been acted upon. "
    "The sender does not wish to disclose more details to you than that.",
    "Generation of a Message Disposition Notification for the message sent on ${date} to "
    "${to} with subject \"${subject}\" failed. Reason is given in the Failure: header field "
    "below.",
};

// Indexed directly by the numeric value of DispositionType, so the order must match that enum and
// dispositionDescriptions: Failed is 5 and picks "failed". An entry inserted in only one of the
// three places shifts all later values to the wrong text.
const char *const dispositionTypeKeywords[] = {
    "displayed",
    "deleted",
    "dispatched",
    "processed",
    "denied",
    "failed",
};
const char *const dispositionModifierKeywords[] = {
    "error",
    "warning",
    "superseded",
    "expired",
    "mailbox-terminated",
};
const char *const actionModeKeywords[] = { "manual-action", "automatic-action" };
const char *const sendingModeKeywords[] = { "MDN-sent-manually", "MDN-sent-automatically" };

// A value outside its table has no keyword; the caller still writes the separators.
template<size_t N> QByteArray keyword(const char *const (&table)[N], int value)
{
    // N is deduced from the table passed in, so the bound follows the table's length. With the six
    // type keywords, 5 is the last valid value, while 6 or -1 yields an empty keyword.
    if (value < 0 || size_t(value) >= N)
        return QByteArray();
    return QByteArray(table[value]);
}

QByteArray hostName()
{
    char buffer[256];
    // On failure the name is empty, and the Reporting-UA line then starts with "; Envolo" right
    // after its colon.
    if (gethostname(buffer, 255) != 0)
        return QByteArray();
    // POSIX leaves open whether a truncated name is terminated. The call gets only 255 of the 256
    // bytes, so this last one is free for a terminator.
    buffer[255] = '\0';
    return QByteArray(buffer);
}

// Free text goes out through the encoded-word writer, which also encodes any line break.
QByteArray encodedFieldText(const QString &text)
{
    // Plain ASCII text passes unchanged, and otherwise only the affected words are encoded: in "a
    // b\nc d" the encoded word covers "b\nc", and "a" and "d" stay readable.
    return Envolo::encodeRFC2047Text(text, QByteArrayLiteral("utf-8"), /*addressMode=*/false);
}

// Values taken byte for byte must not end the line early and smuggle in fields of their own.
QByteArray singleLine(QByteArray value)
{
    for (char &c : value) {
        // Replacement is one for one, so the length stays the same and a CRLF becomes two spaces.
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return value;
}

QByteArray dispositionField(DispositionType disposition, ActionMode actionMode,
    SendingMode sendingMode, const QVector<DispositionModifier> &modifiers)
{
    // ManualAction, SentManually and Displayed give "Disposition: manual-action/MDN-sent-manually;
    // displayed".
    QByteArray field = "Disposition: " + keyword(actionModeKeywords, actionMode) + '/'
        + keyword(sendingModeKeywords, sendingMode) + "; "
        + keyword(dispositionTypeKeywords, disposition);
    for (int i = 0; i < modifiers.size(); ++i) {
        // The first modifier follows a slash and later ones a comma, so Error and Expired extend
        // the type to "displayed/error,expired". An empty list adds nothing.
        field += i == 0 ? '/' : ',';
        field += keyword(dispositionModifierKeywords, modifiers.at(i));
    }
    return field + '\n';
}

} // namespace

namespace Envolo {

namespace MDN {

QByteArray dispositionNotificationBodyContent(const QString &finalRecipient,
    const QByteArray &originalRecipient, const QByteArray &originalMsgID,
    DispositionType disposition, ActionMode actionMode, SendingMode sendingMode,
    const QVector<DispositionModifier> &dispositionModifiers, const QString &special)
{
    QString specialText = special;
    // A final line break left in place would be turned into part of an encoded word. Only one is
    // removed: "x\n\n" keeps its first break, which then gets encoded.
    if (specialText.endsWith(QLatin1Char('\n')))
        specialText.chop(1);

    QByteArray result = "Reporting-UA: " + hostName() + "; Envolo " ENVOLO_VERSION_STRING "\n";
    if (!originalRecipient.isEmpty())
        result += "Original-Recipient: " + singleLine(originalRecipient) + '\n';
    if (!finalRecipient.isEmpty())
        result += "Final-Recipient: rfc822; " + encodedFieldText(finalRecipient) + '\n';
    if (!originalMsgID.isEmpty())
        result += "Original-Message-ID: " + singleLine(originalMsgID) + '\n';
    result += dispositionField(disposition, actionMode, sendingMode, dispositionModifiers);

    // At most one of these lines is written. Failed wins over any modifier, and Error wins over
    // Warning whatever their order in the list. The chosen line appears even when the text is
    // empty.
    if (disposition == Failed)
        result += "Failure: " + encodedFieldText(specialText) + '\n';
    else if (dispositionModifiers.contains(Error))
        result += "Error: " + encodedFieldText(specialText) + '\n';
    else if (dispositionModifiers.contains(Warning))
        result += "Warning: " + encodedFieldText(specialText) + '\n';
    return result;
}

QString descriptionFor(DispositionType disposition, const QVector<DispositionModifier> &modifiers)
{
    Q_UNUSED(modifiers)
    const int count = int(sizeof(dispositionDescriptions) / sizeof(*dispositionDescriptions));
    // The enum has a fixed int type, so negative and too large values can arrive here and must be
    // stopped before they index the table.
    if (disposition < 0 || disposition >= count) {
        qCWarning(ENVOLO_LOG) << "Envolo::MDN::descriptionFor(): No such disposition type:"
                              << int(disposition);
        return QString();
    }
    // The English text itself is the catalogue key, so rewording a table entry loses its
    // translation until the catalogue follows, and the English text is returned meanwhile.
    return i18n(dispositionDescriptions[disposition]);
}

} // namespace MDN

} // namespace Envolo
