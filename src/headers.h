// SPDX-License-Identifier: LGPL-2.1-or-later
// The header classes of a message head, their generic bases and the header factory.
// In order: bases, free text, addresses, identifiers, tokens, MIME, date, news, the factory.
#ifndef ENVOLO_HEADERS_H
#define ENVOLO_HEADERS_H

#include <envolo/envolo_export.h>
#include <envolo/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <cstddef>

namespace Envolo {
/// The header classes behind the typed getters of Content, Message and NewsArticle.
namespace Headers {

// ---- Base classes and the enumerations of a node -----------------------------------------

/// Transfer encodings of a body; the values index the name table of Content-Transfer-Encoding.
/// Fixed to int, so that a number outside the table can be stored and read back soundly.
enum contentEncoding : int {
    Enc7Bit = 0,
    Enc8Bit = 1,
    EncQuotedPrintable = 2,
    EncBase64 = 3,
    EncUuencode = 4,
    EncBinary = 5,
};

/// The role of a node in its tree.
enum contentCategory {
    CategorySingle = 0,
    CategoryContainer = 1,
    CategoryMixedPart = 2,
    CategoryAlternativePart = 3,
};

/// The disposition of a node; DispositionInvalid is not written, nor is any other number
/// (fixed to int, so such a number is stored soundly).
enum contentDisposition : int {
    DispositionInvalid = 0,
    DispositionInline = 1,
    DispositionAttachment = 2,
};

class BasePrivate;

/// An abstract header: its name, its value in wire form and as Unicode text, and the charset
/// its text is encoded with. Header objects are not copied; they are handled through Base
/// pointers and deleted through the virtual destructor.
class ENVOLO_EXPORT Base
{
public:
    Base();
    virtual ~Base();

    /// Sets the value from raw 7-bit bytes; Base wraps them without a copy and calls the
    /// byte-array overload.
    virtual void from7BitString(const char *data, size_t len);
    /// Sets the value from raw 7-bit bytes.
    virtual void from7BitString(const QByteArray &value) = 0;
    /// The value in wire form; with @p withName it is preceded by "Name: ".
    virtual QByteArray as7BitString(bool withName = true) const = 0;
    /// Sets the value from Unicode text, to be encoded in @p charset where it has to be.
    virtual void fromUnicodeString(const QString &text, const QByteArray &charset) = 0;
    /// The value as Unicode text.
    virtual QString asUnicodeString() const = 0;
    /// Empties the value.
    virtual void clear() = 0;
    /// Whether the value is empty (an empty header is not written).
    virtual bool isEmpty() const = 0;
    /// The header name; Base gives the empty string.
    virtual const char *type() const;

    /// The charset for encoded words: the stored one, or "ISO-8859-1" when none is stored.
    QByteArray rfc2047Charset() const;
    /// Stores @p charset (interned, upper case, cut at its first CR or LF) as the charset for
    /// encoded words.
    void setRFC2047Charset(const QByteArray &charset);
    /// Whether @p name is this header's name, without regard to ASCII case.
    bool is(const char *name) const;
    /// Whether the name starts with "Content-", without regard to ASCII case.
    bool isMimeHeader() const;
    /// The name followed by ": ".
    QByteArray typeIntro() const;

protected:
    /// A derived level hands its record up, so one allocation serves the whole object.
    explicit Base(BasePrivate *dd);
    /// The record of the most derived level, freed by that level's destructor.
    BasePrivate *d_ptr;

private:
    Q_DECLARE_PRIVATE(Base)
    Q_DISABLE_COPY(Base)
};

/// The bases that share a grammar (unstructured text, tokens, parameters, addresses, ...).
namespace Generics {

class StructuredPrivate;

/// A header whose value has a grammar: filled from the wire by parse().
class ENVOLO_EXPORT Structured : public Base
{
public:
    Structured();
    ~Structured() override;

    /// Sets the default charset when none is stored, then parses the bytes (LF line ends);
    /// whatever parse() left in the object is the value, whether it succeeded or not.
    void from7BitString(const char *data, size_t len) override;
    void from7BitString(const QByteArray &value) override;
    /// Stores @p charset, then parses @p text read as Latin-1.
    void fromUnicodeString(const QString &text, const QByteArray &charset) override;
    /// The wire form without the name, read as Latin-1; null when that is null.
    QString asUnicodeString() const override;

