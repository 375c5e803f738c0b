#include "widgets/WrappedTips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QScreen>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace tvx {

namespace {
// More than a screen of tooltip lines shows; the rest is cut with "…".
constexpr int tipRoom = 2000;
constexpr int tipLines = 24;
} // namespace

WrappedTips &WrappedTips::shared()
{
    static WrappedTips *tips = new WrappedTips;
    return *tips;
}

void WrappedTips::guardApplication()
{
    if (qApp) {
        qApp->removeEventFilter(&shared());
        qApp->installEventFilter(&shared());
    }
}

int WrappedTips::lineWidth(int screenWidth, const QFont &font)
{
    return std::max(std::min(screenWidth - 40, 70 * QFontMetrics(font).averageCharWidth()), 80);
}

QString WrappedTips::wrapped(const QString &tip, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    const QString head = tip.left(tipRoom);
    const QStringList paragraphs = head.split(u'\n');
    if (head.size() == tip.size()
        && std::all_of(paragraphs.cbegin(), paragraphs.cend(),
                       [&](const QString &p) { return metrics.horizontalAdvance(p) <= width; }))
        return {};
    QStringList lines;
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() <= tipLines;
             line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines << QString();
    }
    const bool cut = lines.size() > tipLines || head.size() < tip.size();
    if (lines.size() > tipLines)
        lines.resize(tipLines);
    if (cut)
        lines.back() = metrics.elidedText(lines.back() + QChar(0x2026), Qt::ElideRight, width);
    return lines.join(u'\n');
}

bool WrappedTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->toolTip().isEmpty() || Qt::mightBeRichText(w->toolTip()))
        return false;
    auto *help = static_cast<QHelpEvent *>(event);
    const QScreen *screen = QGuiApplication::screenAt(help->globalPos());
    if (!screen)
        screen = w->screen();
    if (!screen)
        return false;
    const int width = lineWidth(screen->availableGeometry().width(), QToolTip::font());
    const QString lines = wrapped(w->toolTip(), QToolTip::font(), width);
    if (lines.isEmpty())
        return false;
    QToolTip::showText(help->globalPos(), lines, w, QRect(), w->toolTipDuration());
    return true;
}

} // namespace tvx
