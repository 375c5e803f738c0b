// The church switches, the push of the settings to the air, the verse cards
// and the countdown and announcements, on hand-driven clocks.

#include "church_support.h"

#include "church/Pix.h"
#include "church/web/WebSource.h"
#include "graphics/renderer/EditTarget.h"

#include <QClipboard>
#include <QGuiApplication>

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>

using namespace tvx;
using namespace tvx::test;

namespace {

// In these tests c->church() holds the settings and switches, while the fixture's church() gives
// the ChurchGraphics that are on air. Most tests change the first and check the second.
class Church : public ChurchFixture {
protected:
    // Two cards "A" and "B" (and more when asked), none on air.
    std::vector<QUuid> cards(int n = 2)
    {
        // A copy is edited and handed back whole; nothing changes until setSettings.
        ChurchSettings s = c->church().settings();
        // Drops the cards already there, so the ids returned match the stored list index for
        // index.
        s.verses.clear();
        std::vector<QUuid> ids;
        for (int i = 0; i < n; ++i) {
            Verse v;
            v.reference = QString(QChar('A' + i));
            v.text = "texto " + v.reference;
            s.verses.push_back(v);
            // The id belongs to the card from its creation and is copied with it, so it also fits
            // the stored one.
            ids.push_back(v.id);
        }
        c->church().setSettings(s);
        return ids;
    }
};

} // namespace

TEST_F(Church, PushCarriesTheLookAndTheTextOfTheCardOnAir)
{
    const auto ids = cards();
    c->churchController().showVerse(ids[0]);
    // Lets the card rise before the settings change, so a restarted fade would show a later start.
    advance(2);
    ChurchSettings s = c->church().settings();
    s.verses[0].text = "corrigido";
    s.theme.font = "Lato";
    s.versePlacement.y = 0.3;
    // Kept to compare its start: a push that faded the card in again would make a corrected typo
    // blink on air.
    const Fade before = church().verse;
    c->church().setSettings(s);
    EXPECT_EQ(church().verseText, "corrigido");
    EXPECT_EQ(church().theme.font, "Lato");
    EXPECT_DOUBLE_EQ(church().versePlacement.y, 0.3);
    EXPECT_DOUBLE_EQ(church().verse.start, before.start) << "no new fade";

    c->churchController().hideVerse();
    // The copy still holds the earlier font and placement, so this push differs in the text alone.
    s.verses[0].text = "fora do ar";
    c->church().setSettings(s);
    EXPECT_EQ(church().verseText, "corrigido") << "no card on air: the texts stay";
}

TEST_F(Church, DuringAVerseEditThePushKeepsTheLookButTheTextAndFadesGoOnAir)
{
    const auto ids = cards();
    c->churchController().showVerse(ids[0]);
    advance(2);
    // From here on, changes to the look go to the preview until the edit is finished.
    c->lowerThirdsController().beginEdit(EditTarget::verse);
    ChurchSettings s = c->church().settings();
    s.verses[0].text = "novo texto";
    s.theme.font = "Lato";
    // The countdown is not the thing being edited, so its settings pass straight to the air.
    s.countdown.title = "fora da edição";
    c->church().setSettings(s);
    EXPECT_EQ(church().verseText, "novo texto");
    EXPECT_NE(church().theme.font, "Lato");
    EXPECT_EQ(church().countdownSettings.title, "fora da edição");
    // The new font has to turn up in the preview, or the push would have lost it instead of
    // holding it back.
    EXPECT_EQ(c->renderer()->previewState().part<ChurchGraphics>().theme.font, "Lato");
    // Taking graphics off must work at once even in the middle of an edit, and the edit stays open
    // behind it.
    c->churchController().clearChurch();
    EXPECT_DOUBLE_EQ(church().verse.to, 0);
    EXPECT_EQ(c->liveEdit().editing(), EditTarget::verse) << "clearing commits no edit";
}

