#include "support/TestSupport.h"

#include "drawing_support.h"

#include "church/ChurchGraphics.h"
#include "church/WebFrameStore.h"
#include "core/MediaClock.h"
#include "graphics/FillThread.h"
#include "graphics/FontResolver.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "media/MediaGraphics.h"

#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace tvx;
using test::isTransparent;
using test::paintedBox;
using test::transparentImage;

namespace {

QString writePng(const QString &folder, const QString &name, int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = folder + "/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace

TEST(Renderer, DefaultStateDrawsNothing)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    for (QSize size : {QSize(1920, 1080), QSize(480, 270), QSize(1080, 1920)}) {
        QImage image = transparentImage(size.width(), size.height());
        renderer.draw(image, GraphicsState(), 1000.0);
        EXPECT_TRUE(isTransparent(image)) << size.width() << "x" << size.height();
    }
}

TEST(Renderer, EditAwareWrite)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    renderer.write([](GraphicsState &s) { s.lowerTitle = "Sem edição"; });
    EXPECT_EQ(renderer.snapshot().lowerTitle, "Sem edição");

    // An edit of the lower third's look: its style is frozen on air.
    renderer.withLive([](Renderer::Live &live) {
        live.draft = live.state;
        live.edit = Renderer::EditSpec{
            [](const GraphicsState &source, GraphicsState &target) { target.lowerStyle = source.lowerStyle; },
            {}};
    });
    const double before = renderer.snapshot().lowerStyle.titleSize;
    renderer.write([](GraphicsState &s) {
        s.lowerStyle.titleSize = 80;
        s.lower.go(1, 10, 0.5);
        s.lowerTitle = "Com edição";
    });
    const GraphicsState onAir = renderer.snapshot();
    EXPECT_EQ(onAir.lowerStyle.titleSize, before);  // the edited look stays off air
    EXPECT_EQ(onAir.lower.to, 1);                   // fades and texts go on air at once
    EXPECT_EQ(onAir.lowerTitle, "Com edição");
    const GraphicsState draft = renderer.withLive([](Renderer::Live &live) { return live.draft; });
    EXPECT_EQ(draft.lowerStyle.titleSize, 80);
    EXPECT_EQ(draft.lowerTitle, "Com edição");
}

// A domain's part is shared between copies of the state: a snapshot taken
// before a write keeps what it had, and a write changes one copy only.
TEST(Renderer, SnapshotsKeepTheirDomainParts)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    renderer.write([](GraphicsState &s) { s.edit<ChurchGraphics>().verseText = "Antes"; });
    const GraphicsState before = renderer.snapshot();
    renderer.write([](GraphicsState &s) {
        // A part taken for writing stays the same object for the rest of the write.
        Fade &verse = s.edit<ChurchGraphics>().verse;
        s.edit<ChurchGraphics>().verseText = "Depois";
        verse.go(1, 10, 0.5);
    });
    const GraphicsState after = renderer.snapshot();
    EXPECT_EQ(before.part<ChurchGraphics>().verseText, "Antes");
    EXPECT_EQ(before.part<ChurchGraphics>().verse.to, 0);
    EXPECT_EQ(after.part<ChurchGraphics>().verseText, "Depois");
    EXPECT_EQ(after.part<ChurchGraphics>().verse.to, 1);
    EXPECT_EQ(&before.part<MediaGraphics>(), &after.part<MediaGraphics>()) << "a part no write touched is not copied";
}

