#include "window/Portuguese.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
        static const QHash<QByteArray, QString> texts{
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

} // namespace

bool installPortuguese()
{
    static QTranslator *qt = nullptr;
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);
    if (qt)
        return true;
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
