#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace tvx {

// One Bible translation in memory: books of chapters of verse texts. Built
// once by `load` (on a worker thread) and never changed, so it is shared
// between threads by pointer without a lock.
class Bible final {
public:
    struct Book {
        QString id;    // book code such as "GEN" or "1CO"
        QString name;  // display name used in references ("João")
        // Chapter n is element n-1, verse v element v-1; an empty text is a
        // verse number the file never filled.
        std::vector<std::vector<QString>> chapters;
    };

    struct PassageVerse {
        int number = 0;
        QString text;
        bool operator==(const PassageVerse &) const = default;
    };

    struct Passage {
        QString reference;  // "João 3:16-18"
        QString book;
        int chapter = 0;
        std::vector<PassageVerse> verses;  // in the order asked for, repeats kept

        // The verse texts as one line; with `numbered` and more than one verse,
        // each text follows its number in superscript digits.
        QString joined(bool numbered) const;
        bool operator==(const Passage &) const = default;
    };

    // What a load gives: a Bible, or the Portuguese reason there is none;
    // `skippedBooks` counts the list's elements that were no readable book.
    struct LoadResult {
        std::shared_ptr<const Bible> bible;
        QString error;
        int skippedBooks = 0;
    };

    static constexpr int canonicalCount = 66;
    static const std::array<const char *, canonicalCount> &bookIDs();
    static const std::array<const char *, canonicalCount> &defaultNames();
    static QString unknownFormatText();

    // Numbers beyond these are no verse of any Bible; a file naming them
    // loses only that verse.
    static constexpr int maxChapter = 1000;
    static constexpr int maxVerse = 1000;

    Bible(QString name, std::vector<Book> books);

    const QString &name() const { return name_; }
    const std::vector<Book> &books() const { return books_; }
    // Number of verse entries over every chapter, empty ones included.
    qsizetype verseCount() const;

    // Reads a Bible file in our JSON layout, USFX or Zefania XML.
    static LoadResult load(const QString &path);
    static LoadResult fromData(QByteArray data, const QString &fallbackName);

    // Index in `books()` of a typed book name or abbreviation.
    std::optional<int> findBook(const QString &text) const;
    // The passage a typed reference names ("Jo 3:16-18", "Sl 23"); none when
    // it names no existing verse.
    std::optional<Passage> lookup(const QString &reference) const;

    // 120 -> "¹²⁰".
    static QString superscript(long long number);
    // Lower case, accents dropped, letters and digits only: "1 Coríntios" -> "1corintios".
    static QString fold(const QString &text);

private:
    QString name_;
    std::vector<Book> books_;
    std::vector<QString> foldedNames_;  // folded once: every look-up compares against them
};

} // namespace tvx
