#pragma once

#include "addon/AddonCore.h"
#include "tests/app/RecordingHost.h"
#include "tests/support/FakePositions.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace relaywatch {

// A window without widgets: keeps rows in the Linux list's order (case-folded ASCII, then
// bytes), the selection, the buttons, captions and Timer1's state; answers message boxes from a
// queue (empty: the box's default) and records them.
class FakeView : public AddonView {
public:
    std::vector<std::string> rows;
    int selected = -1;
    bool listVisible = true;
    bool buttonsEnabled = false;
    bool timerRunning = false;
    bool logChecked = false;
    bool closed = false;
    int quitCode = -1;
    std::string status;
    std::string home = "Station", digied = "Digied", igated = "IGated";
    std::string applicationDir = "applicationDir";
    std::vector<AddonMessageBox> boxes;
    std::deque<AddonMessageBox::Answer> answers;
    // How often the list was hidden (a fill or a walk).
    int hiddenTimes = 0;
    // Runs inside ask, before it answers (lets a test look at the moment).
    std::function<void()> onAsk;

    void setRows(std::vector<std::string> newRows) override
    {
        std::sort(newRows.begin(), newRows.end(), [](const std::string& a, const std::string& b) {
            const std::string fa = folded(a), fb = folded(b);
            return fa != fb ? fa < fb : a < b;
        });
        rows = std::move(newRows);
        hiddenRows.assign(rows.size(), false);
        selected = -1;
    }
    // By row: hidden by the list's filter.
    std::vector<bool> hiddenRows;
    void setRowHidden(int index, bool hidden) override
    {
        hiddenRows.at(static_cast<std::size_t>(index)) = hidden;
    }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    std::string rowText(int index) const override
    {
        return rows.at(static_cast<std::size_t>(index));
    }
    int selectedRow() const override { return selected; }
    void selectRow(int index) override
    {
        if (index < 0 || index >= rowCount())
            throw std::out_of_range("selectRow past the rows");
        selected = index;
    }
    void setListVisible(bool visible) override
    {
        if (!visible)
            ++hiddenTimes;
        listVisible = visible;
    }
    void setButtonsEnabled(bool enabled) override { buttonsEnabled = enabled; }
    void setStatus(const std::string& text) override { status = text; }
    void setLegend(const std::string& h, const std::string& d, const std::string& i) override
    {
        home = h;
        digied = d;
        igated = i;
    }
    void setApplicationDir(const std::string& folder) override { applicationDir = folder; }
    bool logHeadersChecked() const override { return logChecked; }
    void setTimerRunning(bool running) override { timerRunning = running; }
    AddonMessageBox::Answer ask(const AddonMessageBox& box) override
    {
        boxes.push_back(box);
        if (onAsk)
            onAsk();
        if (answers.empty())
            return box.defaultAnswer;
        const AddonMessageBox::Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void closeWindow() override { closed = true; }
    void quit(int exitCode) override { quitCode = exitCode; }

    // The user selects a row: the window forwards it.
    void click(AddonCore& core, int index)
    {
        selectRow(index);
        core.rowSelected();
    }

private:
    static std::string folded(std::string text)
    {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }
};

// Files in memory, with the failures a disk gives on request.
class MemoryListStore : public StationListStore {
public:
    std::map<std::string, std::string> files;
    // Paths whose read fails with this reason.
    std::map<std::string, std::string> unreadable;
    // Saves fail with this reason while it is set.
    std::string saveFailure;
    // Saves succeed only in place (the folder takes no new files).
    bool inPlaceOnly = false;
    // Left by an interrupted save; removed at the next removeInterruptedSaves.
    std::vector<std::string> leftovers;
    // Each save's path, in order.
    std::vector<std::string> saves;
    // The notice the next read gives.
    std::string readNotice;
    // Runs inside save, before it is done.
    std::function<void()> onSave;

    std::string listPath() const override { return "/data/rwatch.lst"; }
    bool exists(const std::string& path) const override
    {
        return files.count(path) > 0 || unreadable.count(path) > 0;
    }
    ListStoreRead read(const std::string& path, std::size_t maxStations) const override
    {
        ListStoreRead result;
        result.notice = readNotice;
        if (auto bad = unreadable.find(path); bad != unreadable.end()) {
            result.outcome = ListStoreRead::Outcome::Failed;
            result.error = bad->second;
            return result;
        }
        const auto file = files.find(path);
        if (file == files.end())
            return result;
        result.outcome = ListStoreRead::Outcome::Loaded;
        result.stations = parseListFile(file->second, maxStations, &result.linesNotLoaded);
        return result;
    }
    ListStoreSave save(const std::string& path, const std::string& content) override
    {
        if (onSave)
            onSave();
        saves.push_back(path);
        if (!saveFailure.empty())
            return { false, false, saveFailure };
        files[path] = content;
        return { true, inPlaceOnly, {} };
    }
    std::vector<std::string> removeInterruptedSaves(const std::string&) override
    {
        return std::exchange(leftovers, {});
    }
    std::string unsavedPath(const std::string& path, const LocalTime& when) const override
    {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.year, when.month,
            when.day, when.hour, when.minute, when.second);
        return path + ".unsaved-" + stamp;
    }
};