TEST(FontResolver, StoredNamesMapToInstalledFaces)
{
    struct Case {
        const char *stored;
        const char *family;
        int weight;
        bool italic;
    } cases[] = {
        {"HelveticaNeue-Bold", "Nimbus Sans", QFont::Bold, false},
        {"HelveticaNeue-Medium", "Nimbus Sans", QFont::Medium, false},
        {"HelveticaNeue", "Nimbus Sans", QFont::Normal, false},
        {"HelveticaNeue-BoldItalic", "Nimbus Sans", QFont::Bold, true},
        {"HelveticaNeue-CondensedBold", "Nimbus Sans Narrow", QFont::Bold, false},
        {"AvenirNext-Heavy", "Lato", QFont::ExtraBold, false},
        {"AvenirNext-DemiBold", "Lato", QFont::DemiBold, false},
        {"AvenirNext-Regular", "Lato", QFont::Normal, false},
        {"Lato-Black", "Lato", QFont::Black, false},
        {"NoSuchFont-Bold", "Nimbus Sans", QFont::Bold, false},
        {"", "Nimbus Sans", QFont::Normal, false},
    };
    for (const Case &c : cases) {
        const auto face = FontResolver::face(c.stored);
        EXPECT_EQ(face.family, c.family) << c.stored;
        EXPECT_EQ(face.weight, c.weight) << c.stored;
        EXPECT_EQ(face.italic, c.italic) << c.stored;
    }
    // The faces are really there: the font database does not substitute.
    for (const char *stored : {"HelveticaNeue-Bold", "AvenirNext-Heavy", "HelveticaNeue-CondensedBold"}) {
        const QFont font = FontResolver::font(stored, 40);
        EXPECT_TRUE(QFontInfo(font).family().startsWith(FontResolver::face(stored).family)) << stored;
    }
}

// A text pasted from a song sheet, a team list or a message may be in any
// script: each draws in some installed face, never as empty boxes.
TEST(FontResolver, EveryScriptATextMayComeInHasAFace)
{
    const char *samples[] = {
        "찬양합니다 교회",      // Korean
        "主啊我赞美你",          // Chinese
        "ようこそ教会へ",        // Japanese
        "שלום עולם",            // Hebrew
        "مرحبا بكم",            // Arabic
        "Добро пожаловать",     // Cyrillic
        "Καλώς ήρθατε",         // Greek
        "Ação São João ñ ü",    // Latin with marks
        "🙏🎵😀⚽",              // emoji
    };
    for (const char *sample : samples) {
        QTextLayout layout(QString::fromUtf8(sample), FontResolver::font("HelveticaNeue-Bold", 40));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int missing = 0;
        for (const QGlyphRun &run : layout.glyphRuns())
            for (quint32 glyph : run.glyphIndexes())
                missing += glyph == 0;
        EXPECT_EQ(missing, 0) << sample << ": no installed face draws it";
    }
}

TEST(Renderer, FontsAndLinesAreCached)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    const QFont bold = renderer.font("HelveticaNeue-Bold", 46);
    EXPECT_DOUBLE_EQ(bold.pointSizeF(), 46);
    // The face of the same tenth of a pixel, at the size asked, so widths
    // follow the size exactly.
    const QFont near = renderer.font("HelveticaNeue-Bold", 46.01);
    EXPECT_EQ(near.family(), bold.family());
    EXPECT_EQ(near.weight(), bold.weight());
    EXPECT_DOUBLE_EQ(near.pointSizeF(), 46.01);

    const auto a = renderer.line("Maria Silva", bold, RGBA{1, 1, 1, 1});
    const auto b = renderer.line("Maria Silva", bold, RGBA{1, 1, 1, 1});
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(renderer.line("Maria Silva", bold, RGBA{1, 0, 0, 1}).get(), a.get());
    EXPECT_GT(a->width, 200);
    EXPECT_LT(a->width, 300);
    EXPECT_GT(a->ascent, 30);
    EXPECT_GT(a->descent, 5);

    // Trailing blanks count, as the crawl's separator needs.
    const auto spaced = renderer.line("Maria Silva   ", bold, RGBA{1, 1, 1, 1});
    EXPECT_GT(spaced->width, a->width + 20);

    // Twice the size, twice the width.
    const auto big = renderer.line("Maria Silva", renderer.font("HelveticaNeue-Bold", 92), RGBA{1, 1, 1, 1});
    EXPECT_NEAR(big->width, 2 * a->width, 1.0);

    const auto empty = renderer.line("", bold, RGBA{1, 1, 1, 1});
    EXPECT_EQ(empty->width, 0);
}

