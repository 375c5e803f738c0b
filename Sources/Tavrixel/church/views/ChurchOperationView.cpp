/*
 * Lays out the operator's page: a row of on-air buttons above two cards, one with the live part of
 * the lyrics tab and one with the verses. The buttons come from a local table that pairs a test of
 * the church state with a controller toggle. A click goes to the controller, and the lit look
 * comes back through the state's change signal, so a button also follows changes made elsewhere.
 */
#include "church/views/ChurchOperationView.h"

#include "church/views/LyricsTab.h"
#include "church/views/VersesTab.h"
#include "controller/ChurchController.h"
#include "widgets/ActionRow.h"
#include "widgets/OpCard.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace tvx {

ChurchOperationView::ChurchOperationView(ChurchController &c, QColor tint, QWidget *parent) : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    struct Setup {
        const char *title, *keys, *icon;
        std::function<bool()> lit;
        std::function<void()> action;
    };
    // The lambdas below outlive this constructor, so they capture these pointers by value rather
    // than the reference parameter; the controller and its state must outlive the view.
    ChurchController *ctl = &c;
    const ChurchState *church = &c.state();
    // One row per button. Titles hold accented letters and are decoded as UTF-8; they are also
    // what button() is asked for.
    const Setup setups[] = {
        {"Contagem", "Ctrl+Alt+C", "timer", [church] { return church->countdownOn(); },
         [ctl] { ctl->toggleCountdown(); }},
        {"Letras", "Ctrl+Alt+L", "music.note", [church] { return church->lyricsOn(); }, [ctl] { ctl->toggleLyrics(); }},
        {"Fonte web", "Ctrl+Alt+B", "globe", [church] { return church->webOn(); }, [ctl] { ctl->toggleWeb(); }},
        {"Avisos", "Ctrl+Alt+A", "rectangle.stack", [church] { return church->announceOn(); },
         [ctl] { ctl->toggleAnnouncements(); }},
        {"Ofertas", "Ctrl+Alt+O", "qrcode", [church] { return church->offeringOn(); }, [ctl] { ctl->toggleOffering(); }},
        {"Versículo", "Ctrl+Alt+V", "book", [church] { return church->verseOnID().has_value(); },
         [ctl] { ctl->toggleVerse(); }},
    };
    buttons_ = new ActionRow(130);
    for (const Setup &s : setups) {
        ActionButton *b = buttons_->add({QString::fromUtf8(s.title), QString::fromUtf8(s.keys),
                                         QString::fromLatin1(s.icon), tint, false, 64},
                                        s.action);
        b->follow(church, &ChurchState::changed, s.lit);
    }
    stack->addWidget(buttons_);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    // The live part leaves out the connection and style groups.
    lyrics_ = new LyricsTab(c, LyricsTab::Part::live);
    verses_ = new VersesTab(c);
    cards->addWidget(new OpCard(QStringLiteral("Letras agora"), scrolledCardContent(lyrics_)), 1);
    cards->addWidget(new OpCard(QStringLiteral("Versículos"), scrolledCardContent(verses_)), 1);
    stack->addLayout(cards, 1);
}

ActionButton *ChurchOperationView::button(const QString &title) const { return buttons_->button(title); }

} // namespace tvx
