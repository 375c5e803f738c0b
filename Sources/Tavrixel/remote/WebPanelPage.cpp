#include "remote/WebPanelPage.h"

#include <QFile>

namespace tvx {

QByteArray webPanelPage()
{
    // Read once: the page is part of the binary and never changes while it runs.
    static const QByteArray &page = *new QByteArray([] {
        QFile file(QStringLiteral(":/web/painel.html"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    return page;
}

} // namespace tvx
