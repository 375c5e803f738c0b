// Long texts in the widget kit: a field holds what an operator can use and
// says where a paste was cut; a long name is cut with "…" where its column
// ends and never widens it; a tooltip stays inside the screen.
#include "core/TextRoom.h"
#include "widgets/CutNotice.h"
#include "widgets/ElidedButton.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/NamePicker.h"
#include "widgets/PlainTextField.h"
#include "widgets/RowList.h"
#include "widgets/ShownText.h"
#include "widgets/WrappedTips.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QClipboard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <array>

using namespace tvx;

namespace {

// A field in a window of its own, as in a page.
template <class Field>
struct Placed {
    QWidget window;
    Field *field = new Field(&window);
    Placed()
    {
        window.resize(420, 300);
        field->setGeometry(10, 10, 300, 30);
        window.show();
    }
    bool noticed() const
    {
        CutNotice *notice = CutNotice::over(&window);
        return notice && notice->isVisible();
    }
};

} // namespace

// What the operator's own edit puts past the room is cut there and told;
// what fits is taken whole and untold; a value set from the show is shown cut
// without a word, since the operator did not paste it.
TEST(LongTexts, ALineFieldTakesWhatFitsAndSaysWhereAPasteWasCut)
{
    struct Case {
        const char *what;
        int room;
        QString before, inserted;
        qsizetype kept;
        bool told;
    };
    const QString mb(1 << 20, u'x');
    for (const Case &k : {Case{"1 MB into a name", TextRoom::name, {}, mb, TextRoom::name, true},
                          Case{"1 MB after a text", TextRoom::line, QStringLiteral("Pastor "), mb, TextRoom::line, true},
                          Case{"exactly the room", 10, {}, QString(10, u'a'), 10, false},
                          Case{"one past the room", 10, QString(9, u'a'), QStringLiteral("bc"), 10, true},
                          Case{"lines become spaces first", 20, {}, QStringLiteral("a\r\nb\nc"), 5, false}}) {
        SCOPED_TRACE(k.what);
        Placed<ElidedLineEdit> at;
        at.field->setRoom(k.room);
        at.field->setText(k.before);
        at.field->end(false);
        QString edited;
        QObject::connect(at.field, &QLineEdit::textEdited, [&](const QString &t) { edited = t; });
        at.field->insert(k.inserted);
        EXPECT_EQ(at.field->text().size(), k.kept);
        EXPECT_EQ(edited, at.field->text()) << "what the field writes is what it holds";
        EXPECT_TRUE(at.field->text().startsWith(k.before));
        EXPECT_EQ(at.noticed(), k.told);
        if (k.told) {
            EXPECT_EQ(CutNotice::over(&at.window)->text(), CutNotice::message(k.room));
            EXPECT_EQ(CutNotice::over(&at.window)->field(), at.field);
        }
    }
    EXPECT_EQ(CutNotice::message(TextRoom::text),
              QStringLiteral("O texto colado foi cortado: este campo guarda até 20.000 caracteres."));

    Placed<ElidedLineEdit> shown;
    shown.field->setRoom(TextRoom::name);
    shown.field->setText(QString(400, u'n'));
    EXPECT_EQ(shown.field->text().size(), TextRoom::name);
    EXPECT_FALSE(shown.noticed());
    // A character outside the basic plane is never split at the cut.
    Placed<ElidedLineEdit> emoji;
    emoji.field->setRoom(5);
    emoji.field->insert(QStringLiteral("abcd😀"));
    EXPECT_EQ(emoji.field->text(), QStringLiteral("abcd"));
}

