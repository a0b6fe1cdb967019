#include "app/StationRowDelegate.h"

#include "stations/RowText.h"

#include <QApplication>
#include <QPainter>
#include <QTextOption>

namespace relaywatch {

void StationRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    item.text.clear();

    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Background, selection and focus frame as the style draws them, then the text.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    const QString widestColumn(kCallsignColumn, QLatin1Char('W'));
    textOption.setTabStopDistance(
        item.fontMetrics.horizontalAdvance(widestColumn) + 2 * item.fontMetrics.averageCharWidth());

    const bool selected = item.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (item.state & QStyle::State_Active)                                ? QPalette::Active
                                                                             : QPalette::Inactive;
    painter->save();
    painter->setFont(item.font);
    painter->setPen(
        item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(textRect);
    painter->drawText(QRectF(textRect), text, textOption);
    painter->restore();
}

} // namespace relaywatch
