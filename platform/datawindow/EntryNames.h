#pragma once

// Which entry of a list shown by names a text stands for, and which texts may
// name a new entry: the one reading of names of a form's drop-down, of its
// display, and of every caller that looks a name up in such entries or adds
// one (a dictionary look-up, an import, the dictionary and operator windows).
//
// Names are read by Unicode's own rules, through ICU. Two names are one name
// when their NFKC_Casefold forms are equal: full-width and half-width forms,
// small forms, compatibility spaces, composed and decomposed accents and
// letter case are read alike, and the characters that show nothing of their
// own (default-ignorable: zero-width spaces and joiners, the byte order mark,
// the soft hyphen, variation selectors, the marks of writing direction) are
// no part of a name. A joiner that belongs to an emoji sequence ("👩‍💻") is
// part of it: two sequences joined otherwise are two names. A selector of
// text or emoji presentation after an emoji ("☕︎", "☕️") only asks how the
// one character is drawn: it is kept as typed, and is no part of the name.
// A name that merely looks like another (the confusable skeletons of UTS #39
// are equal: a Cyrillic е for a Latin e, a hyphen of another kind) is never
// that other; it may not become an entry beside it. Nor may a name that
// begins with a combining mark, which has nothing before it to go onto.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

#include "platform/datawindow/DwModel.h"

namespace pb
{

class NameReader;

// The number a text made of digits alone stands for, a sign allowed and
// blanks around it; nullopt for any other text ("301.5", "76.0", a name).
// Beyond 64 bits it is still a number: the largest, which no entry carries.
std::optional<qint64> wholeNumberTyped(const QString &text);

// Whether `text` is the number `value` in the one way a list of numbered
// entries reads a text for a value: digits alone (see wholeNumberTyped).
bool textCarriesNumber(const QString &text, double value);

// A name without what stands around it: spaces (the full-width one of a
// Chinese input method included), tabs and line breaks at its ends, such as
// a line break pasted with it.
QString trimmedName(const QString &name);

// Whether a text holds a mark: a character that shows nothing of its own
// (default-ignorable) and belongs to no emoji sequence, such as a copy from a
// web page or a chat carries. A mark is no part of a name.
bool hasInvisibleMark(QStringView text);
// Whether a text holds a mark that turns the direction of what follows it
// (an embedding, override or isolate and their end): the box then shows the
// name otherwise than it reads.
bool hasDirectionMark(QStringView text);
// Whether a name begins with a combining mark (Unicode's general category M:
// an accent, a vowel sign, an enclosing keycap) with nothing before it to go
// onto: only the spaces around the name and marks that show nothing.
bool hasLoneCombiningMark(QStringView text);

// What a new entry is named: the name trimmed, without its marks, with the
// narrow spaces that it holds (no-break, typographic) as the spaces they
// show; an emoji sequence as typed.
QString newEntryName(const QString &name);

// A text as a message quotes it, showing what it holds: each mark, a
// combining mark it begins with, and each surrogate without its other half,
// written where it stands as its code ("<U+200B>", "<U+0301>", "<U+D83D>").
QString markedText(const QString &text);
// A typed name as a message quotes it: trimmed (trimmedName), its marks
// written out (markedText).
QString shownName(const QString &name);
// How a refusal tells a name with marks: the name quoted as markedText
// shows it, and which marks it holds. A long name is quoted in part, around
// its marks (as lookAlikeTold quotes names), so that they show in a message
// box.
QString invisibleMarksTold(const QString &name);
// The same for a name with marks that turn its direction.
QString directionMarksTold(const QString &name);
// The same for a name that begins with a combining mark.
QString loneCombiningMarkTold(const QString &name);
// What keeps a name from becoming a new entry by its marks, as a refusal
// tells it: the marks that turn its direction (directionMarksTold), else a
// combining mark it begins with (loneCombiningMarkTold), else the other
// marks (invisibleMarksTold); "" when it has none.
QString marksTold(const QString &name);

// The form by which names are one name: the name without what stands around
// it and without its marks, in NFKC_Casefold; "" for a blank one.
QString nameKey(QStringView name);
bool sameName(QStringView a, QStringView b);

// A text with ASCII letters in lower case: how the ledger compares texts
// (its text columns ignore the case of ASCII letters, and no other).
QString asciiLowered(const QString &text);

// The names of a list of entries, read once: each entry's forms are computed
// when it is added, so a look-up is a search by key, whatever the length of
// the list. Kept with the list it reads, and built again when it changes.
class NameIndex
{
public:
    NameIndex() = default;
    explicit NameIndex(QList<dw::CodeEntry> entries);

