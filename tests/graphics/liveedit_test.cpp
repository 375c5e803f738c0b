/*
 * Checks the editing of a graphic's look while the show is on air. Opening an edit freezes the
 * look on air and keeps a backup; changes then reach only the settings and the preview, until
 * applying puts them on air or cancelling restores the backup. rowFor supplies, for each edit
 * target, one change and two functions that write the look as bytes, so the same parameterised
 * tests run over the whole list of targets. The LiveEdit tests cover what surrounds an edit:
 * takes, toggles, a second edit, a new show, and the samples and start times staged for the
 * preview. Tests move time on with advance().
 */
#include "AppControllerTestAccess.h"
#include "church/ChurchGraphics.h"
#include "church/drawing/ChurchEditLook.h"
#include "ltops_support.h"

#include "controller/ChurchController.h"
#include "graphics/renderer/EditTarget.h"
#include "media/MediaGraphics.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

using namespace tvx;
using tvx::test::ControllerFixture;

namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal bytes whatever the order of
// insertion.
QByteArray bytes(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// No value becomes JSON null, which keeps a missing path distinct from an empty one.
QJsonValue optionalText(const std::optional<QString> &s) { return s ? QJsonValue(*s) : QJsonValue(); }

// Keeps the order of the list, so styles that merely change places count as a change.
QJsonArray stylesJson(const std::vector<LTStyle> &styles)
{
    QJsonArray a;
    for (const LTStyle &s : styles)
        a.append(s.toJson());
    return a;
}

// What makes up each target's look, on air and in the controller's settings,
// and one change of it.
struct Row {
    // Makes the edit through the controller's setters, as a change of the look while the edit is
    // open.
    std::function<void(AppController &)> change;
    // Takes a state as its argument so that one function reads both the air and the preview.
    std::function<QByteArray(const GraphicsState &)> onAir; // empty: nothing on air yet
    // Its bytes may use other keys than onAir's, so compare settings only with settings and on-air
    // bytes only with on-air bytes.
    std::function<QByteArray(const AppController &)> settings;
};

// The sponsor box's or the L-frame's look changed; `salt` makes each version different.
MediaSettings mediaLook(MediaSettings s, EditTarget t, int salt)
{
    // Touches only the fields of the one target, so calls can be chained to change both looks, as
    // SetUp does. Salt 1 gives the clean style and 3 + 1 = 4 seconds, salt 2 the glass style and 5
    // seconds. Any target other than sponsors is treated as the L-frame.
    if (t == EditTarget::sponsors) {
        s.sponsors = {QStringLiteral("/logos/%1.png").arg(salt)};
        s.sponsorSeconds = 3 + salt;
        s.sponsorPlacement = {0.5, 0.1 * salt, 1};
        s.sponsorLabel = QStringLiteral("APOIO %1").arg(salt);
        s.sponsorStyle = salt % 2 ? SponsorStyle::clean : SponsorStyle::glass;
    } else {
        s.lframe.size = 0.2 + 0.01 * salt;
        s.lframe.bottomText = QStringLiteral("Base %1").arg(salt);
    }
    return s;
}

// Reads the renderer's copy of the look, not the settings, in the same fields that mediaLook
// changes.
QJsonObject mediaOnAir(EditTarget t, const MediaGraphics &g)
{
    if (t == EditTarget::lframe)
        return g.l.toJson();
    return {{"paths", QJsonArray::fromStringList(g.sponsorPaths)}, {"seconds", g.sponsorSeconds},
            {"place", g.sponsorPlacement.toJson()}, {"label", g.sponsorLabel}, {"clean", g.sponsorStyle == SponsorStyle::clean}};
}

// Every church look changed at once; `salt` makes each version different.
ChurchSettings churchLook(ChurchSettings s, int salt)
{
    // The theme is part of what each church target is compared by, so it has to change with the
    // salt as well.
    s.theme.font = QStringLiteral("Fonte %1").arg(salt);
    s.theme.accentColor = {0.1 * salt, 0.2, 0.3, 1};
    s.lyrics.fontSize = 40 + salt;
    s.versePlacement = {0.5, 0.1 * salt, 1};
    s.countdown.title = QStringLiteral("Começa em %1").arg(salt);
    Announcement a;
    a.title = QStringLiteral("Aviso %1").arg(salt);
    // Replaces the list, leaving a single announcement whatever was there.
    s.announcements = {a};
    s.announceSeconds = 5 + salt;
    s.announcePlacement = {0.1 * salt, 0.8, 1};
    s.offering.title = QStringLiteral("Ofertas %1").arg(salt);
    return s;
}

// The target's part of the church look, as (on-air field, settings field) texts.
QJsonObject churchOnAir(EditTarget t, const ChurchGraphics &g)
{
    // The theme goes in for each target, so even a verse edit is required to keep the theme off
    // air until it is applied.
    QJsonObject o{{"theme", g.theme.toJson()}};
    switch (t) {
    case EditTarget::verse: o.insert("place", g.versePlacement.toJson()); break;
    case EditTarget::announce:
        o.insert("list", json::toArray(g.announcements));
        o.insert("seconds", g.announceSeconds);
        o.insert("place", g.announcePlacement.toJson());
        break;
    case EditTarget::countdown: o.insert("countdown", g.countdownSettings.toJson()); break;
    case EditTarget::offering: o.insert("offering", g.offeringSettings.toJson()); break;
    // Lyrics and churchLook share this case: both are judged by the lyrics style together with the
    // theme.
    default: o.insert("lyrics", g.lyricsStyle.toJson()); break;
    }
    return o;
}

// The settings counterpart of churchOnAir. The two switches must cover the same targets, or a
// change could be seen on one side and missed on the other.
QJsonObject churchSettings(EditTarget t, const ChurchSettings &s)
{
    QJsonObject o{{"theme", s.theme.toJson()}};
    switch (t) {
    case EditTarget::verse: o.insert("place", s.versePlacement.toJson()); break;
    case EditTarget::announce:
        o.insert("list", json::toArray(s.announcements));
        o.insert("seconds", s.announceSeconds);
        o.insert("place", s.announcePlacement.toJson());
        break;
    case EditTarget::countdown: o.insert("countdown", s.countdown.toJson()); break;
    case EditTarget::offering: o.insert("offering", s.offering.toJson()); break;
    default: o.insert("lyrics", s.lyrics.toJson()); break;
    }
    return o;
}

// Cuts the settings down to one target's fields, so that a change elsewhere in them cannot count.
// A key the document lacks yields an undefined value, which insert leaves out without complaint,
// so the names must match the stored ones exactly.
QByteArray keysOf(const QJsonObject &doc, const QStringList &keys)
{
    QJsonObject o;
    for (const QString &k : keys)
        o.insert(k, doc.value(k));
    return bytes(o);
}

// Targets with settings of their own are handled in the switch; the rest fall through to the
// church page or to the media looks. A new target needs a place here as well as in hideStaged and
// in the layer lookup of the staging test.
Row rowFor(EditTarget t)
{
    switch (t) {
    case EditTarget::crawl:
        // Changes the shared global style as well as the crawl's own text and speed, since an edit
        // of the crawl has to freeze and restore both.
        return {[](AppController &c) {
                    GlobalStyle g = c.layers().global();
                    g.crawlBarColor = {1, 0, 0, 1};
                    c.layers().setGlobal(g);
                    c.layers().setCrawlText("texto editado");
                    c.layers().setCrawlSpeed(300);
                },
                [](const GraphicsState &s) {
                    return bytes({{"g", s.global.toJson()}, {"t", s.crawlText}, {"v", s.crawlSpeed}});
                },
                [](const AppController &c) {
                    return bytes({{"g", c.layers().global().toJson()}, {"t", c.layers().crawlText()}, {"v", c.layers().crawlSpeed()}});
                }};
    case EditTarget::clock:
        return {[](AppController &c) {
                    GlobalStyle g = c.layers().global();
                    g.clockSize = 80;
                    c.layers().setGlobal(g);
                    // Flipped rather than set, so it is a change whatever the value was.
                    c.layers().setClockSeconds(!c.layers().clockSeconds());
                },
                [](const GraphicsState &s) { return bytes({{"g", s.global.toJson()}, {"s", s.clockSeconds}}); },
                [](const AppController &c) { return bytes({{"g", c.layers().global().toJson()}, {"s", c.layers().clockSeconds()}}); }};
    case EditTarget::logo:
        return {[](AppController &c) {
                    GlobalStyle g = c.layers().global();
                    g.logoHeight = 0.25;
                    c.layers().setGlobal(g);
                    // Only the path as text is compared in this row, so no file is needed; the
                    // picture test below saves a real logo.
                    c.layers().setLogoPath(QStringLiteral("/nao/existe/logo.png"));
                },
                [](const GraphicsState &s) { return bytes({{"g", s.global.toJson()}, {"p", optionalText(s.logoPath)}}); },
                [](const AppController &c) {
                    return bytes({{"g", c.layers().global().toJson()}, {"p", optionalText(c.layers().logoPath())}});
                }};
    case EditTarget::lowerStyle:
        return {[](AppController &c) {
                    // Needs at least two styles: the first is recoloured and the second becomes
                    // the default. Cancelling must therefore restore both the list and the choice
                    // of default, while on air only the style in use is compared.
                    std::vector<LTStyle> styles = c.lowerThirds().styles();
                    styles[0].titleColor = {1, 0, 0, 1};
                    styles[0].titleSize = 90;
                    c.lowerThirds().setStyles(styles);
                    c.lowerThirds().setDefaultStyleID(styles[1].id);
                },
                [](const GraphicsState &s) { return bytes(s.lowerStyle.toJson()); },
                [](const AppController &c) {
                    return bytes({{"s", stylesJson(c.lowerThirds().styles())},
                                  {"d", c.lowerThirds().defaultStyleID() ? c.lowerThirds().defaultStyleID()->toString() : QString()}});
                }};
    default:
        break;
    }
    // Salt 2 here against salt 1 in SetUp makes the edited look differ from the one already on
    // air.
    if (editPage(t) == "church")
        return {[](AppController &c) { c.church().setSettings(churchLook(c.church().settings(), 2)); },
                [t](const GraphicsState &s) { return bytes(churchOnAir(t, s.part<ChurchGraphics>())); },
                [t](const AppController &c) { return bytes(churchSettings(t, c.church().settings())); }};
    static const std::map<EditTarget, QStringList> keys = {
        {EditTarget::sponsors, {"sponsors", "sponsorSeconds", "sponsorPlacement", "sponsorLabel", "sponsorStyle"}},
        {EditTarget::lframe, {"lframe"}},
    };
    // Throws for a target that has no entry, so one left out of this function fails its tests at
    // once. The list is copied because the returned functions outlive this call.
    const auto k = keys.at(t);
    return {[t](AppController &c) { c.media().setSettings(mediaLook(c.media().settings(), t, 2)); },
            [t](const GraphicsState &s) { return bytes(mediaOnAir(t, s.part<MediaGraphics>())); },
            [k](const AppController &c) { return keysOf(c.media().settings().toJson(), k); }};
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each to be
// unique, which the stored values must satisfy.
std::string nameOf(const ::testing::TestParamInfo<EditTarget> &info)
{
    return storedValue(info.param).toStdString();
}

// The layer a target stages, hidden.
void hideStaged(GraphicsState &s, EditTarget t)
{
    // Resets the target's fade to its default in the caller's own copy of the state and leaves
    // texts and looks alone. lowerStyle has nothing to reset, as the picture test returns before
    // reaching this.
    switch (t) {
    case EditTarget::crawl: s.crawl = {}; break;
    case EditTarget::clock: s.clock = {}; break;
    case EditTarget::logo: s.logo = {}; break;
    case EditTarget::lowerStyle: break;
    case EditTarget::verse: s.edit<ChurchGraphics>().verse = {}; break;
    case EditTarget::announce: s.edit<ChurchGraphics>().announce = {}; break;
    case EditTarget::countdown: s.edit<ChurchGraphics>().countdown = {}; break;
    case EditTarget::offering: s.edit<ChurchGraphics>().offering = {}; break;
    case EditTarget::lyrics:
    case EditTarget::churchLook: s.edit<ChurchGraphics>().lyrics = {}; break;
    case EditTarget::sponsors: s.edit<MediaGraphics>().sponsors = {}; break;
    case EditTarget::lframe: s.edit<MediaGraphics>().lframe = {}; break;
    }
}

// Counts pixels that differ at all, without tolerance. The second picture must be at least as
// large as the first.
int differing(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

class LiveEditTarget : public ControllerFixture, public ::testing::WithParamInterface<EditTarget> {
protected:
    void SetUp() override
    {
        // First, because it prepares the controller that the lines below use.
        ControllerFixture::SetUp();
        // A look that differs from the one each row writes, and a lower third on air.
        c->church().setSettings(churchLook(c->church().settings(), 1));
        // The inner call changes the sponsors and the outer one the L-frame, so both are stored
        // with a single call.
        c->media().setSettings(mediaLook(mediaLook(c->media().settings(), EditTarget::sponsors, 1), EditTarget::lframe, 1));
        rundownOf(1);
        // Taken after the looks are set, so the tests begin with a lower third on air and the salt
        // 1 looks in place.
        c->lowerThirdsController().takeLowerThird();
        advance(1);
    }
};

// Follows one edit from opening to cancelling: the air must not change at any point, and the
// settings must come back byte for byte.
TEST_P(LiveEditTarget, FreezeKeepsTheOnAirLookAndCancelRestoresTheSavedLook)
{
    const Row row = rowFor(GetParam());
    // Both records are taken before the edit opens, as they are what cancelling has to return to.
    const QByteArray settingsBefore = row.settings(*c);
    const QByteArray onAirBefore = row.onAir ? row.onAir(onAir()) : QByteArray();

    c->lowerThirdsController().beginEdit(GetParam());
    ASSERT_EQ(c->liveEdit().editing(), GetParam());
    // The backup is what cancelEdit restores from, so it must exist before anything is changed.
    ASSERT_TRUE(AppControllerTestAccess::editBackup(*c));
    row.change(*c);
    const QByteArray edited = row.settings(*c);
    // Stops here if the row's change changed nothing; the comparisons after it would then prove
    // nothing.
    ASSERT_NE(edited, settingsBefore);
    if (row.onAir) {
        EXPECT_EQ(row.onAir(onAir()), onAirBefore) << "the edited look must stay off air";
        EXPECT_NE(row.onAir(c->renderer()->previewState()), onAirBefore) << "the studio preview shows it";
    }

    c->lowerThirdsController().cancelEdit();
    EXPECT_FALSE(c->liveEdit().editing());
    // Closing has to clear the controller's edit, its backup and the renderer's edit together. Any
    // one left over would affect the next edit.
    EXPECT_FALSE(AppControllerTestAccess::editBackup(*c));
    EXPECT_FALSE(c->renderer()->editOpen());
    EXPECT_EQ(row.settings(*c), settingsBefore);
    if (row.onAir) {
        EXPECT_EQ(row.onAir(onAir()), onAirBefore);
    }
}

TEST_P(LiveEditTarget, ApplyPutsTheEditedLookOnAirInOneStep)
{
    const Row row = rowFor(GetParam());
    // SetUp left a lower third on air; its start time shows later whether applying began the fade
    // again.
    const Fade lowerBefore = onAir().lower;
    c->lowerThirdsController().beginEdit(GetParam());
    row.change(*c);
    const QByteArray edited = row.settings(*c);
    // Read before applying, while the preview still holds the edited look, so the air can be
    // compared with exactly what the operator saw.
    const QByteArray staged = row.onAir ? row.onAir(c->renderer()->previewState()) : QByteArray();
    c->lowerThirdsController().applyEdit();
    EXPECT_FALSE(c->liveEdit().editing());
    EXPECT_FALSE(c->renderer()->editOpen());
    // Applying keeps the edited settings, where cancelling would bring the old ones back.
    EXPECT_EQ(row.settings(*c), edited);
    if (row.onAir) {
        EXPECT_EQ(row.onAir(onAir()), staged);
    }
    EXPECT_DOUBLE_EQ(onAir().lower.start, lowerBefore.start) << "applying changes no fade";
}

// Opening an edit shows the layer in the preview at full strength straight away, and the test
// animation then fades it in from nothing.
TEST_P(LiveEditTarget, PreviewStagesTheGraphicFullyShownThenAsATest)
{
    const EditTarget t = GetParam();
    // Finds the fade of the target's own layer in whichever state it is given. No value means that
    // the target has no layer staged here.
    auto layer = [t](const GraphicsState &s) -> std::optional<Fade> {
        switch (t) {
        case EditTarget::crawl: return s.crawl;
        case EditTarget::clock: return s.clock;
        case EditTarget::logo: return s.logo;
        case EditTarget::lowerStyle: return std::nullopt;
        case EditTarget::verse: return s.part<ChurchGraphics>().verse;
        case EditTarget::announce: return s.part<ChurchGraphics>().announce;
        case EditTarget::countdown: return s.part<ChurchGraphics>().countdown;
        case EditTarget::offering: return s.part<ChurchGraphics>().offering;
        case EditTarget::lyrics:
        case EditTarget::churchLook: return s.part<ChurchGraphics>().lyrics;
        case EditTarget::sponsors: return s.part<MediaGraphics>().sponsors;
        case EditTarget::lframe: return s.part<MediaGraphics>().lframe;
        }
        return std::nullopt;
    };
    c->lowerThirds().setTransition(0); // the test still lasts 0.4 s
    c->lowerThirdsController().beginEdit(t);
    std::optional<Fade> f = layer(c->renderer()->previewState());
    if (!f)
        return; // the lower third is staged by the studio monitor itself
    // Read at the moment the edit opened, so a fade that had only just begun would give less than
    // 1.
    EXPECT_DOUBLE_EQ(f->value(now()), 1);
    EXPECT_FALSE(layer(onAir())->value(now()) > 0) << "the on-air layer stays out";
    // Moves time on so that a start equal to now() can come only from the test and not from the
    // opening of the edit.
    advance(0.5);
    c->lowerThirdsController().startEditTest();
    f = layer(c->renderer()->previewState());
    EXPECT_DOUBLE_EQ(f->from, 0);
    EXPECT_DOUBLE_EQ(f->to, 1);
    EXPECT_DOUBLE_EQ(f->start, now());
    EXPECT_DOUBLE_EQ(f->duration, 0.4);
}

// The studio preview's picture with the edit open shows the staged graphic:
// the edited target's own layer draws in it, with something to show (a
// countdown that has not ended), where the air holds only the lower third.
TEST_P(LiveEditTarget, PreviewPictureShowsTheStagedGraphic)
{
    const EditTarget t = GetParam();
    if (t == EditTarget::lowerStyle)
        return; // staged by the studio monitor itself
    // Contents are set before the edit opens and so reach the air and the preview alike; what
    // differs between the pictures is then the staging.
    c->layers().setCrawlText("Letreiro de teste");
    QImage logo(64, 64, QImage::Format_ARGB32);
    // A real file is needed here, since the drawing itself is compared and not just the path.
    logo.fill(Qt::red);
    const QString logoPath = test::freshFolder("logo-edicao") + "/logo.png";
    ASSERT_TRUE(logo.save(logoPath));
    c->layers().setLogoPath(logoPath);
    MediaSettings media = c->media().settings();
    // Replaces the sponsor path written by SetUp, for which no picture was saved.
    media.sponsors = {logoPath};
    c->media().setSettings(media);
    c->lowerThirdsController().beginEdit(t);
    // Draws a state into a transparent frame at the current time. No time passes between calls, so
    // two pictures differ only through their states.
    const auto picture = [this](const GraphicsState &s) {
        QImage image(480, 270, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        c->renderer()->draw(image, s, now());
        return image;
    };
    const GraphicsState staged = c->renderer()->previewState();
    const QImage preview = picture(staged);
    // The frame has 480 * 270 = 129600 pixels, so 200 is about 0.15 percent: enough to ask for a
    // visible graphic, yet low enough for a small one.
    EXPECT_GT(differing(preview, picture(onAir())), 200) << "nothing staged in the preview";
    // The preview might differ from the air for some other reason. Hiding only the target's layer
    // in a copy shows that this layer itself draws.
    GraphicsState hidden = staged;
    hideStaged(hidden, t);
    EXPECT_GT(differing(preview, picture(hidden)), 200) << "the edited graphic's own layer draws nothing";
    if (t == EditTarget::countdown) {
        GraphicsState ended = staged;
        // One second after the epoch is long past, so this copy shows an ended countdown. A
        // preview that looked the same would have staged an ended one too.
        ended.edit<ChurchGraphics>().countdownEnd = 1;
        EXPECT_GT(differing(preview, picture(ended)), 200) << "the countdown shows its end";
    }
}

// Runs each LiveEditTarget test once for each value from allEditTargets(), so a target added there
// is tested without a change here.
INSTANTIATE_TEST_SUITE_P(AllTwelve, LiveEditTarget, ::testing::ValuesIn(allEditTargets()), nameOf);

// Starts from the plain fixture, without the looks and the lower third that LiveEditTarget
// prepares.
class LiveEdit : public ControllerFixture {};

TEST_F(LiveEdit, TargetsHaveTheirLabelsAndStoredValues)
{
    // A change in the number of targets stops here, as a reminder to give the new one a label, a
    // stored value and a row.
    ASSERT_EQ(allEditTargets().size(), 12u);
    EXPECT_EQ(label(EditTarget::lowerStyle), "Estilo de tarja");
    EXPECT_EQ(label(EditTarget::churchLook), "Visual da Igreja");
    EXPECT_EQ(editTargetFromStoredValue("lframe"), EditTarget::lframe);
    // The lookup is case-sensitive and gives no value for an unknown name.
    EXPECT_FALSE(editTargetFromStoredValue("Lframe"));
    for (EditTarget t : allEditTargets())
        EXPECT_EQ(editTargetFromStoredValue(storedValue(t)), t);
}

// A take while the style is being edited applies the edit and closes it, so the next lower third
// already appears in the new style.
TEST_F(LiveEdit, TakingALowerThirdCommitsTheStyleEditFirst)
{
    rundownOf(2);
    c->lowerThirdsController().takeLowerThird();
    advance(1);
    c->lowerThirdsController().beginEdit(EditTarget::lowerStyle);
    std::vector<LTStyle> styles = c->lowerThirds().styles();
    styles[0].titleColor = {1, 0, 0, 1};
    c->lowerThirds().setStyles(styles);
    // Still off air at this point, which shows that the take below is what publishes it.
    EXPECT_NE(onAir().lowerStyle.titleColor, (RGBA{1, 0, 0, 1}));
    c->lowerThirdsController().takeLowerThird(); // B
    EXPECT_FALSE(c->liveEdit().editing());
    advance(1);
    EXPECT_EQ(onAir().lowerTitle, "B");
    EXPECT_EQ(onAir().lowerStyle.titleColor, (RGBA{1, 0, 0, 1}));
}

TEST_F(LiveEdit, OnlyTheEditedLookIsFrozen)
{
    // The clock's look includes the global style, so that style is frozen as a whole, even its
    // crawl colours. The crawl text is not part of it and goes straight to air.
    c->lowerThirdsController().beginEdit(EditTarget::clock);
    c->layers().setCrawlText("vai ao ar");
    GlobalStyle g = c->layers().global();
    g.crawlBarColor = {0, 1, 0, 1};
    c->layers().setGlobal(g);
    EXPECT_EQ(onAir().crawlText, "vai ao ar");
    EXPECT_NE(onAir().global.crawlBarColor, (RGBA{0, 1, 0, 1})) << "crawl colours belong to the global look";

    // Cancelling the clock edit brings the crawl colours back too.
    c->lowerThirdsController().cancelEdit();
    // Cancelling restores the global style from the backup but leaves the crawl text, which was
    // never part of this edit.
    EXPECT_NE(c->layers().global().crawlBarColor, (RGBA{0, 1, 0, 1}));
    EXPECT_EQ(c->layers().crawlText(), "vai ao ar");
}

TEST_F(LiveEdit, FadesGoOnAirWhileAnEditIsOpen)
{
    // The crawl is under edit while the clock is used. Both the clock's setting and its fade must
    // pass to the air without closing the crawl edit.
    c->lowerThirdsController().beginEdit(EditTarget::crawl);
    c->layers().setClockSeconds(true);
    EXPECT_TRUE(onAir().clockSeconds);
    c->lowerThirdsController().toggleClock();
    EXPECT_DOUBLE_EQ(onAir().clock.to, 1);
    EXPECT_EQ(c->liveEdit().editing(), EditTarget::crawl);
}

TEST_F(LiveEdit, TogglingTheEditedLayerCommitsTheEdit)
{
    // Toggling the layer under edit applies the edit first, so the crawl goes on air with the new
    // text and not the frozen one.
    c->lowerThirdsController().beginEdit(EditTarget::crawl);
    c->layers().setCrawlText("novo");
    c->lowerThirdsController().toggleCrawl();
    EXPECT_FALSE(c->liveEdit().editing());
    EXPECT_EQ(onAir().crawlText, "novo");
    c->lowerThirdsController().beginEdit(EditTarget::logo);
    c->lowerThirdsController().toggleClock(); // another layer: the logo edit stays open
    EXPECT_EQ(c->liveEdit().editing(), EditTarget::logo);
    c->lowerThirdsController().outLowerThird(); // taking out never commits
    EXPECT_EQ(c->liveEdit().editing(), EditTarget::logo);
}

TEST_F(LiveEdit, BeginningAnotherEditAppliesTheOpenOne)
{
    c->lowerThirdsController().beginEdit(EditTarget::crawl);
    c->layers().setCrawlText("primeiro");
    c->lowerThirdsController().beginEdit(EditTarget::crawl); // same target: nothing, backup kept
    // Had the second call taken a new backup, cancelling would return to the half-made edit
    // instead of the text from before it.
    EXPECT_NE(AppControllerTestAccess::editBackup(*c)->crawlText, "primeiro");
    c->lowerThirdsController().beginEdit(EditTarget::logo);
    EXPECT_EQ(onAir().crawlText, "primeiro");
    EXPECT_EQ(c->liveEdit().editing(), EditTarget::logo);
    // The backup for the logo edit is taken after the crawl edit was applied, so cancelling the
    // logo cannot undo the crawl.
    EXPECT_EQ(AppControllerTestAccess::editBackup(*c)->crawlText, "primeiro");
}

TEST_F(LiveEdit, CrawlOffAirIsPreviewedRunningFromTheEditsStart)
{
    // A crawl that is off air has a start of 0. The preview gets the time of the edit instead, so
    // the text is seen from the beginning of its run.
    const double begun = now();
    c->lowerThirdsController().beginEdit(EditTarget::crawl);
    EXPECT_DOUBLE_EQ(c->renderer()->previewState().crawlStart, begun);
    EXPECT_DOUBLE_EQ(onAir().crawlStart, 0);
}

TEST_F(LiveEdit, ANewShowClosesTheEditSoCancelCannotBringTheOldLookBack)
{
    c->layers().setCrawlText("show antigo");
    c->lowerThirdsController().beginEdit(EditTarget::crawl);
    c->layers().setCrawlText("editando");
    SavedState next;
    next.crawlText = "show novo";
    // Loading a show while an edit is open has to drop the backup as well, because that backup
    // belongs to the previous show.
    c->apply(next);
    EXPECT_FALSE(c->liveEdit().editing());
    EXPECT_FALSE(AppControllerTestAccess::editBackup(*c));
    EXPECT_FALSE(c->renderer()->editOpen());
    EXPECT_EQ(onAir().crawlText, "show novo");
    // With no edit open this must do nothing; were the old backup still used, "show antigo" would
    // return.
    c->lowerThirdsController().cancelEdit();
    EXPECT_EQ(c->layers().crawlText(), "show novo");
    EXPECT_EQ(onAir().crawlText, "show novo");
}

TEST_F(LiveEdit, ApplyAndCancelWithoutAnEditDoNothing)
{
    c->lowerThirdsController().applyEdit();
    c->lowerThirdsController().cancelEdit();
    EXPECT_FALSE(c->liveEdit().editing());
    c->lowerThirdsController().beginEdit(EditTarget::clock);
    // Removes the backup behind the controller's back to reach a state that beginEdit does not
    // leave. Cancelling must still close the edit on both sides.
    AppControllerTestAccess::editBackup(*c).reset();
    c->lowerThirdsController().cancelEdit(); // no backup: only closes
    EXPECT_FALSE(c->liveEdit().editing());
    EXPECT_FALSE(c->renderer()->editOpen());
}

// What the preview stages so the operator sees the edited look at work: a
// sample where there is no text, a countdown that has not ended, rotations
// restarted by the test. None of it reaches the air.
TEST_F(LiveEdit, PreviewStagesSamplesForEmptyTexts)
{
    // The second pass opens churchLook while lyrics is still open, which applies the first edit.
    // The air staying empty shows that applying does not carry the sample along.
    for (EditTarget t : {EditTarget::lyrics, EditTarget::churchLook}) {
        c->lowerThirdsController().beginEdit(t);
        EXPECT_EQ(c->renderer()->previewState().part<ChurchGraphics>().lyricsText, sampleLyric());
        EXPECT_TRUE(onAir().part<ChurchGraphics>().lyricsText.isEmpty());
    }
    c->lowerThirdsController().beginEdit(EditTarget::verse);
    GraphicsState preview = c->renderer()->previewState();
    EXPECT_EQ(preview.part<ChurchGraphics>().verseReference, "João 3:16");
    EXPECT_EQ(preview.part<ChurchGraphics>().verseText, sampleVerseText());
    EXPECT_TRUE(onAir().part<ChurchGraphics>().verseText.isEmpty());
    c->lowerThirdsController().cancelEdit();
    EXPECT_TRUE(onAir().part<ChurchGraphics>().verseText.isEmpty());

    // A text on screen is shown unchanged.
    c->renderer()->write([](GraphicsState &g) {
        // Written straight into the renderer's state to stand for texts already on screen; the
        // samples are only for empty ones.
        g.edit<ChurchGraphics>().lyricsText = "Letra real";
        g.edit<ChurchGraphics>().verseReference = "Salmos 23:1";
        g.edit<ChurchGraphics>().verseText = "O Senhor é o meu pastor";
    });
    c->lowerThirdsController().beginEdit(EditTarget::lyrics);
    EXPECT_EQ(c->renderer()->previewState().part<ChurchGraphics>().lyricsText, "Letra real");
    c->lowerThirdsController().beginEdit(EditTarget::verse);
    EXPECT_EQ(c->renderer()->previewState().part<ChurchGraphics>().verseReference, "Salmos 23:1");
}

TEST_F(LiveEdit, PreviewCountdownHasAFreshEndWhenPastAndTheRealOneWhenRunning)
{
    // Countdown ends are wall-clock seconds since the epoch, unlike the fades, which are compared
    // with now().
    const auto wall = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    ChurchSettings s = c->church().settings();
    s.countdown.minutes = 7;
    s.countdown.seconds = 0;
    c->church().setSettings(s);
    c->lowerThirdsController().beginEdit(EditTarget::countdown);
    const double before = wall();
    const double end = c->renderer()->previewState().part<ChurchGraphics>().countdownEnd;
    // Seven minutes are 420 seconds. The end is computed between the two clock readings, and a
    // second of slack on either side allows for rounding.
    EXPECT_GE(end, before + 419);
    EXPECT_LE(end, wall() + 421);
    EXPECT_DOUBLE_EQ(onAir().part<ChurchGraphics>().countdownEnd, 0);
    c->lowerThirdsController().cancelEdit();

    c->churchController().startCountdown();
    const double running = onAir().part<ChurchGraphics>().countdownEnd;
    c->lowerThirdsController().beginEdit(EditTarget::countdown);
    // A running countdown keeps its real end in the preview, so the operator sees the same time
    // left as on air.
    EXPECT_DOUBLE_EQ(c->renderer()->previewState().part<ChurchGraphics>().countdownEnd, running);
}

TEST_F(LiveEdit, TestAnimationRestartsTheRotations)
{
    struct Rotation {
        EditTarget target;
        // Reads the start time of the target's rotation from whichever state it is given.
        std::function<double(const GraphicsState &)> start;
    };
    const Rotation rows[] = {
        {EditTarget::announce, [](const GraphicsState &g) { return g.part<ChurchGraphics>().announceStart; }},
        {EditTarget::sponsors, [](const GraphicsState &g) { return g.part<MediaGraphics>().sponsorStart; }},
        {EditTarget::lframe, [](const GraphicsState &g) { return g.part<MediaGraphics>().lStart; }},
    };
    for (const Rotation &row : rows) {
        SCOPED_TRACE(storedValue(row.target).toStdString());
        const double begun = now();
        c->lowerThirdsController().beginEdit(row.target);
        EXPECT_DOUBLE_EQ(row.start(c->renderer()->previewState()), begun) << "never started: runs from the edit";
        // Two seconds apart, the start given by the edit and the one given by the test cannot be
        // confused.
        advance(2);
        c->lowerThirdsController().startEditTest();
        EXPECT_DOUBLE_EQ(row.start(c->renderer()->previewState()), now());
        // The rotation on air was never started and must stay at 0, however often the preview
        // restarts its own.
        EXPECT_DOUBLE_EQ(row.start(onAir()), 0);
        // Closed so that the next row begins without an open edit.
        c->lowerThirdsController().cancelEdit();
    }
    // A rotation on air keeps its start until a test.
    c->churchController().toggleAnnouncements();
    const double onAirStart = onAir().part<ChurchGraphics>().announceStart;
    // Lets the clock leave the start behind, so that a preview restarted by the edit would show a
    // different time.
    advance(3);
    c->lowerThirdsController().beginEdit(EditTarget::announce);
    EXPECT_DOUBLE_EQ(c->renderer()->previewState().part<ChurchGraphics>().announceStart, onAirStart);
}
