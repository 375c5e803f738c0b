/*
 * Drives the editor panels as an operator would, with clicks, keys, pastes and slider drags, and
 * checks what reaches the controller, the picture on air and the saved file. The usual path is to
 * prepare the rundown or the styles through the fixture's controller c, build a panel on it, act
 * on a widget and read the state back from c. Tests call advance() to get past fades and the save
 * delay. Where a panel follows a change of the edited style, or a file has to be written, the Qt
 * event loop must also run before the result is checked.
 */
#include "ltops_support.h"

#include "core/StateStore.h"
#include "graphics/views/AnimationSettings.h"
#include "graphics/views/CrawlSettings.h"
#include "graphics/views/GlobalStyleTab.h"
#include "graphics/views/ItemEditor.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/LabeledSlider.h"
#include "graphics/views/LogoSettings.h"
#include "graphics/views/RundownDelegate.h"
#include "graphics/views/RundownModel.h"
#include "graphics/views/StyleEditorTab.h"
#include "graphics/views/StyleForm.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

using namespace tvx;
using tvx::test::ControllerFixture;

namespace {

// Drags a slider's handle with the mouse to the given fraction of its groove.
void dragSlider(QSlider *s, double to)
{
    // QSlider's own initStyleOption is protected, so the option is filled by hand. It needs the
    // range and the position, because the style works out the handle's rectangle from them.
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    const QRect handle = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
    const QRect groove = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, s);
    QPoint at = handle.center();
    QTest::mousePress(s, Qt::LeftButton, {}, at);
    const int endX = groove.left() + int(to * groove.width());
    for (int i = 1; i <= 8; ++i) {
        // The pointer goes in eight equal parts from the handle's centre to endX, as a real drag
        // would. From 100 to 180 it passes 110, 120 and so on, and i = 8 lands exactly on 180.
        at.setX(handle.center().x() + (endX - handle.center().x()) * i / 8);
        // A move has no button of its own, hence NoButton, but it lists the left one as held, the
        // way Qt reports a drag.
        QMouseEvent move(QEvent::MouseMove, at, s->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
    }
    QTest::mouseRelease(s, Qt::LeftButton, {}, at);
}

// Bright, nearly white pixels: the title's text on the default style's dark bar.
int whitePixels(const QImage &frame)
{
    int n = 0;
    for (int y = 0; y < frame.height(); ++y) {
        // Reads 32 bits a pixel, so the frame must be in a format such as the premultiplied one
        // renderOnAir uses. There, white at half opacity is stored as about 128 in each channel
        // and is not counted, so a title still fading in gives a low count.
        const auto *px = reinterpret_cast<const quint32 *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            if (qRed(px[x]) > 235 && qGreen(px[x]) > 235 && qBlue(px[x]) > 235 && qAlpha(px[x]) > 235)
                ++n;
    }
    return n;
}

} // namespace

class EditorViews : public ControllerFixture {
protected:
    // Draws the on-air state at the fixture's current time over a transparent image. Call it after
    // advance() when the fade should be finished.
    QImage renderOnAir(int w = 1280, int h = 720)
    {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        c->renderer()->draw(img, onAir(), now());
        return img;
    }
};

TEST_F(EditorViews, DraggingTheTitleSizeResizesTheTitleOnAir)
{
    rundownOf(1);
    auto items = c->lowerThirds().rundown();
    items[0].title = "TITULO GRANDE";
    // Without a subtitle, the white pixels counted below come from the title alone.
    items[0].subtitle = "";
    c->lowerThirds().setRundown(items);
    // The tab edits the style chosen here. It has to be the one the item on air uses, or the drag
    // would change nothing in the picture.
    c->lowerThirds().setEditingStyleID(c->lowerThirds().styles().front().id);
    c->lowerThirdsController().takeLowerThird();
    // The transition slider ends at 1.5 s, so two seconds are past the entry and the first count
    // is of the complete title.
    advance(2);
    const int before = whitePixels(renderOnAir());
    ASSERT_GT(before, 0);

    StyleEditorTab tab(c->lowerThirdsController());
    tab.resize(420, 1400);
    // The tab is sized and shown before the drag because dragSlider measures the slider's real
    // geometry.
    tab.show();
    ASSERT_NE(tab.form(), nullptr);
    QSlider *slider = tab.form()->titleSizeSlider()->slider();
    dragSlider(slider, 0.95);
    const double size = c->lowerThirds().styles().front().titleSize;
    EXPECT_GT(size, 90);
    EXPECT_LE(size, 110);
    EXPECT_DOUBLE_EQ(onAir().lowerStyle.titleSize, size) << "no take needed";
    // Larger letters cover more area in both directions, so the count must grow by more than half:
    // from 1000 pixels to over 1500.
    EXPECT_GT(whitePixels(renderOnAir()), before * 3 / 2);
}

