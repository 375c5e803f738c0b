/*
 * Serves the window's settings from memory and copies changes to the file on a worker thread. A
 * changed value goes into the map that readers use and into a pending batch; the first change
 * queues a save, and later ones join it until the worker takes the batch. The result returns as a
 * queued call to this object's thread, where a failure may be announced.
 */
#include "window/ViewSettings.h"

#include "core/FileError.h"
#include "widgets/RememberedScroll.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>

#include <cerrno>
#include <utility>

namespace tvx {

namespace {
constexpr QLatin1StringView kPage("tvx.page");
constexpr QLatin1StringView kInspector("tvx.inspector");
} // namespace

ViewSettings::ViewSettings(QObject *parent) : QObject(parent)
{
    const QSettings store;
    for (const QString &key : store.allKeys())
        values_.insert(key, store.value(key));
    writer_.setObjectName(QStringLiteral("tavrixel.ajustes"));
    // One thread, so saves run in the order they were queued and an older batch cannot land over a
    // newer one.
    writer_.setMaxThreadCount(1);
}

ViewSettings::~ViewSettings() { writer_.waitForDone(); }

void ViewSettings::save()
{
    writer_.waitForDone();
    // The worker posts its result as a queued call; delivering it here lets saveFailed go out
    // before this returns, even if the event loop does not run again.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QVariant ViewSettings::value(const QString &key, const QVariant &byDefault) const
{
    return values_.value(key, byDefault);
}

void ViewSettings::keepScroll(QAbstractScrollArea *scroll, const QString &key)
{
    rememberScroll(scroll, value(key, 0).toInt(), [this, key](int at) { setValue(key, at); });
}

void ViewSettings::setValue(const QString &key, const QVariant &value)
{
    values_.insert(key, value);
    {
        std::lock_guard lock(mutex_);
        unsaved_.insert(key, value);
        if (std::exchange(saveQueued_, true))
            return;
    }
    writer_.start([this] { writeUnsaved(); });
}

// Qt says only that the file could not be written; the errno of its last
// write and the room left on the disk say why.
void ViewSettings::writeUnsaved()
{
    QHash<QString, QVariant> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(unsaved_);
        // Cleared under the same lock as the swap: a change that comes later queues a save of its
        // own instead of relying on this one.
        saveQueued_ = false;
    }
    QSettings store;
    for (auto it = batch.cbegin(); it != batch.cend(); ++it)
        store.setValue(it.key(), it.value());
    errno = 0;
    store.sync();
    // Taken before another call can overwrite it.
    const int err = errno;
    const bool ok = store.status() == QSettings::NoError;
    const QString reason = ok ? QString() : fileerror::writeReason(store.fileName(), err);
    QMetaObject::invokeMethod(this, [this, ok, reason] { onWritten(ok, reason); }, Qt::QueuedConnection);
}

// The values that failed stay in the store's memory, so the next change
// writes them too; the operator hears of a failing file once.
void ViewSettings::onWritten(bool ok, const QString &reason)
{
    // Results of fail, fail, ok, fail give two messages, for the first and the last.
    const bool wasFailing = std::exchange(failing_, !ok);
    if (ok || wasFailing)
        return;
    emit saveFailed(QStringLiteral("Não foi possível salvar as preferências da janela: %1.").arg(reason));
}

AppPage ViewSettings::page() const { return pageFromRaw(pageRaw()).value_or(AppPage::gc); }

QString ViewSettings::pageRaw() const { return value(kPage, QStringLiteral("gc")).toString(); }

void ViewSettings::setPage(AppPage page)
{
    // The same page again changes nothing.
    if (pageRaw() == rawValue(page))
        return;
    setValue(kPage, rawValue(page));
    emit changed();
}

bool ViewSettings::showInspector() const { return value(kInspector, true).toBool(); }

void ViewSettings::setShowInspector(bool shown)
{
    // Unlike setPage, the same value again is still saved and announced.
    setValue(kInspector, shown);
    emit changed();
}

void ViewSettings::openSection(const QString &key)
{
    setValue(key, true);
    emit sectionOpened(key);
}

} // namespace tvx
