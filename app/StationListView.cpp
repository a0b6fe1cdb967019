/*
 * Notes whether a row was current before the base class handles focus, and if none was, clears an
 * unselected one.
 */
#include "app/StationListView.h"

#include <QItemSelectionModel>

namespace relaywatch {

void StationListView::focusInEvent(QFocusEvent* event)
{
    const bool hadCurrent = currentIndex().isValid();
    QListView::focusInEvent(event);
    if (!hadCurrent && selectionModel() && !selectionModel()->hasSelection())
        selectionModel()->clearCurrentIndex();
}

} // namespace relaywatch
