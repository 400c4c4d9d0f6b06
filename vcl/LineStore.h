#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace vcl {

// A text held whole, its lines separated by LF, with the start of every line: a
// line costs one start (8 bytes) beyond its characters. There is always at least one
// line; a text that ends in LF ends in an empty one.
class LineStore {
public:
    qsizetype Size() const { return text_.size(); }
    const QString& Units() const { return text_; }
    QString Slice(qsizetype position, qsizetype length) const { return text_.mid(position, length); }

    qsizetype LineCount() const { return static_cast<qsizetype>(starts_.size()); }
    qsizetype LineStart(qsizetype line) const { return starts_[static_cast<std::size_t>(line)]; }
    // Its length without the LF that ends it.
    qsizetype LineLength(qsizetype line) const;
    QStringView Line(qsizetype line) const;
    // The line that holds position, 0 <= position <= Size(); a position just after an LF
    // is in the line that LF starts.
    qsizetype LineAt(qsizetype position) const;

    // Appends text, whose breaks are LF already, in amortised O(text's length).
    void Append(QStringView text);
    // Replaces length units at position with text, whose breaks are LF already.
    void Replace(qsizetype position, qsizetype length, QStringView text);
    // Takes text, whose breaks are LF already, in place of the whole text.
    void Assign(QString text);

private:
    void AddStartsOf(QStringView text, qsizetype at);

    QString text_;
    std::vector<qsizetype> starts_{0};
};

// The same text with every CR LF and every lone CR turned into one LF.
QString WithLfBreaks(QStringView text);

}  // namespace vcl