TEST(Renderer, LineDrawsCentredOnItsLine)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    const auto line = renderer.line("HHHH", renderer.font("HelveticaNeue-Bold", 100), RGBA{1, 1, 1, 1});
    QImage image = transparentImage(600, 300);
    {
        QPainter p(&image);
        line->drawCentered(p, 50, 150);
    }
    const QRect box = paintedBox(image);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.left(), 50, 12);
    EXPECT_NEAR(box.width(), line->width, 20);
    // Capitals sit on the baseline at 150 + (ascent - descent) / 2.
    EXPECT_NEAR(box.bottom() + 1, 150 + (line->ascent - line->descent) / 2, 1.5);
}

TEST(Renderer, FillAndImageRules)
{
    QImage image = transparentImage(200, 200);
    {
        QPainter p(&image);
        Renderer::fill(p, QRectF(10, 10, 0, 50), RGBA{1, 0, 0, 1}, 0);   // empty: nothing
        Renderer::fill(p, QRectF(10, 10, 100, 40), RGBA{1, 0, 0, 1}, 0.4);  // sharp
        Renderer::fill(p, QRectF(10, 100, 100, 40), RGBA{0, 1, 0, 1}, 400);  // radius clamped to 20
    }
    EXPECT_EQ(image.pixel(10, 10), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(10, 100)), 0);  // rounded corner
    EXPECT_EQ(image.pixel(60, 120), qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(10, 120)), 255);  // capsule: middle of the side is filled

    // Aspect fit: a 2:1 image in a square is centred top to bottom.
    QImage wide(200, 100, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::white);
    QImage canvas = transparentImage(100, 100);
    {
        QPainter p(&canvas);
        Renderer::drawImage(p, wide, QRectF(0, 0, 100, 100));
    }
    EXPECT_EQ(paintedBox(canvas), QRect(0, 25, 100, 50));
}

TEST(Renderer, ImagesByPath)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    const QString folder = test::freshFolder("images");
    QStringList problems;
    renderer.setImageProblemHandler([&](const QString &path, const QString &) { problems << path; });

    // Missing and undecodable files: null every time, reported once each.
    const QString missing = folder + "/nao-existe.png";
    const QString broken = folder + "/quebrada.png";
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("isto não é uma imagem");
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(renderer.image(missing).isNull());
        EXPECT_TRUE(renderer.image(broken).isNull());
    }
    EXPECT_EQ(problems, (QStringList{missing, broken}));
    EXPECT_TRUE(renderer.image(QString()).isNull());
    EXPECT_TRUE(renderer.image(std::optional<QString>()).isNull());

    // A file that appears later is read; nothing was cached for it.
    writePng(folder, "nao-existe.png", 10, 20, Qt::red);
    const QImage appeared = renderer.image(missing);
    EXPECT_EQ(appeared.size(), QSize(10, 20));
    EXPECT_EQ(appeared.format(), QImage::Format_ARGB32_Premultiplied);

    // Decoded once and kept by path, even when the file changes...
    const QString path = writePng(folder, "logo.png", 40, 30, QColor(0, 0, 255, 128));
    const QImage first = renderer.image(path);
    EXPECT_EQ(first.pixel(0, 0), qRgba(0, 0, 128, 128));  // premultiplied
    writePng(folder, "logo.png", 50, 30, Qt::green);
    EXPECT_EQ(renderer.image(path).cacheKey(), first.cacheKey());
    // ...until the path is read again, which replaces the picture at once:
    // a draw that never reads files finds the new one, never a gap.
    {
        const Renderer::DecodeInBackground decodeLater;
        renderer.reloadImage(path);
        EXPECT_EQ(renderer.image(path).size(), QSize(50, 30));
    }

    // A forgotten bad file is reported again when chosen again.
    renderer.reloadImage(broken);
    EXPECT_TRUE(renderer.image(broken).isNull());
    EXPECT_EQ(problems.count(broken), 2);

    // The longer side is at most 3840.
    const QString huge = writePng(folder, "larga.png", 5000, 100, Qt::white);
    EXPECT_EQ(renderer.image(huge).size(), QSize(3840, 77));
}

