#include "window/ViewSettings.h"

#include <QSettings>

namespace tvx {

namespace {
const QString kPage = QStringLiteral("tvx.page");
const QString kInspector = QStringLiteral("tvx.inspector");
} // namespace

ViewSettings::ViewSettings(QObject *parent) : QObject(parent) {}

AppPage ViewSettings::page() const { return pageFromRaw(pageRaw()).value_or(AppPage::gc); }

QString ViewSettings::pageRaw() const { return QSettings().value(kPage, QStringLiteral("gc")).toString(); }

void ViewSettings::setPage(AppPage page)
{
    // The same page again changes nothing.
    if (pageRaw() == rawValue(page))
        return;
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
    emit sectionOpened(key);
}

} // namespace tvx
