#pragma once

#include "church/WebPage.h"

#include <QString>

#include <memory>
#include <optional>

class QWebEngineView;
class QWebEngineLoadingInfo;
class QTimer;

namespace tvx {

// The off-screen web page of the web layer: one browser view kept off
// screen, its page loaded with the operator's CSS (and a transparent
// background on request), scrolled by itself when asked, and captured
// several times a second into the frame store the renderer draws from.
// Main thread only, apart from the store. The browser is made on the first
// load, so a show that never uses a page starts none.
class WebSource final : public WebPage {
    Q_OBJECT
public:
    WebSource();
    ~WebSource() override;

    // The application's factory of the web layer's page.
    static std::unique_ptr<WebPage> make() { return std::make_unique<WebSource>(); }

    std::shared_ptr<WebFrameStore> frames() const override { return store_; }
    const QString &status() const override { return status_; }
    bool capturing() const override { return captureTimer_ != nullptr; }
    const WebSourceSettings &settings() const override { return settings_; }
    const std::optional<QString> &loadedURL() const { return loadedURL_; }

    void apply(const WebSourceSettings &settings) override;
    void load(bool force) override;
    void startCapture() override;
    void stopCapture() override;
    void unload() override;
    void scrollBy(double px) override;
    void scrollToTop() override;
    // Runs the auto-scroll with the current speed and loop flag.
    void applyScroll();
    // One capture into the store.
    void captureOnce();

    // The view, made when first needed.
    QWebEngineView *view();

    // Page scripts.
    static QString jsString(const QString &s);
    static QString jsNumber(double value);
    static QString scrollerDefinition();
    static QString autoScrollScript(double speed, bool loop);
    static QString styleScript(const QString &style);

    // The time from one capture's start to the next, in milliseconds, for a
    // requested rate.
    static int capturePause(double fps);

private:
    void setStatus(const QString &status);
    void applyToView();
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void scheduleCapture(int tookMs);
    void run(const QString &script);

    std::shared_ptr<WebFrameStore> store_ = std::make_shared<WebFrameStore>();
    QString status_ = QStringLiteral("Nenhuma página carregada");
    WebSourceSettings settings_;
    std::optional<QString> loadedURL_;
    std::optional<QString> loadedCSS_;
    std::optional<bool> loadedTransparent_;
    std::optional<QString> appliedScroll_;
    // The page asked for is loaded. While a page loads, or after it failed
    // (the browser then shows its error page), the last good frame stays.
    bool pageReady_ = false;
    std::unique_ptr<QWebEngineView> view_;
    QTimer *captureTimer_ = nullptr;
};

} // namespace tvx
