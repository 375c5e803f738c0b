#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <exception>
#include <map>
#include <optional>
#include <vector>

// Turns one spreadsheet file (.xlsx, .csv, .tsv, .txt) into a plain table of
// texts: rows of cell texts, no types, formats or formulas. Workbooks are read
// straight out of the zip package; nothing is unpacked to disk.
namespace tvx {

using SheetRows = std::vector<QStringList>;

class SpreadsheetReader {
public:
    SpreadsheetReader() = delete;

    // The one failure of a read; `description()` is the operator's message.
    class ReadError : public std::exception {
    public:
        enum class Kind { Unsupported, Unreadable };
        static ReadError unsupported(const QString &extension) { return {Kind::Unsupported, extension}; }
        static ReadError unreadable(const QString &detail) { return {Kind::Unreadable, detail}; }

        Kind kind() const { return kind_; }
        // The extension (unsupported) or the detail text (unreadable).
        const QString &text() const { return text_; }
        QString description() const;
        const char *what() const noexcept override;

    private:
        ReadError(Kind kind, QString text);
        Kind kind_;
        QString text_;
        QByteArray what_;
    };

    // Detail texts of `unreadable`.
    static constexpr QLatin1StringView unpackFailed{"falha ao descompactar o .xlsx"};
    static const QString &corrupted;    // "o arquivo .xlsx parece corrompido ou está aberto/bloqueado"
    static constexpr QLatin1StringView noSheet{"nenhuma aba encontrada"};
    static const QString &tooLarge;     // a part unpacks past the size limit
    static const QString &outOfRange;   // a cell past the last row or column of a spreadsheet
    static const QString &tooManyCells; // more cells than the cell limit

    // Bounds that keep a broken or hostile workbook from eating time and memory.
    struct Limits {
        static constexpr qint64 maxPartBytes = 64LL * 1024 * 1024; // unpacked size of one XML part
        static constexpr qint64 maxEntries = 100000;               // entries in the zip directory
        static constexpr int maxRows = 1048576;
        static constexpr int maxColumns = 16384;
        static constexpr qint64 maxCells = 2000000;        // stored cells, and cells of the result
        static constexpr qint64 maxSharedStrings = 2000000;
    };

    // The only entry point: throws ReadError.
    static SheetRows rows(const QString &path);

    static SheetRows readXLSX(const QString &path);
    static SheetRows readDelimited(const QString &path);
    static SheetRows parseDelimited(const QString &text, QChar separator);
    static int columnIndex(QStringView ref);
    static std::optional<int> rowIndex(QStringView ref);

    // The collectors the XML reader feeds, one per part of the workbook. Element
    // names are compared by their local part, so "x:row" counts as "row".
    struct SharedStringsParser {
        QStringList strings;
        QString current;
        bool inSI = false, inT = false, inPhonetic = false;

        void start(QStringView name, const QXmlStreamAttributes &attributes);
        void characters(QStringView text);
        void end(QStringView name);
    };

    struct FirstSheetParser {
        std::optional<QString> firstRID;

        void start(QStringView name, const QXmlStreamAttributes &attributes);
        void characters(QStringView) {}
        void end(QStringView) {}
    };

    struct RelsParser {
        QHash<QString, QString> targets;

        void start(QStringView name, const QXmlStreamAttributes &attributes);
        void characters(QStringView) {}
        void end(QStringView) {}
    };

    class SheetParser {
    public:
        explicit SheetParser(QStringList shared) : shared_(std::move(shared)) {}

        void start(QStringView name, const QXmlStreamAttributes &attributes);
        void characters(QStringView text);
        void end(QStringView name);
        SheetRows result() const;

    private:
        QString cellText() const;
        void storeCell();

        QStringList shared_;
        std::map<int, std::map<int, QString>> cells_;
        qint64 storedCells_ = 0;
        qint64 currentRow_ = -1;
        QString cellRef_, cellType_, value_;
        bool collecting_ = false;
        qint64 nextCol_ = 0;
    };
};

} // namespace tvx
