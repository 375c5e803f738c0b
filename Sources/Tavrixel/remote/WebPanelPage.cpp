#include "remote/WebPanelPage.h"

namespace tvx {

// The full panel ships with its own page; until then the phone is told how
// to drive the show.
QByteArray webPanelPage()
{
    return QByteArrayLiteral(
        "<!doctype html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Tavrixel · controle</title></head><body>"
        "<h1>Tavrixel</h1><p>O painel de controle pelo navegador ainda não faz parte desta versão. "
        "Use o Companion ou os endereços <code>/api/state</code> e <code>/api/action/…</code>.</p>"
        "</body></html>\n");
}

} // namespace tvx