    /// Parses the value between @p scursor and @p send; @p crlf tells whether line ends
    /// are CR LF. Advances @p scursor over what was read; false on a syntax error.
    virtual bool parse(const char *&scursor, const char *const send, bool crlf = false) = 0;

protected:
    /// A derived level hands its record up: one allocation.
    explicit Structured(StructuredPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Structured)
};

} // namespace Generics

// ---- Free-text headers, and headers of unknown names -------------------------------------

namespace Generics {

class UnstructuredPrivate;

/// A free-text header: the value is held as Unicode text, encoded words decoded on reading
/// and the non-ASCII part encoded again on writing.
class ENVOLO_EXPORT Unstructured : public Base
{
public:
    Unstructured();
    ~Unstructured() override;

    using Base::from7BitString;
    /// Decodes the encoded words of @p value; the charset they used becomes the header's.
    void from7BitString(const QByteArray &value) override;
    /// The text with its non-ASCII part (and any line break) as one encoded word.
    QByteArray as7BitString(bool withName = true) const override;
    /// Stores @p text and, interned, @p charset.
    void fromUnicodeString(const QString &text, const QByteArray &charset) override;
    /// The decoded text.
    QString asUnicodeString() const override;
    /// Empties the text; the charset stays.
    void clear() override;
    /// Whether the text is empty.
    bool isEmpty() const override;

protected:
    /// A derived level hands its record up: one allocation.
    explicit Unstructured(UnstructuredPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Unstructured)
};

} // namespace Generics

class GenericPrivate;

/// A free-text header of a name the library has no class for; the name is kept in the object.
class ENVOLO_EXPORT Generic : public Generics::Unstructured
{
public:
    /// A header without a name (null) and without text.
    Generic();
    /// A header called by the first @p len characters of @p name (all of it when @p len is
    /// negative, up to a NUL at most); a null @p name leaves the name null. A name holding a
    /// colon, a blank or a control byte is refused: the name stays null.
    explicit Generic(const char *name, int len = -1);
    ~Generic() override;

    /// Replaces the name by the same rules as the constructor; a refused name leaves the
    /// old one in place.
    void setType(const char *name, int len = -1);
    /// The stored name; null when there is none.
    const char *type() const override;
    /// Drops the name (it becomes null) and empties the text.
    void clear() override;
    /// Whether the name is null or the text is empty.
    bool isEmpty() const override;

private:
    Q_DECLARE_PRIVATE(Generic)
};

/// "Subject": the subject of a message.
class ENVOLO_EXPORT Subject : public Generics::Unstructured
{
public:
    Subject();
    ~Subject() override;
    /// "Subject".
    static const char *staticType();
    const char *type() const override;
};

/// "Organization": the organization of the author.
class ENVOLO_EXPORT Organization : public Generics::Unstructured
{
public:
    Organization();
    ~Organization() override;
    /// "Organization".
    static const char *staticType();
    const char *type() const override;
};

/// "User-Agent": the program that wrote the message.
class ENVOLO_EXPORT UserAgent : public Generics::Unstructured
{
public:
    UserAgent();
    ~UserAgent() override;
    /// "User-Agent".
    static const char *staticType();
    const char *type() const override;
};

/// "Content-Description": a short description of a body part.
class ENVOLO_EXPORT ContentDescription : public Generics::Unstructured
{
public:
    ContentDescription();
    ~ContentDescription() override;
    /// "Content-Description".
    static const char *staticType();
    const char *type() const override;
};

/// "Content-Location": the location a body part was taken from.
class ENVOLO_EXPORT ContentLocation : public Generics::Unstructured
{
public:
    ContentLocation();
    ~ContentLocation() override;
    /// "Content-Location".
    static const char *staticType();
    const char *type() const override;
};

// ---- Address headers ---------------------------------------------------------------------

namespace Generics {

class AddressPrivate;

/// The common base of the headers whose values are mailboxes, address lists or identifiers.
class ENVOLO_EXPORT Address : public Structured
{
public:
    Address();
    ~Address() override;

protected:
    /// A derived level hands its record up: one allocation.
    explicit Address(AddressPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Address)
};

class MailboxListPrivate;

/// A header holding a list of mailboxes; groups read from the wire are flattened.
class ENVOLO_EXPORT MailboxList : public Address
{
public:
    MailboxList();
    ~MailboxList() override;

