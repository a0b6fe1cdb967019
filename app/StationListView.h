#pragma once

#include <QListView>

namespace relaywatch {

// The station list's view. Unlike a plain QListView it does not make the first row current
// when it gains the focus with nothing selected, so the first arrow key selects the first row
// instead of skipping it, as users of list boxes expect.
class StationListView : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace relaywatch
