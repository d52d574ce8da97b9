// SPDX-License-Identifier: LGPL-2.1-or-later
// Character classes of header text (not installed): one bit per US-ASCII code, most
// significant bit first; bytes 0x80-0xFF belong to no class.
#ifndef ENVOLO_CHARCLASSES_P_H
#define ENVOLO_CHARCLASSES_P_H

#include <QByteArray>
#include <QString>

#include "tessara/blanks_p.h"

#include <cstring>

namespace Envolo {
namespace CharClasses {

struct Table
{
    unsigned char bits[16];
};

constexpr void addMember(Table &table, unsigned char c)
{
    table.bits[c / 8] |= static_cast<unsigned char>(0x80u >> (c % 8));
}

// Letters and digits, plus the given marks.
constexpr Table alnumAnd(const char *marks)
{
    Table table {};
    for (unsigned char c = 'A'; c <= 'Z'; ++c) {
        addMember(table, c);
        addMember(table, static_cast<unsigned char>(c - 'A' + 'a'));
    }
    for (unsigned char c = '0'; c <= '9'; ++c)
        addMember(table, c);
    for (; *marks; ++marks)
        addMember(table, static_cast<unsigned char>(*marks));
    return table;
}

// Just the given marks.
constexpr Table marksOnly(const char *marks)
{
    Table table {};
    for (; *marks; ++marks)
        addMember(table, static_cast<unsigned char>(*marks));
    return table;
}

// The encoding specials also hold NUL, which cannot sit in a C string of marks.
constexpr Table encodingSpecials()
{
    Table table {};
    addMember(table, 0);
    for (const char *c = "\"()<>@,.;:\\[]="; *c; ++c)
        addMember(table, static_cast<unsigned char>(*c));
    return table;
}

constexpr Table aTextTable = alnumAnd("!#$%&'*+-/=?^_`{|}~");
constexpr Table tTextTable = alnumAnd("!#$%&'*+-.^_`{|}~");
constexpr Table eTextTable = encodingSpecials();
constexpr Table quoteSpecialsTable = marksOnly("\"\\=][:;,.@<>)(");

constexpr bool isMember(const Table &table, char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    return c < 128 && (table.bits[c / 8] & (0x80u >> (c % 8))) != 0;
}

} // namespace CharClasses

/// An atom character (atext): letters, digits and !#$%&'*+-/=?^_`{|}~.
constexpr bool isAText(char ch)
{
    return CharClasses::isMember(CharClasses::aTextTable, ch);
}

/// A token character: letters, digits and !#$%&'*+-.^_`{|}~ (no tspecials).
constexpr bool isTText(char ch)
{
    return CharClasses::isMember(CharClasses::tTextTable, ch);
}

/// A character that makes a word quoted: "\=][:;,.@<>)(.
constexpr bool isQuoteSpecial(char ch)
{
    return CharClasses::isMember(CharClasses::quoteSpecialsTable, ch);
}

/// A character an encoded word must not be placed next to: "()<>@,.;:\[]= and NUL.
constexpr bool isEncodingSpecial(char ch)
{
    return CharClasses::isMember(CharClasses::eTextTable, ch);
}

// A blank is SP or HT, white space (skipped between lexical items) a blank, CR or LF: the same
// bytes as in Tessara.
using Tessara::Internal::isBlank;
using Tessara::Internal::isWhiteSpace;

/// An ASCII digit.
constexpr bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

/// A byte 0x80-0xFF.
constexpr bool isEightBit(char ch)
{
    return static_cast<unsigned char>(ch) >= 0x80;
}

/// Moves @p scursor over white space (no comments).
inline void skipWhiteSpace(const char *&scursor, const char *const send)
{
    while (scursor != send && isWhiteSpace(*scursor))
        ++scursor;
}

/// Whether @p text holds a CR or an LF.
inline bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

/// Whether @p source holds @p literal at @p pos.
inline bool hasAt(const QByteArray &source, int pos, const char *literal)
{
    const int length = int(std::strlen(literal));
    return pos >= 0 && pos <= source.size() - length
        && std::memcmp(source.constData() + pos, literal, size_t(length)) == 0;
}

} // namespace Envolo

#endif
