// SPDX-License-Identifier: LGPL-2.1-or-later
// The header classes of a message head, their generic bases and the header factory.
#ifndef ENVOLO_HEADERS_H
#define ENVOLO_HEADERS_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace Envolo {
namespace Headers {

/// Transfer encodings of a body; the values index the name table of Content-Transfer-Encoding.
enum contentEncoding {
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

/// The disposition of a node; DispositionInvalid is not written.
enum contentDisposition {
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
    /// Stores @p charset (interned, upper case) as the charset for encoded words.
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
    BasePrivate *d_ptr;

private:
    Q_DECLARE_PRIVATE(Base)
    Q_DISABLE_COPY(Base)
};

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
    explicit Structured(StructuredPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Structured)
};

// ---- Free-text headers -------------------------------------------------------------------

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
    explicit Unstructured(UnstructuredPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Unstructured)
};

// ---- Token, phrase-list and dot-atom headers ----------------------------------------------

// ---- Parameterised headers ----------------------------------------------------------------

// ---- Address headers ----------------------------------------------------------------------

// ---- Identifier headers -------------------------------------------------------------------

} // namespace Generics

// ---- Unknown headers and the factory ------------------------------------------------------

class GenericPrivate;

/// A free-text header of a name the library has no class for; the name is kept in the object.
class ENVOLO_EXPORT Generic : public Generics::Unstructured
{
public:
    /// A header without a name (null) and without text.
    Generic();
    /// A header called by the first @p len characters of @p name (all of it when @p len is
    /// negative, up to a NUL at most); a null @p name leaves the name null.
    Generic(const char *name, int len);
    ~Generic() override;

    /// Replaces the name by the same rules as the constructor.
    void setType(const char *name, int len);
    /// The stored name; null when there is none.
    const char *type() const override;
    /// Drops the name (it becomes null) and empties the text.
    void clear() override;
    /// Whether the name is null or the text is empty.
    bool isEmpty() const override;

private:
    Q_DECLARE_PRIVATE(Generic)
};

/// A new, empty header of the class registered for @p name (compared without regard to ASCII
/// case), owned by the caller; null for a name without a class.
ENVOLO_EXPORT Base *createHeader(const QByteArray &name);

// ---- Concrete free-text headers -----------------------------------------------------------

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

// ---- Concrete token, phrase-list and dot-atom headers -------------------------------------

// ---- Concrete parameterised headers -------------------------------------------------------

// ---- Concrete address headers -------------------------------------------------------------

// ---- Concrete identifier headers ----------------------------------------------------------

// ---- Date header --------------------------------------------------------------------------

// ---- News headers -------------------------------------------------------------------------

} // namespace Headers
} // namespace Envolo

#endif
