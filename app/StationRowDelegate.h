#pragma once

#include <QStyledItemDelegate>

namespace relaywatch {

// Paints a station row with its tab as a jump to a tab stop two characters past the widest
// call-sign column, so the relay lists start in a second column whatever the font. Only the
// part of a row that can be seen is laid out: a row of megabytes costs no more than a short one.
class StationRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace relaywatch