    /// Null when empty; otherwise the mailboxes in header form joined with ", ".
    QByteArray as7BitString(bool withName = true) const override;
    /// Stores @p charset, then reads @p text with its non-ASCII runs encoded in it.
    void fromUnicodeString(const QString &text, const QByteArray &charset) override;
    /// The display forms of the mailboxes joined with ", ".
    QString asUnicodeString() const override;
    /// Empties the list; the charset stays.
    void clear() override;
    /// Whether the list is empty.
    bool isEmpty() const override;

    /// Appends @p mbox.
    void addAddress(const Types::Mailbox &mbox);
    /// Appends the mailbox read from @p address (angle address or bare address) named
    /// @p displayName; nothing is appended, and a warning logged, when it does not parse.
    void addAddress(const QByteArray &address, const QString &displayName = QString());
    /// The address of every mailbox.
    QVector<QByteArray> addresses() const;
    /// The name of every mailbox, or its address where it has no name.
    QStringList displayNames() const;
    /// One mailbox: its name or address; several: displayNames() joined with ", ".
    QString displayString() const;
    /// A copy of the mailbox list.
    QVector<Types::Mailbox> mailboxes() const;

    /// Reads an address list; on failure the list stays as it was.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

protected:
    /// A derived level hands its record up: one allocation.
    explicit MailboxList(MailboxListPrivate *dd);

private:
    Q_DECLARE_PRIVATE(MailboxList)
};

/// A mailbox list meant to hold one mailbox; more are kept, and logged.
class ENVOLO_EXPORT SingleMailbox : public MailboxList
{
public:
    SingleMailbox();
    ~SingleMailbox() override;

    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;
};

class AddressListPrivate;

/// A header holding a list of addresses; groups keep their structure in storage but are
/// written flattened.
class ENVOLO_EXPORT AddressList : public Address
{
public:
    AddressList();
    ~AddressList() override;

    /// Null when empty; otherwise every mailbox of every address in header form, joined
    /// with ", " (group names are not written).
    QByteArray as7BitString(bool withName = true) const override;
    /// Stores @p charset, then reads @p text with its non-ASCII runs encoded in it.
    void fromUnicodeString(const QString &text, const QByteArray &charset) override;
    /// The display forms of all mailboxes joined with ", ".
    QString asUnicodeString() const override;
    /// Empties the address list.
    void clear() override;
    /// Whether the address list is empty (a list holding an empty group is not).
    bool isEmpty() const override;

    /// Appends @p mbox as an address without group name.
    void addAddress(const Types::Mailbox &mbox);
    /// Appends the mailbox read from @p address named @p displayName as an address without
    /// group name; nothing is appended, and a warning logged, when it does not parse.
    void addAddress(const QByteArray &address, const QString &displayName = QString());
    /// The address of every mailbox, groups flattened.
    QVector<QByteArray> addresses() const;
    /// The name of every mailbox, or its address where it has no name; groups flattened.
    QStringList displayNames() const;
    /// displayNames() joined with ", ".
    QString displayString() const;
    /// All mailboxes, groups flattened.
    QVector<Types::Mailbox> mailboxes() const;

