#pragma once

#include "core/StreamSettings.h"

#include <QSet>
#include <QUuid>
#include <QWidget>

#include <map>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tvx {

class StreamController;
class DestinationBox;

// Where the programme is sent: one box per destination, the add menu, and
// the upload the enabled destinations need. Keys go only to the key file.
class DestinationsTab final : public QWidget {
    Q_OBJECT
public:
    explicit DestinationsTab(StreamController &c, QWidget *parent = nullptr);

    void refresh();

    static QString platformLabel(StreamPlatform platform);
    static QString platformHelp(StreamPlatform platform);
    // The platform picker's choice: the address and the name follow the new
    // platform only while they were the old platform's own.
    static void changePlatform(StreamController &c, QUuid id, StreamPlatform platform);

    QToolButton *addButton() const { return add_; }
    QLabel *uploadLine() const { return upload_; }
    DestinationBox *box(const QUuid &id) const;
    int boxCount() const { return int(boxes_.size()); }

    // The keys shown in plain text; forgotten with the tab.
    bool revealed(const QUuid &id) const { return reveal_.contains(id); }
    void toggleReveal(const QUuid &id);

private:
    StreamController &c_;
    QToolButton *add_ = nullptr;
    QVBoxLayout *list_ = nullptr;
    QLabel *upload_ = nullptr;
    std::map<QUuid, DestinationBox *> boxes_;
    QSet<QUuid> reveal_;
};

} // namespace tvx
