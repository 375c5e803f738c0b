/*
 * Draws the page buttons and keeps them in step with the stored page and with what is running. A
 * click or shortcut only writes the page to the settings; the highlight follows when the settings
 * report the change and refresh() runs. The controller's change signal leads to the same
 * refresh(), which reads each page's live state anew through pageIsLive(). The order of allPages
 * sets both the button order and the Alt digits.
 */
#include "window/PageBar.h"

#include "controller/AppController.h"
#include "widgets/PictureCache.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"
#include "window/ViewSettings.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

#include <algorithm>

namespace tvx {

// One active item is enough to make a page live. Nothing is stored here, so the answer is as fresh
// as the controller's fields.
bool pageIsLive(const AppController &c, AppPage page)
{
    switch (page) {
    case AppPage::gc:
        return c.lowerThirds().onAirID().has_value() || c.layers().crawlOn() || c.layers().logoOn() ||
               c.layers().clockOn();
    case AppPage::football:
        return c.football().scorebugOn() || c.football().sportsPanelOn().has_value() ||
               c.football().sportsBannerOn() || c.football().lineupTickerOn();
    case AppPage::media: return c.media().onAir() || c.media().sponsorsOn() || c.media().lframeOn();
    case AppPage::church: {
        const ChurchState &ch = c.church();
        return ch.lyricsOn() || ch.webOn() || ch.verseOnID().has_value() || ch.countdownOn() || ch.announceOn() ||
               ch.offeringOn();
    }
    // Audio counts as live while at least one channel has its pfl flag set.
    case AppPage::audio: {
        const auto &channels = c.stream().settings().channels;
        return std::any_of(channels.begin(), channels.end(), [](const AudioChannel &ch) { return ch.pfl; });
    }
    case AppPage::stream: return c.stream().live() || c.stream().recording();
    case AppPage::settings: return c.sdi().running() || c.screen().running();
    }
    return false;
}

namespace {
QString pageKeys(AppPage page)
{
    // The digit is the page's position plus one, so the first page gives Alt+1. This must match
    // the shortcuts made in PageBar, and it holds for nine pages at most, as the digit keys end at
    // 9.
    const auto at = std::find(allPages.begin(), allPages.end(), page) - allPages.begin();
    return QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + int(at))).toString(QKeySequence::NativeText);
}
} // namespace

PageButton::PageButton(AppPage page, QWidget *parent) : QAbstractButton(parent), page_(page)
{
    setObjectName(QStringLiteral("pageButton.") + rawValue(page));
    setText(tvx::title(page));
    setFixedSize(page == AppPage::settings ? QSize(124, 56) : QSize(150, 56));
    setCursor(Qt::PointingHandCursor);
    setToolTip(tvx::title(page) + QStringLiteral("  (") + pageKeys(page) + QLatin1Char(')'));
}

// The fixed size set in the constructor is also the minimum, so the layout gets that same size.
QSize PageButton::sizeHint() const { return minimumSize(); }

void PageButton::setState(bool selected, bool live)
{
    // refresh() calls this for every button at every change, so an unchanged one must not repaint.
    if (selected_ == selected && live_ == live)
        return;
    selected_ = selected;
    live_ = live;
    update();
}

void PageButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = selected_ ? palette().color(QPalette::WindowText) : secondaryLabel(this, 1.0);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    // The key names what the drawing varies with: page, both flags, ink, font and text. Size needs
    // no field because it follows from the page. A new input to the drawing belongs here too, or
    // an old picture could be shown for it. The text goes in last, so a percent sign in it is not
    // taken for a place marker.
    const QString key = QStringLiteral("tvx.page.%1.%2%3.%4.%5")
                            .arg(int(page_))
                            .arg(int(selected_))
                            .arg(int(live_))
                            .arg(ink.rgba())
                            .arg(f.key() + QChar(31) + text());
    paintCached(p, rect(), key, [&](QPainter &into) {
        const QColor t = tint(page_);
        // The inset of 0.6 is half the 1.2 pen, which keeps the outline from being cut at the
        // widget's edge.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 10, 10);
        into.fillPath(shape, withOpacity(t, selected_ ? 0.26 : 0.09));
        if (selected_)
            into.strokePath(shape, QPen(withOpacity(t, 0.75), 1.2));
        drawSymbol(into, QRectF(width() / 2.0 - 10, 8, 20, 20), tvx::icon(page_), ink);
        into.setFont(f);
        into.setPen(ink);
        into.drawText(QRect(2, 32, width() - 4, 18), Qt::AlignCenter, text());
        if (live_) {
            into.setPen(Qt::NoPen);
            // The settings dot means that an output is running, not that something is on air, so
            // it has its own colour.
            into.setBrush(page_ == AppPage::settings ? Tally::ready() : Tally::onAir());
            into.drawEllipse(QRectF(width() - 7 - 8, 7, 8, 8));
        }
    });
}

PageBar::PageBar(AppController &controller, ViewSettings &settings, QWidget *parent)
    : QWidget(parent), c_(controller), settings_(settings)
{
    setObjectName(QStringLiteral("pageBar"));
    setFixedHeight(74);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    row->addStretch(1);
    // The index gives the shortcut's digit further down, so reordering allPages moves the keys as
    // well.
    for (size_t i = 0; i < allPages.size(); ++i) {
        const AppPage page = allPages[i];
        if (page == AppPage::settings) {
            auto *separator = new QWidget;
            separator->setFixedSize(1, 40);
            separator->setAutoFillBackground(true);
            QPalette pal = separator->palette();
            pal.setColor(QPalette::Window, secondaryLabel(this, 0.25));
            separator->setPalette(pal);
            row->addSpacing(6);
            row->addWidget(separator);
            row->addSpacing(6);
        }
        auto *button = new PageButton(page);
        // The vector only points at the buttons; the layout makes them children of the bar, which
        // deletes them.
        buttons_.push_back(button);
        row->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, [this, page] { settings_.setPage(page); });
        // Ctrl with a digit belongs to the graphics commands; pages take Alt.
        auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + int(i))), this);
        // Works wherever the focus is in the window, not just inside the bar.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, page] { settings_.setPage(page); });
    }
    row->addStretch(1);
    connect(&c_, &AppController::changed, this, &PageBar::refresh);
    connect(&settings_, &ViewSettings::changed, this, &PageBar::refresh);
    // No signal has come yet, so the first state is read here.
    refresh();
}

// Null when the bar has no button for the page.
PageButton *PageBar::button(AppPage page) const
{
    for (PageButton *b : buttons_)
        if (b->page() == page)
            return b;
    return nullptr;
}

void PageBar::refresh()
{
    // A stored text that names no page selects no button.
    const QString raw = settings_.pageRaw();
    for (PageButton *b : buttons_)
        b->setState(raw == rawValue(b->page()), pageIsLive(c_, b->page()));
}

} // namespace tvx
