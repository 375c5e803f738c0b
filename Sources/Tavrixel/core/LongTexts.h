#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tvx {

// The long texts of a JSON document, lifted out before Qt parses it. Qt's
// parser and its conversions touch several times a text's size in fresh
// memory; each long text here is decoded once, straight from the bytes, and
// the document Qt parses holds a short marker in its place. While a
// `Reading` lives, the string readers of the records (`restore`) give each
// marker back as its text.
//
// A text the decoder is not sure of (invalid UTF-8, a lone surrogate, an
// unusual escape) and a text used as a key stay in the document as they
// were. A caller whose reading left a text untaken (read raw, or under a key
// nobody reads) must read the original bytes instead.
class LongTexts {
public:
    // Bytes of a literal, quotes included, from which it is lifted.
    static constexpr qsizetype threshold = 64 * 1024;

    explicit LongTexts(const QByteArray &json);

    // No text was lifted: the document is the original.
    bool empty() const { return texts_.empty(); }
    const QByteArray &document() const { return document_; }
    // Every lifted text was given back by `restore`.
    bool allTaken() const;
    // One of `lines` holds a marker of this document.
    bool markedIn(const QStringList &lines) const;

    // Makes `restore` on this thread answer for `texts`, while it lives.
    class Reading {
    public:
        explicit Reading(LongTexts &texts);
        ~Reading();
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;

    private:
        LongTexts *previous_;
    };

    // `text` becomes the long text it marks, when a reading is active on this
    // thread and it is one of that reading's markers; any other text stays.
    static void restore(QString &text);

    // A literal's content (between its quotes) as Qt's parser gives it, or a
    // null text when the decoder is not sure of it.
    static QString decodeLiteral(const char *begin, const char *end);

private:
    QString prefix_;  // carries a nonce drawn for each document
    std::vector<QString> texts_;
    std::vector<bool> taken_;
    QByteArray document_;
};

} // namespace tvx
