#include "app/StationRowDelegate.h"

#include "stations/RowText.h"

#include <QApplication>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace relaywatch {

namespace {

// The start of text that a row width pixels wide can show: the call-sign column and its tab,
// then at most one character per pixel (no character that shows is narrower).
QString visiblePart(const QString& text, int width)
{
    const qsizetype tab = text.left(kCallsignColumn + 1).indexOf(QLatin1Char('\t'));
    const qsizetype keep = tab + 1 + std::max(width, 0) + 1;
    return text.size() <= keep ? text : text.left(keep);
}

// Rows are one line: a few hundred characters give the height as well as all of them.
constexpr int kSizeHintCharacters = 256;

} // namespace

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
    painter->drawText(QRectF(textRect), visiblePart(text, textRect.width()), textOption);
    painter->restore();
}

QSize StationRowDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text = visiblePart(item.text, kSizeHintCharacters);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), widget);
}

} // namespace relaywatch
