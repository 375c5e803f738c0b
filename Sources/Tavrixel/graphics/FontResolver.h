#pragma once

#include <QFont>
#include <QString>

namespace tvx {

// Stored font names stay as the show files write them (PostScript names such
// as "HelveticaNeue-Bold" or "AvenirNext-Heavy"); this maps them to faces
// installed here, keeping the weight, so text widths are the same on every
// machine that has the set-up's font packages.
class FontResolver final {
public:
    struct Face {
        QString family;
        int weight = QFont::Normal;  // QFont::Weight value
        bool italic = false;
        bool operator==(const Face &) const = default;
    };

    // Helvetica Neue → Nimbus Sans (condensed cuts → Nimbus Sans Narrow),
    // Avenir Next → Lato; an installed family by its own name; otherwise
    // the fallback family with the weight the name asks for.
    static Face face(const QString &storedName);

    // The resolved font at `pixelSize`, for layout on a 72-dpi device
    // (point size = pixel size).
    static QFont font(const QString &storedName, double pixelSize);

    static QString fallbackFamily() { return QStringLiteral("Nimbus Sans"); }
};

} // namespace tvx
