/*
 * Keeps the stream keys in one JSON file, a flat object of text members. Both load and save get
 * the path from url(), which also prepares the folder, so neither depends on the other having run
 * first. Loading turns damaged content into an empty map after moving the file aside.
 */
#include "streaming/StreamKeys.h"

#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace tvx {

QString StreamKeys::url()
{
    const QString folder = safefile::appDataFolder();
    QDir().mkpath(folder);
    // Set on each call, so a folder that already existed with wider permissions is narrowed too.
    // The execute bit is what lets the owner enter the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder + "/chaves-transmissao.json";
}

StreamKeys::Keys StreamKeys::load(QString *problem)
{
    const QString path = url();
    QByteArray data;
    bool exists = false;
    QString error;
    if (!safefile::read(path, &data, &exists, &error)) {
        if (problem)
            *problem = QStringLiteral("Não foi possível ler as chaves de transmissão: %1.").arg(error);
        return {};
    }
    if (!exists)
        return {};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    // A failed parse yields a null document, so this one test catches broken text, an empty file
    // and valid JSON of another kind, such as an array.
    if (!doc.isObject()) {
        // Unreadable keys are kept aside for the user, never overwritten.
        const QString aside = safefile::keepAside(path);
        if (problem) {
            *problem = aside.isEmpty()
                           ? QStringLiteral("O arquivo de chaves de transmissão está danificado.")
                           : QStringLiteral("O arquivo de chaves de transmissão estava danificado e foi guardado como %1.")
                                 .arg(QFileInfo(aside).fileName());
        }
        return {};
    }
    Keys keys;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            keys.insert(it.key(), it.value().toString());
    }
    return keys;
}

bool StreamKeys::save(const Keys &keys, QString *error)
{
    QJsonObject object;
    for (auto it = keys.begin(); it != keys.end(); ++it)
        object.insert(it.key(), it.value());
    const QByteArray data = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return safefile::write(url(), data, safefile::Privacy::Secret, error);
}

} // namespace tvx
