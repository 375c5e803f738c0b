#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tvx {


// The open project: its file, unsaved changes, the recent list and the
// media copy of a save.
// Every write stores the value, then emits `changed`.
class ProjectState final : public QObject {
    Q_OBJECT
public:
    ProjectState() = default;

    const QUrl &url() const { return url_; }
    void setUrl(const QUrl &value)
    {
        url_ = value;
        publish();
    }
    const bool &dirty() const { return dirty_; }
    void setDirty(const bool &value)
    {
        dirty_ = value;
        publish();
    }
    const QStringList &recentProjects() const { return recentProjects_; }
    void setRecentProjects(const QStringList &value)
    {
        recentProjects_ = value;
        publish();
    }
    const std::optional<double> &mediaCopyProgress() const { return mediaCopyProgress_; }
    void setMediaCopyProgress(const std::optional<double> &value)
    {
        mediaCopyProgress_ = value;
        publish();
    }

signals:
    void changed();

private:
    void publish();

    QUrl url_;
    bool dirty_ = false;
    QStringList recentProjects_;
    std::optional<double> mediaCopyProgress_;
};

} // namespace tvx
