#include "vcl/Controls.h"

#include <QFontDatabase>
#include <QWidget>
#include <algorithm>

#include "vcl/QtText.h"

QFont ToQFont(const TFont& font)
{
    // The family when it is installed, else straight away the stand-ins registered for it: asked
    // for a family it does not have, Qt first searches every installed font for a likeness.
    const QString family = vcl::ToQString(font.Name);
    const QStringList standIns = QFont::substitutes(family);
    const bool installed = QFontDatabase::families().contains(family, Qt::CaseInsensitive);
    QFont result;
    result.setFamilies(installed || standIns.isEmpty() ? QStringList{family} : standIns);
    result.setPixelSize(font.Height);
    return result;
}

namespace {

template <class Place> void ForEachAligned(QWidget& parent, TAlign align, Place place)
{
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        const auto* control = dynamic_cast<const TControl*>(child);
        if (widget && control && control->Align == align)
            place(*widget);
    }
}

}  // namespace

void AlignControls(QWidget& parent)
{
    QRect free = parent.contentsRect();
    ForEachAligned(parent, alTop, [&free](QWidget& widget) {
        widget.setGeometry(free.left(), free.top(), free.width(), widget.height());
        free.setTop(free.top() + widget.height());
    });
    // A window made smaller than its top strips leaves an empty, not a negative, client area.
    free.setHeight(std::max(free.height(), 0));
    ForEachAligned(parent, alClient, [&free](QWidget& widget) { widget.setGeometry(free); });
}
