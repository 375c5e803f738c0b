#pragma once

#include "window/AppPage.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QVariant>

#include <mutex>

class QAbstractScrollArea;

namespace tvx {

// The window's own settings, kept in the user settings file: the page shown
// ("tvx.page"), whether the inspector is shown ("tvx.inspector"), which
// inspector sections are open and where scrolled columns were left. The menu
// commands and the window read and write them here, so both always agree.
//
// The file is read once, when this is made; from then on the values live
// here. A write is seen at once by every reader; the file is written on a
// thread of its own, a burst of changes in one save, so neither a read nor
// a page switch ever waits on the disk or on a save under way.
class ViewSettings final : public QObject {
    Q_OBJECT
public:
    explicit ViewSettings(QObject *parent = nullptr);
    // Saves what has not reached the file yet.
    ~ViewSettings() override;

    // The page shown: the one the stored text names, else the lower thirds.
    AppPage page() const;
    void setPage(AppPage page);
    // The stored text itself; a text that names no page stays as it is until
    // the operator picks a page.
    QString pageRaw() const;
    bool showInspector() const;
    void setShowInspector(bool shown);
    // Opens an inspector section by its stored key ("inspetor.cfg.controle").
    void openSection(const QString &key);

    // Any other value of the window's, by its key in the file.
    QVariant value(const QString &key, const QVariant &byDefault = {}) const;
    void setValue(const QString &key, const QVariant &value);
    // Keeps where `scroll` was left under `key`, and goes back there.
    void keepScroll(QAbstractScrollArea *scroll, const QString &key);

    // Waits until every value set so far has been written, and reports at
    // once a write that failed.
    void save();

signals:
    void changed();
    // A section opened by its key from outside the inspector (a menu).
    void sectionOpened(const QString &key);
    // The file could not be written, in the operator's words; said once
    // until a save succeeds again.
    void saveFailed(const QString &message);

private:
    void saveLater();
    void writeUnsaved();
    void onWritten(bool ok, const QString &reason);

    QHash<QString, QVariant> values_;  // main thread only
    bool failing_ = false;             // main thread only
    std::mutex mutex_;                 // guards the two below
    QHash<QString, QVariant> unsaved_;
    bool saveQueued_ = false;
    QThreadPool writer_;  // last: its save ends before the values go
};

} // namespace tvx
