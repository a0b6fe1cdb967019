// History in rwatch.db: what a flush writes and a restart reads back, the schema brought up to
// date, and the file that is damaged, held by another process, read-only, newer, full or
// outgrowing its bound.
#include "history/HistoryStorage.h"
#include "history/RelayHistory.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace relaywatch;

namespace {

// Each test has a folder of its own and may open the history in it several times, as successive
// runs of the program would. Notices from all those openings gather in one list, so a test can
// check that something was said once across runs.
class HistoryStorageTest : public testing::Test {
protected:
    std::filesystem::path file() const { return folder.path() / kHistoryFileName; }

    // A history attached to the folder's rwatch.db; notices are collected.
    std::unique_ptr<RelayHistory> openHistory()
    {
        // A notice can come from two places: from opening the file, returned with the store, or
        // later through the callback given to attachStore. Both end up in notices. The callback
        // holds a pointer to the fixture, so the history must not outlive the test.
        auto history = std::make_unique<RelayHistory>();
        OpenedHistoryStore opened = openHistoryStore(file());
        if (!opened.notice.empty())
            notices.push_back(opened.notice);
        history->attachStore(
            std::move(opened.store), [this](const std::string& text) { notices.push_back(text); });
        return history;
    }

    // Runs sql on the file directly, as another program would.
    void sql(const std::string& statement)
    {
        // Called while no history is open on the file, because a history holds the file for
        // itself. A failed ASSERT here leaves this helper but not the test that called it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // sqlite3_exec runs all the statements in the string, so a caller can pass a whole schema
        // at once. The error text belongs to SQLite and is released with sqlite3_free, which
        // accepts null.
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Finds the copies set aside, by the prefix of their name, since the rest of the name varies.
    std::vector<std::filesystem::path> damagedFiles() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().starts_with("rwatch.db.damaged-"))
                found.push_back(entry.path());
        return found;
    }

    TempFolder folder;
    std::vector<std::string> notices;
};

// The history that most tests start from: two stations, TEST1 with three packets. RLY1 carries two
// of them, one by radio on port 2 and one by internet, GATE9: carries one, and the third is heard
// direct on port 1.
void feed(RelayHistory& history)
{
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1 Port=2", 1000);
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,qAR,GATE9:", 1005);
    history.recordBeacon("TEST1", "TEST1>APRS Port=1", 1010);
    // Callsign and relay hold bytes that are not valid UTF-8. The relay is recorded as the name
    // with its colon but without the star.
    history.recordBeacon("\xE9TE\xFF", "\xE9TE\xFF>APRS,R\xE4Y*:", 1011);
    history.setPosition("TEST1", { 51.25, -0.5, 1010 });
}

TEST_F(HistoryStorageTest, WhatAFlushWroteIsReadBack)
{
    {
        // The inner scope closes the first history before the second opening, as one holder at a
        // time may have the file.
        auto history = openHistory();
        ASSERT_TRUE(history->saving());
        feed(*history);
        history->flush();
    }
    auto history = openHistory();
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(notices.empty()) << notices.front();
    ASSERT_EQ(history->stationCount(), 2u);
    const StationHistory* station = history->station("TEST1");
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->packets, 3u);
    EXPECT_EQ(station->firstHeard, 1000);
    EXPECT_EQ(station->lastHeard, 1010);
    EXPECT_EQ(station->directPackets, 1u);
    EXPECT_EQ(station->lastDirect, 1010);
    EXPECT_EQ(station->lastPath, "TEST1>APRS Port=1");
    ASSERT_TRUE(station->hasPosition);
    // 51.25 and -0.5 are exact in binary, so they can be compared for equality after the trip
    // through the file.
    EXPECT_EQ(station->position.latitude, 51.25);
    EXPECT_EQ(station->position.longitude, -0.5);
    ASSERT_EQ(station->relays.size(), 2u);
    EXPECT_EQ(history->relayName(station->relays[0].relay), "RLY1");
    EXPECT_EQ(station->relays[0].packets, 2u);
    EXPECT_EQ(station->relays[0].radioPackets, 1u);
    EXPECT_EQ(station->relays[0].internetPackets, 1u);
    // The internet packet at 1005 had no port and left the 2 from the radio packet in place. The
    // direct packet on port 1 used no relay.
    EXPECT_EQ(station->relays[0].port, 2);
    EXPECT_EQ(history->relayName(station->relays[1].relay), "GATE9:");
    // 8-bit texts come back as bytes.
    const StationHistory* latin = history->station("\xE9TE\xFF");
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(history->relayName(latin->relays.at(0).relay), "R\xE4Y:");

    // Counting goes on from what was stored, under the same ids.
    history->recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=2", 2000);
    // A new station that uses a relay known from the file. Its own id must not clash with a stored
    // one, or it would replace that station.
    history->recordBeacon("TEST9", "TEST9>APRS,RLY1* Port=2", 2000);
    history->flush();
    // Closed before the next opening. In the assignment alone the right side would run first, and
    // the new history would meet a file still held by the old one.
    history.reset();
    history = openHistory();
    EXPECT_EQ(history->station("TEST1")->packets, 4u);
    EXPECT_EQ(history->station("TEST1")->relays.size(), 2u);
    // Two packets from the first run and one from the second.
    EXPECT_EQ(history->station("TEST1")->relays[0].packets, 3u);
    EXPECT_EQ(history->station("TEST9")->packets, 1u);
}

