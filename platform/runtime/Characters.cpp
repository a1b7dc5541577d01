#include "platform/runtime/Characters.h"

#include <QLineEdit>
#include <QStringDecoder>
#include <QStringList>
#include <QValidator>

#include <unicode/ubrk.h>

#include <algorithm>
#include <memory>

#include "platform/runtime/MessageBox.h"

namespace pb
{

namespace
{

struct BreaksCloser {
    void operator()(UBreakIterator *b) const { ubrk_close(b); }
};

// Unicode's character breaks over `text`, which must outlive their use;
// null when ICU has no rules to give (a text is then parted between code
// points).
UBreakIterator *characterBreaks(QStringView text)
{
    thread_local const std::unique_ptr<UBreakIterator, BreaksCloser> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator *b = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            ubrk_close(b);
            b = nullptr;
        }
        return std::unique_ptr<UBreakIterator, BreaksCloser>(b);
    }();
    if (!breaks)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(breaks.get(), reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    return U_SUCCESS(status) ? breaks.get() : nullptr;
}

bool insidePair(QStringView text, qsizetype at)
{
    return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

QString codeWritten(QChar c)
{
    return QStringLiteral("<U+%1>").arg(uint(c.unicode()), 4, 16, QChar(u'0')).toUpper();
}

// Cuts what is typed, pasted or set into a line edit to the whole characters
// that fit its limit. What stands after the caret was there before the
// change and stays; the change ends at the caret.
class CharacterLimit : public QValidator
{
public:
    CharacterLimit(QLineEdit *edit, int units)
        : QValidator(edit), edit_(edit), units_(units), shown_(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { shown_ = text; });
    }
    void setUnits(int units) { units_ = units; }

    State validate(QString &input, int &pos) const override
    {
        if (input.size() <= units_ || !edit_->inputMask().isEmpty())
            return Acceptable;
        const qsizetype caret = std::clamp<qsizetype>(pos, 0, input.size());
        const qsizetype room = units_ - (input.size() - caret);
        QString cut;
        qsizetype end = 0;
        if (room < 0) {
            cut = leftCharacters(input, units_);
            end = std::min<qsizetype>(caret, cut.size());
        } else {
            end = characterStartAtOrBefore(input, std::min(caret, room));
            cut = input.left(end) + input.mid(caret);
        }
        // A key or paste of which nothing fits is no edit at all: the toolkit
        // takes it back, as it does a key beyond its own limit. Text set by
        // the program (no step to take back) is cut.
        if (cut == shown_ && edit_->isUndoAvailable())
            return Invalid;
        input = cut;
        pos = int(end);
        return Acceptable;
    }

private:
    QLineEdit *edit_;
    int units_;
    QString shown_; // the text before the change being checked
};

} // namespace

qsizetype characterStartAtOrBefore(QStringView text, qsizetype at)
{
    if (at <= 0)
        return 0;
    if (at >= text.size())
        return text.size();
    UBreakIterator *breaks = characterBreaks(text);
    if (!breaks)
        return insidePair(text, at) ? at - 1 : at;
    // Not a place between characters: the iterator stands at the next one,
    // and the one before that is the answer. (ubrk_preceding would first
    // move `at` out of a surrogate pair, and answer a place before it.)
    if (ubrk_isBoundary(breaks, int32_t(at)))
        return at;
    const int32_t before = ubrk_previous(breaks);
    return before == UBRK_DONE ? 0 : before;
}

qsizetype characterEndAfter(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return text.size();
    at = std::max<qsizetype>(at, 0);
    UBreakIterator *breaks = characterBreaks(text);
    if (!breaks)
        return insidePair(text, at + 1) ? at + 2 : at + 1;
    const int32_t after = ubrk_following(breaks, int32_t(at));
    return after == UBRK_DONE ? text.size() : after;
}

