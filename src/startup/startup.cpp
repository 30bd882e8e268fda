// Start-up: finds QM.SYS, opens every file the program reads, sets the globals; and the
// orderly end.
#include "startup/startup.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "loop/main_screen.h"
#include "nodelist/index_page.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "tables/state.h"
#include "tables/texts.h"

namespace mrl {

namespace {

// QM.SYS: the part of it the program reads, and the three fields it uses.
constexpr std::size_t CONFIG_SIZE = 9752;
constexpr std::size_t COLOUR_TABLE_AT = 2056;
constexpr std::size_t OPTION_BITS_AT = 2235;
constexpr std::size_t NODELIST_PATH_AT = 6047;
constexpr std::uint8_t CLOCK_BIT = 0x08;

constexpr std::size_t HEADER_BUFFER_SIZE = 9752;
constexpr std::size_t ERROR_TEXT_FITS = 76;  // the widest message the error box holds with its margins

// Buffers that may be refused when memory is short, zeroed so that a short read leaves zeros.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t, FreeDeleter>;
Buffer allocate(std::size_t size) { return Buffer(static_cast<std::uint8_t*>(std::calloc(size, 1))); }

// The file names are blank-padded to 12 characters; the blanks are not part of the names.
std::string full_name(const std::string& dir, const char* padded) {
    std::string_view name(padded);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return dir + std::string(name);
}

// The raw nodelist is the first NODELIST.* entry, in directory order, whose extension reads
// as a number other than 0 the way atol reads it: NODELIST.QMX, .QMA and .000 are passed
// over, NODELIST.12A reads as 12. "" when none qualifies.
std::string choose_nodelist(const std::string& pattern) {
    for (const std::string& entry : find_files_matching(pattern)) {
        std::size_t dot = entry.find('.');
        const char* ext = dot == std::string::npos ? "" : entry.c_str() + dot + 1;
        if (std::strtol(ext, nullptr, 10) != 0) return entry;
    }
    return {};
}

// A failed start reports once and leaves nothing open behind it.
std::int16_t fail(const char* message) {
    close_streams();
    wperror(message);
    return 0;
}

}  // namespace

int marlet_main() {
    savex = static_cast<std::int16_t>(wherex());
    savey = static_cast<std::int16_t>(wherey());
    videoinit();
    hidecur();
    if (!find_files()) {
        showcur();
        return 1;  // a failed start is a failure, after its error box
    }
    opening(version, banner, qm_colors);
    make_search(qm_colors);
}

std::int16_t find_files() {
    comspec = command_interpreter();

    std::string qm_sys = searchpath("QM.SYS");
    node_entry.fill(0);

    if (qm_sys.empty() || !(Qm = BinaryStream::open(qm_sys)))
        return fail(" Couldn't find QM.SYS on the path ");
    Buffer config = allocate(CONFIG_SIZE);
    if (!config) return fail(" Not enough memory ");
    // A QM.SYS shorter than the record reads as zeros past its end, except for the colour
    // elements it lacks: those are the default set's, so that the screen can still be read.
    const std::size_t config_read = Qm->read(config.get(), CONFIG_SIZE);
    Qm.reset();

    // The path ends at its NUL or, when there is none, at the end of the record.
    const char* path_field = reinterpret_cast<const char*>(config.get() + NODELIST_PATH_AT);
    std::string nodelist_path(path_field, strnlen(path_field, CONFIG_SIZE - NODELIST_PATH_AT));

    const std::string userlist = full_name(nodelist_path, USERLIST_NAME);
    const std::string nodelists = full_name(nodelist_path, NODELIST_PATTERN);
    const std::string qmpoint = full_name(nodelist_path, QMPOINT_NAME);
    const std::string qmnet = full_name(nodelist_path, QMNET_NAME);
    const std::string qma = full_name(nodelist_path, QMA_NAME);
    const std::string nodelist_qmx = full_name(nodelist_path, NODELIST_QMX_NAME);

    std::memcpy(qm_colors_block.data(), config.get() + COLOUR_TABLE_AT, COLOURS);
    for (std::size_t i = 0; i < std::size_t{COLOURS}; ++i)
        if (COLOUR_TABLE_AT + i >= config_read) qm_colors_block[i] = DEFAULT_COLOURS[i];
    clock = static_cast<std::int16_t>(CLOCK_BIT & config.get()[OPTION_BITS_AT]);
    config.reset();

    if (!(Qm = BinaryStream::open(userlist))) return fail(" Couldn't Open Nodelist index file ");
    const std::uint64_t pages = Qm->size() / PAGE_SIZE;
    MAX_PAGE = pages > 0 ? static_cast<std::uint32_t>(pages - 1) : 0;

    const std::string raw = choose_nodelist(nodelists);
    if (raw.empty()) {
        const std::string head = " No nodelist (NODELIST.nnn) found in ";
        std::string where = nodelist_path.empty() ? "the current directory" : nodelist_path;
        // A long directory gives up its start: its end tells which one it is.
        const std::size_t room = ERROR_TEXT_FITS - head.size() - 1;
        if (where.size() > room) where = "..." + where.substr(where.size() - (room - 3));
        return fail((head + where + " ").c_str());
    }
    if (!(Nd = TextStream::open(nodelist_path + raw))) return fail(" Couldn't Open Nodelist ");

    if (!(QMX = TextStream::open(nodelist_qmx))) return fail(" Couldn't Open Nodelist.QMX ");

    Buffer header = allocate(HEADER_BUFFER_SIZE);
    if (!header) return fail(" Couldn't Allocate enough memory ");

    if (!find_files_matching(qmpoint).empty()) {
        if (!(Pd = TextStream::open(qmpoint))) return fail(" Couldn't Open QMPOINT.PVT ");
        point_list = 1;
    }
    if (!find_files_matching(qmnet).empty()) {
        if (!(PVT_LST = TextStream::open(qmnet))) return fail(" Couldn't Open QMNET.PVT ");
        private_list = 1;
    }
    if (!find_files_matching(qma).empty()) {
        if (!(ADD_LST = BinaryStream::open(qma))) return fail(" Couldn't Open NODELIST.QMA ");
        nodes_added = 1;
        Buffer record = allocate(179);
        if (!record) return fail(" Not Enough Memory to allocate buffer for NODELIST.QMA ");
        ADD_LST->read(record.get(), 178);
    }

    // The header page must be there whole and carry the page size; an index shorter than one
    // page has no entry pages at all.
    Qm->seek(0);
    if (Qm->read(header.get(), PAGE_SIZE) != std::size_t(PAGE_SIZE) ||
        header_page_size(header.get()) != std::uint32_t(PAGE_SIZE))
        return fail(" Nodelist index file is not valid ");
    return 1;
}

void end_session() {
    Qm.reset();
    Nd.reset();
    if (point_list) Pd.reset();
    if (private_list) PVT_LST.reset();
    if (nodes_added) ADD_LST.reset();
    wcloseall();
}

void exit_sequence() {
    end_session();
    showcur();
    gotoxy(savex, savey - 1);
    console().end(0);
    std::abort();  // a console's end does not come back
}

}  // namespace mrl