TEST_F(EditorViews, TypingInTheItemEditorWritesEveryKeystrokeAndSavesHalfASecondLater)
{
    rundownOf(2);
    advance(1); // let start-up saves settle
    ItemEditor editor(c->lowerThirdsController(), idAt(1));
    editor.show();
    int writes = 0;
    QObject::connect(&c->lowerThirds(), &LowerThirdsState::changed, [&] { ++writes; });
    // The second item's title is already "B" and the keys go in after it, which gives "BAna". Each
    // of the three keys must reach the rundown by itself, hence at least three change signals.
    QTest::keyClicks(editor.titleField(), "Ana");
    EXPECT_EQ(c->lowerThirds().rundown()[1].title, "BAna");
    EXPECT_GE(writes, 3);
    auto saved = [&] {
        QFile f(c->stateStore().path());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("BAna");
    };
    advance(0.45);
    // Real time for the event loop, so that a save started too early would have a chance to reach
    // the disk and be noticed.
    QTest::qWait(50);
    EXPECT_FALSE(saved()) << "saved before the half second";
    // 0.45 + 0.1 = 0.55 s, just past the half second. The long limit below covers only the writing
    // of the file; qWaitFor returns as soon as the text is there.
    advance(0.1);
    EXPECT_TRUE(QTest::qWaitFor(saved, 120'000)) << "saved 0.5 s after the last keystroke";
}

// The name and the role go on one line on air: a paste of a cell or a
// paragraph turns its tabs and line breaks into spaces, in the field and in
// the rundown. Once left, a long name shows its beginning cut with "…".
TEST_F(EditorViews, APasteIntoTheItemEditorStaysOnOneLineAndALongNameShowsItsBeginning)
{
    rundownOf(1);
    ItemEditor editor(c->lowerThirdsController(), idAt(0));
    // Narrow on purpose: the long name further down must not fit the field.
    editor.resize(300, editor.sizeHint().height());
    editor.show();
    struct Case {
        const char *what;
        QString pasted;
    };
    // All six cases expect the same text, so the pair of carriage return and line feed has to
    // become one space, not two.
    const Case cases[] = {
        {"tab", QStringLiteral("Ana\tLúcia")},
        {"line break", QStringLiteral("Ana\nLúcia")},
        {"carriage return", QStringLiteral("Ana\rLúcia")},
        {"Windows line break", QStringLiteral("Ana\r\nLúcia")},
        {"line separator", QStringLiteral("Ana\u2028Lúcia")},
        {"paragraph separator", QStringLiteral("Ana\u2029Lúcia")},
    };
    for (QLineEdit *field : {editor.titleField(), editor.subtitleField()})
        for (const Case &k : cases) {
            // Selecting everything makes each paste replace the text of the case before it.
            field->selectAll();
            QGuiApplication::clipboard()->setText(k.pasted);
            field->paste();
            const LowerThird item = c->lowerThirds().rundown()[0];
            EXPECT_EQ(field == editor.titleField() ? item.title : item.subtitle, QStringLiteral("Ana Lúcia")) << k.what;
            EXPECT_EQ(field->text(), QStringLiteral("Ana Lúcia")) << k.what;
        }

    const QString name = QStringLiteral("Maria da Conceição Albuquerque Figueiredo, Secretária Municipal de Cultura");
    QLineEdit *title = editor.titleField();
    title->selectAll();
    QGuiApplication::clipboard()->setText(name);
    title->paste();
    // The cut text is for a field that has been left; while it has the focus it is still being
    // edited.
    title->clearFocus();
    auto *cut = qobject_cast<ElidedLineEdit *>(title);
    ASSERT_NE(cut, nullptr);
    const QString shown = cut->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Maria")) && shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    // Measured with the field's own font: the shortened text, ellipsis included, must fit its
    // width, while the tooltip keeps the full name.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), title->width());
    EXPECT_EQ(title->toolTip(), name);
}

TEST_F(EditorViews, ItemEditorStylePickerAndAMissingItem)
{
    rundownOf(1);
    ItemEditor editor(c->lowerThirdsController(), idAt(0));
    QComboBox *picker = editor.stylePicker();
    // Entry 0 stands for the default style and the styles follow it, so entry i is styles()[i -
    // 1]: picking 2 stores the id of styles()[1].
    ASSERT_EQ(picker->count(), int(c->lowerThirds().styles().size()) + 1);
    EXPECT_EQ(picker->itemText(0), "Padrão");
    picker->setCurrentIndex(2);
    // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the test
    // sends it itself.
    emit picker->activated(2);
    EXPECT_EQ(c->lowerThirds().rundown()[0].styleID, c->lowerThirds().styles()[1].id);
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    // Going back to the default clears the item's style id instead of storing the id of the
    // present default, so the item follows later changes of default.
    EXPECT_FALSE(c->lowerThirds().rundown()[0].styleID);

    // The item leaves the rundown: empty fields, and writes change nothing.
    ItemEditor orphan(c->lowerThirdsController(), QUuid::createUuid());
    EXPECT_EQ(orphan.titleField()->text(), "");
    EXPECT_EQ(orphan.stylePicker()->currentIndex(), 0);
    const auto before = c->lowerThirds().rundown();
    QTest::keyClicks(orphan.titleField(), "x");
    EXPECT_EQ(c->lowerThirds().rundown(), before);
}

TEST_F(EditorViews, OnlyTheRowOnAirShowsTheBadgeAndEmptyTextsKeepTheHeight)
{
    RundownModel model;
    model.setEntries({{QUuid::createUuid(), "Nome", "Cargo", "Clássico", true},
                      {QUuid::createUuid(), "Nome", "", "Clássico", false},
                      {QUuid::createUuid(), QString(500, u'W'), QString(500, u'w'), "Clássico", false}});
    RundownDelegate delegate;
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    // Row 0 sets the height, and the loop below holds the other rows to it, including the one with
    // an empty subtitle.
    option.rect = QRect(0, 0, 420, delegate.sizeHint(option, model.index(0)).height());
    // Paints one row alone on white and counts the clearly red pixels. The comparison gives 0 or
    // 1, which is added to the count.
    auto redPixels = [&](int row) {
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        delegate.paint(&p, option, model.index(row));
        p.end();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    // The layout can be asked for without painting, so the badge is checked twice: by its
    // rectangle here and by its colour in the painted row.
    const RundownDelegate::Layout onAir = RundownDelegate::layout(option, model.index(0));
    const RundownDelegate::Layout off = RundownDelegate::layout(option, model.index(1));
    EXPECT_FALSE(onAir.badge.isEmpty());
    EXPECT_TRUE(off.badge.isEmpty());
    EXPECT_GT(redPixels(0), 200) << "the bar and the badge";
    EXPECT_EQ(redPixels(1), 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(delegate.sizeHint(option, model.index(row)).height(), option.rect.height());
    // Long texts stop before the style's name and stay inside the line.
    const RundownDelegate::Layout longTexts = RundownDelegate::layout(option, model.index(2));
    EXPECT_LT(longTexts.title.right(), longTexts.style.left());
    EXPECT_GT(longTexts.style.width(), 0);
    EXPECT_LE(longTexts.style.right(), option.rect.right());
    EXPECT_LE(longTexts.subtitle.bottom(), option.rect.bottom());
}

TEST_F(EditorViews, DefaultStyleSwitchCannotBeTurnedOffOnlyMoved)
{
    c->lowerThirds().setDefaultStyleID(std::nullopt);
    c->lowerThirds().setEditingStyleID(c->lowerThirds().styles()[0].id);
    StyleEditorTab tab(c->lowerThirdsController());
    // Looked up afresh on each use, because tab.form() may be a different form once another style
    // is being edited.
    auto defaultSwitch = [&] {
        for (QCheckBox *b : tab.form()->findChildren<QCheckBox *>())
            if (b->text() == "Estilo padrão das tarjas")
                return b;
        // The cast gives both returns the same type, which a lambda with a deduced return type
        // requires.
        return static_cast<QCheckBox *>(nullptr);
    };
    ASSERT_NE(defaultSwitch(), nullptr);
    EXPECT_TRUE(defaultSwitch()->isChecked()) << "the first style counts as default";
    // A click would normally clear the box. It must come back checked, and the stored default must
    // stay unset: the click may not turn the implied default into an explicit one.
    defaultSwitch()->click();
    EXPECT_TRUE(defaultSwitch()->isChecked());
    EXPECT_FALSE(c->lowerThirds().defaultStyleID());

    c->lowerThirds().setEditingStyleID(c->lowerThirds().styles()[2].id);
    // The tab catches up with the new editing style when events are processed; before that, form()
    // may still be the one for the previous style.
    QApplication::processEvents();
    ASSERT_EQ(tab.form()->id(), c->lowerThirds().styles()[2].id);
    EXPECT_FALSE(defaultSwitch()->isChecked());
    defaultSwitch()->click();
    EXPECT_EQ(c->lowerThirds().defaultStyleID(), c->lowerThirds().styles()[2].id);
}

TEST_F(EditorViews, StyleListButtons)
{
    // Starting from exactly three styles makes the new one's name predictable: it is numbered 4.
    std::vector<LTStyle> three(c->lowerThirds().styles().begin(), c->lowerThirds().styles().begin() + 3);
    c->lowerThirds().setStyles(three);
    c->lowerThirds().setEditingStyleID(three[0].id);
    StyleEditorTab tab(c->lowerThirdsController());
    tab.addButton()->click();
    EXPECT_EQ(c->lowerThirds().styles().size(), 4u);
    EXPECT_EQ(c->lowerThirds().styles().back().name, "Estilo 4");
    QApplication::processEvents();
    EXPECT_EQ(tab.form()->id(), c->lowerThirds().styles().back().id);
    EXPECT_EQ(tab.editingPicker()->currentText(), "Estilo 4");

    c->lowerThirds().setStyles({c->lowerThirds().styles().front()});
    // With one style left deletion is disabled, so the list cannot be emptied from here.
    EXPECT_FALSE(tab.deleteButton()->isEnabled());
    tab.restoreButton()->click();
    EXPECT_EQ(c->lowerThirds().styles().size(), 5u);

    c->lowerThirds().setEditingStyleID(QUuid::createUuid()); // names no style: no form
    QApplication::processEvents();
    EXPECT_EQ(tab.form(), nullptr);
}

TEST_F(EditorViews, ChoosingTheStyleLogoAlsoShowsIt)
{
    c->lowerThirds().setEditingStyleID(c->lowerThirds().styles()[0].id);
    StyleEditorTab tab(c->lowerThirdsController());
    std::optional<QString> answer;
    QString asked;
    // Takes the place of the file panel. It returns answer by reference to the local, so the test
    // changes the reply between clicks; an empty optional means the user cancelled.
    c->imageChooser = [&](const QString &m) {
        asked = m;
        return answer;
    };
    tab.form()->chooseLogoButton()->click();
    EXPECT_EQ(asked, "Logo da tarja (PNG com transparência)");
    // A cancelled choice must leave both fields alone: neither a path nor a logo switched on
    // without a picture.
    EXPECT_FALSE(c->lowerThirds().styles()[0].logoPath);
    EXPECT_FALSE(c->lowerThirds().styles()[0].showLogo);
    answer = "/tmp/marca.png";
    tab.form()->chooseLogoButton()->click();
    EXPECT_EQ(c->lowerThirds().styles()[0].logoPath, "/tmp/marca.png");
    EXPECT_TRUE(c->lowerThirds().styles()[0].showLogo);
}

TEST_F(EditorViews, LayerSettingsWriteTheControllerFields)
{
    LogoSettings logo(c->lowerThirdsController());
    c->imageChooser = [](const QString &) { return std::optional<QString>("/x/y/logo-igreja.png"); };
    logo.chooseButton()->click();
    EXPECT_EQ(c->layers().logoPath(), "/x/y/logo-igreja.png");
    c->imageChooser = [](const QString &) { return std::optional<QString>(); };
    logo.chooseButton()->click();
    EXPECT_EQ(c->layers().logoPath(), "/x/y/logo-igreja.png") << "a cancelled panel changes nothing";

    CrawlSettings crawl(c->lowerThirdsController());
    // Relies on the speed slider being the first one found in the panel; a slider placed before it
    // would be moved instead.
    LabeledSlider *speed = crawl.findChildren<LabeledSlider *>().front();
    speed->slider()->setValue(0);
    EXPECT_DOUBLE_EQ(c->layers().crawlSpeed(), 40);
    // Moves the time on, so that the restart has a new moment to store as the crawl's start.
    advance(1);
    for (QPushButton *b : crawl.findChildren<QPushButton *>())
        if (b->text() == "Reiniciar do começo")
            b->click();
    EXPECT_DOUBLE_EQ(onAir().crawlStart, now());
    // Restarting sets the start time only; it must not put a crawl that is off on the air.
    EXPECT_FALSE(c->layers().crawlOn());

    AnimationSettings timing(c->lowerThirdsController());
    LabeledSlider *transition = timing.findChildren<LabeledSlider *>().front();
    // The last step is the top of the range, a transition of 1.5 seconds.
    transition->slider()->setValue(LabeledSlider::steps);
    EXPECT_DOUBLE_EQ(c->lowerThirds().transition(), 1.5);

    GlobalStyle g = c->layers().global();
    // Two fields are moved off their defaults first, so the comparison after the reset shows that
    // both were put back.
    g.logoCorner = Corner::bottomLeft;
    g.logoHeight = 0.3;
    c->layers().setGlobal(g);
    GlobalStyleTab look(c->lowerThirdsController());
    look.resetButton()->click();
    EXPECT_EQ(c->layers().global(), GlobalStyle());
}