// A paste into a text of many lines: what fits in the room left
// (a selection it replaces counts as room) goes in, and the note says so.
TEST(LongTexts, AManyLineFieldTakesWhatFitsOfAPaste)
{
    struct Case {
        const char *what;
        QString before;
        bool selectAll;
        QString pasted;
        qsizetype kept;
        bool told;
    };
    const QString body = QStringLiteral("Culto de jovens\nSábado às 19h\n").repeated(1 << 15);
    for (const Case &k : {Case{"a 1 MB body", {}, false, body, TextRoom::text, true},
                          Case{"over a text", QStringLiteral("Aviso: "), false, body, TextRoom::text, true},
                          Case{"replacing a whole text", QString(19'990, u'a'), true, QString(20'000, u'b'), 20'000, false},
                          Case{"into a full field", QString(20'000, u'a'), false, QStringLiteral("b"), 20'000, true},
                          Case{"a short one", {}, false, QStringLiteral("Ceia\nDomingo"), 12, false}}) {
        SCOPED_TRACE(k.what);
        Placed<PlainTextField> at;
        at.field->setPlainText(k.before);
        if (k.selectAll)
            at.field->selectAll();
        else
            at.field->moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->setText(k.pasted);
        at.field->paste();
        EXPECT_EQ(at.field->document()->characterCount() - 1, k.kept);
        EXPECT_TRUE(at.field->toPlainText().startsWith(k.selectAll ? QString() : k.before));
        EXPECT_EQ(at.noticed(), k.told);
    }
}

// A name wider than its place: the button gives way down to a few letters,
// draws the name cut with "…" and tells it whole; with room it is whole.
TEST(LongTexts, AButtonWithALongNameGivesWayAndCutsIt)
{
    const QString club = QStringLiteral("Sociedade Esportiva Recreativa e Cultural União dos Operários");
    QWidget row;
    auto *h = new QHBoxLayout(&row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    std::array<ElidedButton *, 2> sides{new ElidedButton, new ElidedButton};
    for (ElidedButton *b : sides) {
        b->setFullText(club);
        h->addWidget(b);
    }
    EXPECT_LT(row.minimumSizeHint().width(), 200) << "two long names never widen their row";
    row.show();
    for (const int width : {2 * sides[0]->sizeHint().width() + 10, 300, 120}) {
        SCOPED_TRACE(width);
        row.resize(width, 40);
        h->activate();
        for (ElidedButton *b : sides) {
            EXPECT_LE(b->geometry().right(), width - 1);
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->shownText()), b->width());
            const bool whole = b->width() >= b->sizeHint().width();
            EXPECT_EQ(b->shownText() == club, whole) << b->shownText().toStdString();
            EXPECT_EQ(b->toolTip(), whole ? QString() : club);
            if (!whole) {
                EXPECT_TRUE(b->shownText().endsWith(u'…')) << b->shownText().toStdString();
            }
        }
    }
}

// A list row holding a 115-character file name is as wide as the list: the
// name is cut with "…" inside it, and the list never scrolls sideways.
TEST(LongTexts, AListRowIsAsWideAsItsList)
{
    const QString name = QStringLiteral("logo-").repeated(23);
    RowList list(true);
    list.setRows({{name, {}, [name] {
                       auto *row = new QWidget;
                       auto *h = new QHBoxLayout(row);
                       auto *label = new ElidedLabel;
                       label->setFullText(name);
                       h->addWidget(label);
                       return row;
                   }}});
    list.show();
    // Made at one width, then narrowed, as a panel settles after it opens.
    for (const int width : {300, 240}) {
        SCOPED_TRACE(width);
        list.resize(width, 200);
        QTest::qWait(150);
        EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
        QWidget *row = list.rowWidget(0);
        ASSERT_NE(row, nullptr);
        EXPECT_LE(row->geometry().right(), list.viewport()->width() - 1);
        auto *label = row->findChild<ElidedLabel *>();
        EXPECT_TRUE(label->shownText().endsWith(u'…')) << label->shownText().toStdString();
        EXPECT_EQ(label->toolTip(), name);
    }
}

// A tooltip with no blank to break at (a long reference, a path) is shown in
// lines no wider than the screen; a short one is left to Qt as it is.
TEST(LongTexts, ATooltipWrapsInsideTheScreen)
{
    WrappedTips::guardApplication();
    const QString reference = QStringLiteral("1Coríntios13:1-13;").repeated(60) + QStringLiteral(" fim");
    QWidget holder;
    holder.resize(200, 40);
    holder.setToolTip(reference);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    const QRect screen = holder.screen()->availableGeometry();
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), holder.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&holder, &hover);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString shown = QToolTip::text();
    EXPECT_GT(shown.count(u'\n'), 3);
    const QFontMetrics metrics(QToolTip::font());
    for (const QString &line : shown.split(u'\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), screen.width() - 40) << line.toStdString();
    EXPECT_EQ(QString(shown).remove(u'\n').remove(u' '), QString(reference).remove(u' '));
    QWidget *tip = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("qtooltip_label") && w->isVisible())
            tip = w;
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->width(), screen.width());
    QToolTip::hideText();

    const QFont font = QToolTip::font();
    const int width = WrappedTips::lineWidth(1440, font);
    EXPECT_EQ(WrappedTips::wrapped(QStringLiteral("Anúncio da semana"), font, width), QString());
    const QString book = QString(50'000, u'a');
    const QStringList lines = WrappedTips::wrapped(book, font, width).split(u'\n');
    EXPECT_LE(lines.size(), 24) << "a book shows its start";
    EXPECT_TRUE(lines.back().endsWith(u'…'));
}

// A show read from a file may hold a book in any text: what a widget is
// handed of it is what it can show (a field its room, a name a line), so
// laying it out costs the same whatever the text's length; nothing is told,
// since the operator pasted nothing; a cut name still ends in "…".
TEST(LongTexts, AWidgetIsHandedOnlyWhatItCanShowOfABookFromTheShow)
{
    const QString book = QStringLiteral("Associação Beneficente Evangélica ").repeated(40'000);
    {
        Placed<ElidedLineEdit> at;
        at.field->setRoom(TextRoom::name);
        at.field->follow(book);
        EXPECT_EQ(at.field->text(), book.left(TextRoom::name));
        EXPECT_FALSE(at.noticed());
        at.field->follow(QStringLiteral("linha\numa"));
        EXPECT_EQ(at.field->text(), QStringLiteral("linha uma")) << "one line, as the field holds it";
    }
    {
        Placed<PlainTextField> at;
        at.field->follow(book);
        EXPECT_EQ(at.field->toPlainText(), book.left(at.field->room()));
        EXPECT_FALSE(at.noticed());
    }
    {
        NamePicker picker(12);
        EXPECT_TRUE(picker.setEntries({book, QStringLiteral("Ana")}, {1, 2}));
        EXPECT_EQ(picker.itemText(0).size(), shown::room);
        EXPECT_FALSE(picker.setEntries({book, QStringLiteral("Ana")}, {1, 2})) << "the same entries stay";
    }
    {
        Placed<ElidedButton> at;
        at.field->setFullText(book);
        EXPECT_LE(at.field->text().size(), shown::room);
        EXPECT_TRUE(at.field->shownText().endsWith(u'…'));
    }
    {
        Placed<ElidedLabel> at;
        at.field->setFullText(book);
        EXPECT_EQ(at.field->text(), book) << "the label keeps the whole text";
        EXPECT_EQ(at.field->sizeHint().height(), at.field->minimumSizeHint().height());
        EXPECT_TRUE(at.field->shownText().endsWith(u'…'));
    }
    EXPECT_EQ(shown::elided(QFontMetrics(QApplication::font()), QString(shown::room, u'i') + u'x', 100000).back(), u'…')
        << "a text cut before it is measured ends in \"…\" even where the rest would fit";
}
