// The shared controls as the operator meets them: layer buttons that follow
// the air whatever changed it, and a wheel that scrolls the page instead of
// changing the control under the pointer.
#include "ltops_support.h"

#include "graphics/views/ItemEditor.h"
#include "widgets/LabeledSlider.h"
#include "graphics/views/LayerButton.h"
#include "widgets/WheelGuard.h"
#include "support/WheelInput.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace tvx;
using tvx::test::ControllerFixture;
using tvx::test::wheelOver;

class SharedControls : public ControllerFixture {};

// Each button gets a label, a question that asks whether its layer is on air, and the action for a
// click. The test changes the layers and expects the text to swap between "GC no ar" and "Tirar
// GC".
TEST_F(SharedControls, LayerButtonsFollowTheAirWhateverChangedIt)
{
    rundownOf(2);
    AppController *ctl = c.get();
    LayerButton lower("GC", *ctl, [ctl] { return ctl->lowerThirds().onAirID().has_value(); },
                      [ctl] { ctl->lowerThirds().onAirID() ? ctl->lowerThirdsController().outLowerThird() : ctl->lowerThirdsController().takeLowerThird(); });
    LayerButton crawl("Letreiro", *ctl, [ctl] { return ctl->layers().crawlOn(); }, [ctl] { ctl->lowerThirdsController().toggleCrawl(); });
    EXPECT_EQ(lower.text(), "GC no ar");

    // A take from the keyboard or the menu (no click on the button).
    c->lowerThirdsController().takeLowerThird();
    advance(0.1);
    ASSERT_TRUE(c->lowerThirds().onAirID().has_value());
    EXPECT_EQ(lower.text(), "Tirar GC");
    EXPECT_TRUE(lower.property("onAir").toBool());
    // The click now takes it off, as the label says.
    QTest::mouseClick(&lower, Qt::LeftButton);
    // No time is advanced after the click: the item stops counting as on air at once, even if its
    // fade still runs.
    EXPECT_FALSE(c->lowerThirds().onAirID().has_value());
    EXPECT_EQ(lower.text(), "GC no ar");

    // A delayed take (the previous item still fading out), then a delayed
    // automatic out.
    c->lowerThirds().setAutoOut(2);
    c->lowerThirdsController().takeLowerThird();
    // The take waits for the fade, so the label must not change yet. After 0.6 the item is on; 2.5
    // more passes the automatic out of 2 even if the take only landed at the end of the 0.6.
    EXPECT_EQ(lower.text(), "GC no ar");
    advance(0.6);
    EXPECT_EQ(lower.text(), "Tirar GC");
    advance(2.5);
    EXPECT_EQ(lower.text(), "GC no ar");

    c->lowerThirdsController().toggleCrawl();
    EXPECT_EQ(crawl.text(), "Tirar Letreiro");
    // clearAll takes the crawl off without going through the button's own action.
    c->clearAll();
    EXPECT_EQ(crawl.text(), "Letreiro no ar");
    EXPECT_FALSE(crawl.property("onAir").toBool());
}

namespace {

// A page taller than its scroll area, a control in its middle.
struct ScrollingPage {
    QScrollArea area;
    QWidget *content = new QWidget;
    QVBoxLayout *stack = new QVBoxLayout(content);

    explicit ScrollingPage(QWidget *control)
    {
        stack->addSpacing(400);
        stack->addWidget(control);
        stack->addSpacing(800);
        // The area now owns the content and deletes it, with the control in it, when the page goes
        // out of scope.
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(400, 300);
        area.show();
        // Set after the page is laid out and shown, because a scroll bar clamps its value to its
        // range. With 400 above the control, 300 leaves it about 100 below the top of the view,
        // with room to scroll both ways.
        area.verticalScrollBar()->setValue(300);
    }
    int scroll() const { return area.verticalScrollBar()->value(); }
};

} // namespace

TEST_F(SharedControls, TheWheelChangesAControlOnlyWithFocusAndOtherwiseScrollsThePage)
{
    rundownOf(1);
    double size = 50;
    int plainIndex = 0;
    struct Case {
        const char *name;
        std::function<QWidget *()> make;      // the control as a page holds it
        // Finds the widget that takes the wheel and the focus, such as the slider inside a
        // LabeledSlider.
        std::function<QWidget *(QWidget *)> focusTarget;
        std::function<QString(QWidget *)> value;
        bool appGuard; // a plain Qt control, guarded by the application-wide guard
    };
    const std::vector<Case> cases{
        {"LabeledSlider",
         [&] { return new LabeledSlider("Altura", {[&] { return size; }, [&](double v) { size = v; }}, 0, 100, "%.0f"); },
         [](QWidget *w) { return static_cast<QWidget *>(static_cast<LabeledSlider *>(w)->slider()); },
         [](QWidget *w) { return QString::number(static_cast<LabeledSlider *>(w)->slider()->value()); }, false},
        {"style pop-up of the item editor", [&] { return new ItemEditor(c->lowerThirdsController(), idAt(0)); },
         [](QWidget *w) { return static_cast<QWidget *>(static_cast<ItemEditor *>(w)->stylePicker()); },
         [](QWidget *w) { return QString::number(static_cast<ItemEditor *>(w)->stylePicker()->currentIndex()); },
         false},
        {"plain QSpinBox",
         [] {
             auto *s = new QSpinBox;
             s->setRange(0, 100);
             s->setValue(50);
             return s;
         },
         [](QWidget *w) { return w; }, [](QWidget *w) { return QString::number(static_cast<QSpinBox *>(w)->value()); },
         true},
        {"plain QComboBox",
         [&] {
             auto *box = new QComboBox;
             box->addItems({"um", "dois", "três"});
             box->setCurrentIndex(1);
             // activated reports the user's choices and not setCurrentIndex, so plainIndex stays 0
             // until a wheel step picks an entry.
             QObject::connect(box, &QComboBox::activated, [&](int i) { plainIndex = i; });
             return box;
         },
         [](QWidget *w) { return w; },
         [](QWidget *w) { return QString::number(static_cast<QComboBox *>(w)->currentIndex()); }, true},
    };
    // Needed before the wheel turns: a plain QSpinBox or QComboBox would otherwise step under the
    // pointer without having focus.
    WheelGuard::guardApplication();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QWidget *control = k.make();
        ScrollingPage page(control);
        QWidget *target = k.focusTarget(control);
        const QString before = k.value(control);
        const int scrolled = page.scroll();

        wheelOver(target, -1);
        EXPECT_EQ(k.value(control), before) << "no focus: the value stays";
        EXPECT_NE(page.scroll(), scrolled) << "no focus: the page scrolls";
        EXPECT_FALSE(target->hasFocus()) << "the wheel gives no focus";

        // A widget has focus only in the active window, so that comes first. The assert ends the
        // test on failure, as the checks below mean nothing without focus.
        page.area.activateWindow();
        target->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return target->hasFocus(); }, 60'000));
        // Read again, because the unfocused step has already moved the page.
        const int scrolledAfter = page.scroll();
        wheelOver(target, -1);
        EXPECT_NE(k.value(control), before) << "with focus: the wheel changes the value";
        EXPECT_EQ(page.scroll(), scrolledAfter);
    }
    // The box starts at entry 1, and one step makes 2.
    EXPECT_EQ(plainIndex, 2) << "only the focused wheel step chose an entry";
}
