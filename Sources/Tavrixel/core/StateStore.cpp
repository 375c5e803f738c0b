#include "core/StateStore.h"

#include "core/SafeFile.h"

#include <QFileInfo>

namespace tvx {

StateStore::StateStore(QString path, QObject *parent)
    : QObject(parent), path_(std::move(path)), worker_(QStringLiteral("tavrixel.salvar"))
{
}

// The writes finish while this object is whole: each one reports back to it.
StateStore::~StateStore() { drain(); }

QString StateStore::defaultPath()
{
    return safefile::appDataFolder() + QStringLiteral("/estado.json");
}

QString StateStore::setAside()
{
    const QString aside = safefile::keepAside(path_);
    if (aside.isEmpty()) {
        refused_ = true;
        return QStringLiteral("O arquivo de estado (%1) não pôde ser lido nem guardado à parte. "
                              "O programa começou com o show padrão e não vai gravar por cima dele: "
                              "as mudanças desta sessão não serão guardadas nesse arquivo.")
            .arg(path_);
    }
    return QStringLiteral("O arquivo de estado não pôde ser lido e foi guardado como \"%1\". "
                          "O programa começou com o show padrão.")
        .arg(QFileInfo(aside).fileName());
}

bool StateStore::writeOnWorker(const QByteArray &bytes, QString *error)
{
    if (refused_) {
        *error = QStringLiteral("o arquivo de estado ilegível não foi guardado à parte, por isso não é sobrescrito");
        return false;
    }
    // The state holds the Holyrics token, so the file is private.
    const bool ok = safefile::write(path_, bytes, safefile::Privacy::Secret, error);
    if (ok)
        ++writesDone_;
    return ok;
}

void StateStore::writeLater(const QByteArray &bytes)
{
    worker_.post([this, bytes] {
        QString error;
        const bool ok = writeOnWorker(bytes, &error);
        QMetaObject::invokeMethod(this, [this, ok, error] { emit writeFinished(ok, error); }, Qt::QueuedConnection);
    });
}

bool StateStore::writeNow(const QByteArray &bytes, QString *error)
{
    bool ok = false;
    QString reason;
    worker_.post([&] { ok = writeOnWorker(bytes, &reason); });
    worker_.waitIdle();
    if (error)
        *error = reason;
    emit writeFinished(ok, reason);
    return ok;
}

void StateStore::drain()
{
    worker_.waitIdle();
}

} // namespace tvx