TEST_F(Church, SwitchFadeLengths)
{
    // Pointers to the switch and to its fade let one loop drive all the layers.
    struct Case {
        void (ChurchController::*toggle)();
        double transition;
        Fade ChurchGraphics::*fade;
        double length;
    };
    // Offering, announcements and countdown have a shortest fade: a transition of 0.2 becomes 0.7
    // for the offering and 0.6 for the countdown, while 1.5 is long enough to stand. Web and
    // lyrics take the transition as it is, even 0.
    const Case cases[] = {
        {&ChurchController::toggleOffering, 0.2, &ChurchGraphics::offering, 0.7},
        {&ChurchController::toggleOffering, 1.5, &ChurchGraphics::offering, 1.5},
        {&ChurchController::toggleAnnouncements, 0.3, &ChurchGraphics::announce, 0.6},
        {&ChurchController::toggleWeb, 0, &ChurchGraphics::web, 0},
        {&ChurchController::toggleLyrics, 0.4, &ChurchGraphics::lyrics, 0.4},
        {&ChurchController::toggleCountdown, 0.2, &ChurchGraphics::countdown, 0.6},
    };
    c->churchController().sendManualLyrics("letra");  // the lyrics layer comes on only with a text
    for (const Case &k : cases) {
        // Everything goes off first, so the toggle below always switches on. The lyrics text sent
        // before the loop survives this, or their case could not come on.
        c->churchController().clearChurch();
        advance(3);
        // Set before the toggle, because the fade takes its length at the moment of switching.
        c->lowerThirds().setTransition(k.transition);
        (c->churchController().*k.toggle)();
        const Fade f = church().*k.fade;
        EXPECT_DOUBLE_EQ(f.to, 1);
        EXPECT_DOUBLE_EQ(f.start, now());
        EXPECT_DOUBLE_EQ(f.duration, k.length);
        (c->churchController().*k.toggle)();
        // The second toggle turns the same layer off again.
        EXPECT_DOUBLE_EQ((church().*k.fade).to, 0);
    }
    EXPECT_DOUBLE_EQ(church().web.value(now()), 0) << "a transition of 0 switches at once";
}

TEST_F(Church, AnnouncementsNeedACardToComeOnButAlwaysGoOff)
{
    ChurchSettings s = c->church().settings();
    // Without a card there is nothing to rotate, so the switch has to refuse.
    s.announcements.clear();
    c->church().setSettings(s);
    c->churchController().toggleAnnouncements();
    EXPECT_FALSE(c->church().announceOn());
    EXPECT_DOUBLE_EQ(church().announce.to, 0);

    // The new card goes to the end of the list with sample texts and no picture.
    const QUuid id = c->churchController().addAnnouncement();
    EXPECT_EQ(c->church().settings().announcements.back().title, "Novo aviso");
    EXPECT_EQ(c->church().settings().announcements.back().body, "Escreva aqui o recado.");
    EXPECT_FALSE(c->church().settings().announcements.back().imagePath);
    c->churchController().toggleAnnouncements();
    EXPECT_TRUE(c->church().announceOn());
    // The rotation counts from this moment, so it begins with the first card.
    EXPECT_DOUBLE_EQ(church().announceStart, now());
    c->churchController().removeAnnouncement(id);
    EXPECT_FALSE(c->church().announceOn()) << "removing the last card takes the rotation off";
    EXPECT_DOUBLE_EQ(church().announce.to, 0);
    // An unknown id removes nothing and must not wake the rotation.
    c->churchController().removeAnnouncement(QUuid::createUuid());
    EXPECT_FALSE(c->church().announceOn());
}