    /// Reads an address list; on failure the list stays as it was.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

protected:
    /// A derived level hands its record up: one allocation.
    explicit AddressList(AddressListPrivate *dd);

private:
    Q_DECLARE_PRIVATE(AddressList)
};

} // namespace Generics

/// "From": the authors.
class ENVOLO_EXPORT From : public Generics::MailboxList
{
public:
    From();
    ~From() override;
    /// "From".
    static const char *staticType();
    const char *type() const override;
};

/// "Sender": the one mailbox that sent the message.
class ENVOLO_EXPORT Sender : public Generics::SingleMailbox
{
public:
    Sender();
    ~Sender() override;
    /// "Sender".
    static const char *staticType();
    const char *type() const override;
};

/// "To": the primary recipients.
class ENVOLO_EXPORT To : public Generics::AddressList
{
public:
    To();
    ~To() override;
    /// "To".
    static const char *staticType();
    const char *type() const override;
};

/// "Cc": the carbon-copy recipients.
class ENVOLO_EXPORT Cc : public Generics::AddressList
{
public:
    Cc();
    ~Cc() override;
    /// "Cc".
    static const char *staticType();
    const char *type() const override;
};

/// "Bcc": the blind carbon-copy recipients.
class ENVOLO_EXPORT Bcc : public Generics::AddressList
{
public:
    Bcc();
    ~Bcc() override;
    /// "Bcc".
    static const char *staticType();
    const char *type() const override;
};

/// "Reply-To": where replies should go.
class ENVOLO_EXPORT ReplyTo : public Generics::AddressList
{
public:
    ReplyTo();
    ~ReplyTo() override;
    /// "Reply-To".
    static const char *staticType();
    const char *type() const override;
};

class ReturnPathPrivate;

/// "Return-Path": one angle address, or the null path "<>".
class ENVOLO_EXPORT ReturnPath : public Generics::Address
{
public:
    ReturnPath();
    ~ReturnPath() override;
    /// "Return-Path".
    static const char *staticType();
    const char *type() const override;

    /// Null when empty; otherwise the mailbox in angle brackets.
    QByteArray as7BitString(bool withName = true) const override;
    /// Empties the mailbox.
    void clear() override;
    /// Whether the mailbox has neither an address nor a name (so "<>" is empty).
    bool isEmpty() const override;

    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

private:
    Q_DECLARE_PRIVATE(ReturnPath)
};

class MailCopiesToPrivate;

/// "Mail-Copies-To": an address list, or the keywords "poster" (always copy) and "nobody"
/// (never copy).
class ENVOLO_EXPORT MailCopiesTo : public Generics::AddressList
{
public:
    MailCopiesTo();
    ~MailCopiesTo() override;
    /// "Mail-Copies-To".
    static const char *staticType();
    const char *type() const override;

    /// The address list, else "poster" or "nobody" by the flags, after the name (written
    /// even when empty) when @p withName is set.
    QByteArray as7BitString(bool withName = true) const override;
    /// The address list as text, else "poster" or "nobody"; null when empty.
    QString asUnicodeString() const override;
    /// Empties the list and clears both flags.
    void clear() override;
    /// Whether the list is empty and neither flag is set.
    bool isEmpty() const override;

    /// Whether copies are wanted: the list is not empty or "poster" was given.
    bool alwaysCopy() const;
    /// Clears the header and asks for copies ("poster").
    void setAlwaysCopy();
    /// Whether copies are refused ("nobody").
    bool neverCopy() const;
    /// Clears the header and refuses copies ("nobody").
    void setNeverCopy();

    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

private:
    Q_DECLARE_PRIVATE(MailCopiesTo)
};

// ---- Identifier headers ------------------------------------------------------------------

namespace Generics {

class IdentPrivate;

/// A header holding message identifiers in angle brackets.
class ENVOLO_EXPORT Ident : public Address
{
public:
    Ident();
    ~Ident() override;

    /// Null when empty; otherwise the identifiers, each in angle brackets, separated by spaces.
    QByteArray as7BitString(bool withName = true) const override;
    /// Empties the identifier list.
    void clear() override;
    /// Whether the identifier list is empty.
    bool isEmpty() const override;

    /// Copies the charset and the identifiers of @p ident.
    void fromIdent(const Ident *ident);
    /// The identifiers without angle brackets; empty ones are skipped.
    QVector<QByteArray> identifiers() const;
    /// Appends @p id (angle brackets optional); nothing is appended, and a warning logged,
    /// when it is not an identifier.
    void appendIdentifier(const QByteArray &id);

    /// Reads identifiers separated by white space, comments or commas; on false those read
    /// before the failure stay.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

protected:
    /// A derived level hands its record up: one allocation.
    explicit Ident(IdentPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Ident)
};

class SingleIdentPrivate;

/// An identifier header meant to hold one identifier; more are kept, written, and logged.
class ENVOLO_EXPORT SingleIdent : public Ident
{
public:
    SingleIdent();
    ~SingleIdent() override;

