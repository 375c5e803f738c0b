/*
 * Lays out the media page: the now-playing bar, a row of on-air buttons, and the player and
 * commercials in two cards of equal width. The buttons call the controller directly and do not
 * change their own state; their light and the pause button's title follow the media state's change
 * signal. A click therefore shows only once the state has really changed.
 */
#include "media/views/MediaOperationView.h"

#include "controller/MediaController.h"
#include "media/views/AdsTab.h"
#include "media/views/NowPlayingBar.h"
#include "media/views/PlayerTab.h"
#include "widgets/ActionRow.h"
#include "widgets/OpCard.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tvx {

namespace {

// Over the card's own background.
QWidget *scrolled(QWidget *content)
{
    QScrollArea *scroll = scrolledCardContent(content);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

} // namespace

// The controller is kept by reference and its address is captured by the button callbacks, so it
// has to outlive this page.
MediaOperationView::MediaOperationView(MediaController &c, QColor tint, QWidget *parent) : QWidget(parent), c_(c)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    bar_ = new NowPlayingBar(c_);
    stack->addWidget(bar_);
    stack->addWidget(actionRow(tint));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    player_ = new PlayerTab(c_);
    ads_ = new AdsTab(c_);
    cards->addWidget(new OpCard(QString(), scrolled(player_)), 1);
    cards->addWidget(new OpCard(QString(), scrolled(ads_)), 1);
    stack->addLayout(cards, 1);
}

QWidget *MediaOperationView::actionRow(QColor tint)
{
    auto *row = new ActionRow;
    // A local pointer, captured by value, so the callbacks stay valid after this function has
    // returned.
    MediaController *c = &c_;
    struct Setup {
        ActionButton::Look look;
        std::function<bool()> lit;
        std::function<void()> action;
    };
    // The pause entry has to stay first, because the code below picks it by position. An empty lit
    // function means the button never follows a lit state. Mídia and Intervalo can be lit
    // together: while a commercial is on air, both of their conditions hold.
    const std::vector<Setup> setups{
        {{QStringLiteral("Pausar"), QStringLiteral("Ctrl+Shift+P"), QStringLiteral("pause.fill"), tint, false, 64},
         {},
         [c] { c->toggleMediaPause(); }},
        {{QStringLiteral("Mídia"), QStringLiteral("Ctrl+7"), QStringLiteral("play.rectangle"), tint, false, 64},
         [c] { return c->state().onAir(); },
         [c] { c->toggleMediaOnAir(); }},
        {{QStringLiteral("Intervalo"), QStringLiteral("comerciais"), QStringLiteral("megaphone"), tint, false, 64},
         [c] { return c->state().onAir() && c->state().playingFromAds(); },
         [c] { c->startAdBreak(); }},
        {{QStringLiteral("Patrocínio"), QStringLiteral("Ctrl+8"), {}, tint, false, 64},
         [c] { return c->state().sponsorsOn(); },
         [c] { c->toggleSponsors(); }},
        {{QStringLiteral("Tela em L"), QStringLiteral("Ctrl+9"), {}, tint, false, 64},
         [c] { return c->state().lframeOn(); },
         [c] { c->toggleLFrame(); }},
    };
    for (const Setup &setup : setups) {
        ActionButton *button = row->add(setup.look, setup.action);
        if (setup.lit)
            button->follow(&c_.state(), &MediaState::changed, setup.lit);
    }
    buttons_ = row;
    // The pause button names what a click does next.
    ActionButton *pause = row->buttons().front();
    // Starts from the button's current look and replaces just title and icon, so shortcut, tint
    // and size stay as they were set up.
    const auto follow = [pause, c] {
        const bool paused = c->state().paused();
        ActionButton::Look look = pause->look();
        look.title = paused ? QStringLiteral("Continuar") : QStringLiteral("Pausar");
        look.icon = paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
        // The state publishes many changes that have nothing to do with pausing; comparing titles
        // avoids setting the same look again for each of them. Title and icon change together, so
        // the title is enough to compare.
        if (look.title != pause->look().title)
            pause->setLook(look);
    };
    // The pause button is the connection's context, so the connection ends with it and the
    // captured pointer is not used after that.
    connect(&c_.state(), &MediaState::changed, pause, follow);
    return row;
}

ActionButton *MediaOperationView::button(const QString &title) const { return buttons_->button(title); }

} // namespace tvx
