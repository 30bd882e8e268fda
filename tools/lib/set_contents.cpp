#include "set_contents.h"

#include <map>

#include "lib/list_changes.h"
#include "writers/qm_files.h"

namespace tools {

namespace {

unsigned be16(std::string_view s, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]));
}

std::uint32_t le32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::string field(std::string_view record, std::size_t at, std::size_t size) {
    std::size_t n = static_cast<unsigned char>(record[at]);
    return std::string(record.substr(at + 1, n < size ? n : size));
}

}  // namespace

std::string added_text_from_set(std::string_view userlist, std::string_view records) {
    using namespace qmfiles;
    // The addresses live only in the index: record number -> address.
    std::map<std::uint32_t, Address> addresses;
    for (std::size_t page = PAGE_SIZE; page + PAGE_SIZE <= userlist.size(); page += PAGE_SIZE)
        for (std::size_t slot = 0; slot < SLOTS; ++slot) {
            std::size_t at = page + SLOTS_AT + slot * SLOT_SIZE;
            std::uint32_t ref = le32(userlist, at);
            if (ref < ADDED_BASE || ref >= PRIVATE_BASE) continue;
            Address a;
            a.zone = static_cast<std::uint16_t>(be16(userlist, at + ADDRESS_AT));
            a.net = static_cast<std::uint16_t>(be16(userlist, at + ADDRESS_AT + 2));
            a.node = static_cast<std::uint16_t>(be16(userlist, at + ADDRESS_AT + 4));
            a.point = static_cast<std::uint16_t>(be16(userlist, at + ADDRESS_AT + 6));
            addresses.emplace(ref - ADDED_BASE, a);
        }
    std::string text;
    for (std::uint32_t r = 0; (r + 1) * ADDED_RECORD_SIZE <= records.size(); ++r) {
        auto it = addresses.find(r);
        if (it == addresses.end()) continue;
        std::string_view rec = records.substr(r * ADDED_RECORD_SIZE, ADDED_RECORD_SIZE);
        unsigned baud = static_cast<unsigned char>(rec[ADDED_BAUD_AT]);
        text += address_text(it->second) + "," + field(rec, ADDED_SYSTEM_AT, ADDED_SYSTEM_SIZE) + "," +
                field(rec, ADDED_PLACE_AT, ADDED_PLACE_SIZE) + "," + field(rec, ADDED_SYSOP_AT, ADDED_SYSOP_SIZE) + "," +
                field(rec, ADDED_PHONE_AT, ADDED_PHONE_SIZE) + "," +
                (baud >= 1 && baud <= added_bauds.size() ? added_bauds[baud - 1] : "9600") + "\n";
    }
    return text;
}

}  // namespace tools
