#pragma once

#include "media/MediaItem.h"
#include "widgets/RowList.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace tvx {

class ElidedLabel;

// One entry of a media list: kind symbol, name, length and, while it is on
// air, the "NO AR" badge. A file that cannot be read says why under its
// name, before anyone tries to play it.
class MediaRow final : public QWidget {
    Q_OBJECT
public:
    MediaRow(const MediaItem &item, bool playing, const QString &problem, QWidget *parent = nullptr);

    // The rows of a media list, the one on air (`playing`) marked.
    static std::vector<RowList::Row> rows(const std::vector<MediaItem> &items, const std::optional<QUuid> &playing);

    QString name() const;
    QString durationText() const;
    QString problemText() const;
    bool badgeShown() const;

private:
    ElidedLabel *name_ = nullptr;
    QLabel *problem_ = nullptr;
    QLabel *duration_ = nullptr;
    QLabel *badge_ = nullptr;
};

} // namespace tvx
