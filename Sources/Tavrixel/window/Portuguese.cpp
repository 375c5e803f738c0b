#include "window/Portuguese.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>

namespace tvx {

namespace {

// Texts Qt's own Portuguese file lacks: the kinds the file dialogs list
// beside each entry ("Folder", "File") and the computer at the top of the
// folder tree. Asked after Qt's file, so any text it has wins.
class QtTextGaps final : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QByteArray, QString> &texts = *new QHash<QByteArray, QString>{
            {"QAbstractFileIconProvider\nFolder", QStringLiteral("Pasta")},
            {"QAbstractFileIconProvider\nDirectory", QStringLiteral("Pasta")},
            {"QAbstractFileIconProvider\nDrive", QStringLiteral("Unidade")},
            {"QAbstractFileIconProvider\nFile", QStringLiteral("Arquivo")},
            {"QAbstractFileIconProvider\n%1 File", QStringLiteral("Arquivo %1")},
            {"QAbstractFileIconProvider\nShortcut", QStringLiteral("Atalho")},
            {"QAbstractFileIconProvider\nAlias", QStringLiteral("Atalho")},
            {"QAbstractFileIconProvider\nUnknown", QStringLiteral("Desconhecido")},
            {"QFileSystemModel\nComputer", QStringLiteral("Computador")},
            {"QFileSystemModel\nMy Computer", QStringLiteral("Computador")},
        };
        return texts.value(QByteArray(context) + '\n' + sourceText);
    }
};

// Qt's file list dates its entries with the desktop's locale, which Qt reads
// from the environment before main() runs. Brazilian dates are written here
// instead, leaving the desktop's locale (and its numbers) as they are.
class BrazilianFileDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        static constexpr int dateColumn = 3;
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() != dateColumn)
            return QIdentityProxyModel::data(index, role);
        static const QLocale &brazil = *new QLocale(QLocale::Portuguese, QLocale::Brazil);
        return brazil.toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    }
};

// Gives every file dialog Qt draws itself the Brazilian dates as it comes up,
// whichever code opened it.
class FileDialogDates final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (dialog && dialog->findChild<QTreeView *>() && !dynamic_cast<BrazilianFileDates *>(dialog->proxyModel()))
            dialog->setProxyModel(new BrazilianFileDates(dialog));
        return false;
    }
};

} // namespace

bool installPortuguese()
{
    static QTranslator *qt = nullptr;
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);
    if (qt)
        return true;
    static bool dates = false;
    if (!dates)
        dates = (qApp->installEventFilter(new FileDialogDates(qApp)), true);
    static bool gaps = false;
    if (!gaps) // installed first, asked last
        gaps = QCoreApplication::installTranslator(new QtTextGaps(QCoreApplication::instance()));
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(brazil, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    qt = translator;
    return true;
}

} // namespace tvx
