#include "window/ViewSettings.h"

#include <QEvent>
#include <QSettings>

namespace tvx {

namespace {
const QString kPage = QStringLiteral("tvx.page");
const QString kInspector = QStringLiteral("tvx.inspector");
} // namespace

ViewSettings::ViewSettings(QObject *parent) : QObject(parent), store_(std::make_unique<QSettings>())
{
    writer_.setObjectName(QStringLiteral("tavrixel.ajustes"));
    writer_.setMaxThreadCount(1);
    // The store would write its file on the window's thread at the next
    // turn of the event loop, before the switched page is painted.
    store_->installEventFilter(this);
}

ViewSettings::~ViewSettings() { writer_.waitForDone(); }

bool ViewSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == store_.get() && event->type() == QEvent::UpdateRequest)
        return true;
    return QObject::eventFilter(watched, event);
}

// Every QSettings of the process shares the unwritten changes, so a store
// made on the writer's thread writes ours.
void ViewSettings::writeLater()
{
    if (writeQueued_.exchange(true))
        return;
    writer_.start([this] {
        writeQueued_ = false;
        QSettings().sync();
    });
}

AppPage ViewSettings::page() const { return pageFromRaw(pageRaw()).value_or(AppPage::gc); }

QString ViewSettings::pageRaw() const { return store_->value(kPage, QStringLiteral("gc")).toString(); }

void ViewSettings::setPage(AppPage page)
{
    // The same page again changes nothing.
    if (pageRaw() == rawValue(page))
        return;
    store_->setValue(kPage, rawValue(page));
    writeLater();
    emit changed();
}

bool ViewSettings::showInspector() const { return store_->value(kInspector, true).toBool(); }

void ViewSettings::setShowInspector(bool shown)
{
    store_->setValue(kInspector, shown);
    writeLater();
    emit changed();
}

void ViewSettings::openSection(const QString &key)
{
    store_->setValue(key, true);
    writeLater();
    emit sectionOpened(key);
}

} // namespace tvx