    /// The first identifier without angle brackets; null when there is none.
    QByteArray identifier() const;
    /// Replaces the identifiers by @p id (angle brackets optional).
    void setIdentifier(const QByteArray &id);

    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

protected:
    /// A derived level hands its record up: one allocation.
    explicit SingleIdent(SingleIdentPrivate *dd);

private:
    Q_DECLARE_PRIVATE(SingleIdent)
};

} // namespace Generics

/// "Message-ID": the message's unique identifier.
class ENVOLO_EXPORT MessageID : public Generics::SingleIdent
{
public:
    MessageID();
    ~MessageID() override;
    /// "Message-ID".
    static const char *staticType();
    const char *type() const override;

    /// Replaces the identifier by a new unique one in the domain @p fqdn.
    void generate(const QByteArray &fqdn);
};

class ContentIDPrivate;

/// "Content-ID": the identifier of a body part; identifiers without "@" are accepted too.
class ENVOLO_EXPORT ContentID : public Generics::SingleIdent
{
public:
    ContentID();
    ~ContentID() override;
    /// "Content-ID".
    static const char *staticType();
    const char *type() const override;

    /// Reads identifiers, falling back to "<dot-atom>" ones when they are not bare addresses.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

protected:
    /// A derived level hands its record up: one allocation.
    explicit ContentID(ContentIDPrivate *dd);

private:
    Q_DECLARE_PRIVATE(ContentID)
};

/// "Supersedes": the article this one replaces.
class ENVOLO_EXPORT Supersedes : public Generics::SingleIdent
{
public:
    Supersedes();
    ~Supersedes() override;
    /// "Supersedes".
    static const char *staticType();
    const char *type() const override;
};

/// "In-Reply-To": the messages this one answers.
class ENVOLO_EXPORT InReplyTo : public Generics::Ident
{
public:
    InReplyTo();
    ~InReplyTo() override;
    /// "In-Reply-To".
    static const char *staticType();
    const char *type() const override;
};

/// "References": the thread this message belongs to.
class ENVOLO_EXPORT References : public Generics::Ident
{
public:
    References();
    ~References() override;
    /// "References".
    static const char *staticType();
    const char *type() const override;
};

// ---- Token, phrase-list and dot-atom headers ---------------------------------------------

namespace Generics {

class TokenPrivate;

/// A header whose value is exactly one token.
class ENVOLO_EXPORT Token : public Structured
{
public:
    Token();
    ~Token() override;

    /// "Name: token", or the token alone without @p withName; null when there is no token.
    QByteArray as7BitString(bool withName = true) const override;
    void clear() override;
    /// True when the token is empty.
    bool isEmpty() const override;

    /// The stored token.
    QByteArray token() const;
    /// Stores @p token up to its first CR or LF (the rest is dropped, so that it cannot start
    /// a header line of its own); no other check.
    void setToken(const QByteArray &token);

    /// Reads one token; text behind it is logged and ignored. False (header cleared) when
    /// there is no token.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

protected:
    /// A derived level hands its record up: one allocation.
    explicit Token(TokenPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Token)
};

class PhraseListPrivate;

/// A header whose value is a comma-separated list of phrases.
class ENVOLO_EXPORT PhraseList : public Structured
{
public:
    PhraseList();
    ~PhraseList() override;

    /// "Name: " and the phrases, each encoded in the header's charset, separated by ", ";
    /// null when there is no phrase.
    QByteArray as7BitString(bool withName = true) const override;
    /// The phrases joined with ", ".
    QString asUnicodeString() const override;
    void clear() override;
    /// True when there is no phrase.
    bool isEmpty() const override;

    /// The phrases, encoded words decoded.
    QStringList phrases() const;

    /// Reads the phrases; false when an element is not a phrase (those before it stay).
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

private:
    Q_DECLARE_PRIVATE(PhraseList)
};

class DotAtomPrivate;

/// A header whose value is exactly one dot-atom.
class ENVOLO_EXPORT DotAtom : public Structured
{
public:
    DotAtom();
    ~DotAtom() override;

    /// "Name: " and the dot-atom; null when there is none.
    QByteArray as7BitString(bool withName = true) const override;
    /// The dot-atom read as Latin-1 up to the first NUL; null when there is none.
    QString asUnicodeString() const override;
    void clear() override;
    /// True when there is no dot-atom.
    bool isEmpty() const override;

