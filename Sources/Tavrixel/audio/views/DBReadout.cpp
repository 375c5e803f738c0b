/*
 * Turns a level into signed dB text, taking the drag value from the LiveDB while there is one and
 * the committed value otherwise. A LiveDB change refreshes the text by itself; a change of the
 * committed value shows only after a call to refresh().
 */
#include "audio/views/DBReadout.h"

#include "audio/views/LiveDB.h"
#include "widgets/ViewStyle.h"

namespace tvx {

DBReadout::DBReadout(LiveDB *live, std::function<double()> db, QWidget *parent)
    : QLabel(parent), live_(live), db_(std::move(db))
{
    QFont f = view::caption2Font();
    f.setStyleHint(QFont::Monospace);
    f.setFamily(QStringLiteral("DejaVu Sans Mono"));
    setFont(f);
    setAlignment(Qt::AlignCenter);
    connect(live_, &LiveDB::changed, this, &DBReadout::refresh);
    refresh();
}

void DBReadout::refresh()
{
    setText(format(live_->value().value_or(db_())));
}

QString DBReadout::format(double db)
{
    // "%+.1f" with a point whatever the locale; no "-0.0".
    const double shown = std::abs(db) < 0.05 ? 0.0 : db;
    // QString::number writes the minus itself, so only the plus is added: -6 gives "-6.0 dB".
    return (shown >= 0 ? QStringLiteral("+") : QString()) + QString::number(shown, 'f', 1) + QStringLiteral(" dB");
}

} // namespace tvx
