// The Bibles the operator can choose: the imported files of the "Biblias"
// folder and the built-in one, imported and loaded on worker threads.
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

// The file name looked for in each candidate folder, and the one named when no file is found for
// an empty choice.
const QString &builtInName = *new QString(QStringLiteral("biblia-almeida.json"));

// A chosen Bible is a plain file name inside the Bibles folder; anything
// that could lead out of it ("../x", "/etc/x") names no file.
bool plainFileName(const QString &name)
{
    // The fileName comparison refuses whatever holds a slash. "." and ".." hold none and would
    // pass it, so they are refused by name.
    return !name.isEmpty() && QFileInfo(name).fileName() == name && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// The books a file held that were no book are named, never dropped unsaid.
QString statusOf(const Bible::LoadResult &result)
{
    // Needs a result that holds a Bible, since the pointer is followed unchecked. A file with one
    // bad entry reads like "Name: 66 livros, 31102 versículos, 1 livro ignorado".
    const Bible &b = *result.bible;
    QString text = b.name() + QStringLiteral(": ") + QString::number(b.books().size()) + QStringLiteral(" livros, ") +
                   QString::number(b.verseCount()) + QStringLiteral(" versículos");
    if (result.skippedBooks == 1)
        text += QStringLiteral(", 1 livro ignorado");
    else if (result.skippedBooks > 1)
        text += QStringLiteral(", %1 livros ignorados").arg(result.skippedBooks);
    return text;
}

// Reads the file as a Bible, then copies it into `folder` under its own
// name; none, or why it failed. Runs on the import's worker thread.
std::optional<QString> copyCheckedBible(const QString &path, const QString &folder)
{
    // The file is parsed in full before the folder is touched, so one that is no Bible leaves
    // nothing behind. The parsed Bible is dropped here; loadBible reads the copy for itself.
    const Bible::LoadResult check = Bible::load(path);
    if (!check.bible)
        return check.error;
    const QString name = QFileInfo(path).fileName();
    const QString destination = folder + u'/' + name;
    // Copied under a temporary name first and renamed over the old file in
    // one step: a failed copy never costs the Bible already there.
    QString temporary;
    {
        // Made in the destination folder, because a rename replaces a file in one step only within
        // one file system. A leftover would not be offered as a Bible: refreshBibleList goes by
        // suffix, and this name ends in neither json nor xml.
        QTemporaryFile slot(folder + QStringLiteral("/.importando-XXXXXX"));
        if (!slot.open()) {
            // Taken at once, as later calls may overwrite errno before the reason is put into
            // words.
            const int err = errno;
            return QStringLiteral("não foi possível escrever na pasta %1: %2.")
                .arg(folder, fileerror::reason(slot.fileTemplate(), fileerror::Access::write, err));
        }
        temporary = slot.fileName();
    }
    // QFile::copy refuses to overwrite, so the reserved name has to be free before the copy.
    QFile::remove(temporary);
    if (!QFile::copy(path, temporary)) {
        const int err = errno;
        const QString why = fileerror::reason(temporary, fileerror::Access::write, err);
        QFile::remove(temporary);
        return QStringLiteral("não foi possível copiar o arquivo para %1: %2.").arg(folder, why);
    }
    // std::rename is used because it replaces an existing file, which QFile::rename will not do.
    // Importing a file that already lies in the folder therefore works too: its copy takes its own
    // place.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        const int err = errno;
        QFile::remove(temporary);
        return QStringLiteral("não foi possível substituir %1: %2.")
            .arg(name, fileerror::reason(destination, fileerror::Access::write, err));
    }
    return std::nullopt;
}

} // namespace

// Creates the folder on each call if it is not there, so callers can list it or write to it
// without a test of their own.
QString ChurchController::biblesFolder()
{
    const QString folder = safefile::appDataFolder() + QStringLiteral("/Biblias");
    QDir().mkpath(folder);
    return folder;
}

// The first candidate that exists wins, and its path is returned with the ".." resolved. None
// means that no built-in Bible is installed.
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
    // Hidden files are listed as well, and the suffix is compared in lower case, so "Nome.XML" is
    // found.
    for (const QString &name : QDir(biblesFolder()).entryList(QDir::Files | QDir::Hidden)) {
        const QString ext = QFileInfo(name).suffix().toLower();
        if (ext == QLatin1String("json") || ext == QLatin1String("xml"))
            names << name;
    }
    // Plain character order, no locale collation.
    std::sort(names.begin(), names.end());
    state_.setBibleNames(names);
}