TEST_F(Church, NextAnnouncementJumpsToTheStartOfTheCrossFade)
{
    // The setting, the time each card really takes, and the cross-fade at its end. One second is
    // raised to a period of 2 with a fade of 0.5; eight seconds stay 8 with 0.6.
    struct Case {
        double seconds, period, fade;
    };
    for (const Case &k : {Case{1, 2, 0.5}, Case{8, 8, 0.6}}) {
        c->churchController().clearChurch();
        ChurchSettings s = c->church().settings();
        s.announceSeconds = k.seconds;
        c->church().setSettings(s);
        c->churchController().toggleAnnouncements();
        // Jumping works by moving this start into the past, since the card shown follows from the
        // time elapsed since then.
        const double start = church().announceStart;
        // Half way through the first card, well before its cross-fade. With a period of 2 that is
        // 1 s in, and the jump makes it 1.5 by moving the start back half a second.
        advance(k.period * 0.5);
        c->churchController().nextAnnouncement();
        // The rotation now stands `fade` before the end of the first card.
        EXPECT_NEAR(now() - church().announceStart, k.period - k.fade, 1e-9) << k.seconds;
        // For the short period: 1.5 + 0.25 = 1.75 s, inside the fade that ends at 2.
        advance(k.fade / 2);
        c->churchController().nextAnnouncement(); // within the cross-fade: back to its start, no skip
        EXPECT_NEAR(now() - church().announceStart, k.period - k.fade, 1e-9) << k.seconds;
        // For the short period: 1.5 + 0.6 = 2.1 s, now on the second card, so the jump leads to 4
        // - 0.5 = 3.5 s.
        advance(k.fade + 0.1);
        c->churchController().nextAnnouncement(); // after it: on from the second card
        EXPECT_NEAR(now() - church().announceStart, 2 * k.period - k.fade, 1e-9) << k.seconds;
        EXPECT_LT(church().announceStart, start);
        // Off again, which the check after the loop relies on.
        c->churchController().toggleAnnouncements();
    }
    const double before = church().announceStart;
    c->churchController().nextAnnouncement();
    EXPECT_DOUBLE_EQ(church().announceStart, before) << "off air: nothing";
}

TEST_F(Church, ChangingCardsFadesOutThenRisesAgain)
{
    const auto ids = cards(3);
    // The drop takes 0.6 of the transition and the rise twice the transition, but at least 1 s: 2
    // gives 1.2 and 4, while 0 gives a drop of no length and a rise of 1 s.
    struct Case {
        double transition, out, in;
    };
    for (const Case &k : {Case{0.5, 0.3, 1.0}, Case{2, 1.2, 4.0}, Case{0, 0, 1.0}}) {
        // Each round begins with nothing on air, so the first card rises at once, with no drop
        // before it.
        c->churchController().hideVerse();
        advance(5);
        c->lowerThirds().setTransition(k.transition);
        c->churchController().showVerse(ids[0]);
        EXPECT_DOUBLE_EQ(church().verse.duration, k.in);
        advance(k.in + 0.1);
        c->churchController().showVerse(ids[1]);
        // The chosen card changes immediately, though the air still shows the old text. Controls
        // and air differ on purpose until the drop is over.
        EXPECT_EQ(c->church().verseOnID(), ids[1]);
        EXPECT_DOUBLE_EQ(church().verse.to, 0);
        EXPECT_DOUBLE_EQ(church().verse.duration, k.out);
        EXPECT_EQ(church().verseText, "texto A") << "the old card fades out";
        // Just past the drop, when the text is swapped and the rise begins. Swapping earlier would
        // show the new text on the old card's way out.
        advance(k.out + 0.01);
        EXPECT_EQ(church().verseText, "texto B");
        EXPECT_DOUBLE_EQ(church().verse.from, 0);
        EXPECT_DOUBLE_EQ(church().verse.to, 1);
        EXPECT_DOUBLE_EQ(church().verse.duration, k.in);
        advance(k.in + 0.1);
        c->churchController().hideVerse();
        // Going off uses the plain transition, not the shorter drop between two cards.
        EXPECT_DOUBLE_EQ(church().verse.duration, k.transition);
    }
}

