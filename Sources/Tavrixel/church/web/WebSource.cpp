/*
 * Keeps a web page rendering in an off-screen browser view and copies its picture into a frame
 * store. apply() pushes size, zoom, background and scrolling at once, while the address and the
 * CSS wait for load(). A successful load sets pageReady_, which lets the capture timer's ticks
 * grab frames and installs automatic scrolling in the new page; unload() stops the timer and
 * empties the store. Scrolling and styling are JavaScript texts put together by the helpers at the
 * end. Listeners hear of new status texts and of capture starting or stopping through changed().
 */
#include "church/web/WebSource.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickWidget>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tvx {

namespace {

// A stored size may be zero, negative or half typed: a width of 1 becomes 16 and 5000 becomes
// 3840.
int clampedWidth(const WebSourceSettings &s) { return std::clamp(s.width, 16, 3840); }
int clampedHeight(const WebSourceSettings &s) { return std::clamp(s.height, 16, 2160); }

// Folds both scroll settings into one comparable text: 40 with looping gives "40.0|true". A speed
// that is not finite reads as "0.0", so it compares equal to itself, which NaN would not.
QString scrollKey(const WebSourceSettings &s)
{
    return WebSource::jsNumber(s.scrollSpeed) + u'|' + (s.scrollLoop ? QStringLiteral("true") : QStringLiteral("false"));
}

// The browser composites in software and without the GPU: a capture is then
// a copy of memory, also under a virtual display.
void preferSoftwareCompositing()
{
    // A value already set in the environment wins; an unset or empty one gets the software choice.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-gpu-compositing");
}

// The browser's reasons are English; the operator reads these.
QString failureText(const QWebEngineLoadingInfo &info)
{
    const int code = info.errorCode();
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        return QStringLiteral("o servidor respondeu HTTP %1").arg(code);
    case QWebEngineLoadingInfo::HttpErrorDomain:
        return QStringLiteral("erro de protocolo HTTP (%1)").arg(code);
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return QStringLiteral("o certificado de segurança da página não é válido");
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return QStringLiteral("endereço não encontrado");
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        if (code == -102)
            return QStringLiteral("conexão recusada");
        // A name that does not resolve can also be reported in this domain, so it gets the wording
        // of DnsErrorDomain.
        if (code == -105 || code == -137)
            return QStringLiteral("endereço não encontrado");
        if (code == -7 || code == -118)
            return QStringLiteral("tempo esgotado");
        // Covers -200 down to -299; -300 falls through to the numbered text.
        if (code <= -200 && code > -300)
            return QStringLiteral("o certificado de segurança da página não é válido");
        return QStringLiteral("falha de conexão (%1)").arg(code);
    default:
        return QStringLiteral("falha ao carregar (%1)").arg(code);
    }
}

} // namespace

WebSource::WebSource() = default;

// The capture timer is a child and goes with the object; nothing is told.
WebSource::~WebSource() = default;

// Creates the browser on first use, from load(). The other methods test view_ themselves, so
// applying settings or scrolling without a page does not start a browser.
QWebEngineView *WebSource::view()
{
    if (view_)
        return view_.get();
    // Has to come before the first view, because the engine reads these variables when it starts.
    preferSoftwareCompositing();
    view_ = std::make_unique<QWebEngineView>();
    // Together with show() below, this makes Qt treat the view as visible, so the page is laid out
    // and rendered, while no window appears.
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    view_->setAttribute(Qt::WA_TranslucentBackground);
    view_->setAutoFillBackground(false);
    // Nobody can click in an off-screen page, so media must be able to start without a gesture.
    view_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    view_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    connect(view_->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) { loadingChanged(info); });
    // Settings applied before the view existed were just stored; they take effect here, ahead of
    // the first show.
    applyToView();
    view_->show();
    return view_.get();
}

void WebSource::setStatus(const QString &status)
{
    // An unchanged text emits nothing, so listeners are not woken for it.
    if (status_ == status)
        return;
    status_ = status;
    emit changed();
}

