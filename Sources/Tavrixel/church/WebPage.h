#pragma once

#include "church/ChurchSettings.h"
#include "church/WebFrameStore.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tvx {

// The web layer's page as the controller and the pages see it. The browser
// behind it (web/WebSource) is handed in by the application, so that nothing
// else loads the browser engine; a program that never shows a page gets an
// OfflineWebPage. Main thread only, apart from the store.
class WebPage : public QObject {
    Q_OBJECT
public:
    ~WebPage() override = default;

    virtual std::shared_ptr<WebFrameStore> frames() const = 0;
    virtual const QString &status() const = 0;
    virtual bool capturing() const = 0;
    virtual const WebSourceSettings &settings() const = 0;

    // Takes the settings: page size, zoom, background and the auto-scroll.
    // Never loads.
    virtual void apply(const WebSourceSettings &settings) = 0;
    // Loads the page of the settings, unless nothing that matters changed
    // since the last load and `force` is false.
    virtual void load(bool force) = 0;
    // Starts the capture loop (loading first when no page is loaded).
    virtual void startCapture() = 0;
    virtual void stopCapture() = 0;
    // Stops capture, shows a blank page and empties the store.
    virtual void unload() = 0;
    // Scrolls the page by `px` (down when positive); a number that is not
    // finite does nothing.
    virtual void scrollBy(double px) = 0;
    virtual void scrollToTop() = 0;

signals:
    void changed();
};

} // namespace tvx
