// The table keeps indexes beside its slots (call signs, free slots, each slot's relay names);
// every answer must equal that of plain scans.
#include "stations/StationTable.h"

#include "tests/stations/RecordingReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>

using namespace relaywatch;

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// True when name is one of the comma-separated names of relays (the last one may lack its
// comma), compared whole.
bool holdsName(const std::string& relays, const std::string& name)
{
    std::string piece;
    for (const char c : relays + ",") {
        if (c != ',') {
            piece += c;
            continue;
        }
        if (piece == name)
            return true;
        piece.clear();
    }
    return false;
}

// The table as plain scans over the slots, merging by searching the relay text itself.
class ScanningTable {
public:
    std::array<StationEntry, StationTable::kSlotCount> slots;

    std::int16_t findStation(const std::string& callsign) const
    {
        for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i)
            if (slots[i].inUse == kSlotUsed && slots[i].callsign == callsign)
                return i;
        return -1;
    }
    std::int16_t findFreeSlot() const
    {
        for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i)
            if (slots[i].inUse == kSlotFree)
                return i;
        return -1;
    }

    void recordBeacon(const std::string& callsign, std::string header)
    {
        auto index = findStation(callsign);
        if (index < 0) {
            index = findFreeSlot();
            if (index < 0)
                return;
            slots[index] = { trimmed(callsign), kSlotUsed, "" };
        }
        mergePath(header, slots[index].relays);
    }

    static void mergePath(std::string header, std::string& relays)
    {
        std::string cleaned;
        for (const char c : header)
            if (c != '*')
                cleaned += c;
        if (const auto port = cleaned.find("Port="); port != std::string::npos)
            cleaned.resize(port == 0 ? 0 : port - 1);
        if (cleaned.empty())
            return;
        std::vector<std::string> elements(1);
        for (const char c : cleaned) {
            if (c == ',')
                elements.emplace_back();
            else
                elements.back() += c;
        }
        for (std::size_t i = 1; i < elements.size(); ++i) {
            const std::string& element = elements[i];
            if (element.empty() || isExcludedHop(element))
                continue;
            // A full list takes no more names (counted by their commas).
            const auto names
                = static_cast<std::size_t>(std::count(relays.begin(), relays.end(), ','));
            if (names >= StationTable::kMaxRelays
                || relays.size() >= StationTable::kMaxRelayListBytes)
                return;
            if (holdsName(relays, element))
                continue;
            relays += element + ",";
        }
    }
};

// The table and its plain-scan reference, changed together.
struct TableBesideScans {
    StationTable table;
    ScanningTable reference;
    RecordingReports reports;

    void beacon(const std::string& call, const std::string& header)
    {
        std::string cleaned = header;
        table.recordBeacon(call, cleaned, reports);
        reference.recordBeacon(call, header);
    }
    void remove(const std::string& call)
    {
        table.deleteStation(call);
        if (const auto index = reference.findStation(call); index >= 0)
            reference.slots[index].inUse = kSlotFree;
    }
    void fill(std::int16_t index, const std::string& call, const std::string& relays)
    {
        table.fillSlot(index, call, relays);
        reference.slots[index] = { call, kSlotUsed, relays };
    }
    void removeAll()
    {
        table.deleteAll();
        for (auto& slot : reference.slots)
            slot.inUse = kSlotFree;
    }
};

} // namespace