// A long image rotation: the decoded pictures are bounded by their bytes,
// the least recently drawn going first, so a logo drawn every frame stays.
TEST(Renderer, DecodedImagesAreBoundedByBytes)
{
    constexpr qint64 limit = 1 << 20;
    Renderer renderer(MediaClock::system(), showLayers(), limit);
    const QString folder = test::freshFolder("rotation");
    const QString logo = writePng(folder, "logo.png", 100, 100, Qt::blue);
    const qint64 logoKey = renderer.image(logo).cacheKey();
    std::vector<qint64> firstKeys;
    for (int i = 0; i < 30; ++i) {
        const QString photo = writePng(folder, QString("foto%1.png").arg(i), 200, 200, QColor(i * 8, 0, 0));
        firstKeys.push_back(renderer.image(photo).cacheKey());
        EXPECT_EQ(renderer.image(photo).cacheKey(), firstKeys.back()) << "kept while recent";
        EXPECT_EQ(renderer.image(logo).cacheKey(), logoKey) << "drawn every frame, never dropped";
        EXPECT_LE(renderer.imageCacheBytes(), limit);
    }
    EXPECT_GT(renderer.imageCacheBytes(), limit / 2);
    const QImage again = renderer.image(folder + "/foto0.png");
    EXPECT_EQ(again.size(), QSize(200, 200)) << "an old picture is decoded again when wanted";
    EXPECT_NE(again.cacheKey(), firstKeys.front());
}

TEST(Renderer, LayerImages)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    int draws = 0;
    auto drawOnce = [&](QPainter &p) {
        ++draws;
        p.fillRect(QRectF(0, 0, 1, 1), Qt::white);
    };
    EXPECT_TRUE(renderer.layerImage("t", QSizeF(0, 10), drawOnce).isNull());
    EXPECT_EQ(renderer.layerImage("t", QSizeF(0.4, 10), drawOnce).size(), QSize(1, 10));
    EXPECT_TRUE(renderer.layerImage("t", QSizeF(8192.5, 10), drawOnce).isNull());
    EXPECT_EQ(renderer.layerImage("t", QSizeF(8192, 1), drawOnce).size(), QSize(8192, 1));
    const int before = draws;
    const QImage a = renderer.layerImage("t", QSizeF(0.4, 10), drawOnce);
    EXPECT_EQ(draws, before);  // reused
    EXPECT_EQ(a.pixel(0, 0), qRgba(255, 255, 255, 255));

    // Forgetting an image empties every layer image.
    renderer.reloadImage("/qualquer.png");
    renderer.layerImage("t", QSizeF(0.4, 10), drawOnce);
    EXPECT_EQ(draws, before + 1);
}

