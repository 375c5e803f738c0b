// Every text of every layer on air (the table in on_air_texts.h) with texts
// no box can show whole, at 1080 and 720 lines and in 9:16, with the crawl
// at the top and at the bottom: each line stays inside the safe area (a
// composition made for the whole frame inside the picture), is never drawn
// below 1.4 % of the picture's height, never lands on the crawl's band, and
// what is cut ends in "…"; a card or a ground leaves the crawl's band as the
// crawl alone draws it, to the pixel; a card's ink, and what a ground's text
// changes on it, keep inside the safe area, and so does all a ground draws
// over its background; and the characters laid out stay
// within a picture filled with lines. Each row is its own test, so the rows
// run side by side.

#include "church/WebFrameStore.h"
#include "core/FieldTable.h"
#include "graphics/MediaFrameSource.h"
#include "graphics/on_air_texts.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextBoxes.h"
#include "graphics/show/ShowLayers.h"
#include "graphics/text_box_checks.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>

using namespace tvx;
using namespace tvx::test;
using namespace tvx::test::onair;

namespace {

// Texts no box shows whole.
struct Corpus {
    const char *name;
    QString text;
};

const std::vector<Corpus> &corpus()
{
    static const std::vector<Corpus> all = [] {
        QString marked;
        // 40 combining marks on every letter, in words of five letters.
        for (int letter = 0; marked.size() < 20'000; ++letter) {
            marked += QChar(u'a' + letter % 26);
            for (int m = 0; m < 40; ++m)
                marked += QChar(0x0300 + (letter + m) % 0x70);
            if (letter % 5 == 4)
                marked += u' ';
        }
        const auto filled = [](const QString &piece, int length) {
            return piece.repeated(length / int(piece.size()) + 1).left(length);
        };
        return std::vector<Corpus>{
            {"1 MB of prose", filled(QStringLiteral("Então minh'alma canta a ti, Senhor, quão grande és tu! "), 1 << 20)},
            {"one word of 20,000 characters", filled(QStringLiteral("Pneumoultramicroscopicossilicovulcanoconiótico"), 20'000)},
            {"40 combining marks per letter", marked},
            {"right to left", filled(QStringLiteral("שלום לכולם וברוכים הבאים מرحبا بكم في بيت الله "), 20'000)},
            {"CJK with emoji", filled(QStringLiteral("主啊我赞美你🙏🎵 教会欢迎您😀 "), 20'000)},
            {"300,000 zero-width spaces", QString(300'000, QChar(0x200B))},
        };
    }();
    return all;
}

const QSize sizes[] = {QSize(1920, 1080), QSize(1280, 720), QSize(1080, 1920)};

QRectF safeOf(QSize size)
{
    return QRectF(0.06 * size.width(), 0.06 * size.height(), 0.88 * size.width(), 0.88 * size.height());
}

// The crawl with a short text and no label, at the top or the bottom.
void crawlOn(GraphicsState &s, bool top)
{
    s.crawl = held(1);
    if (s.crawlText.isEmpty())
        s.crawlText = QStringLiteral("Letreiro");
    s.global.crawlAtTop = top;
}

// The crawl's band as drawn: 0.045 of the height from its edge, 1.7 × 34
// design pixels high.
QRectF bandOf(QSize size, bool top)
{
    const double k = size.height() / 1080.0;
    const double h = 1.7 * 34 * k;
    return QRectF(0, top ? 0.045 * size.height() : 0.955 * size.height() - h, size.width(), h);
}

// What a layer drew over another picture: the boxes of the pixels where
// `frame` differs from `under`, all of them and those that differ by at
// least half in a channel (over nothing, at least half opaque). Between two
// pictures of a ground, what differs by a unit or two is its background
// rounded otherwise, and rows where the difference reaches both edges go in
// `across` only: its background spans the frame's width by design.
struct Ink {
    QRect all;
    QRect solid;
    QRect across;
};

bool different(QRgb a, QRgb b, int by)
{
    const auto far = [by](int x, int y) { return std::abs(x - y) >= by; };
    return far(qAlpha(a), qAlpha(b)) || far(qRed(a), qRed(b)) || far(qGreen(a), qGreen(b)) || far(qBlue(a), qBlue(b));
}

Ink inkOf(const QImage &frame, const QImage &under, bool grounds = false)
{
    Ink ink;
    for (int y = 0; y < frame.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        const auto *below = reinterpret_cast<const QRgb *>(under.constScanLine(y));
        int first = -1, last = -1, firstSolid = -1, lastSolid = -1;
        for (int x = 0; x < frame.width(); ++x)
            if (different(row[x], below[x], grounds ? 3 : 1)) {
                first = first < 0 ? x : first;
                last = x;
                if (different(row[x], below[x], 128)) {
                    firstSolid = firstSolid < 0 ? x : firstSolid;
                    lastSolid = x;
                }
            }
        if (grounds && first == 0 && last == frame.width() - 1) {
            ink.across |= QRect(0, y, frame.width(), 1);
            continue;
        }
        if (first >= 0)
            ink.all |= QRect(QPoint(first, y), QPoint(last, y));
        if (firstSolid >= 0)
            ink.solid |= QRect(QPoint(firstSolid, y), QPoint(lastSolid, y));
    }
    return ink;
}

std::string text(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

std::string where(const TextRow &row, const Corpus &c, QSize size, bool top)
{
    return row.layer + " / " + row.text + " / " + c.name + " at " + std::to_string(size.width()) + "x" +
           std::to_string(size.height()) + (top ? ", crawl at the top" : ", crawl at the bottom");
}

class OnAirTexts : public ::testing::TestWithParam<TextRow> {};

} // namespace

TEST_P(OnAirTexts, EveryTextFitsItsPlaceWhateverItsLength)
{
    const TextRow &row = GetParam();
    for (QSize size : sizes)
        for (bool top : {false, true}) {
            // The crawl alone, for its band's pixels.
            GraphicsState crawlAlone = onAir(shortMatch());
            crawlOn(crawlAlone, top);
            Renderer plain{MediaClock::system(), showLayers()};
            const QImage band = renderFrame(plain, crawlAlone, size.width(), size.height(), now, wall);
            const QRect bandRect = bandOf(size, top).toAlignedRect();
            // A ground with a short text in the row's place: what the row's text
            // brings is what differs from it.
            QImage shortText;
            if (row.reach == Reach::ground) {
                GraphicsState s = rowState(row, QStringLiteral("Texto curto"));
                crawlOn(s, top);
                Renderer renderer{MediaClock::system(), showLayers()};
                shortText = renderFrame(renderer, s, size.width(), size.height(), now, wall);
                // Without its background, what the ground draws on it (crests, codes, tracks,
                // pictures, texts) keeps to a card's bounds; a background drawn all the same
                // reaches the picture's edges here.
                QImage bare;
                {
                    const UndrawnBackgrounds backgroundsLeftOut;
                    Renderer plainGround{MediaClock::system(), showLayers()};
                    bare = renderFrame(plainGround, s, size.width(), size.height(), now, wall);
                }
                const std::string at = row.layer + " without its background at " + std::to_string(size.width()) + "x"
                    + std::to_string(size.height()) + (top ? ", crawl at the top" : ", crawl at the bottom");
                if (const QString shots = qEnvironmentVariable("TVX_TEXT_SHOTS"); !shots.isEmpty())
                    bare.save(shots + "/" + QString::fromStdString(at).replace(QRegularExpression("[^A-Za-z0-9]+"), "-") +
                              ".png");
                const Ink content = inkOf(bare, band);
                EXPECT_FALSE(content.solid.isNull()) << at << ": nothing drawn over the background";
                EXPECT_TRUE(QRect(QPoint(0, 0), size).adjusted(24, 24, -24, -24).contains(content.all))
                    << at << ": ink at " << text(content.all);
                EXPECT_TRUE(safeOf(size).adjusted(-2, -2, 2, 2).contains(QRectF(content.solid)))
                    << at << ": content at " << text(content.solid);
            }
            for (const Corpus &c : corpus()) {
                const std::string at = where(row, c, size, top);
                GraphicsState s = rowState(row, c.text);
                crawlOn(s, top);
                Renderer renderer{MediaClock::system(), showLayers()};
                TextBoxLog log;
                const QImage frame = renderFrame(renderer, s, size.width(), size.height(), now, wall);
                const std::vector<TextBox> lines = log.take();
                // TVX_TEXT_SHOTS=folder keeps every picture, to be looked at.
                if (const QString shots = qEnvironmentVariable("TVX_TEXT_SHOTS"); !shots.isEmpty())
                    frame.save(shots + "/" + QString::fromStdString(at).replace(QRegularExpression("[^A-Za-z0-9]+"), "-") +
                               ".png");
                const quint64 laidOut = renderer.charactersLaidOutInDraws();
                EXPECT_LE(laidOut, quint64(shownCharacters(6, size.width())) * quint64(size.height() / 6)) << at;

                const QRectF area = row.reach == Reach::frame ? QRectF(QPointF(0, 0), size) : safeOf(size);
                const QRectF within = area.adjusted(-1, -1, 1, 1);
                const QRectF crawlBand = bandOf(size, top).adjusted(1, 1, -1, -1);
                const double floor = 0.014 * size.height() - 0.5;
                bool cut = false;
                for (const TextBox &line : lines) {
                    if (line.band)
                        continue;
                    cut = cut || line.text.endsWith(u'…');
                    const bool crawlsOwn = crawlBand.contains(line.box.center());
                    if (!crawlsOwn) {
                        EXPECT_TRUE(within.contains(line.box)) << at << ": " << describe(line);
                        EXPECT_FALSE(crawlBand.intersects(line.ink)) << at << ": on the crawl: " << describe(line);
                    }
                    if (line.size > 0) {
                        EXPECT_GE(line.size, floor) << at << ": " << describe(line);
                    }
                }
                if (!row.text.empty() && !row.scrolls && !row.fixed) {
                    EXPECT_TRUE(cut) << at << ": nothing ends in …";
                }
                if (row.reach != Reach::frame) {
                    // Cards and grounds alike, whatever their order against the crawl's.
                    const QRect changed = inkOf(frame.copy(bandRect), band.copy(bandRect)).all.translated(bandRect.topLeft());
                    EXPECT_TRUE(changed.isNull()) << at << ": the crawl's band changed at " << text(changed);
                    // A card's ink is all it draws; a ground's what its text changes on it, against
                    // the same ground with a short text: the text, its glows, what grows with it.
                    // All of it off the picture's outer 24 pixels, what is at least half as strong
                    // as the picture under it inside the safe area; a ground's background growing
                    // across the frame inside the safe area's height.
                    const bool ground = row.reach == Reach::ground;
                    const Ink ink = inkOf(frame, ground ? shortText : band, ground);
                    const QRectF safe = safeOf(size).adjusted(-2, -2, 2, 2);
                    EXPECT_TRUE(ink.all.isNull() || QRect(QPoint(0, 0), size).adjusted(24, 24, -24, -24).contains(ink.all))
                        << at << ": ink at " << text(ink.all);
                    EXPECT_TRUE(ink.solid.isNull() || safe.contains(QRectF(ink.solid)))
                        << at << (ground ? ": content at " : ": card at ") << text(ink.solid);
                    EXPECT_TRUE(ink.across.isNull() || (ink.across.top() >= safe.top() && ink.across.bottom() <= safe.bottom()))
                        << at << ": background at " << text(ink.across);
                }
                if (row.reach == Reach::frame) {
                    // The crawl's own ink, marks over its letters too, stays in its band.
                    EXPECT_TRUE(bandRect.contains(paintedBox(frame))) << at << ": crawl at " << text(paintedBox(frame));
                }
            }
        }
}

namespace {

std::string rowName(const ::testing::TestParamInfo<TextRow> &info)
{
    std::string name = std::to_string(info.index) + "_" + info.param.layer + "_" + info.param.text;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryText, OnAirTexts, ::testing::ValuesIn(textRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Football, OnAirTexts, ::testing::ValuesIn(footballTextRows()), rowName);

namespace {

class GreyPicture final : public MediaFrameSource {
public:
    QImage currentFrame(double) override
    {
        QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        return image;
    }
};

} // namespace

// A layer the table does not reach fails here: each layer of the show is
// drawn alone with every row's state, and one that draws for none is new.
TEST(OnAirTextsTable, EveryLayerOfTheShowHasItsRows)
{
    std::vector<TextRow> rows = textRows();
    for (TextRow &row : footballTextRows())
        rows.push_back(row);
    for (TextRow &row : pictureRows())
        rows.push_back(row);
    rows.push_back({"media picture", "", "", [](GraphicsState &s, const QString &) {
                        s.edit<MediaGraphics>().fade = held(1);
                    }});
    rows.push_back({"web source", "", "", [](GraphicsState &s, const QString &) {
                        s.edit<ChurchGraphics>().web = held(1);
                        s.edit<ChurchGraphics>().webSettings.width = 320;
                        s.edit<ChurchGraphics>().webSettings.height = 180;
                    }});
    GreyPicture media;
    auto web = std::make_shared<WebFrameStore>();
    web->set(media.currentFrame(0));
    const GraphicsLayers all = showLayers();
    for (const auto &layer : all) {
        Renderer renderer{MediaClock::system(), {layer}};
        renderer.setMediaSource(&media);
        renderer.setWebFrames(web);
        bool drawn = false;
        for (size_t i = 0; i < rows.size() && !drawn; ++i) {
            const GraphicsState s = rowState(rows[i], QStringLiteral("Texto curto"));
            drawn = !isTransparent(renderFrame(renderer, s, 480, 270, now, wall));
        }
        EXPECT_TRUE(drawn) << "the layer of order " << layer->order() << " has no row in the table";
    }
}

namespace {

// The records the layers draw from name their fields in their tables; each
// record met on the way is named here, and holds no member its table leaves
// out, or the check does not build.
template <typename R> constexpr const char *recordName = nullptr;
template <> constexpr const char *recordName<Match> = "Match";
template <> constexpr const char *recordName<Team> = "Team";
template <> constexpr const char *recordName<Player> = "Player";
template <> constexpr const char *recordName<MatchEvent> = "MatchEvent";
template <> constexpr const char *recordName<SubPair> = "SubPair";
template <> constexpr const char *recordName<StatLine> = "StatLine";
template <> constexpr const char *recordName<Official> = "Official";
template <> constexpr const char *recordName<SportsTheme> = "SportsTheme";
template <> constexpr const char *recordName<Placement> = "Placement";
template <> constexpr const char *recordName<GlobalStyle> = "GlobalStyle";
template <> constexpr const char *recordName<LTStyle> = "LTStyle";
template <> constexpr const char *recordName<ChurchTheme> = "ChurchTheme";
template <> constexpr const char *recordName<LyricsStyle> = "LyricsStyle";
template <> constexpr const char *recordName<WebSourceSettings> = "WebSourceSettings";
template <> constexpr const char *recordName<Announcement> = "Announcement";
template <> constexpr const char *recordName<CountdownSettings> = "CountdownSettings";
template <> constexpr const char *recordName<OfferingSettings> = "OfferingSettings";
template <> constexpr const char *recordName<LFrameSettings> = "LFrameSettings";
template <> constexpr const char *recordName<ChurchGraphics> = "ChurchGraphics";
template <> constexpr const char *recordName<MediaGraphics> = "MediaGraphics";
template <> constexpr const char *recordName<SportsState> = "SportsState";
template <> constexpr const char *recordName<SportsBanner> = "SportsBanner";
template <> constexpr const char *recordName<TickerSegment> = "TickerSegment";

} // namespace

// Outside the unnamed namespace: the conversion is declared, never defined.
namespace tvx::test::braces {

// Stands for any member in a record's braces; an optional is left to its own
// converting constructor, which would otherwise make the two ambiguous.
struct AnyMember {
    template <typename T>
        requires(!fields::IsOptional<T>::value)
    operator T() const;
};

template <typename R, size_t... I>
constexpr bool bracesTake(std::index_sequence<I...>)
{
    return requires { R{(void(I), AnyMember{})...}; };
}

// How many members the record has: the most its braces take.
template <typename R, size_t N = 0>
constexpr size_t memberCount()
{
    if constexpr (bracesTake<R>(std::make_index_sequence<N + 1>{}))
        return memberCount<R, N + 1>();
    else
        return N;
}

} // namespace tvx::test::braces

namespace {

template <typename R>
void textFields(std::set<std::string> &out);

template <typename T> struct IsShared : std::false_type {};
template <typename T> struct IsShared<std::shared_ptr<T>> : std::true_type {};

template <typename T>
void textMember(const std::string &key, std::set<std::string> &out)
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QStringList>)
        out.insert(key);
    else if constexpr (fields::IsOptional<T>::value || fields::IsVector<T>::value)
        textMember<typename T::value_type>(key, out);
    else if constexpr (fields::IsMap<T>::value)
        textMember<typename T::mapped_type>(key, out);
    else if constexpr (IsShared<T>::value)
        textMember<std::remove_const_t<typename T::element_type>>(key, out);
    else if constexpr (fields::HasFieldTable<T>)
        textFields<T>(out);
}

template <typename R>
void textFields(std::set<std::string> &out)
{
    static_assert(recordName<R> != nullptr, "a record the layers draw from is not named in the check");
    static_assert(braces::memberCount<R>() == std::tuple_size_v<decltype(R::fields())>,
                  "a member of a record the layers draw from is missing from its field table");
    std::apply(
        [&](const auto &...f) {
            (textMember<std::remove_cvref_t<decltype(std::declval<R &>().*(f.member))>>(
                 std::string(recordName<R>) + "." + f.key, out),
             ...);
        },
        R::fields());
}

// Every text the layers' records hold, as "Record.key".
std::set<std::string> layerTexts()
{
    std::set<std::string> all;
    // The football layers draw from their part: the match, the banner, the ticker's runs.
    textFields<SportsState>(all);
    // The show's own: its stored keys that hold a text, and its styles.
    GraphicsState s;
    s.logoPath = QStringLiteral("logo.png");
    const QJsonObject stored = s.toJson();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (it.value().isString())
            all.insert("GraphicsState." + it.key().toStdString());
    textFields<GlobalStyle>(all);
    textFields<LTStyle>(all);
    // The church and media parts, and the records inside them.
    textFields<ChurchGraphics>(all);
    textFields<MediaGraphics>(all);
    return all;
}

// Texts of the records that no layer draws: names, fonts, files, addresses
// and what only goes into the PIX code.
const std::set<std::string> notDrawn = {
    "Team.crestPath",
    "Player.position",
    "SportsTheme.boldFont",
    "SportsTheme.regularFont",
    "SportsTheme.goalSoundPath",
    "SportsTheme.introSoundPath",
    "GraphicsState.logoPath",
    "GlobalStyle.crawlFont",
    "GlobalStyle.crawlLabelFont",
    "GlobalStyle.clockFont",
    "LTStyle.name",
    "LTStyle.titleFont",
    "LTStyle.subtitleFont",
    "LTStyle.logoPath",
    "ChurchTheme.font",
    "ChurchTheme.boldFont",
    "WebSourceSettings.url",
    "WebSourceSettings.css",
    "Announcement.imagePath",
    "CountdownSettings.targetTime",
    "CountdownSettings.bgImagePath",
    "OfferingSettings.qrImagePath",
    "OfferingSettings.pixName",
    "OfferingSettings.pixCity",
    "OfferingSettings.pixDescription",
    "OfferingSettings.bgImagePath",
    "LFrameSettings.bgImagePath",
    "LFrameSettings.sideImages",
    "LFrameSettings.bottomImagePath",
    "MediaGraphics.sponsorPaths",
};

} // namespace

// A text added to a layer's record fails here until a row puts it on air or
// it is named as not drawn; a row or a name that points at no text fails too.
TEST(OnAirTextsTable, EveryTextOfTheLayersRecordsHasItsRows)
{
    std::set<std::string> inRows;
    for (const auto &rows : {textRows(), footballTextRows()})
        for (const TextRow &row : rows)
            if (!row.field.empty())
                inRows.insert(row.field);
    const std::set<std::string> texts = layerTexts();
    for (const std::string &text : texts) {
        EXPECT_TRUE(inRows.contains(text) || notDrawn.contains(text))
            << text << " has no row in the table and is not named as not drawn";
        EXPECT_FALSE(inRows.contains(text) && notDrawn.contains(text)) << text << " is drawn and named as not drawn";
    }
    for (const auto &named : {inRows, notDrawn})
        for (const std::string &field : named)
            EXPECT_TRUE(texts.contains(field)) << field << " is no text of a layer's record";
}
