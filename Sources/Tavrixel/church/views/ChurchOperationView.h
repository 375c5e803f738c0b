#pragma once

#include <QColor>
#include <QWidget>

namespace tvx {

class ActionButton;
class ActionRow;
class ChurchController;
class LyricsTab;
class VersesTab;

// The church page's working area: six on-air buttons over the live lyrics
// and the service's Bible verses, side by side.
class ChurchOperationView final : public QWidget {
    Q_OBJECT
public:
    ChurchOperationView(ChurchController &c, QColor tint, QWidget *parent = nullptr);

    ActionButton *button(const QString &title) const;
    LyricsTab *lyrics() const { return lyrics_; }
    VersesTab *verses() const { return verses_; }

private:
    ActionRow *buttons_ = nullptr;
    LyricsTab *lyrics_ = nullptr;
    VersesTab *verses_ = nullptr;
};

} // namespace tvx
