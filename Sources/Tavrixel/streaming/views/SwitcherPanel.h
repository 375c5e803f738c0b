#pragma once

#include "streaming/views/CardFrame.h"

#include <QDateTime>
#include <QUuid>

#include <functional>
#include <vector>

class QGridLayout;
class QTimer;
class QToolButton;

namespace tvx {

class StreamController;
class TileButton;

// The compact vision mixer: a programme bus (a tile cuts straight to its
// source) and a preview bus (a tile prepares its source), CUT and AUTO, and
// the fade duration. AUTO fills with red as the fade runs.
class SwitcherPanel final : public CardFrame {
    Q_OBJECT
public:
    explicit SwitcherPanel(StreamController &c, QWidget *parent = nullptr);

    static constexpr double fadePresets[] = {0.3, 0.5, 0.75, 1.0, 1.5, 2.0};
    // "Fusão 0.6 s": two significant digits.
    static QString fadeLabel(double seconds);
    static QString presetTitle(double seconds);

    // The running fade's share at `now`, 0 … 1; 0 without a fade.
    double progress(const QDateTime &now) const;

    const std::vector<TileButton *> &programTiles() const { return programTiles_; }
    const std::vector<TileButton *> &previewTiles() const { return previewTiles_; }
    TileButton *cutButton() const { return cut_; }
    TileButton *autoButton() const { return auto_; }
    QToolButton *fadeMenu() const { return fadeMenu_; }

    // The clock of the AUTO fill; tests hand in their own.
    static std::function<QDateTime()> &clock;
    // One redraw of the AUTO fill (the timer's step).
    void showProgress();

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void refresh();
    void rebuildTiles();
    void placeTiles();

    StreamController &c_;
    QToolButton *fadeMenu_ = nullptr;
    QGridLayout *programGrid_ = nullptr;
    QGridLayout *previewGrid_ = nullptr;
    std::vector<TileButton *> programTiles_;
    std::vector<TileButton *> previewTiles_;
    std::vector<std::pair<QUuid, QString>> shownSources_;
    int columns_ = 0;
    TileButton *cut_ = nullptr;
    TileButton *auto_ = nullptr;
    QTimer *fadeTimer_ = nullptr;
};

} // namespace tvx