TEST(StationIndex, AgreesWithPlainScansUnderRandomUse)
{
    std::mt19937 random(20261222);
    // Few call signs, spaced variants and a small table pressure make duplicates and reuse common.
    const std::vector<std::string> calls
        = { "A", "B", " A", "A ", "C-1", "c-1", "LONGCALL-15", "D", "E", "F", "G", "H",
              // Around the longest call sign the index holds itself.
              "SIXTEEN-BYTES-16", "SEVENTEEN-BYTES-1", "SEVENTEEN-BYTES-2", std::string("A\0", 2) };
    // Names that end or begin one another, empty elements and excluded ones.
    const std::vector<std::string> hops = { "R1", "R2*", "XR2", "R22", "2", "WIDE2-1", "qAR",
        "G:", "XG:", "G", "", "R1 Port=1", "TRACE7-7", "R", "XR" };
    // Lists as a hand-edited file may hold them: without the final comma, empty pieces.
    const std::vector<std::string> lists
        = { "X,", "", "R1,R2", "R1", ",", ",R2,", "XR2,G:,", "R22,R", "XR2XR,,G" };
    const std::string letters = "AB1";

    TableBesideScans both;
    const StationTable& table = both.table;
    const ScanningTable& reference = both.reference;
    auto pick = [&](const auto& list) { return list[random() % list.size()]; };

    for (int step = 0; step < 40000; ++step) {
        const auto what = random() % 100;
        const std::string call = pick(calls);
        if (what < 70) {
            std::string header = call + ">APRS";
            for (auto n = random() % 5; n > 0; --n)
                header += "," + pick(hops);
            both.beacon(call, header);
        } else if (what < 75) {
            // Many short names over a small alphabet: endings of one another everywhere, and
            // the relay names' index grows.
            std::string header = call + ">APRS";
            for (int n = 0; n < 60; ++n) {
                header += ',';
                for (auto length = 1 + random() % 5; length > 0; --length)
                    header += letters[random() % letters.size()];
            }
            both.beacon(call, header);
        } else if (what < 88) {
            both.remove(call);
        } else if (what < 99) {
            const auto index = static_cast<std::int16_t>(random() % StationTable::kSlotCount);
            both.fill(index, call, pick(lists));
        } else {
            both.removeAll();
        }

        ASSERT_EQ(table.findFreeSlot(), reference.findFreeSlot()) << "step " << step;
        for (const auto& probe : calls) {
            const auto index = reference.findStation(probe);
            ASSERT_EQ(table.findStation(probe), index)
                << "step " << step << " call '" << probe << "'";
            if (index >= 0) {
                ASSERT_EQ(table.slot(index).relays, reference.slots[index].relays)
                    << "step " << step << " call '" << probe << "'";
            }
        }
    }
    for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i) {
        ASSERT_EQ(table.slot(i).inUse, reference.slots[i].inUse) << i;
        if (table.slot(i).inUse == kSlotUsed) {
            ASSERT_EQ(table.slot(i).callsign, reference.slots[i].callsign) << i;
            ASSERT_EQ(table.slot(i).relays, reference.slots[i].relays) << i;
        }
    }
}

// More names than the table has shared ids for, of every length around the longest that gets
// one, so that slots hold names with and without ids side by side; stations are deleted,
// refilled from lists and reused, and deleting all lets the ids go.
TEST(StationIndex, AgreesWithPlainScansWhenTheSharedIdsRunOut)
{
    std::mt19937 random(9001);
    std::vector<std::string> pool;
    for (int i = 0; i < 2500; ++i) {
        const std::size_t length = 1 + random() % 24;
        std::string name;
        for (std::size_t k = 0; k < length; ++k)
            name += "AB12:-"[random() % 6];
        pool.push_back(name);
    }
    // Names that begin or end one another across the length where ids stop.
    const std::string sixteen(RelayNameIntern::kMaxLength, 'Z');
    for (const std::string& name :
        { sixteen, sixteen + "Z", sixteen.substr(1), "X" + sixteen, std::string("WIDE2-1"),
            std::string("qAR"), std::string("RLY1"), std::string("XRLY1"), std::string("RLY11") })
        pool.push_back(name);
    std::vector<std::string> calls;
    for (int i = 0; i < 30; ++i)
        calls.push_back("C" + std::to_string(i));

    TableBesideScans both;
    const StationTable& table = both.table;
    const ScanningTable& reference = both.reference;
    auto pick = [&](const auto& list) { return list[random() % list.size()]; };
    // The first names of the pool are heard most, as a real feed's relays are.
    auto name = [&]() { return pool[random() % (random() % 2 == 0 ? pool.size() : 200)]; };

    for (int step = 0; step < 20000; ++step) {
        const auto what = random() % 10000;
        const std::string call = pick(calls);
        if (what < 8000) {
            std::string header = call + ">APRS";
            for (auto n = random() % 9; n > 0; --n)
                header += "," + name() + (random() % 5 == 0 ? "*" : "");
            both.beacon(call, header);
        } else if (what < 9000) {
            both.remove(call);
        } else if (what < 9997) {
            // A loaded list: names with and without ids, empty pieces, maybe no final comma.
            std::string relays;
            for (auto n = random() % 12; n > 0; --n)
                relays += (random() % 10 == 0 ? std::string() : name()) + ",";
            if (!relays.empty() && random() % 3 == 0)
                relays.pop_back();
            both.fill(static_cast<std::int16_t>(random() % 40), call, relays);
        } else {
            both.removeAll();
        }

        for (const auto& probe : calls) {
            const auto index = reference.findStation(probe);
            ASSERT_EQ(table.findStation(probe), index) << "step " << step << " " << probe;
            if (index >= 0) {
                ASSERT_EQ(table.slot(index).relays, reference.slots[index].relays)
                    << "step " << step << " " << probe;
            }
        }
    }
}

