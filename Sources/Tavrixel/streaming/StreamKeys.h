#pragma once

#include <QMap>
#include <QString>

namespace tvx {

// The stream-key file "chaves-transmissao.json": destination id (upper-case
// UUID text) to stream key. Readable by the user alone; keys never leave it
// except to build a publisher's endpoint.
class StreamKeys final {
public:
    using Keys = QMap<QString, QString>;

    static QString url();

    // The keys in the file; empty when there is none. A member whose value is
    // not text is dropped alone. A file that is not a JSON object is set aside
    // (never overwritten) and `problem` says so.
    static Keys load(QString *problem = nullptr);

    // Replaces the file atomically, private (0600) from its first byte, in a
    // private folder. Returns false and a Portuguese reason on failure.
    static bool save(const Keys &keys, QString *error = nullptr);

    StreamKeys() = delete;
};

} // namespace tvx
