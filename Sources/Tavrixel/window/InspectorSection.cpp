/*
 * Builds a clickable header above a body that folds away, and keeps both in step with a stored
 * open flag. A click goes through setOpen, which writes the flag to the settings and calls
 * refresh; refresh reads it back, turns the chevron, creates the hosted view when first needed and
 * shows or hides the body. A settings signal carrying the section's key leads to the same refresh.
 * Separately, arrangeTitle picks one or two header lines after a summary refresh or a header
 * resize.
 */
#include "window/InspectorSection.h"

#include "widgets/ElidedLabel.h"
#include "widgets/Hairline.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"
#include "window/ViewSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

namespace tvx {

namespace {

// The section's symbol in a small rounded square of its page's tint.
QPixmap badge(const QString &icon, QColor tint)
{
    // The pixmap holds 40 by 40 device pixels but is painted in 20 by 20 logical units, which
    // keeps it sharp on dense screens. The ratio must be set before the painter opens, as it fixes
    // the painter's scale.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(20, 20) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor back = tint;
    back.setAlphaF(0.16f);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(0, 0, 20, 20), 5, 5);
    drawSymbol(p, QRectF(4, 4, 12, 12), icon, tint);
    return pixmap;
}

} // namespace

InspectorSection::InspectorSection(Setup setup, QColor tint, ViewSettings &settings, QWidget *parent)
    : QWidget(parent), setup_(std::move(setup)), tint_(tint), settings_(settings)
{
    setObjectName(setup_.key);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    header_ = new QToolButton;
    header_->setAutoRaise(true);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(header_);
    row->setContentsMargins(14, 10, setup_.edit ? 6 : 14, 10);
    row->setSpacing(9);
    chevron_ = new QLabel;
    chevron_->setFixedWidth(10);
    row->addWidget(chevron_);
    auto *icon = new QLabel;
    icon->setPixmap(badge(setup_.icon, tint_));
    row->addWidget(icon);
    // Beside the edit button a desktop's larger text may not fit the title: it is cut with "…".
    auto *title = new ElidedLabel;
    title->setFullText(setup_.title);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    title_ = title;
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    titleLine_ = new QBoxLayout(QBoxLayout::LeftToRight);
    titleLine_->setSpacing(9);
    titleLine_->addWidget(title);
    summary_ = new QLabel;
    summary_->setFont(view::captionFont());
    view::setSecondary(summary_);
    titleLine_->addWidget(summary_);
    titleLine_->addStretch(1);
    row->addLayout(titleLine_, 1);
    for (QLabel *label : {chevron_, icon, title_, summary_})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A tool button's size hint comes from its own text and icon, not from a layout placed inside
    // it, so the row's height has to be imposed.
    header_->setMinimumHeight(row->sizeHint().height());
    header_->installEventFilter(this);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    headerRow->addWidget(header_, 1);
    if (setup_.edit) {
        editSlot_ = new QWidget;
        editSlot_->setObjectName(QStringLiteral("editSlot"));
        auto *slot = new QHBoxLayout(editSlot_);
        slot->setContentsMargins(0, 0, 10, 0);
        headerRow->addWidget(editSlot_);
    }
    stack->addLayout(headerRow);
    connect(header_, &QToolButton::clicked, this, [this] { setOpen(!isOpen()); });

    auto *body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(14, 0, 14, 14);
    stack->addWidget(body);

    auto *line = new Hairline(QColor(128, 128, 128, 70));
    stack->addWidget(line);

    // The menu command that opens a section writes the same key.
    connect(&settings, &ViewSettings::sectionOpened, this, [this](const QString &key) {
        if (key == setup_.key)
            refresh();
    });
    refresh();
}

bool InspectorSection::isOpen() const { return settings_.value(setup_.key, setup_.openByDefault).toBool(); }

void InspectorSection::setOpen(bool open)
{
    settings_.setValue(setup_.key, open);
    refresh();
}

QString InspectorSection::summaryText() const { return setup_.summary ? setup_.summary() : QString(); }

void InspectorSection::refresh()
{
    // Comes before the early return below, so a changed summary appears even when the open state
    // is the same.
    refreshSummary();
    const bool open = isOpen();
    // shownOpen_ is empty until the first call, and an empty optional equals neither true nor
    // false, so the constructor's refresh gets past this test.
    if (shownOpen_ == open)
        return;
    shownOpen_ = open;
    QPixmap arrow = symbol(QStringLiteral("chevron.right"), palette().color(QPalette::WindowText)).pixmap(10, 10);
    if (open)
        arrow = arrow.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    chevron_->setPixmap(arrow);
    // content_ survives a close, so reopening shows the same widget. Without a factory it stays
    // null and the body stays hidden even when the flag says open.
    if (open && !content_ && setup_.content) {
        content_ = setup_.content();
        body_->addWidget(content_);
    }
    body_->parentWidget()->setVisible(open && content_);
}

void InspectorSection::refreshSummary()
{
    const QString summary = summaryText();
    if (summary_->text() != summary)
        summary_->setText(summary);
    summary_->setVisible(!summary.isEmpty());
    arrangeTitle();
}

bool InspectorSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == header_ && event->type() == QEvent::Resize)
        arrangeTitle();
    return QWidget::eventFilter(watched, event);
}

// A long title keeps its whole width: the summary goes under it when both
// do not fit on one line.
void InspectorSection::arrangeTitle()
{
    const auto *row = static_cast<QHBoxLayout *>(header_->layout());
    const QMargins m = row->contentsMargins();
    // The chevron (10) and the badge (20) come first, each followed by the spacing.
    const int room = header_->width() - m.left() - m.right() - 10 - 20 - 2 * row->spacing();
    // With a header 300 wide and side margins of 14, room is 300 - 28 - 30 - 18 = 224. A title of
    // 150, the gap of 9 and a summary of 80 need 239, so the summary goes under; a header of 320
    // has room for 244 and keeps one line.
    const int beside = title_->sizeHint().width() + 9 + summary_->sizeHint().width();
    // isHidden reads the label's own flag, not whether its ancestors are on screen, so the choice
    // also works before the window shows.
    const bool under = !summary_->isHidden() && header_->width() > 0 && beside > room;
    const auto direction = under ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Also ends the loop in which a new minimum height resizes the header and the resize calls
    // back here.
    if (titleLine_->direction() == direction)
        return;
    titleLine_->setDirection(direction);
    titleLine_->setSpacing(under ? 0 : 9);
    // The header's row keeps its one-line size until told otherwise.
    header_->layout()->invalidate();
    header_->setMinimumHeight(header_->layout()->sizeHint().height());
}

} // namespace tvx
