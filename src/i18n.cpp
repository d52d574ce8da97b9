// SPDX-License-Identifier: LGPL-2.1-or-later
#include "i18n_p.h"

#include <QByteArray>

#include <libintl.h>

namespace {

const char translationDomain[] = "duzururov5";

// dgettext hands back its argument when the catalogue has no entry.
QString lookUp(const QByteArray &key, const char *fallback)
{
    const char *translated = dgettext(translationDomain, key.constData());
    if (translated == key.constData() || qstrcmp(translated, key.constData()) == 0)
        return QString::fromUtf8(fallback);
    return QString::fromUtf8(translated);
}

} // namespace

namespace Envolo {

QString i18n(const char *text)
{
    return lookUp(QByteArray(text), text);
}

QString i18nc(const char *context, const char *text)
{
    return lookUp(QByteArray(context) + '\004' + text, text);
}

} // namespace Envolo
