/*
 * Holds the text in one string beside a sorted vector of line starts. Every edit must update both,
 * and starts_[0] stays 0, since Replace removes only starts above position. Lookups by position
 * are binary searches. Breaks must already be LF, which WithLfBreaks provides.
 */
#include "vcl/LineStore.h"

#include <algorithm>

namespace vcl {

qsizetype LineStore::LineLength(qsizetype line) const
{
    const qsizetype end = line + 1 < LineCount() ? LineStart(line + 1) - 1 : Size();
    return end - LineStart(line);
}

QStringView LineStore::Line(qsizetype line) const
{
    return QStringView(text_).sliced(LineStart(line), LineLength(line));
}

qsizetype LineStore::LineAt(qsizetype position) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<qsizetype>(after - starts_.begin()) - 1;
}

void LineStore::Append(QStringView text)
{
    const qsizetype at = Size();
    text_.append(text);
    AddStartsOf(text, at);
}

void LineStore::Replace(qsizetype position, qsizetype length, QStringView text)
{
    // The lines that began inside the replaced units go; those after it move.
    const auto first = std::upper_bound(starts_.begin(), starts_.end(), position);
    // A start s follows an LF at s - 1, so the starts above position, up to position + length,
    // lose theirs. Replacing 2 units at 2 by x in ab LF cd LF ef drops start 3 and moves 6 to 5.
    const auto last = std::upper_bound(first, starts_.end(), position + length);
    const qsizetype shift = text.size() - length;
    std::for_each(last, starts_.end(), [shift](qsizetype& start) { start += shift; });
    const auto kept = starts_.erase(first, last);
    std::vector<qsizetype> added;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        added.push_back(position + i + 1);
    starts_.insert(kept, added.begin(), added.end());
    text_.replace(position, length, text.data(), text.size());
}

void LineStore::Assign(QString text)
{
    text_ = std::move(text);
    starts_.assign(1, 0);
    AddStartsOf(text_, 0);
}

void LineStore::AddStartsOf(QStringView text, qsizetype at)
{
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        starts_.push_back(at + i + 1);
}

QString WithLfBreaks(QStringView text)
{
    qsizetype cr = text.indexOf(u'\r');
    if (cr < 0)
        return text.toString();
    QString lf;
    lf.reserve(text.size());
    qsizetype from = 0;
    for (; cr >= 0; cr = text.indexOf(u'\r', from)) {
        lf.append(text.sliced(from, cr - from));
        lf.append(u'\n');
        // CR LF is skipped as a pair, or it would give two breaks.
        from = cr + 1 < text.size() && text[cr + 1] == u'\n' ? cr + 2 : cr + 1;
    }
    lf.append(text.sliced(from));
    return lf;
}

}  // namespace vcl
