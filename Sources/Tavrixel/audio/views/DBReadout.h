#pragma once

#include <QLabel>

#include <functional>

namespace tvx {

class LiveDB;

// "+0.0 dB": the fader's value while dragged, else the committed one.
class DBReadout final : public QLabel {
    Q_OBJECT
public:
    DBReadout(LiveDB *live, std::function<double()> db, QWidget *parent = nullptr);
    void refresh();

    static QString format(double db);

private:
    LiveDB *live_;
    std::function<double()> db_;
};

} // namespace tvx