void WebSource::apply(const WebSourceSettings &settings)
{
    settings_ = settings;
    if (view_)
        applyToView();
    const QString key = scrollKey(settings_);
    // Running the scroll script restarts the page's timer and drops its fraction and pause, so a
    // new zoom or size must not trigger it. The key is recorded even without a page;
    // loadingChanged() installs the scroll once one arrives.
    if (appliedScroll_ != key) {
        appliedScroll_ = key;
        applyScroll();
    }
}

// Requires view_ to exist; both callers make sure of it.
void WebSource::applyToView()
{
    const QSize size(clampedWidth(settings_), clampedHeight(settings_));
    if (view_->size() != size)
        view_->resize(size);
    const double zoom = std::isfinite(settings_.zoom) ? settings_.zoom : 1.0;
    // The tolerance leaves the page alone for rounding differences: 1.0004 against 1.0 sets
    // nothing.
    if (std::abs(view_->page()->zoomFactor() - zoom) > 0.001)
        view_->page()->setZoomFactor(std::clamp(zoom, 0.25, 4.0));
    // This is the colour behind the page. A background painted by the page itself covers it, which
    // is why load() also injects a transparent style.
    view_->page()->setBackgroundColor(settings_.transparent ? Qt::transparent : Qt::white);
}

void WebSource::load(bool force)
{
    QString address = settings_.url.trimmed();
    if (address.isEmpty())
        return setStatus(QStringLiteral("Informe o endereço da página"));
    // Without this, "host:8080/placar" would be parsed with "host" as its scheme.
    if (!address.contains(QLatin1String("://")))
        address.prepend(QStringLiteral("http://"));
    const QUrl url(address, QUrl::StrictMode);
    // Like the empty address above, this exit changes just the status; a page loaded earlier stays
    // and is still captured.
    if (!url.isValid() || url.scheme().isEmpty())
        return setStatus(QStringLiteral("Endereço inválido"));
    // CSS and transparency count as well as the address, since the injected style changes with a
    // load and not before.
    if (!force && loadedURL_ == address && loadedCSS_ == settings_.css && loadedTransparent_ == settings_.transparent)
        return;
    QWebEngineScriptCollection &scripts = view()->page()->scripts();
    // Scripts stay in the collection from load to load, so the previous style would otherwise be
    // injected along with the new one.
    scripts.clear();
    // The operator's CSS comes last, so among rules of equal weight it wins over the transparent
    // background.
    const QString style =
        (settings_.transparent ? QStringLiteral("html, body { background: transparent !important; "
                                                "background-color: transparent !important; }\n")
                               : QString()) +
        settings_.css;
    if (!style.trimmed().isEmpty()) {
        QWebEngineScript script;
        script.setName(QStringLiteral("tavrixel-style"));
        // At this point the document's elements exist, so the style can be attached. The
        // collection applies to later documents too, so following a link keeps the style.
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(styleScript(style));
        scripts.insert(script);
    }
    // Recorded as the load begins, not when it succeeds: after a failure, load(false) with the
    // same values returns early and a forced load tries again.
    loadedURL_ = address;
    loadedCSS_ = settings_.css;
    loadedTransparent_ = settings_.transparent;
    // Holds captures back until the new page has loaded; meanwhile the store keeps the last frame.
    pageReady_ = false;
    setStatus(QStringLiteral("Carregando…"));
    // Makes a reload fetch the page from the server instead of repeating a cached copy.
    view_->page()->profile()->setHttpCacheType(QWebEngineProfile::NoCache);
    view_->load(url);
}

void WebSource::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // The blank page comes from unload(). Treating it as a success would mark it ready and
        // overwrite the "Nenhuma página carregada" status.
        if (info.url() == QUrl(QStringLiteral("about:blank")))
            return;
        pageReady_ = true;
        setStatus(QStringLiteral("Página carregada: ") + view_->url().toString());
        // The new page has no timer of its own yet.
        applyScroll();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        pageReady_ = false;
        setStatus(QStringLiteral("Não abriu: ") + failureText(info));
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
}

