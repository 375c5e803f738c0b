#pragma once

#include "window/AppPage.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

class QSettings;

namespace tvx {

// The window's own settings, kept in the user settings store: the page shown
// ("tvx.page") and whether the inspector is shown ("tvx.inspector"). The menu
// commands and the window read and write them here, so both always agree.
//
// A write is seen at once by every reader of the store in the process; the
// file itself is written on a thread of its own, so a page switch never
// waits on the disk.
class ViewSettings final : public QObject {
    Q_OBJECT
public:
    explicit ViewSettings(QObject *parent = nullptr);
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

signals:
    void changed();
    // A section opened by its key from outside the inspector (a menu).
    void sectionOpened(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeLater();

    std::unique_ptr<QSettings> store_;
    std::atomic<bool> writeQueued_{false};
    QThreadPool writer_;  // last: its write ends before the store goes
};

} // namespace tvx
