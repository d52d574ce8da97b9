// SPDX-License-Identifier: LGPL-2.1-or-later
// Address values: bare addresses, mailboxes and groups.
#ifndef ENVOLO_TYPES_H
#define ENVOLO_TYPES_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace Envolo {
/// The values of address headers: addresses, mailboxes and groups.
namespace Types {

/// An address: local part "@" domain.
struct ENVOLO_EXPORT AddrSpec
{
    /// The address as text, the local part quoted where it needs it; null when both fields
    /// are empty.
    QString asString() const;
    /// As asString(), with an ACE ("xn--") domain shown in Unicode.
    QString asPrettyString() const;
    /// True when both the local part and the domain are empty.
    bool isEmpty() const;

    QString localPart; ///< unquoted and unescaped
    QString domain; ///< a domain literal without its brackets
};

/// A mailbox: an optional display name and an address.
class ENVOLO_EXPORT Mailbox
{
public:
    /// How prettyAddress() quotes the display name.
    enum Quoting {
        QuotingNone = 0, ///< the name unchanged
        QuotingIfNeeded = 1, ///< quoted when it holds specials
        QuotingAlways = 2, ///< always quoted
    };

    /// A copy of the address.
    AddrSpec addrSpec() const;
    /// The address as ISO-8859-1 bytes; null when there is none.
    QByteArray address() const;
    /// Sets the address.
    void setAddress(const AddrSpec &addr);
    /// Reads @p addr as an angle address or a bare address; on failure the address stays as it
    /// was and a warning is logged.
    void setAddress(const QByteArray &addr);

    /// The display name.
    QString name() const;
    /// Sets the display name, bidirectional openers removed.
    void setName(const QString &name);
    /// Sets the display name from 7-bit text that may hold encoded words, read in
    /// @p defaultCharset where it has none.
    void setNameFrom7Bit(const QByteArray &name, const QByteArray &defaultCharset);

    /// Whether the display name is not empty.
    bool hasName() const;
    /// Whether the address is not empty.
    bool hasAddress() const;

    /// The display form "Name <address>" (or the address alone without a name).
    QString prettyAddress(Quoting quoting = QuotingNone) const;
    /// The header form: the name quoted or encoded (in @p encCharset) as it needs, then the
    /// address in angle brackets.
    QByteArray as7BitString(const QByteArray &encCharset) const;

    /// Reads one mailbox from 7-bit bytes; whatever was read before a failure stays set.
    void from7BitString(const QByteArray &s);
    /// Reads one mailbox from Unicode text; whatever was read before a failure stays set.
    void fromUnicodeString(const QString &s);

    /// All mailboxes of an address list, groups flattened; empty when the list does not parse.
    static QVector<Mailbox> listFrom7BitString(const QByteArray &s);
    /// As listFrom7BitString(), from Unicode text.
    static QVector<Mailbox> listFromUnicodeString(const QString &s);
    /// The display forms of @p mailboxes joined with ", ".
    static QString listToUnicodeString(const QVector<Mailbox> &mailboxes);

private:
    QString displayName;
    AddrSpec mailboxAddress;
};

/// A single mailbox (empty group name) or a named group of mailboxes.
struct ENVOLO_EXPORT Address
{
    QString groupName; ///< the name of the group; empty for a single mailbox
    QVector<Mailbox> mailboxes; ///< the mailbox, or the members of the group
};

} // namespace Types
} // namespace Envolo

Q_DECLARE_TYPEINFO(Envolo::Types::AddrSpec, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(Envolo::Types::Mailbox, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(Envolo::Types::Address, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Envolo::Types::AddrSpec)
Q_DECLARE_METATYPE(Envolo::Types::Mailbox)
Q_DECLARE_METATYPE(Envolo::Types::Address)

#endif