int WebSource::capturePause(double fps)
{
    // The negated test also catches NaN, which gives one capture a second. Otherwise 25 gives 40
    // ms, and 60 is held to 30 and gives 33 ms.
    if (!(fps > 1))
        return 1000;
    return int(1000.0 / std::min(fps, 30.0));
}

void WebSource::startCapture()
{
    // The timer's existence is the mark that capture runs, so a second call does nothing.
    if (captureTimer_)
        return;
    if (!loadedURL_)
        load(false);
    captureTimer_ = new QTimer(this);
    // Each shot is armed after the previous capture has finished, which keeps captures from piling
    // up when one is slow.
    captureTimer_->setSingleShot(true);
    captureTimer_->setTimerType(Qt::PreciseTimer);
    connect(captureTimer_, &QTimer::timeout, this, [this] {
        QElapsedTimer took;
        took.start();
        captureOnce();
        scheduleCapture(int(took.elapsed()));
    });
    captureTimer_->start(0);
    emit changed();
}

// The rate is read afresh each time. The capture's own time counts in the
// pause, so a large page still reaches the rate asked; captures never
// overlap and never start more than 30 times a second.
void WebSource::scheduleCapture(int tookMs)
{
    // At 25 frames a second, a capture that took 15 ms leaves a wait of 25 ms; one that took 50 ms
    // is followed by the next without a wait.
    if (captureTimer_)
        captureTimer_->start(std::max(0, capturePause(settings_.fps) - tookMs));
}

void WebSource::stopCapture()
{
    if (!captureTimer_)
        return;
    // The member is cleared before the timer is destroyed. The last frame stays in the store;
    // unload() is what removes it.
    delete std::exchange(captureTimer_, nullptr);
    emit changed();
}

void WebSource::captureOnce()
{
    if (!view_ || !pageReady_ || !loadedURL_)
        return;
    // The view's focus proxy is the widget that draws the page. If it is not a QQuickWidget there
    // is nothing to grab, and the store keeps its frame.
    auto *surface = qobject_cast<QQuickWidget *>(view_->focusProxy());
    if (!surface)
        return;
    QImage frame = surface->grabFramebuffer();
    if (frame.isNull())
        return;
    // Readers of the store can rely on one pixel format, with alpha already multiplied in.
    if (frame.format() != QImage::Format_ARGB32_Premultiplied)
        frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    store_->set(frame);
}

void WebSource::unload()
{
    // Capture ends first, so no tick can store a frame once the store is emptied below. The view
    // itself is kept for the next load.
    stopCapture();
    if (view_)
        view_->load(QUrl(QStringLiteral("about:blank")));
    // Clearing the address is enough to make the next load(false) go ahead, even with the same CSS
    // and transparency.
    loadedURL_.reset();
    pageReady_ = false;
    store_->set(QImage());
    setStatus(QStringLiteral("Nenhuma página carregada"));
}

void WebSource::run(const QString &script)
{
    if (view_)
        view_->page()->runJavaScript(script);
}

// Also runs at speed 0, because the script clears a running timer before it looks at the speed.
void WebSource::applyScroll() { run(autoScrollScript(settings_.scrollSpeed, settings_.scrollLoop)); }

void WebSource::scrollBy(double px)
{
    if (!std::isfinite(px))
        return;
    // The scroller function is sent with each call, as a newly loaded page does not have it yet.
    // The parentheses keep a negative step valid: "+ (-120.0)".
    run(scrollerDefinition() +
        QStringLiteral("(function(){ var el = window.__tvxScroller(); el.scrollTop = el.scrollTop + (") + jsNumber(px) +
        QStringLiteral("); })();"));
}

void WebSource::scrollToTop()
{
    run(scrollerDefinition() + QStringLiteral("(function(){ window.__tvxScroller().scrollTop = 0; })();"));
}