TEST_F(HistoryStorageTest, NothingIsWrittenBeforeAFlush)
{
    auto history = openHistory();
    feed(*history);
    auto reader = openHistoryStoreForReading(file());
    // The writer holds the file; the reader waits for it and then gives up.
    HistoryContents contents;
    // Either outcome is accepted: the reader gets no contents because the writer holds the file,
    // or it reads a file without stations. Seeing the unflushed beacons is what would fail.
    if (reader.store && reader.store->load(contents)) {
        EXPECT_TRUE(contents.stations.empty());
    }
    history.reset(); // closed without a flush: the batch is lost, as a crash would lose it
    history = openHistory();
    EXPECT_EQ(history->stationCount(), 0u);
}

TEST_F(HistoryStorageTest, DeleteAndDeleteAllReachTheFile)
{
    {
        auto history = openHistory();
        feed(*history);
        history->flush();
        // Deleted after a flush, so that the next flush has to remove a row already in the file
        // and not merely drop a change still waiting.
        history->deleteStation("TEST1");
        history->flush();
    }
    {
        auto history = openHistory();
        EXPECT_EQ(history->station("TEST1"), nullptr);
        ASSERT_NE(history->station("\xE9TE\xFF"), nullptr);
        // TEST2 is recorded before deleteAll and TEST3 after it, all in one flush. Only TEST3 may
        // reach the file, so the flush has to respect the order of the calls.
        history->recordBeacon("TEST2", "TEST2>APRS,RLY5* Port=1", 5);
        history->deleteAll();
        history->recordBeacon("TEST3", "TEST3>APRS,RLY6* Port=1", 6);
        history->flush();
    }
    auto history = openHistory();
    EXPECT_EQ(history->stationCount(), 1u);
    ASSERT_NE(history->station("TEST3"), nullptr);
    // The relay name is checked too, since a station could come back with an id whose name went
    // with the deleted ones.
    EXPECT_EQ(history->relayName(history->station("TEST3")->relays.at(0).relay), "RLY6");
}

