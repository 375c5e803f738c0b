#pragma once

#include <QComboBox>

namespace tvx {

// A pop-up of names that may be long (a player's full name): the box keeps
// its own width and shows the chosen name cut with "…", the open list shows
// every name whole, and the tooltips (the box's and each entry's) tell the
// name in full. `visibleLetters` is how many letters the box is sized for.
class NamePicker final : public QComboBox {
    Q_OBJECT
public:
    explicit NamePicker(int visibleLetters, QWidget *parent = nullptr);

    // The text the box shows now, cut to fit it.
    QString shownText() const;
    // Offers `texts` (each up to what a line can show) with their `ids`,
    // keeping the entries as they are when they are the same; false then.
    bool setEntries(const QStringList &texts, const QVariantList &ids);
    void showPopup() override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    void updateTips();
};

} // namespace tvx
