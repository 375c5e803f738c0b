#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace tvx {

// Remote control: the server's state and the armed confirmations.
// Every write stores the value, then emits `changed`.
class ControlState final : public QObject {
    Q_OBJECT
public:

    const QString &status() const { return status_; }
    void setStatus(const QString &value)
    {
        status_ = value;
        publish();
    }
    const bool &ok() const { return ok_; }
    void setOk(const bool &value)
    {
        ok_ = value;
        publish();
    }
    const std::optional<QDateTime> &liveArmedUntil() const { return liveArmedUntil_; }
    void setLiveArmedUntil(const std::optional<QDateTime> &value)
    {
        liveArmedUntil_ = value;
        publish();
    }
    const std::optional<QDateTime> &recArmedUntil() const { return recArmedUntil_; }
    void setRecArmedUntil(const std::optional<QDateTime> &value)
    {
        recArmedUntil_ = value;
        publish();
    }
    // What the window tells the operator while PIN guesses arrive; empty
    // while none do.
    const QString &guessNotice() const { return guessNotice_; }
    void setGuessNotice(const QString &value)
    {
        guessNotice_ = value;
        publish();
    }
    // The PIN stays in the view settings, read afresh at every request;
    // storing it here tells every view that shows whether one is set.
    void setPin(const QString &value);

signals:
    void changed();

private:
    void publish() { emit changed(); }

    QString status_ = QStringLiteral("Desligado");
    bool ok_ = false;
    std::optional<QDateTime> liveArmedUntil_;
    std::optional<QDateTime> recArmedUntil_;
    QString guessNotice_;
};

} // namespace tvx
