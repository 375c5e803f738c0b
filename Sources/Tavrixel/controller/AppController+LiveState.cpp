// The live-state document that every remote request answers with.
#include "controller/AppController.h"

#include <QJsonDocument>

namespace tvx {

QByteArray AppController::controlStateJSON(const QJsonObject &extra)
{
    QJsonObject document{{QStringLiteral("app"), QStringLiteral("Tavrixel")}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        document.insert(it.key(), it.value());
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

} // namespace tvx
