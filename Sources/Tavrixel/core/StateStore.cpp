#include "core/StateStore.h"

#include "core/SafeFile.h"

#include <QFileInfo>

namespace tvx {

StateStore::StateStore(QString path, QObject *parent) : QObject(parent), path_(std::move(path))
{
    thread_.setObjectName(QStringLiteral("tavrixel.salvar"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start(QThread::LowPriority);
}

StateStore::~StateStore()
{
    drain();
    thread_.quit();
    thread_.wait();
}

QString StateStore::defaultPath()
{
    return safefile::appDataFolder() + QStringLiteral("/estado.json");
}

StateStore::ReadResult StateStore::read() const
{
    ReadResult result;
    result.readable = safefile::read(path_, &result.bytes, &result.exists, &result.error);
    return result;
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
    QMetaObject::invokeMethod(worker_, [this, bytes] {
        QString error;
        const bool ok = writeOnWorker(bytes, &error);
        QMetaObject::invokeMethod(this, [this, ok, error] { emit writeFinished(ok, error); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

bool StateStore::writeNow(const QByteArray &bytes, QString *error)
{
    bool ok = false;
    QString reason;
    QMetaObject::invokeMethod(worker_, [&] { ok = writeOnWorker(bytes, &reason); }, Qt::BlockingQueuedConnection);
    if (error)
        *error = reason;
    emit writeFinished(ok, reason);
    return ok;
}

void StateStore::drain()
{
    QMetaObject::invokeMethod(worker_, [] {}, Qt::BlockingQueuedConnection);
}

} // namespace tvx
