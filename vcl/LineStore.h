#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace vcl {

// A text held whole, its paragraphs separated by LF, with the start of every paragraph: a
// paragraph costs one start (8 bytes) beyond its characters. There is always at least one
// paragraph; a text that ends in LF ends in an empty one.
class LineStore {
public:
    qsizetype Size() const { return text_.size(); }
    const QString& Units() const { return text_; }
    QString Slice(qsizetype position, qsizetype length) const { return text_.mid(position, length); }

    qsizetype ParagraphCount() const { return static_cast<qsizetype>(starts_.size()); }
    qsizetype ParagraphStart(qsizetype paragraph) const { return starts_[static_cast<std::size_t>(paragraph)]; }
    // Its length without the LF that ends it.
    qsizetype ParagraphLength(qsizetype paragraph) const;
    QStringView Paragraph(qsizetype paragraph) const;
    // The paragraph that holds position, 0 <= position <= Size(); a position just after an LF
    // is in the paragraph that LF starts.
    qsizetype ParagraphAt(qsizetype position) const;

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
