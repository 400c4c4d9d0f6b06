#pragma once

#include <QAccessibleInterface>
#include <QString>
#include <QStringView>

namespace vcl {

// What a screen reader says when the program puts a new text in a memo whose focus the user
// has not moved there: a notification beside the memo, named as the memo is and described by
// the text's first line, told shown each time. Screen readers speak a notification that shows
// wherever the focus is, so the user hears that the result came and stays where they were.
// Qt's accessibility cache owns it once it is registered (MemoAccessibleEvents does that).
class MemoNotice : public QAccessibleInterface {
public:
    explicit MemoNotice(QObject& memo) : memo_(memo) {}

    // The first line of text, cut at MaxToldUnits, becomes what the notification says.
    void SetNews(QStringView text);

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

    // A line longer than this is told up to it: a screen reader would speak it for minutes.
    static constexpr qsizetype MaxToldUnits = 200;

private:
    QObject& memo_;
    QString news_;
};

}  // namespace vcl
