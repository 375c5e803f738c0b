/*
 * Builds the operator's page: six toggle buttons above two scrolling cards, one for lyrics and one
 * for verses. The constructor fills a local table of titles, shortcuts, state tests and actions,
 * and turns each row into an `ActionButton` bound to `ChurchState::changed`. Clicks go to the
 * controller, while the lit state is read back from the church state, so the view keeps no on/off
 * flags of its own. `placeButtons` owns the grid positions; it runs once after the buttons exist
 * and again on each resize.
 */
#include "church-screens/ChurchOperationView.h"

#include "church-screens/LyricsTab.h"
#include "church-screens/VersesTab.h"
#include "controller/AppController.h"
#include "widgets/ActionButton.h"
#include "widgets/OpCard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include <functional>

namespace tvx {

namespace {
// Wraps `content` in a padded, vertically scrolling area. The area comes back without a parent, so
// the caller must place it in one; `setWidget` has already given it ownership of the holder and
// the content.
QScrollArea *scrolled(QWidget *content)
{
    auto *holder = new QWidget;
    auto *pad = new QVBoxLayout(holder);
    pad->setContentsMargins(12, 12, 12, 12);
    pad->addWidget(content);
    auto *area = new QScrollArea;
    area->setWidget(holder);
    // The holder follows the viewport's width, which matters because the horizontal bar is off:
    // content that cannot shrink would be cut at the side.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return area;
}
} // namespace

ChurchOperationView::ChurchOperationView(AppController &c, QColor tint, QWidget *parent) : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    struct Setup {
        const char *title, *keys, *icon;
        std::function<bool()> lit;
        std::function<void()> action;
    };
    // The lambdas capture these pointers by value because they run long after the constructor
    // returns. The controller and its church state must therefore outlive the buttons.
    AppController *ctl = &c;
    const ChurchState *church = &c.church();
    const Setup setups[] = {
        {"Contagem", "Ctrl+Alt+C", "timer", [church] { return church->countdownOn(); },
         [ctl] { ctl->church().countdownOn() ? ctl->stopCountdown() : ctl->startCountdown(); }},
        {"Letras", "Ctrl+Alt+L", "music.note", [church] { return church->lyricsOn(); }, [ctl] { ctl->toggleLyrics(); }},
        {"Fonte web", "Ctrl+Alt+B", "globe", [church] { return church->webOn(); }, [ctl] { ctl->toggleWeb(); }},
        {"Avisos", "Ctrl+Alt+A", "rectangle.stack", [church] { return church->announceOn(); },
         [ctl] { ctl->toggleAnnouncements(); }},
        {"Ofertas", "Ctrl+Alt+O", "qrcode", [church] { return church->offeringOn(); }, [ctl] { ctl->toggleOffering(); }},
        {"Versículo", "Ctrl+Alt+V", "book", [church] { return church->verseOnID().has_value(); },
         [ctl] { ctl->toggleVerse(); }},
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    buttonGrid_ = grid;
    for (const Setup &s : setups) {
        auto *b = new ActionButton({QString::fromUtf8(s.title), QString::fromUtf8(s.keys), QString::fromLatin1(s.icon),
                                    tint, false, 56},
                                   s.action);
        b->setMinimumWidth(130);
        b->follow(church, &ChurchState::changed, s.lit);
        buttons_.push_back(b);
    }
    placeButtons();
    stack->addLayout(grid);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    lyrics_ = new LyricsTab(c, LyricsTab::Part::live);
    verses_ = new VersesTab(c);
    cards->addWidget(new OpCard(QStringLiteral("Letras agora"), scrolled(lyrics_)), 1);
    cards->addWidget(new OpCard(QStringLiteral("Versículos"), scrolled(verses_)), 1);
    stack->addLayout(cards, 1);
}

void ChurchOperationView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

// One row of six where they fit whole, else two rows of three.
void ChurchOperationView::placeButtons()
{
    // Width needed for one row: five gaps, the side margins, and for each button the larger of its
    // set minimum and its hint. With six buttons at 130 and gaps of 10 that is 830, so a width of
    // 829 gives three columns.
    int oneRow = 5 * buttonGrid_->spacing() + contentsMargins().left() + contentsMargins().right();
    for (ActionButton *b : buttons_)
        oneRow += std::max(b->minimumWidth(), b->minimumSizeHint().width());
    const int columns = width() >= oneRow ? 6 : 3;
    // Most resizes don't cross the limit, and leaving here spares them a rebuilt grid.
    if (columns == buttonColumns_)
        return;
    buttonColumns_ = columns;
    // Takes the buttons out of the layout without deleting them; they must leave their old cells
    // before they get new ones.
    for (ActionButton *b : buttons_)
        buttonGrid_->removeWidget(b);
    // Button 4 lands in row 0, column 4 with six columns, and in row 1, column 1 with three.
    for (int i = 0; i < int(buttons_.size()); ++i)
        buttonGrid_->addWidget(buttons_[size_t(i)], i / columns, i % columns);
}

// Finds a button by its exact Portuguese title from the constructor's table, such as "Letras";
// null when none matches, so callers must check.
ActionButton *ChurchOperationView::button(const QString &title) const
{
    for (ActionButton *b : buttons_)
        if (b->look().title == title)
            return b;
    return nullptr;
}

} // namespace tvx
