#pragma once

#include "tests/support/FileContent.h"

#include "app/Form1.h"
#include "app/StationListModel.h"
#include "tests/app/RecordingHost.h"

#include "tests/support/FakePositions.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace relaywatch {

// A window on a recording host in a temporary application folder. Message boxes are recorded
// and answered from a queue (an empty queue answers with the box's default button); the
// registration file step is recorded into the host's log.
struct FormHarness {
    QTemporaryDir folder;
    FakePositions positions;
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    RecordingHost* host = nullptr;
    std::vector<MessageBoxRequest> boxes;
    std::deque<QMessageBox::StandardButton> answers;
    RegistrationOutcome registration = RegistrationOutcome::NoHostFolder;
    // Given to the host as it is created: the call that is to fail.
    std::string failOn;
    std::unique_ptr<Form1> form;

    Form1Setup setup()
    {
        Form1Setup setup;
        setup.createHost = [this]() -> std::unique_ptr<HostApplication> {
            log->push_back("create");
            auto created = std::make_unique<RecordingHost>(log);
            created->failOn = failOn;
            host = created.get();
            return created;
        };
        setup.positions = &positions;
        setup.registerAddon = [this](const std::string& applicationFolder, std::string* error) {
            log->push_back("registerAddon " + applicationFolder);
            if (registration == RegistrationOutcome::Failed && error)
                *error = "no such folder";
            return registration;
        };
        setup.folder = folder.path();
        setup.clock = [] { return QDateTime(QDate(2026, 12, 22), QTime(12, 0, 5)); };
        setup.locale = QLocale(QLocale::German, QLocale::Germany);
        setup.messageBox = [this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            if (answers.empty())
                return request.defaultButton;
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
        return setup;
    }

    // Starts the window; null (and error set) when start-up failed.
    Form1* start(Form1Setup withSetup)
    {
        Form1Start started = Form1::create(std::move(withSetup));
        error = started.error;
        form = std::move(started.form);
        return form.get();
    }
    Form1* start() { return start(setup()); }
    QString error;

    template <typename Widget> Widget* child(const char* name) const
    {
        return form->findChild<Widget*>(QLatin1String(name));
    }
    QListView* list() const { return child<QListView>("List1"); }
    QString caption(const char* label) const { return child<QLabel>(label)->text(); }

    // The rows of List1 as bytes, in display order.
    std::vector<std::string> rows() const
    {
        auto* model = static_cast<StationListModel*>(list()->model());
        std::vector<std::string> texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts.push_back(model->rowBytes(row));
        return texts;
    }

    // Calls recorded since the last take.
    CallLog takeCalls()
    {
        CallLog calls = *log;
        log->clear();
        return calls;
    }

    QString path(const char* name) const { return folder.filePath(QLatin1String(name)); }
    void writeFile(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const char* name) const { return fileContent(path(name)); }
};

// Rows of 12-character call signs and a tab, as the list shows them.
inline std::string row(const std::string& callsign, const std::string& relays)
{
    std::string text = callsign;
    if (text.size() < 12)
        text.append(12 - text.size(), ' ');
    return text + '\t' + relays;
}

// QCOMPARE-friendly form of a call log.
inline QStringList calls(const CallLog& log)
{
    QStringList list;
    for (const auto& line : log)
        list << QString::fromStdString(line);
    return list;
}

} // namespace relaywatch