TEST_F(Church, OnlyTheLastAskedCardComesUpAndHideCancelsIt)
{
    const auto ids = cards(3);
    // With a transition of 1 the drop lasts 0.6 s and the rise 2 s, so the 3 s below see the first
    // card fully up.
    c->lowerThirds().setTransition(1);
    c->churchController().showVerse(ids[0]);
    advance(3);
    c->churchController().showVerse(ids[1]);
    // The second card's rise is still 0.4 s away when the third is asked for. It must not fire,
    // and the wait begins again at 0.6.
    advance(0.2);
    c->churchController().showVerse(ids[2]);
    const double asked = now();
    int rises = 0;
    std::optional<double> riseAt;
    for (int i = 0; i < 200; ++i) {
        const Fade before = church().verse;
        advance(0.01);
        // Counts the moments at which the fade's goal turns to 1, so a rise that was replaced
        // shortly after would be caught too.
        if (church().verse.to == 1 && before.to != 1) {
            ++rises;
            riseAt = now();
        }
    }
    EXPECT_EQ(rises, 1);
    EXPECT_EQ(church().verseText, "texto C");
    ASSERT_TRUE(riseAt);
    // The clock moves in steps of 0.01, so the rise may be seen up to one step late.
    EXPECT_NEAR(*riseAt - asked, 0.6, 0.011);

    // The rise would come 0.6 s later; hiding in between must void it, and the 2 s below go well
    // past that time.
    c->churchController().showVerse(ids[0]);
    c->churchController().hideVerse();
    advance(2);
    EXPECT_FALSE(c->church().verseOnID());
    EXPECT_DOUBLE_EQ(church().verse.to, 0) << "the pending rise is cancelled";
    // A card that was asked for but never came up still counts as the last one, which toggleVerse
    // goes back to.
    EXPECT_EQ(c->church().lastVerseID(), ids[0]);
}

TEST_F(Church, TheSameCardAgainDropsAndRises)
{
    const auto ids = cards();
    c->churchController().showVerse(ids[0]);
    advance(3);
    c->churchController().showVerse(ids[0]);
    // The value is 0 right away: the same card waits for no drop, it falls at once and climbs
    // again from nothing.
    EXPECT_DOUBLE_EQ(church().verse.value(now()), 0);
    EXPECT_DOUBLE_EQ(church().verse.to, 1);
}

TEST_F(Church, SteppingStopsAtBothEndsAndToggleShowsTheLastCardStillThere)
{
    const auto ids = cards(3);
    c->churchController().nextVerse();
    EXPECT_FALSE(c->church().verseOnID()) << "no card on air: nothing";
    c->churchController().showVerse(ids[2]);
    // Already on the last card, so the step neither wraps round nor takes the card off.
    c->churchController().nextVerse();
    EXPECT_EQ(c->church().verseOnID(), ids[2]);
    c->churchController().previousVerse();
    EXPECT_EQ(c->church().verseOnID(), ids[1]);
    // The first of these two steps reaches the first card, the second has nowhere to go.
    c->churchController().previousVerse();
    c->churchController().previousVerse();
    EXPECT_EQ(c->church().verseOnID(), ids[0]);

    c->churchController().toggleVerse();
    EXPECT_FALSE(c->church().verseOnID());
    c->churchController().toggleVerse();
    EXPECT_EQ(c->church().verseOnID(), ids[0]) << "the last card again";
    c->churchController().removeVerse(ids[0]);
    EXPECT_FALSE(c->church().verseOnID()) << "removing the card on air takes it off";
    EXPECT_DOUBLE_EQ(church().verse.to, 0);
    EXPECT_EQ(c->church().settings().verses.size(), 2u);
    // The remembered card no longer exists, so the toggle has to check the list before using the
    // id.
    c->churchController().toggleVerse();
    EXPECT_EQ(c->church().verseOnID(), ids[1]) << "the last card is gone: the first one";
    // Removing a card that is not on air leaves the air alone.
    c->churchController().removeVerse(ids[2]);
    EXPECT_EQ(c->church().verseOnID(), ids[1]);
    const QUuid added = c->churchController().addVerse();
    EXPECT_EQ(c->church().settings().verses.back().id, added);
    EXPECT_EQ(c->church().settings().verses.back().reference, "Livro 1:1");
}

TEST_F(Church, ClearVoidsAPendingCardAndAPendingHide)
{
    const auto ids = cards();
    ChurchSettings s = c->church().settings();
    // A one-second countdown that hides 4 s after its end, so a hide is due 5 s after the start.
    s.countdown.minutes = 0;
    s.countdown.seconds = 1;
    s.countdown.hideAtEnd = true;
    c->church().setSettings(s);
    c->lowerThirds().setTransition(1);
    c->churchController().showVerse(ids[0]);
    advance(3);
    // Leaves a rise waiting for the end of the first card's drop, next to the countdown's waiting
    // hide.
    c->churchController().showVerse(ids[1]);
    c->churchController().startCountdown();
    c->churchController().clearChurch();
    const double cleared = now();
    // Longer than both waits, so either one would have fired by now had the clear not voided it.
    advance(8);
    EXPECT_FALSE(c->church().verseOnID());
    EXPECT_DOUBLE_EQ(church().verse.to, 0);
    // A late stop would begin a new fade and move this start past the moment of the clear.
    EXPECT_DOUBLE_EQ(church().countdown.start, cleared) << "no later stop";
    for (double v : {church().lyrics.to, church().web.to, church().announce.to, church().offering.to})
        EXPECT_DOUBLE_EQ(v, 0);
}

