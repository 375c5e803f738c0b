/*
 * Provides widgets and small rules that the stream tabs have in common: a zero-margin column, note
 * and warning labels, the size text in both directions, and the lock on controls that a running
 * transmission or recording depends on. A tab asks lockReason for a text and hands it to lockFor,
 * which turns it into the enabled state and the tooltip. Nothing is kept here between calls, so a
 * tab repeats the pair whenever the stream state changes.
 */
#include "streaming/views/StreamTabSupport.h"

#include "audio/views/AudioSettingsSections.h"
#include "audio/views/ChannelBinding.h"
#include "widgets/ViewStyle.h"

#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QVBoxLayout>

namespace tvx::streamtab {

QVBoxLayout *column(QWidget *tab)
{
    auto *col = new QVBoxLayout(tab);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // No alignment: an aligned layout never grows past its size hint, so at
    // a width other than the hint's it cuts wrapped texts and the monitor's
    // height, or leaves a band under them.
    return col;
}

QLabel *help(const QString &text, QWidget *parent)
{
    QLabel *label = audioNote(text);
    label->setParent(parent);
    return label;
}

QLabel *warning(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(view::captionFont());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, tallyWarning);
    label->setPalette(p);
    return label;
}

std::optional<std::pair<qint64, qint64>> parseSize(const QString &text)
{
    std::vector<qint64> numbers;
    // A piece that isn't a number is skipped instead of failing the whole text: "1280xabcx720"
    // leaves 1280 and 720 and so parses, while "1280" or "1x2x3" doesn't.
    for (const QString &piece : text.split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        if (ok)
            numbers.push_back(n);
    }
    if (numbers.size() != 2)
        return std::nullopt;
    return std::pair{numbers[0], numbers[1]};
}

QString sizeText(qint64 width, qint64 height)
{
    return QString::number(width) + QLatin1Char('x') + QString::number(height);
}

QString lockReason(const StreamController &c, bool whileLive, bool whileRecording)
{
    const bool live = whileLive && c.state().live();
    const bool recording = whileRecording && c.state().recording();
    // The combined case comes first, or the test for live alone would answer and leave the
    // recording out.
    if (live && recording)
        return QStringLiteral("Não dá para mudar durante a transmissão e a gravação: encerre as duas primeiro.");
    if (live)
        return QStringLiteral("Não dá para mudar durante a transmissão: encerre a transmissão primeiro.");
    if (recording)
        return QStringLiteral("Não dá para mudar durante a gravação: pare a gravação primeiro.");
    return {};
}

void lockFor(QWidget *w, const QString &reason)
{
    // One text drives both, so an empty reason also wipes the tooltip of an earlier lock.
    w->setEnabled(reason.isEmpty());
    w->setToolTip(reason);
}

} // namespace tvx::streamtab
