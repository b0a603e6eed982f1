#pragma once

#include "platform/db/LinkSecurity.h"

#include <QPixmap>

// The padlock at the right of the status bar: closed for a link under TLS, open for
// one in clear text, grey when there is no network or the driver does not say.
namespace Candado {

QPixmap dibujo(LinkSecurity::Kind clase, qreal escala);

} // namespace Candado
