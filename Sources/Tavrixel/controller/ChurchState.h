/*
 * Keeps the church side's current values in memory and tells watchers about every write. Each
 * setter assigns its member and then calls publish, so a slot connected directly to `changed`
 * already reads the new value. The signal carries no arguments, so a listener has to read back
 * whatever it shows. No setter compares old with new: writing an equal value signals again.
 */
#pragma once

#include "church/ChurchSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tvx {

// Church: the church settings ("church" of the saved state), the church
// layers on air, Holyrics and the Bibles.
// Every write stores the value, then emits `changed`; the settings then
// emit `settingsStored`, whoever wrote them.
class ChurchState final : public QObject {
    Q_OBJECT
public:
    // The reference points into this object, so a caller that needs the old settings after a write
    // must copy them first.
    const ChurchSettings &settings() const { return settings_; }
    // Stores, then tells the church controller, which keeps the token,
    // pushes the settings to the air and saves.
    void setSettings(const ChurchSettings &value)
    {
        settings_ = value;
        // Direct listeners of `changed` run before those of `settingsStored`; both find settings_
        // already replaced.
        publish();
        emit settingsStored();
    }
    const std::optional<QUuid> &lastVerseID() const { return lastVerseID_; }
    void setLastVerseID(const std::optional<QUuid> &value)
    {
        lastVerseID_ = value;
        publish();
    }
    const bool &lyricsOn() const { return lyricsOn_; }
    void setLyricsOn(const bool &value)
    {
        lyricsOn_ = value;
        publish();
    }
    const bool &holyricsRunning() const { return holyricsRunning_; }
    void setHolyricsRunning(const bool &value)
    {
        holyricsRunning_ = value;
        publish();
    }
    const bool &holyricsOK() const { return holyricsOK_; }
    void setHolyricsOK(const bool &value)
    {
        holyricsOK_ = value;
        publish();
    }
    const QString &holyricsStatus() const { return holyricsStatus_; }
    void setHolyricsStatus(const QString &value)
    {
        holyricsStatus_ = value;
        publish();
    }
    const QString &holyricsType() const { return holyricsType_; }
    // Type, title, text and raw are written one at a time, so updating all four emits `changed`
    // four times, and a listener run after the first still reads the other three old values.
    void setHolyricsType(const QString &value)
    {
        holyricsType_ = value;
        publish();
    }
    const QString &holyricsTitle() const { return holyricsTitle_; }
    void setHolyricsTitle(const QString &value)
    {
        holyricsTitle_ = value;
        publish();
    }
    const QString &holyricsText() const { return holyricsText_; }
    void setHolyricsText(const QString &value)
    {
        holyricsText_ = value;
        publish();
    }
    const QString &holyricsRaw() const { return holyricsRaw_; }
    void setHolyricsRaw(const QString &value)
    {
        holyricsRaw_ = value;
        publish();
    }
    const bool &webOn() const { return webOn_; }
    void setWebOn(const bool &value)
    {
        webOn_ = value;
        publish();
    }
    const std::optional<QUuid> &verseOnID() const { return verseOnID_; }
    // Independent of lastVerseID_: setting or clearing one leaves the other as it was.
    void setVerseOnID(const std::optional<QUuid> &value)
    {
        verseOnID_ = value;
        publish();
    }
    const bool &countdownOn() const { return countdownOn_; }
    void setCountdownOn(const bool &value)
    {
        countdownOn_ = value;
        publish();
    }
    const double &countdownEnd() const { return countdownEnd_; }
    // Not tied to countdownOn_: a caller that turns the countdown on before storing its end lets
    // listeners see it on with the previous end, 0 at first.
    void setCountdownEnd(const double &value)
    {
        countdownEnd_ = value;
        publish();
    }
    const bool &announceOn() const { return announceOn_; }
    void setAnnounceOn(const bool &value)
    {
        announceOn_ = value;
        publish();
    }
    const bool &offeringOn() const { return offeringOn_; }
    void setOfferingOn(const bool &value)
    {
        offeringOn_ = value;
        publish();
    }
    // Why the PIX settings make no payment text (Portuguese), for the
    // offering tab; empty when they make one or the QR is not PIX.
    const QString &offeringProblem() const { return offeringProblem_; }
    void setOfferingProblem(const QString &value)
    {
        offeringProblem_ = value;
        publish();
    }
    const QString &bibleStatus() const { return bibleStatus_; }
    void setBibleStatus(const QString &value)
    {
        bibleStatus_ = value;
        publish();
    }
    const QStringList &bibleNames() const { return bibleNames_; }
    // Replaces the whole list; names left out of `value` are gone.
    void setBibleNames(const QStringList &value)
    {
        bibleNames_ = value;
        publish();
    }

signals:
    void changed();
    void settingsStored();

private:
    void publish() { emit changed(); }

    ChurchSettings settings_;
    std::optional<QUuid> lastVerseID_;
    bool lyricsOn_ = false;
    bool holyricsRunning_ = false;
    bool holyricsOK_ = false;
    // Agrees with the false holyricsRunning_ and holyricsOK_ until a setter runs.
    QString holyricsStatus_ = QStringLiteral("Desconectado");
    QString holyricsType_;
    QString holyricsTitle_;
    QString holyricsText_;
    QString holyricsRaw_;
    bool webOn_ = false;
    std::optional<QUuid> verseOnID_;
    bool countdownOn_ = false;
    double countdownEnd_ = 0;
    bool announceOn_ = false;
    bool offeringOn_ = false;
    QString offeringProblem_;
    QString bibleStatus_;
    QStringList bibleNames_;
};

} // namespace tvx