QString WebSource::jsString(const QString &s)
{
    // The array wrapper gives JSON's own escaping for a single string; dropping the first and last
    // byte removes its brackets and leaves a quoted literal.
    const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    if (json.size() < 2)
        return QStringLiteral("''");
    // JSON leaves U+2028 and U+2029 bare, which older script engines read as
    // line ends.
    QString literal = QString::fromUtf8(json.mid(1, json.size() - 2));
    literal.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return literal;
}

QString WebSource::jsNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    char buffer[64];
    // Writes the shortest text that reads back as the same double, with a dot whatever the locale.
    // Whole numbers gain ".0" below, so 3 becomes "3.0", while 1e+20 stays as it is.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

// Picks what to scroll: the document when it is more than 2 pixels taller than its window,
// otherwise the scrollable element with the largest area. An 800×600 list beats a 400×300 one.
// With no candidate it returns the document, where scrolling has no visible effect.
QString WebSource::scrollerDefinition()
{
    return QStringLiteral(
        "window.__tvxScroller = function(){\n"
        "  var se = document.scrollingElement || document.documentElement;\n"
        "  if (se.scrollHeight > se.clientHeight + 2) return se;\n"
        "  var best = null, area = 0;\n"
        "  document.querySelectorAll('*').forEach(function(e){\n"
        "    var st = getComputedStyle(e);\n"
        "    if ((st.overflowY == 'auto' || st.overflowY == 'scroll') && e.scrollHeight > e.clientHeight + 2) {\n"
        "      var a = e.clientWidth * e.clientHeight; if (a > area) { area = a; best = e; }\n"
        "    }\n"
        "  });\n"
        "  return best || se;\n"
        "};");
}

// Serves as both start and stop, since the old timer is cleared first and a speed of 0 then
// returns. Fractions add up between ticks: 30 px/s gives 0.48 px per 16 ms, so the page moves 1 px
// on the third tick and carries 0.44. At the end, looping pauses for 4 s and jumps to the top
// after 2 s, giving about 2 s of rest at each end; without looping the timer clears itself.
QString WebSource::autoScrollScript(double speed, bool loop)
{
    const double s = std::isfinite(speed) && speed > 0 ? speed : 0;
    // The arguments fill just this literal, not the scroller definition in front of it, so %1 and
    // %2 have meaning here alone.
    return scrollerDefinition() + QStringLiteral(
        "(function(){\n"
        "  if (window.__tvxTimer) { clearInterval(window.__tvxTimer); window.__tvxTimer = null; }\n"
        "  var sp = %1; if (sp <= 0) return;\n"
        "  var last = performance.now(), acc = 0, pause = 0, el = null, found = 0;\n"
        "  window.__tvxTimer = setInterval(function(){\n"
        "    var now = performance.now(), dt = (now - last) / 1000; last = now;\n"
        "    if (pause > 0) { pause -= dt; return; }\n"
        "    if (!el || now - found > 2000) { el = window.__tvxScroller(); found = now; }\n"
        "    acc += sp * dt;\n"
        "    var step = Math.floor(acc); if (step < 1) return; acc -= step;\n"
        "    var before = el.scrollTop; el.scrollTop = before + step;\n"
        "    if (el.scrollTop <= before) {\n"
        "      if (%2) { pause = 4; var e2 = el; setTimeout(function(){ e2.scrollTop = 0; }, 2000); }\n"
        "      else { clearInterval(window.__tvxTimer); window.__tvxTimer = null; }\n"
        "    }\n"
        "  }, 16);\n"
        "})();")
        .arg(jsNumber(s), loop ? QStringLiteral("true") : QStringLiteral("false"));
}

// The CSS passes through jsString(), so quotes and line breaks in it cannot end the script's
// literal early. A document without a head gets the style on its root element.
QString WebSource::styleScript(const QString &style)
{
    return QStringLiteral("(function(){var s=document.createElement('style');s.setAttribute('data-tavrixel','1');"
                          "s.textContent=") +
           jsString(style) + QStringLiteral(";(document.head||document.documentElement).appendChild(s);})();");
}

} // namespace tvx
