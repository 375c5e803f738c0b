#pragma once

#include "core/GlobalStyle.h"

#include <QObject>
#include <QString>
#include <optional>

namespace tvx {

// The crawl, the logo, the clock and the global look.
// Every write stores the value, then emits `changed`; the fields with an
// observer then emit its signal, whoever wrote them.
class LayersState final : public QObject {
    Q_OBJECT
public:
    LayersState() = default;

    const QString &crawlText() const { return crawlText_; }
    // Stores, then asks for it on air, then for a save.
    void setCrawlText(const QString &value);
    const double &crawlSpeed() const { return crawlSpeed_; }
    // Stores, then asks for it on air, then for a save.
    void setCrawlSpeed(const double &value);
    const bool &crawlOn() const { return crawlOn_; }
    void setCrawlOn(const bool &value)
    {
        crawlOn_ = value;
        publish();
    }
    const std::optional<QString> &logoPath() const { return logoPath_; }
    // Stores, then asks for the file to be read anew, for it on air, then for a save.
    void setLogoPath(const std::optional<QString> &value);
    const bool &logoOn() const { return logoOn_; }
    void setLogoOn(const bool &value)
    {
        logoOn_ = value;
        publish();
    }
    const bool &clockSeconds() const { return clockSeconds_; }
    // Stores, then asks for it on air, then for a save.
    void setClockSeconds(const bool &value);
    const bool &clockOn() const { return clockOn_; }
    void setClockOn(const bool &value)
    {
        clockOn_ = value;
        publish();
    }
    const GlobalStyle &global() const { return global_; }
    // Stores, then asks for it on air, then for a save.
    void setGlobal(const GlobalStyle &value);

signals:
    void changed();
    // The crawl's text or speed, the logo, the clock's seconds or the global
    // look changed: the on-air copy follows.
    void lookChanged();
    // The picture at `path` was chosen again and may have been replaced.
    void imageChosen(const QString &path);
    void saveRequested();

private:
    void publish();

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
