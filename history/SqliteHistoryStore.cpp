// The history storage in an SQLite file: WAL, every commit synced, one process at a time.
#include "history/HistoryStorage.h"

#include "history/PackedRelays.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace relaywatch {

namespace {

// The schema, one step per version: step n brings a file of version n - 1 to version n.
// Version 0 is a file with no history in it (new, or empty). A step may be followed by work
// of its own (packRelayRows).
constexpr const char* kMigrations[] = {
    // 1: stations, relay names, and each station's use of each relay.
    "CREATE TABLE relay(id INTEGER PRIMARY KEY, name BLOB NOT NULL);"
    "CREATE TABLE station(id INTEGER PRIMARY KEY, callsign BLOB NOT NULL UNIQUE,"
    " packets INTEGER NOT NULL, first_heard INTEGER NOT NULL, last_heard INTEGER NOT NULL,"
    " direct_packets INTEGER NOT NULL, last_direct INTEGER NOT NULL, last_path BLOB NOT NULL,"
    " latitude REAL, longitude REAL, position_time INTEGER,"
    " folded_relays INTEGER NOT NULL, folded_packets INTEGER NOT NULL);"
    "CREATE TABLE station_relay(station INTEGER NOT NULL, relay INTEGER NOT NULL,"
    " packets INTEGER NOT NULL, radio_packets INTEGER NOT NULL,"
    " internet_packets INTEGER NOT NULL, first_heard INTEGER NOT NULL,"
    " last_heard INTEGER NOT NULL, port INTEGER NOT NULL,"
    " PRIMARY KEY(station, relay)) WITHOUT ROWID;",
    // 2: each station's relays packed into its own row (packRelays), one row per station to
    // write instead of one per station and relay; the rows of version 1 are packed into it.
    "ALTER TABLE station ADD COLUMN relays BLOB NOT NULL DEFAULT x'';",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

const std::string kNotSaved = ": relay history is not saved in this run";

std::string utcStamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts {};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

bool isDamage(int code)
{
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Renames file and its WAL aside; gives the new name of file, or empty when it could not.
std::filesystem::path moveAside(const std::filesystem::path& file)
{
    std::filesystem::path aside;
    for (int n = 0; n < 100; ++n) {
        aside = file;
        aside += ".damaged-" + utcStamp() + (n ? "-" + std::to_string(n) : std::string());
        std::error_code error;
        if (!std::filesystem::exists(aside, error))
            break;
    }
    std::error_code error;
    std::filesystem::rename(file, aside, error);
    if (error)
        return {};
    for (const char* suffix : { "-wal", "-shm" }) {
        std::filesystem::path part = file;
        part += suffix;
        std::filesystem::path partAside = aside;
        partAside += suffix;
        std::error_code ignored;
        if (std::filesystem::exists(part, ignored))
            std::filesystem::rename(part, partAside, ignored);
    }
    return aside;
}

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_statement); }

