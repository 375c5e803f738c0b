#pragma once

#include "core/GlobalStyle.h"

#include <QObject>
#include <QString>
#include <optional>

namespace tvx {

class AppController;

// The crawl, the logo, the clock and the global look.
// Every write stores the value, then emits `changed` and the controller's
// `changed`; the fields with an observer then run it, whoever wrote them.
class LayersState final : public QObject {
    Q_OBJECT
public:
    explicit LayersState(AppController &owner) : owner_(owner) {}

    const QString &crawlText() const { return crawlText_; }
    // Stores, then puts it on air, then saves.
    void setCrawlText(const QString &value);
    const double &crawlSpeed() const { return crawlSpeed_; }
    // Stores, then puts it on air, then saves.
    void setCrawlSpeed(const double &value);
    const bool &crawlOn() const { return crawlOn_; }
    void setCrawlOn(const bool &value)
    {
        crawlOn_ = value;
        publish();
    }
    const std::optional<QString> &logoPath() const { return logoPath_; }
    // Stores, then reads the file anew, puts it on air, then saves.
    void setLogoPath(const std::optional<QString> &value);
    const bool &logoOn() const { return logoOn_; }
    void setLogoOn(const bool &value)
    {
        logoOn_ = value;
        publish();
    }
    const bool &clockSeconds() const { return clockSeconds_; }
    // Stores, then puts it on air, then saves.
    void setClockSeconds(const bool &value);
    const bool &clockOn() const { return clockOn_; }
    void setClockOn(const bool &value)
    {
        clockOn_ = value;
        publish();
    }
    const GlobalStyle &global() const { return global_; }
    // Stores, then puts it on air, then saves.
    void setGlobal(const GlobalStyle &value);

signals:
    void changed();

private:
    void publish();

    AppController &owner_;
    QString crawlText_;
    double crawlSpeed_ = 140;
    bool crawlOn_ = false;
    std::optional<QString> logoPath_;
    bool logoOn_ = false;
    bool clockSeconds_ = false;
    bool clockOn_ = false;
    GlobalStyle global_;
};

} // namespace tvx