TEST_F(Church, CountdownHidesFourSecondsAfterItsEnd)
{
    ChurchSettings s = c->church().settings();
    s.countdown.minutes = 0;
    s.countdown.seconds = 10;
    s.countdown.hideAtEnd = true;
    c->church().setSettings(s);
    // The countdown's end is a wall clock time, unlike the fades, which are measured with now().
    const double started = wall;
    c->churchController().startCountdown();
    EXPECT_DOUBLE_EQ(c->church().countdownEnd(), started + 10);
    // The air carries the end itself rather than the seconds left, so it needs no new push while
    // counting.
    EXPECT_DOUBLE_EQ(church().countdownEnd, started + 10);
    // The hide is due at 10 + 4 = 14 s; the checks stand 0.1 s on either side of it.
    advance(13.9);
    EXPECT_TRUE(c->church().countdownOn());
    advance(0.2);
    EXPECT_FALSE(c->church().countdownOn());

    // Adding a minute after 5 s moves the hide to 74 s after the start.
    c->churchController().startCountdown();
    const double second = wall;
    advance(5);
    c->churchController().addCountdownTime(60);
    EXPECT_NEAR(c->church().countdownEnd(), second + 70, 1e-3);
    // 5 + 68.9 = 73.9 s after the start, just short of the new hide. The old one at 14 s has long
    // passed without effect.
    advance(68.9);
    EXPECT_TRUE(c->church().countdownOn());
    advance(0.2);
    EXPECT_FALSE(c->church().countdownOn());

    // A stop and a new start in between: only the newest hide counts.
    c->churchController().startCountdown();
    advance(5);
    c->churchController().stopCountdown();
    c->churchController().startCountdown();
    const double third = wall;
    // This is 14.5 s after the earlier start, past its hide at 14, but only 9.5 s into the new
    // one.
    advance(9.5);
    EXPECT_TRUE(c->church().countdownOn()) << "the first start's hide is void";
    // Brings the new countdown to 14.1 s, just after its own hide.
    advance(14 - 9.5 + 0.1);
    EXPECT_FALSE(c->church().countdownOn());
    EXPECT_NEAR(wall - third, 14.1, 0.01);
}

TEST_F(Church, AddingTimeAfterZeroCountsFromNowAndAStartWhileOnOnlyMovesTheEnd)
{
    ChurchSettings s = c->church().settings();
    s.countdown.minutes = 0;
    s.countdown.seconds = 10;
    c->church().setSettings(s);
    c->churchController().startCountdown();
    // Kept to show that a start while the countdown is on does not fade it in again.
    const Fade fade = church().countdown;
    // Five seconds past zero, with the countdown still on air.
    advance(15);
    c->churchController().addCountdownTime(60);
    // Counted from the old end, the minute would leave only 55 s.
    EXPECT_DOUBLE_EQ(c->church().countdownEnd(), wall + 60);
    // Sets the full 10 s again from now, whatever was left.
    c->churchController().startCountdown();
    EXPECT_NEAR(c->church().countdownEnd(), wall + 10, 1e-3);
    EXPECT_DOUBLE_EQ(church().countdown.start, fade.start) << "no second fade";

    // 10 s left, minus 30: the end is 20 s past, and the hide 4 s from now.
    s.countdown.hideAtEnd = true;
    c->church().setSettings(s);
    c->churchController().startCountdown();
    // The end plus 4 s would already lie 16 s in the past, so the wait has to count from now, or
    // the countdown would vanish at once.
    c->churchController().addCountdownTime(-30);
    EXPECT_NEAR(c->church().countdownEnd(), wall - 20, 1e-3);
    advance(3.9);
    EXPECT_TRUE(c->church().countdownOn());
    advance(0.2);
    EXPECT_FALSE(c->church().countdownOn());
    c->churchController().addCountdownTime(5);
    // The end has not moved; it is the clock that went on by 3.9 + 0.2 = 4.1 s.
    EXPECT_NEAR(c->church().countdownEnd(), wall - 20 - 4.1, 1e-3) << "off: nothing";
}