    int prepare(sqlite3* db, const char* sql)
    {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    }
    void finalize()
    {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    sqlite3_stmt* get() const { return m_statement; }

    void bind(int column, std::int64_t value) { sqlite3_bind_int64(m_statement, column, value); }
    void bind(int column, std::uint64_t value)
    {
        sqlite3_bind_int64(m_statement, column, static_cast<std::int64_t>(value));
    }
    void bind(int column, std::uint32_t value) { sqlite3_bind_int64(m_statement, column, value); }
    void bind(int column, int value) { sqlite3_bind_int(m_statement, column, value); }
    void bind(int column, double value) { sqlite3_bind_double(m_statement, column, value); }
    void bindNull(int column) { sqlite3_bind_null(m_statement, column); }
    // Bytes as they are: call signs and paths keep their 8-bit characters.
    void bind(int column, const std::string& value)
    {
        sqlite3_bind_blob(
            m_statement, column, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    }
    // Runs to the end; SQLITE_DONE when it went well.
    int run()
    {
        int code;
        while ((code = sqlite3_step(m_statement)) == SQLITE_ROW) { }
        sqlite3_reset(m_statement);
        return code;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

std::string columnBytes(sqlite3_stmt* row, int column)
{
    const void* bytes = sqlite3_column_blob(row, column);
    const int size = sqlite3_column_bytes(row, column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
                 : std::string();
}

// A row of version 1's station_relay, selected as station, relay, packets, radio_packets,
// internet_packets, first_heard, last_heard, port.
RelayUse relayUseOf(sqlite3_stmt* row)
{
    RelayUse use;
    use.relay = static_cast<std::uint32_t>(sqlite3_column_int64(row, 1));
    use.packets = static_cast<std::uint64_t>(sqlite3_column_int64(row, 2));
    use.radioPackets = static_cast<std::uint64_t>(sqlite3_column_int64(row, 3));
    use.internetPackets = static_cast<std::uint64_t>(sqlite3_column_int64(row, 4));
    use.firstHeard = sqlite3_column_int64(row, 5);
    use.lastHeard = sqlite3_column_int64(row, 6);
    use.port = sqlite3_column_int(row, 7);
    return use;
}

class SqliteHistoryStore : public HistoryStore {
public:
    SqliteHistoryStore(std::filesystem::path file, bool readOnly)
        : m_file(std::move(file))
        , m_readOnly(readOnly)
    {
    }
    ~SqliteHistoryStore() override { close(); }

    // Opens the file; false with m_problem (and damaged() for a damaged file) on failure.
    bool open();
    bool damaged() const { return m_damaged; }
    void close()
    {
        for (Statement* statement :
            { &m_upsertStation, &m_insertName, &m_removeStation, &m_removeName })
            statement->finalize();
        // A statement of the caller may still be open when a failure closes the file:
        // sqlite3_close_v2 then frees the connection once that statement is finalized, where
        // sqlite3_close would refuse and keep it for good.
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    const std::filesystem::path& file() const { return m_file; }

    bool load(HistoryContents& contents) override;
    bool write(HistoryBatch batch) override;
    std::uint64_t usedBytes() override;
    std::string problem() const override { return m_problem; }

private:
    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    std::int64_t pragmaNumber(const char* sql, int* code);
    // Records why code failed, in the user's words; a damaged file is closed and kept aside.
    void failWith(int code);
    bool prepareWrites();
    // The second step's own work: the station_relay rows of version 1 packed into their
    // stations' rows, and that table dropped.
    int packRelayRows();
    // The relays of a file of version 1, from its station_relay rows.
    bool loadRelayRows(HistoryContents& contents);

    std::filesystem::path m_file;
    bool m_readOnly;
    sqlite3* m_db = nullptr;
    bool m_damaged = false;
    // The schema version of the file as opened.
    int m_version = 0;
    std::string m_problem;
    // Commits wait for the disk (PRAGMA synchronous=FULL), except those of a batch that more
    // of its flush follows.
    bool m_waitsForDisk = true;

    Statement m_upsertStation;
    Statement m_insertName;
    Statement m_removeStation;
    Statement m_removeName;
};

std::int64_t SqliteHistoryStore::pragmaNumber(const char* sql, int* code)
{
    Statement statement;
    *code = statement.prepare(m_db, sql);
    if (*code != SQLITE_OK)
        return 0;
    std::int64_t value = 0;
    *code = sqlite3_step(statement.get());
    if (*code == SQLITE_ROW) {
        value = sqlite3_column_int64(statement.get(), 0);
        *code = SQLITE_OK;
    }
    return value;
}

void SqliteHistoryStore::failWith(int code)
{
    const std::string name = m_file.filename().string();
    // Reading for an export saves nothing, so there is nothing to say about saving.
    const std::string notSaved = m_readOnly ? std::string() : kNotSaved;
    const int primary = code & 0xff;
    if (isDamage(primary)) {
        m_damaged = true;
        close();
        if (m_readOnly) {
            m_problem = name + " is damaged";
            return;
        }
        const std::filesystem::path aside = moveAside(m_file);
        m_problem = aside.empty()
            ? name + " is damaged and could not be moved aside" + notSaved
            : name + " is damaged and is kept as " + aside.filename().string() + notSaved;
        return;
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        m_problem = name + " is in use by another program" + notSaved;
    else if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN
        || primary == SQLITE_AUTH)
        m_problem = name + " cannot be written"
            + (m_db ? std::string(" (") + sqlite3_errmsg(m_db) + ")" : std::string()) + notSaved;
    else if (primary == SQLITE_FULL)
        m_problem = name + ": the disk is full" + notSaved;
    else
        m_problem = name + ": "
            + (m_db ? std::string(sqlite3_errmsg(m_db)) : std::string(sqlite3_errstr(code)))
            + notSaved;
    close();
}

bool SqliteHistoryStore::open()
{
    const int flags
        = (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOMUTEX;
    int code = sqlite3_open_v2(m_file.string().c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        failWith(code);
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    if (m_readOnly) {
        // The running add-on may hold the file; an export waits a little for it.
        sqlite3_busy_timeout(m_db, 2000);
        const std::int64_t version = pragmaNumber("PRAGMA user_version", &code);
        if (code != SQLITE_OK) {
            failWith(code);
            return false;
        }
        if (version > kSchemaVersion) {
            m_problem = m_file.filename().string() + " was written by a newer Relaywatch";
            close();
            return false;
        }
        m_version = static_cast<int>(version);
        return true;
    }
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        failWith(SQLITE_READONLY);
        return false;
    }

    // One process at a time: a second one finds the file locked instead of mixing its counts in.
    if ((code = exec("PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK) {
        failWith(code);
        return false;
    }
    const std::int64_t version = pragmaNumber("PRAGMA user_version", &code);
    if (code != SQLITE_OK) {
        failWith(code);
        return false;
    }
    if (version > kSchemaVersion) {
        m_problem = m_file.filename().string() + " was written by a newer Relaywatch (schema "
            + std::to_string(version) + ")" + kNotSaved;
        close();
        return false;
    }
    if (version == 0) {
        // Pages freed by Delete and the size bound can be given back (PRAGMA incremental_vacuum);
        // this takes effect only before the first table is made.
        exec("PRAGMA auto_vacuum=INCREMENTAL");
    }
    {
        Statement mode;
        if ((code = mode.prepare(m_db, "PRAGMA journal_mode=WAL")) != SQLITE_OK
            || (code = sqlite3_step(mode.get())) != SQLITE_ROW) {
            failWith(code);
            return false;
        }
    }
    // Every flush reaches the disk: a crash or power cut loses at most the flush not yet
    // committed (write() lets the first batches of a flush go without waiting). The WAL is cut
    // back after checkpoints so it cannot grow without end.
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA journal_size_limit=4194304");
    // A small page cache (512 KB; 2 MB added that much to the program's peak): pages not in it
    // come back from the system's file cache, and only the writer waits for that, never the
    // window.
    exec("PRAGMA cache_size=-512");

    if ((code = exec("BEGIN IMMEDIATE")) != SQLITE_OK) {
        failWith(code);
        return false;
    }
    {
        Statement check;
        if ((code = check.prepare(m_db, "PRAGMA quick_check")) != SQLITE_OK
            || (code = sqlite3_step(check.get())) != SQLITE_ROW) {
            exec("ROLLBACK");
            failWith(code == SQLITE_DONE ? SQLITE_CORRUPT : code);
            return false;
        }
        if (columnBytes(check.get(), 0) != "ok") {
            check.finalize();
            exec("ROLLBACK");
            failWith(SQLITE_CORRUPT);
            return false;
        }
    }
    for (int step = static_cast<int>(version); step < kSchemaVersion; ++step) {
        if ((code = exec(kMigrations[step])) != SQLITE_OK
            || (step + 1 == 2 && (code = packRelayRows()) != SQLITE_OK)) {
            exec("ROLLBACK");
            failWith(code);
            return false;
        }
        const std::string setVersion = "PRAGMA user_version=" + std::to_string(step + 1);
        if ((code = exec(setVersion.c_str())) != SQLITE_OK) {
            exec("ROLLBACK");
            failWith(code);
            return false;
        }
    }
    if ((code = exec("COMMIT")) != SQLITE_OK) {
        exec("ROLLBACK");
        failWith(code);
        return false;
    }
    m_version = kSchemaVersion;
    if (!prepareWrites())
        return false;
    return true;
}

int SqliteHistoryStore::packRelayRows()
{
    Statement rows;
    Statement update;
    int code = rows.prepare(m_db,
        "SELECT station, relay, packets, radio_packets, internet_packets, first_heard,"
        " last_heard, port FROM station_relay ORDER BY station, first_heard, relay");
    if (code == SQLITE_OK)
        code = update.prepare(m_db, "UPDATE station SET relays=?2 WHERE id=?1");
    if (code != SQLITE_OK)
        return code;
    std::vector<RelayUse> uses;
    std::string packed;
    std::int64_t station = -1;
    const auto store = [&]() {
        if (station < 0)
            return SQLITE_DONE;
        packRelays(uses, packed);
        update.bind(1, station);
        update.bind(2, packed);
        uses.clear();
        return update.run();
    };
    sqlite3_stmt* row = rows.get();
    while ((code = sqlite3_step(row)) == SQLITE_ROW) {
        const std::int64_t id = sqlite3_column_int64(row, 0);
        if (id != station) {
            if ((code = store()) != SQLITE_DONE)
                return code;
            station = id;
        }
        uses.push_back(relayUseOf(row));
    }
    if (code != SQLITE_DONE || (code = store()) != SQLITE_DONE)
        return code;
    rows.finalize();
    update.finalize();
    return exec("DROP TABLE station_relay");
}

bool SqliteHistoryStore::prepareWrites()
{
    const std::pair<Statement*, const char*> statements[] = {
        // Updated in place where the row is there, so that the call sign's index is left
        // alone.
        { &m_upsertStation,
            "INSERT INTO station VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)"
            " ON CONFLICT(id) DO UPDATE SET callsign=?2, packets=?3, first_heard=?4,"
            " last_heard=?5, direct_packets=?6, last_direct=?7, last_path=?8, latitude=?9,"
            " longitude=?10, position_time=?11, folded_relays=?12, folded_packets=?13,"
            " relays=?14" },
        { &m_insertName, "INSERT OR REPLACE INTO relay VALUES(?1,?2)" },
        { &m_removeStation, "DELETE FROM station WHERE id=?1" },
        { &m_removeName, "DELETE FROM relay WHERE id=?1" },
    };
    for (const auto& [statement, sql] : statements) {
        if (const int code = statement->prepare(m_db, sql); code != SQLITE_OK) {
            failWith(code);
            return false;
        }
    }
    return true;
}

bool SqliteHistoryStore::load(HistoryContents& contents)
{
    contents = {};
    if (!m_db)
        return m_problem.empty();
    if (m_version == 0)
        return true; // nothing was ever stored
    int code = SQLITE_OK;
    {
        Statement names;
        if ((code = names.prepare(m_db, "SELECT id, name FROM relay")) != SQLITE_OK) {
            failWith(code);
            return false;
        }
        while ((code = sqlite3_step(names.get())) == SQLITE_ROW)
            contents.relayNames.emplace_back(
                static_cast<std::uint32_t>(sqlite3_column_int64(names.get(), 0)),
                columnBytes(names.get(), 1));
        if (code != SQLITE_DONE) {
            names.finalize();
            failWith(code);
            return false;
        }
    }
    {
        Statement stations;
        if ((code = stations.prepare(m_db, "SELECT * FROM station")) != SQLITE_OK) {
            failWith(code);
            return false;
        }
        sqlite3_stmt* row = stations.get();
        while ((code = sqlite3_step(row)) == SQLITE_ROW) {
            StoredStation stored;
            stored.id = static_cast<std::uint32_t>(sqlite3_column_int64(row, 0));
            StationHistory& h = stored.history;
            h.callsign = columnBytes(row, 1);
            h.packets = static_cast<std::uint64_t>(sqlite3_column_int64(row, 2));
            h.firstHeard = sqlite3_column_int64(row, 3);
            h.lastHeard = sqlite3_column_int64(row, 4);
            h.directPackets = static_cast<std::uint64_t>(sqlite3_column_int64(row, 5));
            h.lastDirect = sqlite3_column_int64(row, 6);
            h.lastPath = columnBytes(row, 7);
            h.hasPosition = sqlite3_column_type(row, 8) != SQLITE_NULL
                && sqlite3_column_type(row, 9) != SQLITE_NULL;
            if (h.hasPosition) {
                h.position.latitude = sqlite3_column_double(row, 8);
                h.position.longitude = sqlite3_column_double(row, 9);
                h.position.when = sqlite3_column_int64(row, 10);
            }
            h.foldedRelays = static_cast<std::uint64_t>(sqlite3_column_int64(row, 11));
            h.foldedPackets = static_cast<std::uint64_t>(sqlite3_column_int64(row, 12));
            const void* packed = sqlite3_column_blob(row, 13);
            if (packed
                && !unpackRelays(std::string_view(static_cast<const char*>(packed),
                                     static_cast<std::size_t>(sqlite3_column_bytes(row, 13))),
                    h.relays)) {
                stations.finalize();
                failWith(SQLITE_CORRUPT);
                return false;
            }
            contents.stations.push_back(std::move(stored));
        }
        if (code != SQLITE_DONE) {
            stations.finalize();
            failWith(code);
            return false;
        }
    }
    // A file of version 1 read for an export is not brought up to date: its relays are rows.
    return m_version >= 2 || loadRelayRows(contents);
}

bool SqliteHistoryStore::loadRelayRows(HistoryContents& contents)
{
    std::unordered_map<std::uint32_t, std::size_t> byId;
    for (std::size_t i = 0; i < contents.stations.size(); ++i)
        byId.emplace(contents.stations[i].id, i);
    Statement relays;
    int code = relays.prepare(m_db,
        "SELECT station, relay, packets, radio_packets, internet_packets, first_heard,"
        " last_heard, port FROM station_relay ORDER BY station, first_heard, relay");
    if (code != SQLITE_OK) {
        failWith(code);
        return false;
    }
    sqlite3_stmt* row = relays.get();
    while ((code = sqlite3_step(row)) == SQLITE_ROW) {
        const auto station = byId.find(static_cast<std::uint32_t>(sqlite3_column_int64(row, 0)));
        if (station != byId.end())
            contents.stations[station->second].history.relays.push_back(relayUseOf(row));
    }
    if (code != SQLITE_DONE) {
        relays.finalize();
        failWith(code);
        return false;
    }
    return true;
}

bool SqliteHistoryStore::write(HistoryBatch batch)
{
    if (!m_db || m_readOnly) {
        if (m_problem.empty())
            m_problem = m_file.filename().string() + " is open for reading only";
        return false;
    }
    // A batch that more of its flush follows is committed without waiting for the disk: the
    // flush's last commit waits, and so makes every commit before it durable too (WAL). A
    // power cut meanwhile loses the flush's first batches only, never the file.
    if (batch.more == m_waitsForDisk) {
        const int changed
            = exec(batch.more ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
        if (changed != SQLITE_OK) {
            failWith(changed);
            return false;
        }
        m_waitsForDisk = !batch.more;
    }
    int code = exec("BEGIN IMMEDIATE");
    const auto done = [&code](int result) {
        code = result;
        return result == SQLITE_DONE;
    };
    bool ok = code == SQLITE_OK;
    if (ok && batch.removeAll)
        ok = (code = exec("DELETE FROM station; DELETE FROM relay")) == SQLITE_OK;
    for (const std::uint32_t id : batch.removedStations) {
        if (!ok)
            break;
        m_removeStation.bind(1, id);
        ok = done(m_removeStation.run());
    }
    for (const auto& [id, name] : batch.newRelayNames) {
        if (!ok)
            break;
        m_insertName.bind(1, id);
        m_insertName.bind(2, name);
        ok = done(m_insertName.run());
    }
    for (const StationRow& row : batch.stations) {
        if (!ok)
            break;
        const StationHistory* h = &row.station;
        Statement& s = m_upsertStation;
        s.bind(1, row.id);
        s.bind(2, h->callsign);
        s.bind(3, h->packets);
        s.bind(4, h->firstHeard);
        s.bind(5, h->lastHeard);
        s.bind(6, h->directPackets);
        s.bind(7, h->lastDirect);
        s.bind(8, h->lastPath);
        if (h->hasPosition) {
            s.bind(9, h->position.latitude);
            s.bind(10, h->position.longitude);
            s.bind(11, h->position.when);
        } else {
            s.bindNull(9);
            s.bindNull(10);
            s.bindNull(11);
        }
        s.bind(12, h->foldedRelays);
        s.bind(13, h->foldedPackets);
        s.bind(14, row.relays);
        ok = done(s.run());
    }
    for (const std::uint32_t id : batch.removedRelayNames) {
        if (!ok)
            break;
        m_removeName.bind(1, id);
        ok = done(m_removeName.run());
    }
    if (ok)
        ok = (code = exec("COMMIT")) == SQLITE_OK;
    if (!ok) {
        exec("ROLLBACK");
        failWith(code);
        return false;
    }
    if (batch.removeAll || !batch.removedStations.empty() || batch.shrunk) {
        // Gives freed pages back, so the file shrinks after Delete and folding.
        if ((code = exec("PRAGMA incremental_vacuum")) != SQLITE_OK) {
            failWith(code);
            return false;
        }
    }
    return true;
}

std::uint64_t SqliteHistoryStore::usedBytes()
{
    if (!m_db)
        return 0;
    int code = SQLITE_OK;
    const std::int64_t pages = pragmaNumber("PRAGMA page_count", &code);
    const std::int64_t free = code == SQLITE_OK ? pragmaNumber("PRAGMA freelist_count", &code) : 0;
    const std::int64_t size = code == SQLITE_OK ? pragmaNumber("PRAGMA page_size", &code) : 0;
    if (code != SQLITE_OK) {
        failWith(code);
        return 0;
    }
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, pages - free) * size);
}

} // namespace

OpenedHistoryStore openHistoryStore(const std::filesystem::path& file)
{
    OpenedHistoryStore opened;
    auto store = std::make_unique<SqliteHistoryStore>(file, false);
    if (store->open()) {
        opened.store = std::move(store);
        return opened;
    }
    if (!store->damaged()) {
        opened.notice = store->problem();
        return opened;
    }
    // The damaged file is aside now (or could not be moved); a new one is begun in its place.
    std::string problem = store->problem();
    store = std::make_unique<SqliteHistoryStore>(file, false);
    const std::string tail = kNotSaved;
    if (problem.size() > tail.size() && problem.ends_with(tail) && store->open()) {
        problem.resize(problem.size() - tail.size());
        opened.notice = problem + ": relay history starts anew";
        opened.store = std::move(store);
        return opened;
    }
    opened.notice = problem;
    return opened;
}

OpenedHistoryStore openHistoryStoreForReading(const std::filesystem::path& file)
{
    OpenedHistoryStore opened;
    std::error_code error;
    auto store = std::make_unique<SqliteHistoryStore>(file, true);
    if (!std::filesystem::exists(file, error)) {
        opened.store = std::move(store); // holds nothing
        return opened;
    }
    if (store->open())
        opened.store = std::move(store);
    else
        opened.notice = store->problem();
    return opened;
}

bool historyStorageBuilt()
{
    return true;
}

} // namespace relaywatch
