// SPDX-License-Identifier: LGPL-2.1-or-later
// Translation of user-visible texts (not installed): the C library's message catalogues,
// domain "duzururov5", falling back to the untranslated text. Fill %1/%2 with QString::arg.
#ifndef ENVOLO_I18N_P_H
#define ENVOLO_I18N_P_H

#include <QString>

namespace Envolo {

/// The translation of @p text, or @p text itself when the catalogue has none.
QString i18n(const char *text);
/// The translation of @p text in @p context (looked up as "context\004text").
QString i18nc(const char *context, const char *text);

} // namespace Envolo

#endif
