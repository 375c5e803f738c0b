#include "window/ViewSettings.h"

#include <QSettings>

namespace tvx {

namespace {
const QString kPage = QStringLiteral("tvx.page");
const QString kInspector = QStringLiteral("tvx.inspector");
} // namespace

ViewSettings::ViewSettings(QObject *parent) : QObject(parent) {}

AppPage ViewSettings::page() const
{
    return pageFromRaw(QSettings().value(kPage, QStringLiteral("gc")).toString()).value_or(AppPage::gc);
}

void ViewSettings::setPage(AppPage page)
{
    QSettings().setValue(kPage, rawValue(page));
    emit changed();
}

bool ViewSettings::showInspector() const { return QSettings().value(kInspector, true).toBool(); }

void ViewSettings::setShowInspector(bool shown)
{
    QSettings().setValue(kInspector, shown);
    emit changed();
}

void ViewSettings::openSection(const QString &key)
{
    QSettings().setValue(key, true);
    emit changed();
}

} // namespace tvx
