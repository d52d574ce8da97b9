// SPDX-License-Identifier: LGPL-2.1-or-later
// One header: the input's first line is its name (a name of the factory, or any other, which
// makes a Generic header), the rest its raw value. The value is read, written in both forms,
// and the written form is read again by a fresh object of the same class.
#include "fuzzcommon.h"

#include <envolo/headers.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using Envolo::Headers::Base;

std::unique_ptr<Base> makeHeader(const QByteArray &name)
{
    if (Base *known = Envolo::Headers::createHeader(name))
        return std::unique_ptr<Base>(known);
    return std::make_unique<Envolo::Headers::Generic>(name.constData(), name.size());
}

// The typed readers each family adds; their results are derived from the parsed value.
void readTyped(Base *header)
{
    using namespace Envolo::Headers;
    if (auto list = dynamic_cast<Generics::AddressList *>(header)) {
        list->mailboxes();
        list->addresses();
        list->displayNames();
        list->displayString();
    }
    if (auto list = dynamic_cast<Generics::MailboxList *>(header)) {
        for (const Envolo::Types::Mailbox &mailbox : list->mailboxes())
            mailbox.prettyAddress(Envolo::Types::Mailbox::QuotingAlways);
        list->displayNames();
        list->displayString();
    }
    if (auto ids = dynamic_cast<Generics::Ident *>(header))
        ids->identifiers();
    if (auto type = dynamic_cast<ContentType *>(header)) {
        type->mimeType();
        type->mediaType();
        type->subType();
        type->charset();
        type->boundary();
        type->name();
        type->isText();
        type->isMultipart();
        type->isPartial();
        type->partialCount();
        type->partialNumber();
        type->id();
    }
    if (auto params = dynamic_cast<Generics::Parametrized *>(header))
        params->parameter(QStringLiteral("name"));
    if (auto disposition = dynamic_cast<ContentDisposition *>(header)) {
        disposition->disposition();
        disposition->filename();
    }
    if (auto encoding = dynamic_cast<ContentTransferEncoding *>(header)) {
        encoding->encoding();
        encoding->needToEncode();
    }
    if (auto date = dynamic_cast<Date *>(header)) {
        date->dateTime();
        date->ageInDays();
    }
    if (auto groups = dynamic_cast<Newsgroups *>(header)) {
        groups->groups();
        groups->isCrossposted();
    }
    if (auto lines = dynamic_cast<Lines *>(header))
        lines->numberOfLines();
    if (auto control = dynamic_cast<Control *>(header)) {
        control->controlType();
        control->parameter();
        control->isCancel();
    }
    if (auto copies = dynamic_cast<MailCopiesTo *>(header)) {
        copies->alwaysCopy();
        copies->neverCopy();
    }
    if (auto keywords = dynamic_cast<Keywords *>(header))
        keywords->phrases();
}

void exercise(Base *header)
{
    readTyped(header);
    header->as7BitString(true);
    header->asUnicodeString();
    header->isEmpty();
    header->type();
    header->rfc2047Charset();
    header->isMimeHeader();
    header->typeIntro();
}

} // namespace

void fuzzOne(const uint8_t *data, size_t size)
{
    const char *const begin = reinterpret_cast<const char *>(data);
    const char *const end = begin + size;
    const char *lineEnd = begin;
    while (lineEnd < end && *lineEnd != '\n')
        ++lineEnd;
    const QByteArray name(begin, int(lineEnd - begin));
    const char *const value = lineEnd < end ? lineEnd + 1 : end;

    // The value is handed over as a view of the input: a read past its end is a finding.
    std::unique_ptr<Base> header = makeHeader(name);
    header->from7BitString(value, size_t(end - value));
    exercise(header.get());
    const QByteArray written = header->as7BitString(false);

    std::unique_ptr<Base> again = makeHeader(name);
    again->from7BitString(written);
    exercise(again.get());

    // The Unicode way in and out again.
    std::unique_ptr<Base> unicode = makeHeader(name);
    unicode->fromUnicodeString(header->asUnicodeString(), QByteArray("UTF-8"));
    exercise(unicode.get());

    // The value as text a user typed, in a charset that may not hold it, written and read.
    std::unique_ptr<Base> typed = makeHeader(name);
    typed->fromUnicodeString(QString::fromUtf8(value, int(end - value)),
        name.size() % 2 ? QByteArray("ISO-8859-1") : QByteArray("UTF-8"));
    exercise(typed.get());
    std::unique_ptr<Base> typedAgain = makeHeader(name);
    typedAgain->from7BitString(typed->as7BitString(false));
    exercise(typedAgain.get());

    header->clear();
    exercise(header.get());
}