// A flush of more stations than one batch takes, its first batches committed without waiting
// for the disk: the file holds every station and relay once it is done.
TEST_F(HistoryStorageTest, AFlushInManyBatchesIsReadBackWhole)
{
    // With 40 relays each, this makes 60,000 relay uses that share 400 names.
    constexpr int kStations = 1500;
    {
        auto history = openHistory();
        for (int s = 0; s < kStations; ++s) {
            const std::string callsign = "S" + std::to_string(s);
            std::string header = callsign + ">APRS";
            for (int k = 0; k < 40; ++k)
                header += ",R" + std::to_string((s + k) % 400) + "*";
            history->recordBeacon(callsign, header + " Port=1", 1'766'000'000 + s);
        }
        history->flush();
        // The one call to flush must finish all its batches and leave nothing for a later call.
        EXPECT_FALSE(history->flushUnfinished());
    }
    auto history = openHistory();
    EXPECT_EQ(history->stationCount(), static_cast<std::size_t>(kStations));
    std::size_t uses = 0;
    history->forEachStation([&](const StationHistory& station) { uses += station.relays.size(); });
    EXPECT_EQ(uses, static_cast<std::size_t>(kStations) * 40);
    const StationHistory* last = history->station("S1499");
    ASSERT_NE(last, nullptr);
    // The last relay of S1499 has k = 39: (1499 + 39) % 400 = 338. It belongs to the last station
    // recorded, so it shows that the end of the flush arrived and that the relays kept their
    // order.
    EXPECT_EQ(history->relayName(last->relays.back().relay), "R338");
    EXPECT_TRUE(notices.empty());
}

// A name the file holds that no station uses (a run that ended between the batches of one
// flush) goes with the next flush; the names in use stay.
TEST_F(HistoryStorageTest, ANameNoStationUsesLeavesTheFile)
{
    {
        auto history = openHistory();
        feed(*history);
        history->flush();
    }
    // Id 900 is far above the ids the few beacons of feed need. The cast stores the name as a
    // blob, the type of the column.
    sql("INSERT INTO relay(id, name) VALUES(900, CAST('LEFTOVER' AS BLOB))");
    {
        auto history = openHistory();
        // Nothing was recorded in this run, so the flush has to remove the name even when no
        // station has changed.
        history->flush();
    }
    auto reader = openHistoryStoreForReading(file());
    ASSERT_TRUE(reader.store) << reader.notice;
    HistoryContents contents;
    ASSERT_TRUE(reader.store->load(contents));
    std::vector<std::string> names;
    for (const auto& [id, name] : contents.relayNames)
        names.push_back(name);
    // Sorted so that the check does not depend on the order of loading. Strings compare by
    // unsigned bytes, which puts the name with E4 after RLY1.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "GATE9:", "RLY1", "R\xE4Y:" }));
}

// Every earlier schema version is brought up to date: a new file, an empty file, and a file
// of version 0 that SQLite made but that holds no history yet.
TEST_F(HistoryStorageTest, MigratesFromEveryEarlierVersion)
{
    for (const char* start : { "missing", "empty file", "version 0" }) {
        SCOPED_TRACE(start);
        // Each round begins without the file of the round before; removing a file that is not
        // there is no error.
        std::filesystem::remove(file());
        if (std::string(start) == "empty file")
            folder.write(kHistoryFileName, "");
        // Creating and dropping a table makes SQLite write a real database file, which is then
        // neither missing nor empty but still has version 0.
        if (std::string(start) == "version 0")
            sql("PRAGMA user_version=0; CREATE TABLE scratch(x); DROP TABLE scratch;");
        {
            auto history = openHistory();
            EXPECT_TRUE(history->saving());
            feed(*history);
            history->flush();
        }
        EXPECT_TRUE(notices.empty());
        // Looks at the file through a connection of its own, after the history above has closed,
        // to check what is stored and not what the history believes.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* version = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr);
        ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(version, 0), 2);
        sqlite3_finalize(version);
        sqlite3_stmt* mode = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
        ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
        // WAL mode is recorded in the database file, so a fresh connection reports it.
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
        sqlite3_finalize(mode);
        sqlite3_close(db);
        // The temporary history lives to the end of this statement and then releases the file,
        // which the next round removes.
        EXPECT_EQ(openHistory()->station("TEST1")->packets, 3u);
    }
}

