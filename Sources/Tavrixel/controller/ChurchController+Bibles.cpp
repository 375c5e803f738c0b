// The Bibles the operator can choose: the imported files of the "Biblias"
// folder and the built-in one, loaded on a worker thread.
#include "controller/ChurchController.h"

#include "core/FileError.h"
#include "core/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace tvx {

namespace {

const QString builtInName = QStringLiteral("biblia-almeida.json");

// A chosen Bible is a plain file name inside the Bibles folder; anything
// that could lead out of it ("../x", "/etc/x") names no file.
bool plainFileName(const QString &name)
{
    return !name.isEmpty() && QFileInfo(name).fileName() == name && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// The books a file held that were no book are named, never dropped unsaid.
QString statusOf(const Bible::LoadResult &result)
{
    const Bible &b = *result.bible;
    QString text = b.name() + QStringLiteral(": ") + QString::number(b.books().size()) + QStringLiteral(" livros, ") +
                   QString::number(b.verseCount()) + QStringLiteral(" versículos");
    if (result.skippedBooks == 1)
        text += QStringLiteral(", 1 livro ignorado");
    else if (result.skippedBooks > 1)
        text += QStringLiteral(", %1 livros ignorados").arg(result.skippedBooks);
    return text;
}

} // namespace

QString ChurchController::biblesFolder()
{
    const QString folder = safefile::appDataFolder() + QStringLiteral("/Biblias");
    QDir().mkpath(folder);
    return folder;
}

std::optional<QString> ChurchController::builtInBiblePath()
{
    // Installed beside the program (<prefix>/bin and <prefix>/share), then
    // the XDG data folders, the user's first.
    QStringList candidates{QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tavrixel/") +
                           builtInName};
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        candidates << data + QStringLiteral("/Tavrixel/") + builtInName;
        candidates << data + QStringLiteral("/tavrixel/") + builtInName;
    }
    for (const QString &path : candidates)
        if (QFileInfo::exists(path))
            return QDir::cleanPath(path);
    return std::nullopt;
}

void ChurchController::refreshBibleList()
{
    QStringList names;
    for (const QString &name : QDir(biblesFolder()).entryList(QDir::Files | QDir::Hidden)) {
        const QString ext = QFileInfo(name).suffix().toLower();
        if (ext == QLatin1String("json") || ext == QLatin1String("xml"))
            names << name;
    }
    // Plain character order, no locale collation.
    std::sort(names.begin(), names.end());
    state_.setBibleNames(names);
}

void ChurchController::loadBible()
{
    const QString file = state_.settings().bibleFile;
    loadedBibleFile_ = file;
    verseLookupRef_.clear();
    verseLookupResult_.reset();
    std::optional<QString> path;
    if (file.isEmpty())
        path = builtInBiblePath();
    else if (plainFileName(file))
        path = biblesFolder() + u'/' + file;
    if (!path || !QFileInfo::exists(*path)) {
        bible_.reset();
        state_.setBibleStatus(QStringLiteral("Arquivo ") + (file.isEmpty() ? builtInName : file) +
                              QStringLiteral(" não encontrado"));
        return;
    }
    state_.setBibleStatus(QStringLiteral("Carregando a Bíblia…"));
    QPointer<ChurchController> self(this);
    auto done = [self, file](const Bible::LoadResult &result) {
        // A Bible chosen meanwhile owns the status now.
        if (!self || self->state_.settings().bibleFile != file)
            return;
        self->bible_ = result.bible;
        self->verseLookupRef_.clear();
        self->verseLookupResult_.reset();
        self->state_.setBibleStatus(result.bible ? statusOf(result)
                                                 : QStringLiteral("Não consegui ler esta Bíblia"));
    };
    if (bibleLoader) {
        bibleLoader(*path, done);
        return;
    }
    QThread *worker = QThread::create([path = *path, done] {
        Bible::LoadResult result = Bible::load(path);
        QMetaObject::invokeMethod(qApp, [done, result] { done(result); }, Qt::QueuedConnection);
    });
    worker->setObjectName(QStringLiteral("tavrixel.biblia"));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ChurchController::importBible()
{
    std::optional<QString> path;
    if (bibleChooser) {
        path = bibleChooser();
    } else {
        const QString chosen = QFileDialog::getOpenFileName(
            nullptr, QStringLiteral("Bíblia em JSON (livros com \"chapters\"), USFX ou Zefania XML"), QString(),
            QStringLiteral("Bíblias (*.json *.xml *.JSON *.XML)"));
        if (!chosen.isEmpty())
            path = chosen;
    }
    if (path)
        importBible(*path);
}

void ChurchController::importBible(const QString &path)
{
    const auto fail = [this](const QString &why) {
        services_.setErrorMessage(QStringLiteral("Não consegui importar a Bíblia: ") + why);
    };
    const Bible::LoadResult check = Bible::load(path);
    if (!check.bible)
        return fail(check.error);
    const QString name = QFileInfo(path).fileName();
    const QString folder = biblesFolder();
    const QString destination = folder + u'/' + name;
    // Copied under a temporary name first and renamed over the old file in
    // one step: a failed copy never costs the Bible already there.
    QString temporary;
    {
        QTemporaryFile slot(folder + QStringLiteral("/.importando-XXXXXX"));
        if (!slot.open()) {
            const int err = errno;
            return fail(QStringLiteral("não foi possível escrever na pasta %1: %2.")
                            .arg(folder, fileerror::reason(slot.fileTemplate(), fileerror::Access::write, err)));
        }
        temporary = slot.fileName();
    }
    QFile::remove(temporary);
    if (!QFile::copy(path, temporary)) {
        const int err = errno;
        const QString why = fileerror::reason(temporary, fileerror::Access::write, err);
        QFile::remove(temporary);
        return fail(QStringLiteral("não foi possível copiar o arquivo para %1: %2.").arg(folder, why));
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        const int err = errno;
        QFile::remove(temporary);
        return fail(QStringLiteral("não foi possível substituir %1: %2.")
                        .arg(name, fileerror::reason(destination, fileerror::Access::write, err)));
    }
    refreshBibleList();
    ChurchSettings s = state_.settings();
    s.bibleFile = name;
    storeChurch(s);
}

} // namespace tvx