QString leftCharacters(const QString &text, qsizetype units)
{
    return text.left(characterStartAtOrBefore(text, std::max<qsizetype>(units, 0)));
}

QString rightCharacters(const QString &text, qsizetype units)
{
    if (units <= 0)
        return QString(QLatin1String(""));
    if (text.size() <= units)
        return text;
    const qsizetype from = text.size() - units;
    const qsizetype start = characterStartAtOrBefore(text, from);
    return text.mid(start == from ? from : characterEndAfter(text, from));
}

namespace
{

// Whether the unit at `at` is half of a surrogate pair without the other.
bool loneSurrogateAtPlace(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate())
        return at + 1 >= text.size() || !text[at + 1].isLowSurrogate();
    return c.isLowSurrogate() && (at == 0 || !text[at - 1].isHighSurrogate());
}

bool unstorableAtPlace(QStringView text, qsizetype at)
{
    return text[at].isNull() || loneSurrogateAtPlace(text, at);
}

// The place of the first unit of `text` that `holds`; -1 for none.
qsizetype firstPlace(QStringView text, bool (*holds)(QStringView, qsizetype))
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (holds(text, i))
            return i;
    return -1;
}

// `text` with each unit that `holds` written out as its code.
QString placesWritten(QStringView text, bool (*holds)(QStringView, qsizetype))
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (holds(text, i))
            out += codeWritten(text[i]);
        else
            out += text[i];
    }
    return out;
}

} // namespace

qsizetype loneSurrogateAt(QStringView text)
{
    return firstPlace(text, loneSurrogateAtPlace);
}

QString loneSurrogatesWritten(QStringView text)
{
    return placesWritten(text, loneSurrogateAtPlace);
}

qsizetype unstorableAt(QStringView text)
{
    return firstPlace(text, unstorableAtPlace);
}

QString unstorableWritten(QStringView text)
{
    return placesWritten(text, unstorableAtPlace);
}

QString unstorableTold(const QString &text)
{
    const qsizetype first = unstorableAt(text);
    if (first < 0)
        return {};
    // The quote starts a few characters before the first of them, so that it
    // shows where it stands in a long text.
    qsizetype from = first;
    for (int k = 0; k < 10 && from > 0; ++k)
        from = characterStartAtOrBefore(text, from - 1);
    const QString quoted = (from > 0 ? QStringLiteral("…") : QString()) +
                           quotedInMessage(unstorableWritten(QStringView(text).sliced(from)), 40);
    QStringList codes;
    bool broken = false, nul = false;
    for (qsizetype i = first; i < text.size(); ++i) {
        if (!unstorableAtPlace(text, i))
            continue;
        codes << codeWritten(text[i]);
        (text[i].isNull() ? nul : broken) = true;
    }
    codes.removeDuplicates();
    const QString what = broken && nul ? QStringLiteral("残缺的字符和空字符")
                         : nul         ? QStringLiteral("空字符")
                                       : QStringLiteral("残缺的字符");
    return QStringLiteral("“%1”含有%2（引号中以 %3 标出）").arg(quoted, what, codes.join(u'、'));
}

QString fromUtf8AsIs(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

void setCharacterLimit(QLineEdit *edit, int units)
{
    if (!edit)
        return;
    auto *limit = edit->findChild<CharacterLimit *>(QString(), Qt::FindDirectChildrenOnly);
    // The toolkit's own limit would cut between the halves of a surrogate pair.
    if (edit->inputMask().isEmpty())
        edit->setMaxLength(32767);
    if (units <= 0) {
        if (limit && edit->validator() == limit)
            edit->setValidator(nullptr);
        delete limit;
        return;
    }
    if (limit)
        limit->setUnits(units);
    else
        limit = new CharacterLimit(edit, units);
    edit->setValidator(limit);
    if (edit->inputMask().isEmpty() && edit->text().size() > units)
        edit->setText(leftCharacters(edit->text(), units));
}

} // namespace pb