    const QList<dw::CodeEntry> &entries() const { return entries_; }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    const dw::CodeEntry &operator[](qsizetype i) const { return entries_[i]; }
    // Adds an entry at the end of the list.
    void append(const dw::CodeEntry &entry);

    // The entries whose shown name is `text`, in list order, by the first of
    // these readings that names any entry:
    //   1. the name exactly as typed;
    //   2. the text trimmed (trimmedName) against the names exactly, then
    //      against the names trimmed;
    //   3. the same name (nameKey) against the names as they are, then
    //      against the names trimmed; never for a text with a mark that
    //      turns its direction, which does not show as it reads.
    // An exact name thus wins over a look-alike stored before names were
    // trimmed, wherever either stands in the list. Empty when the text names
    // no entry (or is blank, or marks alone). The entry `except` (a row being
    // renamed) is read as if the list did not hold it.
    QList<int> named(const QString &text, int except = -1) const;
    // The entries that `name`, which is no name of theirs, looks like (equal
    // confusable skeletons), in list order, but `except`.
    QList<int> lookAlikes(const QString &name, int except = -1) const;
    // The first entry whose value is `data` exactly; -1 for none.
    int indexOfData(const QString &data) const;
    // The first entry whose value is the whole number `number`
    // (wholeNumberTyped); -1 for none.
    int indexOfNumber(qint64 number) const;

private:
    // Entries by one of their forms (or a hash of one), each in list order.
    template <class Key> class Chains
    {
    public:
        void add(const Key &key, int index);
        QList<int> of(const Key &key, int except = -1) const;
        void reserve(qsizetype keys);

    private:
        struct Link {
            int entry;
            int next; // the next link of the same key, -1
        };
        QHash<Key, std::pair<int, int>> ends_; // key -> its first and last link
        std::vector<Link> links_;
    };
    void addForms(int index);
    void addSkeletons(int index) const;
    NameReader &nameReader() const;

    // The entries whose forms are their names (folded_ and the rest do not
    // hold them), by their forms as the same name reads them.
    QList<int> foldedOf(const QString &key, int except) const;

    QList<dw::CodeEntry> entries_;
    Chains<QString> exact_, trimmed_, folded_, foldedTrimmed_;
    std::vector<bool> plain_; // per entry: its forms are its name
    // Read when first asked for.
    mutable bool skeletonsRead_ = false;
    // By a hash of the skeletons of both forms: a look-up is read again.
    mutable Chains<quint64> skeletons_;
    // What the names take of each character, read once for the list.
    mutable std::shared_ptr<NameReader> nameReader_;
    mutable bool valuesRead_ = false;
    mutable QHash<QString, int> data_;
    mutable QHash<qint64, int> numbers_;
};

struct EntryMatch {
    int index = -1;      // the entry, -1 for none
    bool byName = false; // the text is the entry's name (else its value)
};

// The entry a text stands for. First by name (NameIndex::named): of
// several, the first of `preferred` (entry indexes, in the order they count)
// that is among them, else the first. A text that names no entry and is made
// of digits stands, where the entries' values are numbers (`numbered`), for
// the entry that carries that number. Any other text stands for no entry: a
// new name, or digits no entry carries.
EntryMatch entryForText(const NameIndex &names, const QString &text, bool numbered,
                        const QList<int> &preferred = {});

// How a refusal tells a name that looks like the entry named `existing`:
// both quoted as markedText shows them, and each character that differs by
// its code point and its Unicode name. `where` names the entry's place
// ("第4行的"); by default it is "已有的". A long name is quoted in part, "…"
// for what is left out, around what differs, cut between whole characters as
// they show: what the refusal points at stays on one line of a message box.
QString lookAlikeTold(const QString &name, const QString &existing, const QString &where = QString());

// A line break, tab or other control character: no character of a name.
bool isNameControl(QChar c);

// Whether a name holds one inside (not at its ends, where it goes with the
// spaces): a text no entry can be named by.
bool hasControlInside(const QString &name);

} // namespace pb