// A file of version 1 kept each station's relays as rows of their own: an export reads it as
// it is, and opening it for writing packs them into their stations, in order of first use,
// with nothing lost.
TEST_F(HistoryStorageTest, AVersion1FileKeepsItsHistory)
{
    // The version 1 schema is written out here so that the test keeps its meaning when the current
    // schema changes. By first use, the relays of TEST1 come as 3 (800), 9 (900) and 7 (2000),
    // which differs from the order of their ids. The counts of 5,000,000,000 and the time
    // 3,000,000,000 do not fit in 32 signed bits.
    sql("CREATE TABLE relay(id INTEGER PRIMARY KEY, name BLOB NOT NULL);"
        "CREATE TABLE station(id INTEGER PRIMARY KEY, callsign BLOB NOT NULL UNIQUE,"
        " packets INTEGER NOT NULL, first_heard INTEGER NOT NULL, last_heard INTEGER NOT NULL,"
        " direct_packets INTEGER NOT NULL, last_direct INTEGER NOT NULL,"
        " last_path BLOB NOT NULL, latitude REAL, longitude REAL, position_time INTEGER,"
        " folded_relays INTEGER NOT NULL, folded_packets INTEGER NOT NULL);"
        "CREATE TABLE station_relay(station INTEGER NOT NULL, relay INTEGER NOT NULL,"
        " packets INTEGER NOT NULL, radio_packets INTEGER NOT NULL,"
        " internet_packets INTEGER NOT NULL, first_heard INTEGER NOT NULL,"
        " last_heard INTEGER NOT NULL, port INTEGER NOT NULL,"
        " PRIMARY KEY(station, relay)) WITHOUT ROWID;"
        "INSERT INTO relay VALUES(3, 'RLY3'), (7, 'GATE7'), (9, 'R\xE4Y');"
        "INSERT INTO station VALUES(4, 'TEST1', 12, 800, 5000, 2, 4000, 'TEST1>APRS Port=1',"
        " 51.25, -0.5, 4000, 1, 6);"
        "INSERT INTO station VALUES(5, 'TEST2', 1, 900, 900, 0, 0, 'TEST2>APRS,GATE7*:',"
        " NULL, NULL, NULL, 0, 0);"
        "INSERT INTO station VALUES(6, 'TEST3', 1, 950, 950, 1, 950, 'TEST3>APRS Port=1',"
        " NULL, NULL, NULL, 0, 0);"
        "INSERT INTO station_relay VALUES(4, 7, 4, 0, 4, 2000, 5000, 0);"
        "INSERT INTO station_relay VALUES(4, 3, 6, 6, 0, 800, 4500, 2);"
        "INSERT INTO station_relay VALUES(4, 9, 5000000000, 5000000000, 0, 900, 3000000000, 1);"
        "INSERT INTO station_relay VALUES(5, 7, 1, 0, 1, 900, 900, 0);"
        "PRAGMA user_version=1;");

    // Runs on the contents loaded from both schema versions, so the reader of the old rows and the
    // reader of the packed relays must give the same result. The stations may come in any order
    // and are told apart by callsign.
    const auto check = [](const HistoryContents& contents) {
        ASSERT_EQ(contents.stations.size(), 3u);
        for (const StoredStation& stored : contents.stations) {
            const StationHistory& h = stored.history;
            if (h.callsign == "TEST1") {
                EXPECT_EQ(stored.id, 4u);
                EXPECT_EQ(h.packets, 12u);
                EXPECT_EQ(h.lastPath, "TEST1>APRS Port=1");
                EXPECT_TRUE(h.hasPosition);
                // Packets folded earlier have no relay row any more, so this total must be carried
                // over with the station.
                EXPECT_EQ(h.foldedPackets, 6u);
                ASSERT_EQ(h.relays.size(), 3u);
                EXPECT_EQ(h.relays[0].relay, 3u);
                EXPECT_EQ(h.relays[0].packets, 6u);
                EXPECT_EQ(h.relays[0].radioPackets, 6u);
                EXPECT_EQ(h.relays[0].port, 2);
                EXPECT_EQ(h.relays[0].lastHeard, 4500);
                EXPECT_EQ(h.relays[1].relay, 9u);
                EXPECT_EQ(h.relays[1].packets, 5'000'000'000u);
                EXPECT_EQ(h.relays[1].lastHeard, 3'000'000'000);
                EXPECT_EQ(h.relays[2].relay, 7u);
                EXPECT_EQ(h.relays[2].internetPackets, 4u);
            } else if (h.callsign == "TEST2") {
                ASSERT_EQ(h.relays.size(), 1u);
                EXPECT_EQ(h.relays[0].relay, 7u);
            } else {
                EXPECT_EQ(h.callsign, "TEST3");
                EXPECT_TRUE(h.relays.empty());
            }
        }
    };
    // Gives the schema version and the number of station_relay tables, which is 1 before the
    // relays are packed and 0 after.
    const auto version = [this] {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(db,
            "SELECT (SELECT user_version FROM pragma_user_version),"
            " (SELECT count(*) FROM sqlite_master WHERE name='station_relay')",
            -1, &row, nullptr);
        EXPECT_EQ(sqlite3_step(row), SQLITE_ROW);
        const auto found = std::make_pair(sqlite3_column_int(row, 0), sqlite3_column_int(row, 1));
        sqlite3_finalize(row);
        sqlite3_close(db);
        return found;
    };

    struct Case {
        const char* how;
        OpenedHistoryStore (*open)(const std::filesystem::path&);
        std::pair<int, int> versionAfter; // user_version, station_relay tables
    };
    // The order matters, as all three cases use the same file: the reader must leave version 1
    // untouched, the first writer converts it, and the second writer finds it already converted.
    for (const Case& c : { Case { "read for an export", openHistoryStoreForReading, { 1, 1 } },
             Case { "opened to write", openHistoryStore, { 2, 0 } },
             Case { "opened again", openHistoryStore, { 2, 0 } } }) {
        SCOPED_TRACE(c.how);
        {
            // The store is closed at the end of this scope, before version() opens the file again.
            OpenedHistoryStore opened = c.open(file());
            ASSERT_NE(opened.store, nullptr) << opened.notice;
            EXPECT_EQ(opened.notice, "");
            HistoryContents contents;
            ASSERT_TRUE(opened.store->load(contents)) << opened.store->problem();
            check(contents);
            ASSERT_EQ(contents.relayNames.size(), 3u);
        }
        EXPECT_EQ(version(), c.versionAfter);
    }

    // And the history goes on from there.
    {
        auto history = openHistory();
        // RLY3 is already stored and goes from 6 packets to 7, while GATE8 is new and becomes the
        // fourth relay. The station total goes from 12 to 13.
        history->recordBeacon("TEST1", "TEST1>APRS,RLY3*,GATE8* Port=2", 6000);
        history->flush();
    }
    auto history = openHistory();
    const StationHistory* station = history->station("TEST1");
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->packets, 13u);
    ASSERT_EQ(station->relays.size(), 4u);
    EXPECT_EQ(history->relayName(station->relays[0].relay), "RLY3");
    EXPECT_EQ(station->relays[0].packets, 7u);
    EXPECT_EQ(history->relayName(station->relays[3].relay), "GATE8");
    EXPECT_TRUE(notices.empty());
}

TEST_F(HistoryStorageTest, ANewerFileIsLeftAlone)
{
    // Version 7 is above the 2 that this code writes, and the table is one it does not know.
    sql("PRAGMA user_version=7; CREATE TABLE future(x); INSERT INTO future VALUES(1);");
    const std::string before = folder.read(kHistoryFileName);
    auto history = openHistory();
    EXPECT_FALSE(history->saving());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("newer"), std::string::npos) << notices[0];
    feed(*history);
    history->flush();
    EXPECT_EQ(history->station("TEST1")->packets, 3u); // goes on in memory
    // Closed before the comparison, so that anything written on closing would show as well.
    history.reset();
    EXPECT_EQ(folder.read(kHistoryFileName), before);
}