// A header log in memory; fails with a reason while one is set.
class MemoryHeaderLog : public HeaderLogAppender {
public:
    std::string content;
    std::string failure;

    std::string path() const override { return "/data/rwatch.log"; }
    bool append(const std::string& line, std::string& error) override
    {
        if (!failure.empty()) {
            error = failure;
            return false;
        }
        content += line;
        return true;
    }
};

// A clock that stands still until set.
class FakeClock : public AddonClock {
public:
    LocalTime time { 2026, 12, 22, 12, 0, 5 };
    LocalTime now() override { return time; }
    std::string generalDate(const LocalTime& when) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", when.day, when.month,
            when.year, when.hour, when.minute, when.second);
        return text;
    }
};

// Background work run when the test says so.
class ManualBackgroundWork : public BackgroundWork {
public:
    std::function<void()> work;
    std::function<void()> done;
    int started = 0;

    void start(std::function<void()> w, std::function<void()> d) override
    {
        if (work || done)
            throw std::logic_error("background work started twice");
        ++started;
        work = std::move(w);
        done = std::move(d);
    }
    void cancelAndWait() override
    {
        if (work)
            std::exchange(work, {})();
        done = nullptr;
    }
    bool pending() const { return static_cast<bool>(done); }
    // Runs the work, then reports it done, as the UI thread would between events.
    void finish()
    {
        if (work)
            std::exchange(work, {})();
        if (done)
            std::exchange(done, {})();
    }
};

class RecordingErrors : public ErrorReporter {
public:
    std::vector<std::string> lines;
    void report(const std::string& text) override { lines.push_back(text); }
};

// A core over a recording host and the fakes above; registration is recorded in the host's
// log.
struct CoreHarness {
    FakeView view;
    MemoryListStore store;
    MemoryHeaderLog headerLog;
    FakeClock clock;
    ManualBackgroundWork background;
    RecordingErrors errors;
    FakePositions positions;
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    RecordingHost* host = nullptr;
    // Given to the host as it is created: the call that is to fail.
    std::string failOn;
    RegistrationOutcome registration = RegistrationOutcome::NoHostFolder;
    std::unique_ptr<AddonCore> core;
    std::string error;

    AddonSetup setup()
    {
        AddonSetup setup;
        setup.createHost = [this]() -> std::unique_ptr<HostApplication> {
            log->push_back("create");
            auto created = std::make_unique<RecordingHost>(log);
            created->failOn = failOn;
            host = created.get();
            return created;
        };
        setup.registerAddon = [this](const std::string& folder, std::string* why) {
            log->push_back("registerAddon " + folder);
            if (registration == RegistrationOutcome::Failed && why)
                *why = "no such folder";
            return registration;
        };
        setup.applicationFolder = "/opt/relaywatch";
        setup.positions = &positions;
        setup.background = &background;
        setup.listStore = &store;
        setup.headerLog = &headerLog;
        setup.clock = &clock;
        setup.errors = &errors;
        return setup;
    }

    // Starts the core; null (error set) when start-up failed.
    AddonCore* start(AddonSetup withSetup)
    {
        core = std::make_unique<AddonCore>(std::move(withSetup), view);
        if (!core->startUp(error))
            core.reset();
        return core.get();
    }
    AddonCore* start() { return start(setup()); }

    CallLog takeCalls() { return std::exchange(*log, {}); }
    std::string& listFile() { return store.files["/data/rwatch.lst"]; }
};

// A row of a 12-character call sign and a tab, as the list shows it.
inline std::string row(const std::string& callsign, const std::string& relays)
{
    std::string text = callsign;
    if (text.size() < 12)
        text.append(12 - text.size(), ' ');
    return text + '\t' + relays;
}

// The list file's line for a row.
inline std::string line(const std::string& callsign, const std::string& relays)
{
    return row(callsign, relays) + "\r\n";
}

} // namespace relaywatch