TEST(Renderer, WebSourcePlacement)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    auto store = std::make_shared<WebFrameStore>();
    QImage page(200, 100, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    store->set(page);
    renderer.setWebFrames(store);

    GraphicsState state;
    state.edit<ChurchGraphics>().web = Fade{1, 1, 0, 0};
    state.edit<ChurchGraphics>().webSettings.width = 8000;  // clamped to 3840 x 16
    state.edit<ChurchGraphics>().webSettings.height = 10;
    state.edit<ChurchGraphics>().webSettings.placement = {0.5, 0.5, 0.25};
    QImage image = transparentImage(1920, 1080);
    renderer.draw(image, state, 5);
    EXPECT_EQ(paintedBox(image), QRect(0, 538, 960 + 960, 4).adjusted(480, 0, -480, 0));

    // At 1280 x 720 every design size is 720/1080 of itself; scale 0 is 0.05.
    state.edit<ChurchGraphics>().webSettings = {1920, 1080, {0.25, 0.5, 0}};
    QImage small = transparentImage(1280, 720);
    renderer.draw(small, state, 5);
    const QRect box = paintedBox(small);
    EXPECT_NEAR(box.width(), 1920 * 0.05 * 720 / 1080.0, 1);
    EXPECT_NEAR(box.height(), 1080 * 0.05 * 720 / 1080.0, 1);
    EXPECT_NEAR(box.center().x(), 320, 1);

    // Out: nothing.
    state.edit<ChurchGraphics>().web = Fade{};
    QImage none = transparentImage(320, 180);
    renderer.draw(none, state, 5);
    EXPECT_TRUE(isTransparent(none));
}

// Once the page is kept at the size it is drawn, it is copied where the
// scaled draw put it, with the same look.
TEST(Renderer, WebPageKeptAtTheDrawnSizeLooksTheSame)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    auto store = std::make_shared<WebFrameStore>();
    QImage page(192, 108, QImage::Format_ARGB32_Premultiplied);
    page.fill(QColor(20, 40, 60, 200));
    store->set(page);
    renderer.setWebFrames(store);
    GraphicsState state;
    state.edit<ChurchGraphics>().web = Fade{1, 1, 0, 0};
    state.edit<ChurchGraphics>().webSettings = {192, 108, {0.3, 0.6, 1.5}};
    QImage scaled = transparentImage(640, 360);
    renderer.draw(scaled, state, 5);
    store->waitForScaling();
    QImage copied = transparentImage(640, 360);
    renderer.draw(copied, state, 5);
    EXPECT_EQ(paintedBox(copied), paintedBox(scaled));
    EXPECT_EQ(paintedBox(copied).size(), QSize(96, 54)) << "192 x 108 at 1.5 times 360/1080";
    EXPECT_EQ(copied.pixel(paintedBox(copied).center()), scaled.pixel(paintedBox(scaled).center()));
}

TEST(Renderer, CacheLimits)
{
    // Least recently used entries go once the count or the cost is over.
    ImageCache cache(3, 1000);
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    cache.insert("a", img, 100);
    cache.insert("b", img, 100);
    cache.insert("c", img, 100);
    EXPECT_TRUE(cache.find("a"));  // a is now the most recent
    cache.insert("d", img, 100);
    EXPECT_FALSE(cache.find("b"));
    EXPECT_EQ(cache.count(), 3);
    cache.insert("e", img, 900);  // over the cost: the oldest go until it fits
    EXPECT_EQ(cache.count(), 2);  // e and d: exactly at the limit
    EXPECT_EQ(cache.totalCost(), 1000);
    cache.insert("f", img, 2000);  // larger than the whole limit: not kept
    EXPECT_FALSE(cache.find("f"));
    EXPECT_TRUE(cache.find("e"));
}

// The fill thread keeps a thread of Qt's pool for its lifetime and leaves
// the pool as many as before for Qt's own parallel work: on a one-core
// machine a large picture converted on another thread used to wait for
// ever.
TEST(FillThread, LeavesThePoolItsThreads)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int limit = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    {
        FillThread fills;
        bool ran = false;
        fills.run([&] { ran = true; });
        EXPECT_TRUE(ran);
        ASSERT_GT(pool->maxThreadCount(), pool->activeThreadCount());
        QImage large(1920, 1080, QImage::Format_ARGB32);
        large.fill(QColor(10, 20, 30, 128));
        large.convertTo(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(large.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(reinterpret_cast<const QRgb *>(large.constScanLine(500))[1000], qPremultiply(qRgba(10, 20, 30, 128)));
    }
    EXPECT_EQ(pool->maxThreadCount(), 1);
    pool->setMaxThreadCount(limit);
}
