#pragma once

#include "standin/FeedSettings.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSettings;
class QStackedWidget;

namespace relaywatch {

// The Feeds dialog of the host's window: a list of APRS-IS servers, KISS TCP TNCs and serial
// TNCs, each with a box that enables it, and the selected one's fields beside it. OK checks
// every feed with the command line's checks and words; the first one that fails is selected,
// its problem shown, and the dialog stays open. A good set is saved in settings (never a
// passcode: the path of its file) before the dialog closes.
class FeedsDialog final : public QDialog {
    Q_OBJECT
public:
    // settings opens the settings the feeds are kept in.
    FeedsDialog(std::function<std::unique_ptr<QSettings>()> settings, QWidget* parent = nullptr);

    // The feeds as the dialog holds them now.
    const QList<FeedEntry>& entries() const { return m_entries; }
    // The problem shown, or empty.
    QString problem() const;
    // A line above the list, e.g. that this run uses the command line's feeds.
    void setNote(const QString& text);

    void accept() override;

private:
    void addEntry(const FeedEntry& entry);
    void removeSelected();
    void showSelected();
    void takeFields();
    void refreshDevices();
    void updateRow(int row);
    void browsePasscodeFile();

    const std::function<std::unique_ptr<QSettings>()> m_settings;
    QList<FeedEntry> m_entries;
    bool m_loading = false;
    QLabel* m_note;
    QListWidget* m_list;
    QPushButton* m_remove;
    QStackedWidget* m_editor;
    QLineEdit* m_server;
    QLineEdit* m_call;
    QLineEdit* m_filter;
    QRadioButton* m_receiveOnly;
    QRadioButton* m_fromFile;
    QLineEdit* m_passcodeFile;
    QLineEdit* m_kissAddress;
    QComboBox* m_device;
    QComboBox* m_baud;
    QLabel* m_problem;
};

} // namespace relaywatch