// One station whose relay list grows to tens of thousands of names, loaded from a file first.
TEST(StationIndex, LongRelayListAgreesWithPlainSearch)
{
    std::mt19937 random(7);
    const std::string letters = "ABC12";
    StationTable table;
    RecordingReports reports;
    std::string expected = "LOADED1,LOADED2";
    table.fillSlot(0, "N0CALL", expected);
    for (int line = 0; line < 200; ++line) {
        std::string header = "N0CALL>APRS";
        for (int n = 0; n < 200; ++n) {
            header += ',';
            for (auto length = 1 + random() % 7; length > 0; --length)
                header += letters[random() % letters.size()];
        }
        std::string copy = header;
        table.recordBeacon("N0CALL", header, reports);
        ScanningTable::mergePath(copy, expected);
        ASSERT_EQ(table.slot(0).relays, expected) << "line " << line;
    }
    // Grown to the bound, and merged into for long after.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), ','), StationTable::kMaxRelays);
}

// Thousands of call signs on a full table, so that the call-sign index has long probe runs
// that deletes must keep whole. The reference is a plain ordered map of call sign to slots.
TEST(StationIndex, ManyCallsignsAgreeWithAMapOfSlots)
{
    std::mt19937 random(4242);
    std::vector<std::string> calls;
    for (int i = 0; i < 4500; ++i)
        calls.push_back("N" + std::to_string(i % 10) + "C"
            + std::to_string(i * 7919 % 100000)
            // Some too long for the index to hold, so they are compared with the slots.
            + (i % 7 == 0 ? "-LONGER-THAN-SIXTEEN" : ""));
    // Twins that differ only by a trailing zero byte.
    for (int i = 0; i < 4500; i += 3)
        calls.push_back(calls[i] + std::string(1, '\0'));
    StationTable table;
    RecordingReports reports;
    std::map<std::string, std::set<std::int16_t>> used;
    std::set<std::int16_t> free;
    for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i)
        free.insert(i);
    auto lowest = [&](const std::string& call) -> std::int16_t {
        const auto found = used.find(call);
        return found == used.end() || found->second.empty() ? -1 : *found->second.begin();
    };
    auto freeSlot = [&](std::int16_t index, const std::string& call) {
        used[call].erase(index);
        free.insert(index);
    };

    for (int step = 0; step < 30000; ++step) {
        const std::string& call = calls[random() % calls.size()];
        const auto what = random() % 100;
        if (what < 60) {
            std::string header = call + ">APRS,R1";
            reports.events.clear();
            table.recordBeacon(call, header, reports);
            if (lowest(call) < 0 && !free.empty()) {
                const auto index = *free.begin();
                free.erase(free.begin());
                used[call].insert(index);
            }
        } else if (what < 95) {
            table.deleteStation(call);
            if (const auto index = lowest(call); index >= 0)
                freeSlot(index, call);
        } else {
            // Loading over a slot: duplicates of one call sign appear.
            const auto index = static_cast<std::int16_t>(random() % StationTable::kSlotCount);
            for (auto& [name, slots] : used)
                if (slots.erase(index))
                    break;
            free.erase(index);
            table.fillSlot(index, call, "");
            used[call].insert(index);
        }
        ASSERT_EQ(table.findFreeSlot(), free.empty() ? -1 : *free.begin()) << "step " << step;
        ASSERT_EQ(table.findStation(call), lowest(call)) << "step " << step << " " << call;
        for (int probe = 0; probe < 20; ++probe) {
            const std::string& other = calls[random() % calls.size()];
            ASSERT_EQ(table.findStation(other), lowest(other)) << "step " << step << " " << other;
        }
    }
    for (const auto& call : calls)
        ASSERT_EQ(table.findStation(call), lowest(call)) << call;
}