TEST_F(HistoryStorageTest, ADamagedFileIsMovedAsideAndANewOneBegun)
{
    const std::string garbage(8192, '\x5a');
    // The text is that of an SQLite header, but the byte after it is 5A where a real file has
    // zero, so SQLite does not take the file for a database.
    folder.write(kHistoryFileName, "SQLite format 3" + garbage);
    auto history = openHistory();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("damaged"), std::string::npos) << notices[0];
    const auto aside = damagedFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(notices[0].find(aside[0].filename().string()), std::string::npos);
    // The file set aside keeps its bytes unchanged, so whatever can still be recovered from it is
    // there.
    EXPECT_EQ(folder.read(aside[0].filename().string()), "SQLite format 3" + garbage);
    // The same run already saves to the new file; no restart is needed.
    ASSERT_TRUE(history->saving());
    feed(*history);
    history->flush();
    history.reset();
    EXPECT_EQ(openHistory()->station("TEST1")->packets, 3u);
    // Still the first notice: opening the new file again says nothing.
    EXPECT_EQ(notices.size(), 1u);
}

// A station row whose packed relays are not a packing: the file is damaged, said once and kept
// aside; the run goes on in memory, and the next run begins a new file.
TEST_F(HistoryStorageTest, ADamagedStationRowIsReportedOnce)
{
    {
        auto history = openHistory();
        feed(*history);
        history->flush();
    }
    // The callsign is stored as a blob, and in SQLite a blob never equals a text. Without the cast
    // the update would match no row, yet succeed, and nothing would be damaged.
    sql("UPDATE station SET relays=x'ff' WHERE callsign=CAST('TEST1' AS BLOB)");
    auto history = openHistory();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("damaged"), std::string::npos) << notices[0];
    EXPECT_EQ(damagedFiles().size(), 1u);
    EXPECT_FALSE(history->saving());
    feed(*history);
    // 3 and not 6: the run starts from an empty history and takes over nothing from the damaged
    // file.
    EXPECT_EQ(history->station("TEST1")->packets, 3u);
    history->flush();
    EXPECT_EQ(notices.size(), 1u);

    // The right side runs first, so the old history still exists while the new one opens. It must
    // not stand in the way of the new file.
    history = openHistory();
    EXPECT_TRUE(history->saving());
    // What the run before counted in memory was never written, so it is gone.
    EXPECT_EQ(history->station("TEST1"), nullptr);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(HistoryStorageTest, APageDamagedInsideIsFound)
{
    {
        // 2000 stations, each with a relay of its own, give a file large enough to have pages
        // beyond those overwritten below.
        auto history = openHistory();
        for (int i = 0; i < 2000; ++i)
            history->recordBeacon(
                "ST" + std::to_string(i), "X>APRS,RLY" + std::to_string(i) + "* Port=1", i);
        history->flush();
    }
    std::string bytes = folder.read(kHistoryFileName);
    // The bytes overwritten end at 24,576, well inside the file.
    ASSERT_GT(bytes.size(), 40000u);
    // Overwrites bytes 12,288 to 24,575 and leaves the start of the file alone. The header still
    // looks right, so the damage has to be found by looking further in.
    for (std::size_t i = 4096 * 3; i < 4096 * 6; ++i)
        bytes[i] = static_cast<char>(i * 7);
    folder.write(kHistoryFileName, bytes);
    auto history = openHistory();
    ASSERT_EQ(notices.size(), 1u) << "no notice";
    EXPECT_NE(notices[0].find("damaged"), std::string::npos) << notices[0];
    EXPECT_EQ(damagedFiles().size(), 1u);
    EXPECT_TRUE(history->saving());
    // Stations from the intact pages are not taken over either; the new file begins empty.
    EXPECT_EQ(history->stationCount(), 0u);
}

