/*
 * Keeps at most one floating note per window, found again by object name and reused for whichever
 * field needs it next. Each showing sets the text, places the note by its field and restarts the
 * hide timer.
 */
#include "widgets/CutNotice.h"

#include <QLocale>

#include <algorithm>

namespace tvx {

namespace {
// The style sheet below spells this name out again, so both must change together.
constexpr QLatin1StringView noticeName("avisoCorte");
} // namespace

CutNotice::CutNotice(QWidget *window) : QLabel(window)
{
    setObjectName(noticeName);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel#avisoCorte { background: #fff4ce; color: #3d2e00; border: 1px solid #d9a300;"
                                 " border-radius: 5px; padding: 4px 8px; }"));
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
}

QString CutNotice::message(int room)
{
    return QStringLiteral("O texto colado foi cortado: este campo guarda até %1 caracteres.")
        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(room));
}

CutNotice *CutNotice::over(const QWidget *window)
{
    return window ? window->findChild<CutNotice *>(noticeName, Qt::FindDirectChildrenOnly) : nullptr;
}

void CutNotice::show(QWidget *field, int room)
{
    show(field, message(room));
}

void CutNotice::show(QWidget *field, const QString &text)
{
    if (!field)
        return;
    QWidget *window = field->window();
    CutNotice *notice = over(window);
    if (!notice)
        notice = new CutNotice(window);
    notice->field_ = field;
    notice->setText(text);
    // Placing comes after the text, since the wrapped height depends on it.
    notice->place();
    notice->raise();
    // Qualified because the static show overloads hide QWidget::show.
    notice->QLabel::show();
    notice->timer_.start(shownMs);
}

// Under the field, as wide as it (or wide enough to read), inside the window;
// above it where the window ends below.
void CutNotice::place()
{
    QWidget *window = parentWidget();
    if (!field_ || !window)
        return;
    const QPoint at = field_->mapTo(window, QPoint(0, 0));
    // A 120-pixel field in an 800-pixel window gets 260; a 200-pixel window limits the note to
    // 192.
    const int width = std::min(std::max(field_->width(), 260), std::max(window->width() - 8, 1));
    const int height = heightForWidth(width);
    const int x = std::clamp(at.x(), 4, std::max(window->width() - width - 4, 0));
    int y = at.y() + field_->height() + 2;
    // In a window 600 high, a field at 570 with height 24 puts a 40-pixel note at 596; that ends
    // at 636, so it moves up to 528.
    if (y + height > window->height())
        y = std::max(at.y() - height - 2, 0);
    setGeometry(x, y, width, height);
}

} // namespace tvx