TEST_F(Church, CountdownToATimeOfDayUsesTheWallClock)
{
    ChurchSettings s = c->church().settings();
    s.countdown.mode = CountdownMode::untilTime;
    s.countdown.targetTime = "23:59";
    c->church().setSettings(s);
    c->churchController().startCountdown();
    // The wall clock is in seconds and QDateTime wants milliseconds. Asking endDate with the same
    // moment gives the value the controller should have reached.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(wall * 1000));
    EXPECT_NEAR(c->church().countdownEnd(), s.countdown.endDate(from).toMSecsSinceEpoch() / 1000.0, 1e-3);
    EXPECT_GT(c->church().countdownEnd(), wall);
}

TEST_F(Church, ChoosingPicturesStoresThemAndAPanelCancelChangesNothing)
{
    // The chooser reads this when it is called, so the test can change the answer between calls.
    // Empty stands for a cancelled panel.
    std::optional<QString> answer;
    QStringList messages;
    c->imageChooser = [&](const QString &message) {
        messages << message;
        return answer;
    };
    // A cancel has to leave this number as it is, as nothing was changed that needs saving.
    const int before = c->saveGeneration();
    c->churchController().chooseCountdownBackground();
    EXPECT_EQ(c->saveGeneration(), before);
    answer = "/fotos/fundo.png";
    c->churchController().chooseCountdownBackground();
    EXPECT_EQ(c->church().settings().countdown.bgImagePath, "/fotos/fundo.png");
    // The id is looked up before the panel opens, so the count stays at the two background panels.
    c->churchController().chooseAnnouncementImage(QUuid::createUuid());
    EXPECT_EQ(messages.size(), 2) << "an unknown card shows no panel";
    const QUuid id = c->church().settings().announcements.front().id;
    c->churchController().chooseAnnouncementImage(id);
    EXPECT_EQ(c->church().settings().announcements.front().imagePath, "/fotos/fundo.png");
    EXPECT_EQ(messages.last(), "Imagem do aviso (arte, foto ou cartaz)");
}

namespace {

// A complete set of fields from which a payment text can be built; the tests spoil or change one
// thing at a time.
OfferingSettings payable()
{
    OfferingSettings o;
    o.pixKeyType = PixKeyType::email;
    o.pixKey = "tesouraria@igreja.org.br";
    o.pixName = "Igreja Batista Central";
    o.pixCity = "Campinas";
    return o;
}

class Offering : public ChurchFixture {
protected:
    // Goes through setSettings like any other change, so the QR and its problem text are worked
    // out on the way.
    void setOffering(const OfferingSettings &o)
    {
        ChurchSettings s = c->church().settings();
        s.offering = o;
        c->church().setSettings(s);
    }
    // Qt gives a newly built image a new key and copies keep theirs, so an equal key means the QR
    // was not built again.
    qint64 qrKey() const { return church().offeringQR.cacheKey(); }
};

} // namespace