// Starts loading the chosen Bible and returns before it is read, unless bibleLoader answers at
// once. Until the result arrives bible_ keeps the former Bible, so lookups go on working; a failed
// read then leaves none.
void ChurchController::loadBible()
{
    const QString file = state_.settings().bibleFile;
    loadedBibleFile_ = file;
    // The remembered lookup came from the former Bible and must not answer for the new one.
    verseLookupRef_.clear();
    verseLookupResult_.reset();
    std::optional<QString> path;
    // An empty name stands for the built-in Bible. A name that is not a plain file name leaves the
    // path unset and ends below as not found, without touching the disk.
    if (file.isEmpty())
        path = builtInBiblePath();
    else if (plainFileName(file))
        path = biblesFolder() + u'/' + file;
    if (!path || !QFileInfo::exists(*path)) {
        bible_.reset();
        setBibleStatus(QStringLiteral("Arquivo ") + (file.isEmpty() ? builtInName : file) +
                       QStringLiteral(" não encontrado"));
        return;
    }
    setBibleStatus(QStringLiteral("Carregando a Bíblia…"));
    QPointer<ChurchController> self(this);
    auto done = [self, file](const Bible::LoadResult &result) {
        // A Bible chosen meanwhile owns the status now.
        if (!self || self->state_.settings().bibleFile != file)
            return;
        // The lookup is forgotten a second time, as verses may have been looked up in the former
        // Bible while this one was loading.
        self->bible_ = result.bible;
        self->verseLookupRef_.clear();
        self->verseLookupResult_.reset();
        self->setBibleStatus(result.bible ? statusOf(result) : QStringLiteral("Não consegui ler esta Bíblia"));
    };
    // When set, bibleLoader stands in for the worker thread and is handed the callback to report
    // through.
    if (bibleLoader) {
        bibleLoader(*path, done);
        return;
    }
    QThread *worker = QThread::create([path = *path, done] {
        Bible::LoadResult result = Bible::load(path);
        // Queued to qApp, so the callback runs in the application's thread even when the
        // controller is gone by then. The worker carries the QPointer along but does not follow
        // it; the test for a living controller is made in the callback.
        QMetaObject::invokeMethod(qApp, [done, result] { done(result); }, Qt::QueuedConnection);
    });
    worker->setObjectName(QStringLiteral("tavrixel.biblia"));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ChurchController::importBible()
{
    std::optional<QString> path;
    // bibleChooser, when set, replaces the dialog. A cancelled dialog returns an empty string,
    // which leaves the path unset and imports nothing.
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

// While an import runs, its progress text owns the status line. A status that arrives meanwhile is
// put aside, and importEnded shows it once the queue is empty.
void ChurchController::setBibleStatus(const QString &status)
{
    if (importingBible())
        statusBeforeImport_ = status;
    else
        state_.setBibleStatus(status);
}

void ChurchController::importBible(const QString &path)
{
    // The front of the queue is the import that is running. A size of one means none was running,
    // so this call starts it; later paths wait for importEnded, and two workers do not write to
    // the folder at once.
    imports_.push_back(path);
    if (imports_.size() == 1) {
        // Saved before startImport replaces it with the progress text.
        statusBeforeImport_ = state_.bibleStatus();
        startImport();
    }
}

void ChurchController::startImport()
{
    // The path stays in the queue while it is being read; importEnded takes it out.
    const QString path = imports_.front();
    state_.setBibleStatus(QStringLiteral("Lendo %1…").arg(QFileInfo(path).fileName()));
    QPointer<ChurchController> self(this);
    QThread *worker = QThread::create([path, folder = biblesFolder(), self] {
        const std::optional<QString> failure = copyCheckedBible(path, folder);
        const QString name = QFileInfo(path).fileName();
        QMetaObject::invokeMethod(
            qApp,
            [self, name, failure] {
                if (self)
                    self->importEnded(name, failure);
            },
            Qt::QueuedConnection);
    });
    worker->setObjectName(QStringLiteral("tavrixel.biblia"));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ChurchController::importEnded(const QString &name, const std::optional<QString> &failure)
{
    // Removed first: the tests for an empty queue and the next startImport, which reads the front,
    // depend on it.
    imports_.pop_front();
    if (imports_.empty())
        state_.setBibleStatus(statusBeforeImport_);
    if (failure) {
        // A failure is reported but does not stop the queue; the next file is still tried.
        services_.setErrorMessage(QStringLiteral("Não consegui importar a Bíblia: ") + *failure);
    } else {
        refreshBibleList();
        ChurchSettings s = state_.settings();
        // Each imported Bible becomes the chosen one, so after several imports the last that
        // succeeded stays chosen.
        s.bibleFile = name;
        storeChurch(s);
    }
    if (!imports_.empty())
        startImport();
}

} // namespace tvx
