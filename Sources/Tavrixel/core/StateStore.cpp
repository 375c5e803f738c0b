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

bool StateStore::writeOnWorker(const Encoding &encode, QString *error)
{
    if (refused_) {
        *error = QStringLiteral("o arquivo de estado ilegível não foi guardado à parte, por isso não é sobrescrito");
        return false;
    }
    // The state holds the Holyrics token, so the file is private.
    const bool ok = safefile::write(path_, encode(), safefile::Privacy::Secret, error);
    if (ok)
        ++writesDone_;
    return ok;
}

void StateStore::writeLater(Encoding encode)
{
    const int asked = ++asked_;
    worker_.post([this, asked, encode = std::move(encode)] {
        // A write asked for since carries a newer snapshot: encoding this one
        // too would only let the writes fall behind the saves.
        if (asked != asked_.load())
            return;
        QString error;
        const bool ok = writeOnWorker(encode, &error);
        QMetaObject::invokeMethod(this, [this, ok, error] { emit writeFinished(ok, error); }, Qt::QueuedConnection);
    });
}

void StateStore::writeLater(const QByteArray &bytes)
{
    writeLater([bytes] { return bytes; });
}

bool StateStore::writeNow(Encoding encode, QString *error)
{
    bool ok = false;
    QString reason;
    ++asked_;
    worker_.post([&] { ok = writeOnWorker(encode, &reason); });
    worker_.waitIdle();
    if (error)
        *error = reason;
    emit writeFinished(ok, reason);
    return ok;
}

bool StateStore::writeNow(const QByteArray &bytes, QString *error)
{
    return writeNow([&bytes] { return bytes; }, error);
}

void StateStore::drain()
{
    worker_.waitIdle();
}

} // namespace tvx