TEST_F(Offering, TheQRIsBuiltOnlyWhenThePaymentTextChanges)
{
    OfferingSettings o = payable();
    setOffering(o);
    ASSERT_FALSE(church().offeringQR.isNull());
    // The key is the payment text itself, which is what decides whether the QR must be rebuilt.
    EXPECT_EQ(c->churchController().offeringQRKey(), *Pix::payload(o));
    EXPECT_TRUE(c->church().offeringProblem().isEmpty());
    const qint64 first = qrKey();

    // None of these three is part of the payment text.
    o.title = "OFERTA MISSIONÁRIA";
    o.message = "Outro recado";
    o.layout = OfferingLayout::side;
    setOffering(o);
    EXPECT_EQ(qrKey(), first) << "same payment text: no rebuild";
    EXPECT_EQ(church().offeringSettings.title, "OFERTA MISSIONÁRIA");

    o.pixAmount = 25;
    setOffering(o);
    EXPECT_NE(qrKey(), first);
    // The amount as the PIX text writes it: field 54, length 05, value 25.00.
    EXPECT_TRUE(c->churchController().offeringQRKey().contains("540525.00"));

    // The QR is dropped and the key emptied with it. With the old key left in place, going back to
    // PIX would find the same text and build nothing.
    o.qrSource = OfferingQRSource::image;
    setOffering(o);
    EXPECT_TRUE(church().offeringQR.isNull());
    EXPECT_EQ(c->churchController().offeringQRKey(), "");
    o.qrSource = OfferingQRSource::pix;
    setOffering(o);
    EXPECT_FALSE(church().offeringQR.isNull()) << "back to PIX with the same text rebuilds";
}

// An output thread reading the air never sees new payment settings beside
// the QR of other ones: they reach it in one write.
TEST_F(Offering, NewPaymentSettingsReachAirWithTheirQR)
{
    // The two differ in the amount alone, so each has its own payment text and its own QR.
    OfferingSettings a = payable();
    OfferingSettings b = payable();
    b.pixAmount = 10;
    std::atomic<bool> done = false;
    // Only the reader touches this until the join, so it needs no lock.
    std::map<qint64, std::set<double>> amountsByQR;
    std::thread reader([&] {
        while (!done) {
            // One snapshot for both values. Two reads could fall on either side of a write and mix
            // them by themselves.
            const ChurchGraphics g = c->renderer()->snapshot().part<ChurchGraphics>();
            amountsByQR[g.offeringQR.cacheKey()].insert(g.offeringSettings.pixAmount);
        }
    });
    // Even rounds set b and odd ones a, so each round changes the amount and forces a new QR.
    for (int i = 0; i < 60; ++i)
        setOffering(i % 2 ? a : b);
    // Has to come before the join, or the reader would never leave its loop.
    done = true;
    reader.join();
    for (const auto &[qr, amounts] : amountsByQR)
        EXPECT_EQ(amounts.size(), 1u) << "one QR shown with two amounts";
}

TEST_F(Offering, ARefusedPaymentLeavesNoQROnAirAndSaysWhy)
{
    OfferingSettings o = payable();
    setOffering(o);
    ASSERT_FALSE(church().offeringQR.isNull());
    // Two unusable keys, then a good key with a bad amount. NaN needs its own case because it
    // compares false with everything, so a plain test for a negative amount would let it through.
    const struct {
        PixKeyType type;
        QString key;
        double amount;
        QString problemHas;
    } cases[] = {
        {PixKeyType::cpf, "1234", 0, "curta"},
        {PixKeyType::phone, "+55 11", 0, "telefone"},
        {PixKeyType::email, "ofertas@igreja.org.br", -5, "valor"},
        {PixKeyType::email, "ofertas@igreja.org.br", std::nan(""), "valor"},
    };
    for (const auto &k : cases) {
        o = payable();
        // Puts a good QR on air first, so that each case proves its removal and not the leftovers
        // of the one before.
        setOffering(o);
        o.pixKeyType = k.type;
        o.pixKey = k.key;
        o.pixAmount = k.amount;
        setOffering(o);
        EXPECT_TRUE(church().offeringQR.isNull()) << k.key.toStdString();
        EXPECT_EQ(c->churchController().offeringQRKey(), "");
        EXPECT_TRUE(c->church().offeringProblem().contains(k.problemHas)) << c->church().offeringProblem().toStdString();
    }
    // A good payment after the refusals brings the QR back and clears the problem.
    setOffering(payable());
    EXPECT_FALSE(church().offeringQR.isNull());
    EXPECT_TRUE(c->church().offeringProblem().isEmpty());
}

