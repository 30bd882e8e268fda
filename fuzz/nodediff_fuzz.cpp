// A nodediff and the list it is meant for, both arbitrary: the header reader, the CRC, applying
// the diff and comparing the two lists, as marlet-update does with what arrives by file echo.
// What is accepted must hold together: the new list has the CRC its first line states, its
// header says so, and comparing it with the old list counts every node once.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "lib/list_changes.h"
#include "lib/list_header.h"
#include "lib/nodediff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    // The first two bytes say where the old list ends; the rest is the diff.
    std::size_t old_size = in.u16();
    std::string_view old_list = in.take(old_size);
    std::string_view diff = in.rest();

    const tools::ListHeader header = tools::parse_header(tools::first_line(old_list));
    if (header.crc) fuzz::check(*header.crc <= 0xFFFF, "a stated CRC past 16 bits");
    const std::string mismatch = tools::crc_mismatch("OLD", old_list);
    fuzz::check(mismatch.empty() || mismatch.rfind("OLD: CRC ", 0) == 0, "a CRC warning not naming its list");

    tools::DiffOutcome out;
    std::string error;
    if (!tools::apply_nodediff(old_list, diff, out, error)) {
        fuzz::check(!error.empty(), "a refused diff without a reason");
        return 0;
    }
    fuzz::check(out.crc == out.stated_crc, "a diff accepted with a CRC other than the one it states");
    fuzz::check(tools::nodelist_crc(out.list) == out.crc, "the CRC reported is not the new list's");
    fuzz::check(tools::crc_mismatch("NEW", out.list).empty(), "the new list's header disagrees with its CRC");

    const tools::ListChanges changes = tools::compare_lists(old_list, out.list, true);
    fuzz::check(changes.old_nodes + changes.added == changes.new_nodes + changes.removed,
                "added and removed do not account for the two lists' nodes");
    fuzz::check(changes.changed <= changes.old_nodes && changes.changed <= changes.new_nodes,
                "more nodes changed than either list holds");
    return 0;
}