    /// Reads one dot-atom; text behind it is logged and ignored. False (value unchanged)
    /// when there is none.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

private:
    Q_DECLARE_PRIVATE(DotAtom)
};

} // namespace Generics

class ContentTransferEncodingPrivate;

/// "Content-Transfer-Encoding": the transfer encoding of a node's body, and whether the node
/// holds that body decoded.
class ENVOLO_EXPORT ContentTransferEncoding : public Generics::Token
{
public:
    ContentTransferEncoding();
    ~ContentTransferEncoding() override;

    /// Encoding 7bit, decoded, no token.
    void clear() override;
    const char *type() const override;
    /// "Content-Transfer-Encoding".
    static const char *staticType();

    /// The stored encoding.
    contentEncoding encoding() const;
    /// Stores @p encoding; one of the six known values also becomes the token.
    void setEncoding(contentEncoding encoding);
    /// Whether the node holds its body decoded.
    bool isDecoded() const;
    /// Records whether the node holds its body decoded.
    void setDecoded(bool decoded);
    /// True when the body is held decoded and must be encoded (quoted-printable, base64,
    /// uuencode).
    bool needToEncode() const;

    /// Reads the token and recognises the encoding name; an unknown name means 7bit and is
    /// kept as written.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

private:
    Q_DECLARE_PRIVATE(ContentTransferEncoding)
};

/// "Keywords": a list of phrases.
class ENVOLO_EXPORT Keywords : public Generics::PhraseList
{
public:
    Keywords();
    ~Keywords() override;
    const char *type() const override;
    /// "Keywords".
    static const char *staticType();
};

/// "MIME-Version": a dot-atom such as "1.0"; empty until set.
class ENVOLO_EXPORT MIMEVersion : public Generics::DotAtom
{
public:
    MIMEVersion();
    ~MIMEVersion() override;
    const char *type() const override;
    /// "MIME-Version".
    static const char *staticType();
};

// ---- Parameterised (MIME) headers --------------------------------------------------------

namespace Generics {

class ParametrizedPrivate;

/// A header whose value is a leading item followed by ";"-separated parameters.
class ENVOLO_EXPORT Parametrized : public Structured
{
public:
    Parametrized();
    ~Parametrized() override;

    /// The parameters sorted by name, "; "-separated; ASCII values quoted, others encoded in
    /// the header's charset. Null when the header is empty.
    QByteArray as7BitString(bool withName = true) const override;
    /// Removes all parameters.
    void clear() override;
    /// True when there is no parameter.
    bool isEmpty() const override;

    /// The value stored under the lower-cased @p name; null when there is none.
    QString parameter(const QString &name) const;
    /// Whether a value is stored under the lower-cased @p name.
    bool hasParameter(const QString &name) const;
    /// Stores @p value under the lower-cased @p name, replacing an earlier value.
    void setParameter(const QString &name, const QString &value);

    /// Reads a parameter list; on success the charset of its extended values becomes the
    /// header's charset. False on a parameter without a name or "=".
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

protected:
    /// A derived level hands its record up: one allocation.
    explicit Parametrized(ParametrizedPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Parametrized)
};

} // namespace Generics

class ContentTypePrivate;

/// "Content-Type": the MIME type with its parameters, and the role of the node in its tree.
class ENVOLO_EXPORT ContentType : public Generics::Parametrized
{
public:
    ContentType();
    ~ContentType() override;

    /// "Content-Type: type/subtype" and the parameters; null without a MIME type.
    QByteArray as7BitString(bool withName = true) const override;
    /// Category single, no MIME type, no parameters; the charset is kept.
    void clear() override;
    /// True when there is no MIME type (parameters alone do not count).
    bool isEmpty() const override;
    const char *type() const override;
    /// "Content-Type".
    static const char *staticType();

    /// The MIME type as stored ("text/plain").
    QByteArray mimeType() const;
    /// The part before the first "/", or the whole MIME type without one.
    QByteArray mediaType() const;
    /// The part after the first "/"; null without one.
    QByteArray subType() const;
    /// Stores @p mimeType up to its first CR or LF (the rest is dropped, so that it cannot
    /// start a header line of its own); a "multipart" type makes the category a container.
    void setMimeType(const QByteArray &mimeType);