TEST_F(Offering, CopyPutsThePaymentTextOnTheClipboardOrTellsWhyNot)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    OfferingSettings o = payable();
    o.qrSource = OfferingQRSource::none;  // copying does not depend on the QR
    setOffering(o);
    c->churchController().copyPixPayload();
    EXPECT_EQ(clipboard->text(), *Pix::payload(o));
    EXPECT_FALSE(c->errorMessage());

    // A known text that has to survive the refused copy; an emptied clipboard would be just as
    // wrong as a bad payment text.
    clipboard->setText("recado anterior");
    o.pixKeyType = PixKeyType::cpf;
    o.pixKey = "123.4";
    setOffering(o);
    c->churchController().copyPixPayload();
    EXPECT_EQ(clipboard->text(), "recado anterior");
    ASSERT_TRUE(c->errorMessage());
    // The message says both that nothing was copied and why.
    EXPECT_TRUE(c->errorMessage()->contains("não foi copiado"));
    EXPECT_TRUE(c->errorMessage()->contains("A chave PIX é curta demais."));
}

TEST_F(Offering, PickersStoreTheImageAndReadAReplacedFileAgain)
{
    const QString folder = freshFolder("ofertas");
    const QString path = folder + "/qr.png";
    // A failed save leaves just this lambda, not the test, and is still reported as a failure.
    auto writeImage = [&](QColor colour) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path));
    };
    std::optional<QString> answer;
    QStringList messages;
    c->imageChooser = [&](const QString &message) {
        messages << message;
        return answer;
    };
    setOffering(payable());
    // Taken after the settings were stored, so it measures the panels alone.
    const int saves = c->saveGeneration();
    c->churchController().chooseOfferingQRImage();
    c->churchController().chooseOfferingBackground();
    EXPECT_EQ(c->saveGeneration(), saves) << "cancelled panels change nothing";
    EXPECT_EQ(c->church().settings().offering, payable());
    EXPECT_EQ(messages, QStringList({"Imagem do QR Code (PNG ou JPG)", "Imagem de fundo das ofertas em tela cheia"}));

    writeImage(Qt::red);
    // Loads the red picture into the renderer first; without this the blue check further down
    // would prove nothing.
    EXPECT_EQ(c->renderer()->image(path).pixelColor(0, 0), QColor(Qt::red));
    // The file changes on disk under the same path, and nobody tells the renderer.
    writeImage(Qt::blue);
    answer = path;
    // Choosing stores the path, switches the source to the image and makes the renderer read the
    // file afresh, even though the path is one it knows.
    c->churchController().chooseOfferingQRImage();
    const OfferingSettings &o = c->church().settings().offering;
    EXPECT_EQ(o.qrImagePath, path);
    EXPECT_EQ(o.qrSource, OfferingQRSource::image);
    EXPECT_TRUE(church().offeringQR.isNull()) << "the PIX QR leaves the air";
    EXPECT_EQ(c->renderer()->image(path).pixelColor(0, 0), QColor(Qt::blue)) << "a file replaced under its name";
    c->churchController().chooseOfferingBackground();
    EXPECT_EQ(c->church().settings().offering.bgImagePath, path);
    EXPECT_GT(c->saveGeneration(), saves);
}

namespace {
// Gives the fixture the real web source. The constructor runs before SetUp, so the factory is in
// place by then.
class ChurchWithBrowser : public Church {
protected:
    ChurchWithBrowser() { webPage = &WebSource::make; }
};
} // namespace

TEST_F(ChurchWithBrowser, ThePushHandsTheWebSettingsOverAndTheSwitchPreparesThePage)
{
    ChurchSettings s = c->church().settings();
    s.web.width = 1280;
    s.web.css = "body { color: red }";
    c->church().setSettings(s);
    // The source gets the settings even while the page is off air.
    EXPECT_EQ(c->webSource().settings(), s.web);
    EXPECT_FALSE(c->webSource().capturing()) << "a push never starts the page";

    c->churchController().toggleWeb();
    EXPECT_TRUE(c->church().webOn());
    // No address was set, so the status asks for one, yet the source already counts as capturing.
    EXPECT_EQ(c->webSource().status(), "Informe o endereço da página");
    EXPECT_TRUE(c->webSource().capturing());
    c->churchController().toggleWeb();
    // Only the layer fades out, so the page does not have to start afresh when it is switched on
    // again.
    EXPECT_TRUE(c->webSource().capturing()) << "off air, the page keeps capturing";
}
