// SPDX-License-Identifier: LGPL-2.1-or-later
// The news headers: Control, Newsgroups, Followup-To and Lines.
#include <envolo/headers.h>

#include <envolo/headerparsing.h>

#include "headerparsing/grammar_p.h"
#include "headers_p.h"

namespace {

// The white space that ends a control name or a group name.
bool isNameEnd(char c)
{
    // A fixed set of bytes, independent of the locale. A parenthesis is not among them, so a
    // comment written directly behind a name, as in "a(x)", is read as part of the name.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// CFWS, plus VT and FF: they end a group name but are not CFWS, and a parse loop that
// stopped on them would never move on. One memo serves the whole list, so that a comment that
// cannot end is not read to the end again behind every group.
void eatGroupSeparatorSpace(
    const char *&scursor, const char *const send, bool crlf, Envolo::HeaderParsing::ReadMemo &memo)
{
    // White space or a comment can follow a VT or FF, so CFWS is skipped again after each of them,
    // until neither is next.
    for (;;) {
        Envolo::HeaderParsing::skipCFWS(scursor, send, crlf, memo);
        if (scursor == send || (*scursor != '\v' && *scursor != '\f'))
            return;
        ++scursor;
    }
}

// Returns the first byte behind the name, or send. When the cursor already stands on an ending
// byte the same position comes back, which makes an empty name; callers skip the space in front
// first.
const char *nameEnd(const char *scursor, const char *const send, bool stopAtComma)
{
    while (scursor != send && !isNameEnd(*scursor) && !(stopAtComma && *scursor == ','))
        ++scursor;
    return scursor;
}

} // namespace

namespace Envolo {
namespace Headers {

// ---- Control ----

Control::Control() : Generics::Structured(new ControlPrivate) { }

Control::~Control()
{
    dropRecord<ControlPrivate>(d_ptr);
}

// Writes the name and, only when there is one, a space and the parameter, so that a control
// without parameter has no blank at its end.
QByteArray Control::as7BitString(bool withName) const
{
    Q_D(const Control);
    if (isEmpty())
        return QByteArray();
    QByteArray result = withName ? typeIntro() : QByteArray();
    result += d->name;
    if (!d->parameter.isEmpty())
        result += ' ' + d->parameter;
    return result;
}

void Control::clear()
{
    Q_D(Control);
    d->textAsRead.clear();
    d->name.clear();
    d->parameter.clear();
}

bool Control::isEmpty() const
{
    Q_D(const Control);
    return d->name.isEmpty();
}

const char *Control::type() const
{
    return staticType();
}

const char *Control::staticType()
{
    return "Control";
}

// Splits the body at the first white space: "cancel <a@b>" gives the name "cancel" and the
// parameter "<a@b>". A body of only white space and comments fails and leaves the header empty; a
// missing parameter is no failure.
bool Control::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(Control);
    clear();
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;
    const char *const end = nameEnd(scursor, send, /*stopAtComma=*/false);
    d->name = QByteArray(scursor, int(end - scursor));
    scursor = end;
    HeaderParsing::eatCFWS(scursor, send, crlf);
    // The parameter is the whole rest as it stands, with inner blanks and anything at its end, so
    // the cursor is always at send after a successful read.
    d->parameter = QByteArray(scursor, int(send - scursor));
    scursor = send;
    return true;
}

QByteArray Control::controlType() const
{
    Q_D(const Control);
    return d->name;
}

QByteArray Control::parameter() const
{
    Q_D(const Control);
    return d->parameter;
}

// The name is kept in the case it was read in, so it is lowered for this comparison only: "Cancel"
// counts too.
bool Control::isCancel() const
{
    Q_D(const Control);
    return d->name.toLower() == "cancel";
}

void Control::setCancel(const QByteArray &msgid)
{
    Q_D(Control);
    d->name = QByteArrayLiteral("cancel");
    // as7BitString() writes the parameter as it is held, and a line break in it would end the
    // header line.
    d->parameter = upToLineBreak(msgid);
}

// ---- Newsgroups ----

Newsgroups::Newsgroups() : Generics::Structured(new NewsgroupsPrivate) { }

Newsgroups::~Newsgroups()
{
    dropRecord<NewsgroupsPrivate>(d_ptr);
}

// Joins the groups with a bare comma, so the spacing and comments of a parsed list are not written
// back: "a.b, c.d" becomes "a.b,c.d".
QByteArray Newsgroups::as7BitString(bool withName) const
{
    Q_D(const Newsgroups);
    if (isEmpty())
        return QByteArray();
    QByteArray result = withName ? typeIntro() : QByteArray();
    for (int i = 0; i < d->groups.size(); ++i) {
        if (i > 0)
            result += ',';
        result += d->groups.at(i);
    }
    return result;
}

// The charset asked for is ignored: group names are handled as UTF-8 in both directions, and
// asUnicodeString() decodes them as such.
void Newsgroups::fromUnicodeString(const QString &text, const QByteArray &charset)
{
    Q_UNUSED(charset)
    from7BitString(text.toUtf8());
    setRFC2047Charset(QByteArrayLiteral("UTF-8"));
}

QString Newsgroups::asUnicodeString() const
{
    const QByteArray value = as7BitString(/*withName=*/false);
    // Keeps "no groups" apart from an empty text: the null array of as7BitString() becomes a null
    // string.
    return value.isNull() ? QString() : QString::fromUtf8(value);
}

void Newsgroups::clear()
{
    Q_D(Newsgroups);
    d->textAsRead.clear();
    d->groups.clear();
}

bool Newsgroups::isEmpty() const
{
    Q_D(const Newsgroups);
    return d->groups.isEmpty();
}

const char *Newsgroups::type() const
{
    return staticType();
}

const char *Newsgroups::staticType()
{
    return "Newsgroups";
}

// Reads to the end of the text and cannot fail; a blank body simply gives no groups. White space
// alone also separates, so "a b" holds two groups just as "a,b" does.
bool Newsgroups::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(Newsgroups);
    clear();
    HeaderParsing::ReadMemo memo;
    for (;;) {
        eatGroupSeparatorSpace(scursor, send, crlf, memo);
        // At most one comma is taken in a round. In "a, b" the first round reads "a", the second
        // skips the comma and the blank and reads "b".
        if (scursor != send && *scursor == ',')
            ++scursor;
        eatGroupSeparatorSpace(scursor, send, crlf, memo);
        // Tested after the comma has been skipped, so that a comma at the end, as in "a,", adds no
        // empty group.
        if (scursor == send)
            return true;
        // Each round either reads a name or skips a comma, so the loop always moves on.
        const char *const end = nameEnd(scursor, send, /*stopAtComma=*/true);
        d->groups.append(QByteArray(scursor, int(end - scursor)));
        scursor = end;
    }
}

QVector<QByteArray> Newsgroups::groups() const
{
    Q_D(const Newsgroups);
    return d->groups;
}

// Replaces all groups. Each goes through upToLineBreak(), since as7BitString() writes the stored
// names unchanged.
void Newsgroups::setGroups(const QVector<QByteArray> &groups)
{
    Q_D(Newsgroups);
    d->groups.clear();
    d->groups.reserve(groups.size());
    for (const QByteArray &group : groups)
        d->groups.append(upToLineBreak(group));
}

bool Newsgroups::isCrossposted() const
{
    Q_D(const Newsgroups);
    return d->groups.size() > 1;
}

// ---- Followup-To ----

FollowUpTo::FollowUpTo() = default;

FollowUpTo::~FollowUpTo() = default;

const char *FollowUpTo::type() const
{
    return staticType();
}

const char *FollowUpTo::staticType()
{
    return "Followup-To";
}

// ---- Lines ----

Lines::Lines() : Generics::Structured(new LinesPrivate) { }

Lines::~Lines()
{
    dropRecord<LinesPrivate>(d_ptr);
}

// A count of 0 is a value and is written as "0"; only the mark for "no count", -1, gives a null
// array.
QByteArray Lines::as7BitString(bool withName) const
{
    Q_D(const Lines);
    if (isEmpty())
        return QByteArray();
    return (withName ? typeIntro() : QByteArray()) + QByteArray::number(d->lines);
}

QString Lines::asUnicodeString() const
{
    Q_D(const Lines);
    return isEmpty() ? QString() : QString::number(d->lines);
}

void Lines::clear()
{
    Q_D(Lines);
    d->textAsRead.clear();
    d->lines = -1;
}

bool Lines::isEmpty() const
{
    Q_D(const Lines);
    // -1 is the mark for a header without a count; clear() and a failed parse() set it, and
    // numberOfLines() hands it out as it is.
    return d->lines == -1;
}

const char *Lines::type() const
{
    return staticType();
}

const char *Lines::staticType()
{
    return "Lines";
}

// Reads the digits behind leading white space and comments, and leaves whatever follows them
// unread: "42 lines" gives 42 and succeeds.
bool Lines::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(Lines);
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (HeaderParsing::parseDigits(scursor, send, d->lines) == 0) {
        // Without a digit the header must become empty, or a count from before this read would
        // still be there.
        d->lines = -1;
        return false;
    }
    return true;
}

int Lines::numberOfLines() const
{
    Q_D(const Lines);
    return d->lines;
}

// Passing -1 makes the header empty, as clear() does for the count.
void Lines::setNumberOfLines(int lines)
{
    Q_D(Lines);
    d->lines = lines;
}

} // namespace Headers
} // namespace Envolo