    /// Whether the media type is @p mediatype (without regard to case).
    bool isMediatype(const char *mediatype) const;
    /// Whether the subtype is @p subtype (without regard to case).
    bool isSubtype(const char *subtype) const;
    /// Whether the MIME type is @p mimeType (without regard to case).
    bool isMimeType(const char *mimeType) const;
    /// Media type "text", or no MIME type at all.
    bool isText() const;
    /// "text/plain", or no MIME type at all.
    bool isPlainText() const;
    /// "text/html".
    bool isHTMLText() const;
    /// Media type "image".
    bool isImage() const;
    /// Media type "multipart".
    bool isMultipart() const;
    /// "message/partial".
    bool isPartial() const;

    /// The "charset" parameter; "ISO-8859-1" when it is absent or empty.
    QByteArray charset() const;
    /// Sets the "charset" parameter.
    void setCharset(const QByteArray &charset);
    /// The "boundary" parameter.
    QByteArray boundary() const;
    /// Sets the "boundary" parameter.
    void setBoundary(const QByteArray &boundary);
    /// The "name" parameter.
    QString name() const;
    /// Sets the "name" parameter, to be encoded in @p charset (cut at its first CR or LF)
    /// where it has to be.
    void setName(const QString &name, const QByteArray &charset);
    /// The "id" parameter of a partial message.
    QByteArray id() const;
    /// Sets the "id" parameter.
    void setId(const QByteArray &id);
    /// The "number" parameter; -1 when absent or empty, 0 when not a number.
    int partialNumber() const;
    /// The "total" parameter; -1 when absent or empty, 0 when not a number.
    int partialCount() const;
    /// Sets "number" to @p partNumber and "total" to @p partTotal.
    void setPartialParams(int partTotal, int partNumber);

    /// The role of the node in its tree; never written.
    contentCategory category() const;
    /// Sets the role of the node.
    void setCategory(contentCategory category);

    /// Reads "type/subtype" and the parameters; false on a syntax error (what was read
    /// before it stays).
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

private:
    Q_DECLARE_PRIVATE(ContentType)
};

class ContentDispositionPrivate;

/// "Content-Disposition": inline or attachment, with parameters such as the file name.
class ENVOLO_EXPORT ContentDisposition : public Generics::Parametrized
{
public:
    ContentDisposition();
    ~ContentDisposition() override;

    /// "Content-Disposition: inline" or "attachment" and the parameters; null when the
    /// disposition is invalid.
    QByteArray as7BitString(bool withName = true) const override;
    /// Invalid disposition, no parameters.
    void clear() override;
    /// True when the disposition is invalid.
    bool isEmpty() const override;
    const char *type() const override;
    /// "Content-Disposition".
    static const char *staticType();

    /// The disposition; DispositionInvalid until one is read or set.
    contentDisposition disposition() const;
    /// Sets the disposition; the parameters stay.
    void setDisposition(contentDisposition disposition);
    /// The "filename" parameter.
    QString filename() const;
    /// Sets the "filename" parameter.
    void setFilename(const QString &filename);

    /// Reads the disposition and the parameters; false for another disposition or a
    /// syntax error.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

private:
    Q_DECLARE_PRIVATE(ContentDisposition)
};

// ---- Date header -------------------------------------------------------------------------

class DatePrivate;

/// "Date": one point in time, written in the mail form "Fri, 21 Nov 1997 09:55:06 -0600".
class ENVOLO_EXPORT Date : public Generics::Structured
{
public:
    Date();
    ~Date() override;

    /// The value; null for a null or unreadable date (the header is then not written).
    QByteArray as7BitString(bool withName = true) const override;
    void clear() override;
    /// True when the stored date and time is null or invalid.
    bool isEmpty() const override;
    const char *type() const override;
    /// "Date".
    static const char *staticType();
    /// Reads the mail form (with its obsolete variants), else "dd/MM/yy HH:mm:ss" local time.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

