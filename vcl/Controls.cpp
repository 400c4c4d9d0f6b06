#include "vcl/Controls.h"

#include <QWidget>
#include <algorithm>

#include "vcl/QtText.h"

QFont ToQFont(const TFont& font)
{
    QFont result(vcl::ToQString(font.Name));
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