TEST_F(HistoryStorageTest, AFileHeldByAnotherProcessIsNotShared)
{
    auto first = openHistory();
    feed(*first);
    // Flushed first, so the file exists with contents and is held when the second process tries
    // it.
    first->flush();
    // A second holder in another process, as a second Relaywatch on the same folder.
    const pid_t child = fork();
    if (child == 0) {
        // Runs in the child, where a failed gtest check would not reach the parent. The result
        // therefore travels as the exit status, 0 when the store was refused with the notice that
        // the file is in use.
        OpenedHistoryStore opened = openHistoryStore(file());
        const bool locked = !opened.store && opened.notice.find("in use") != std::string::npos;
        // _exit skips destructors and exit handlers, so the child neither closes its copy of the
        // first history nor goes on with the test program.
        _exit(locked ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process was not refused";
    // The first holder must be able to go on writing after the other's attempt.
    first->recordBeacon("TEST1", "TEST1>APRS Port=1", 3000);
    first->flush();
    EXPECT_TRUE(first->saving());
    EXPECT_TRUE(notices.empty());
}

TEST_F(HistoryStorageTest, AReadOnlyFileIsReportedOnce)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes any file (the unprivileged run covers this)";
    {
        auto history = openHistory();
        feed(*history);
        history->flush();
    }
    // The file is made read-only first, then the folder, because SQLite also creates files of its
    // own beside the database.
    std::filesystem::permissions(file(), std::filesystem::perms::owner_read);
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    auto history = openHistory();
    // Given back before the checks, since a failed ASSERT would leave the test with a folder that
    // cannot be emptied.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_FALSE(history->saving());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("not saved"), std::string::npos) << notices[0];
    history->recordBeacon("TEST1", "TEST1>APRS Port=1", 3000);
    history->flush();
    // Recording and flushing after the refusal add no second notice.
    EXPECT_EQ(notices.size(), 1u);
}

// A file that cannot grow (a file-size limit stands in for a full disk): said once, history
// goes on in memory, and the file still opens afterwards with what was committed.
TEST_F(HistoryStorageTest, AFileThatCannotGrowIsReportedOnce)
{
    // A child process, because the limit and the ignored signal apply to the whole process, and a
    // lowered hard limit cannot be raised again without privilege.
    const pid_t child = fork();
    if (child == 0) {
        // By default this signal ends a process that writes past the limit. Ignored, it lets the
        // write fail with an error, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        auto history = openHistory();
        feed(*history);
        history->flush();
        // Set after the first flush, so the two stations of feed are already committed when
        // writing begins to fail.
        const rlimit limit { 256 * 1024, 256 * 1024 };
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int round = 0; round < 50; ++round) {
            for (int i = 0; i < 500; ++i)
                history->recordBeacon("ST" + std::to_string(round * 500 + i),
                    "X>APRS,RELAYNAME" + std::to_string(round * 500 + i) + "* Port=1", round);
            history->flush();
        }
        // Two stations from feed and 50 rounds of 500 new ones: all 25,002 must still be in memory
        // although saving has stopped.
        const bool once
            = notices.size() == 1 && !history->saving() && history->stationCount() == 2 + 50 * 500;
        _exit(once ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent has no limit and opens what the child left behind when it ended without closing
    // its history.
    auto history = openHistory();
    EXPECT_TRUE(notices.empty()) << notices.front();
    ASSERT_NE(history->station("TEST1"), nullptr);
    EXPECT_EQ(history->station("TEST1")->packets, 3u);
}

// Ever new relay names, as a hostile feed sends them: the file stays within its bound, the
// oldest relay detail is folded into the station totals, and that is said once.
TEST_F(HistoryStorageTest, AHostileFeedStaysWithinTheBound)
{
    constexpr std::uint64_t kBound = 2 * 1024 * 1024;
    auto history = openHistory();
    // Set before the first beacon, so every flush of the test works under the bound.
    history->setMaxBytes(kBound);
    std::uint64_t sent = 0;
    // 60 rounds of 1000 beacons with three new names each bring 180,000 names, spread over only 50
    // stations. The growth is therefore nearly all relay detail, which is what folding can remove.
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < 1000; ++i) {
            const std::string n = std::to_string(round * 1000 + i);
            history->recordBeacon("ST" + std::to_string(i % 50),
                "X>APRS,HOSTILE-DIGI-NAME-" + n + "*,OTHER" + n + ",qAR,GATE" + n + ":", round);
            ++sent;
        }
        history->flush();
        // Checked after every flush, since a file that shrank only at the end would have passed
        // its bound in between.
        EXPECT_LE(std::filesystem::file_size(file()), kBound) << "round " << round;
    }
    EXPECT_TRUE(history->saving());
    // Folding has to happen again and again over the rounds, yet one notice is all that is given.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("bound"), std::string::npos);
    std::uint64_t packets = 0;
    std::uint64_t folded = 0;
    std::uint64_t relayPackets = 0;
    history->forEachStation([&](const StationHistory& station) {
        packets += station.packets;
        folded += station.foldedPackets;
        for (const RelayUse& use : station.relays)
            relayPackets += use.packets;
    });
    // Folding moves relay counts only; the station totals still add up to the 60,000 beacons sent.
    EXPECT_EQ(packets, sent);
    EXPECT_GT(folded, 0u);
    // Each beacon names three relays, so the sum must be 180,000, partly folded and partly still
    // kept by relay.
    EXPECT_EQ(folded + relayPackets, 3 * sent); // every relay packet is counted somewhere
    history.reset();

    // What was folded is folded in the file as well; the newest detail stayed.
    history = openHistory();
    std::uint64_t foldedAgain = 0;
    history->forEachStation(
        [&](const StationHistory& station) { foldedAgain += station.foldedPackets; });
    // Equal sums show that the folding in memory and in the file went together, with no packet
    // counted twice or lost on reading back.
    EXPECT_EQ(foldedAgain, folded);
    const StationHistory* last = history->station("ST49");
    ASSERT_NE(last, nullptr);
    ASSERT_FALSE(last->relays.empty());
    // Round 59 is the last and its number serves as the time. Relays stand in order of first use,
    // so the last one of ST49 must come from that round if the oldest detail was folded first.
    EXPECT_EQ(last->relays.back().lastHeard, 59);
}

} // namespace