    /// The stored date and time (null when empty).
    QDateTime dateTime() const;
    /// Stores @p dateTime as given; its own zone or offset is the one that is written.
    void setDateTime(const QDateTime &dateTime);
    /// Whole days from the stored date to today's local date: positive for a past date,
    /// 0 for today or an invalid date.
    int ageInDays() const;

private:
    Q_DECLARE_PRIVATE(Date)
};

// ---- News headers ------------------------------------------------------------------------

class ControlPrivate;

/// "Control": a control message of a news article, such as "cancel <id@host>".
class ENVOLO_EXPORT Control : public Generics::Structured
{
public:
    Control();
    ~Control() override;

    /// Null when empty; otherwise the name, then a blank and the parameter when there is one.
    QByteArray as7BitString(bool withName = true) const override;
    /// Drops the name and the parameter.
    void clear() override;
    /// True when there is no control message name.
    bool isEmpty() const override;
    const char *type() const override;
    /// "Control".
    static const char *staticType();
    /// The name runs up to the first white space; the rest, byte for byte, is the parameter.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

    /// The control message name as stored ("cancel", "newgroup", ...).
    QByteArray controlType() const;
    /// The parameter as stored (for a cancel: the Message-ID with its angle brackets).
    QByteArray parameter() const;
    /// Whether the control message is a cancel, without regard to case.
    bool isCancel() const;
    /// Makes this a cancel of the article with the Message-ID @p msgid, cut at its first CR
    /// or LF (the rest is dropped, so that it cannot start a header line of its own).
    void setCancel(const QByteArray &msgid);

private:
    Q_DECLARE_PRIVATE(Control)
};

class NewsgroupsPrivate;

/// "Newsgroups": the groups an article is posted to, in order.
class ENVOLO_EXPORT Newsgroups : public Generics::Structured
{
public:
    Newsgroups();
    ~Newsgroups() override;

    /// The names joined by "," without blanks; null when there are none.
    QByteArray as7BitString(bool withName = true) const override;
    /// Parses the UTF-8 form of @p text; the header charset becomes "UTF-8" whatever
    /// @p charset says.
    void fromUnicodeString(const QString &text, const QByteArray &charset) override;
    /// The names joined by ",", read as UTF-8; null when there are none.
    QString asUnicodeString() const override;
    void clear() override;
    /// True when there are no group names.
    bool isEmpty() const override;
    const char *type() const override;
    /// "Newsgroups".
    static const char *staticType();
    /// Names are separated by commas or white space; two commas in a row give an empty name.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

    /// The group names in order.
    QVector<QByteArray> groups() const;
    /// Replaces the group names; each is cut at its first CR or LF (the rest is dropped, so
    /// that it cannot start a header line of its own).
    void setGroups(const QVector<QByteArray> &groups);
    /// Whether the article goes to more than one group.
    bool isCrossposted() const;

private:
    Q_DECLARE_PRIVATE(Newsgroups)
};

/// "Followup-To": the groups that follow-ups go to ("poster" asks for replies by mail).
class ENVOLO_EXPORT FollowUpTo : public Newsgroups
{
public:
    FollowUpTo();
    ~FollowUpTo() override;

    const char *type() const override;
    /// "Followup-To".
    static const char *staticType();
};

class LinesPrivate;

/// "Lines": the number of lines of the body; -1 means not set.
class ENVOLO_EXPORT Lines : public Generics::Structured
{
public:
    Lines();
    ~Lines() override;

    /// The count in decimal; null when it is not set.
    QByteArray as7BitString(bool withName = true) const override;
    /// The count in decimal; null when it is not set.
    QString asUnicodeString() const override;
    void clear() override;
    /// True when the count is -1.
    bool isEmpty() const override;
    const char *type() const override;
    /// "Lines".
    static const char *staticType();
    /// Reads the leading digits; false (count -1) when there are none.
    bool parse(const char *&scursor, const char *const send, bool crlf = false) override;

    /// The line count; -1 when not set.
    int numberOfLines() const;
    /// Stores @p lines as given.
    void setNumberOfLines(int lines);

private:
    Q_DECLARE_PRIVATE(Lines)
};

// ---- The factory -------------------------------------------------------------------------

/// A new, empty header of the class registered for @p name (compared without regard to ASCII
/// case), owned by the caller; null for a name without a class.
ENVOLO_EXPORT Base *createHeader(const QByteArray &name);

} // namespace Headers
} // namespace Envolo

#endif
