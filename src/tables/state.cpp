/*
 * Defines the program's shared globals with their start values and the functions that put them
 * back. reset_state leaves the streams to close_streams, which a failed start-up also calls. A
 * global added here needs its line in reset_state too.
 */
#include "tables/state.h"

namespace mrl {

std::string comspec;
std::int16_t clock = 8;
std::uint32_t MAX_PAGE = 0;
std::int16_t point_list = 0;
std::int16_t private_list = 0;
std::int16_t nodes_added = 0;
std::int16_t savex = 1, savey = 1;

std::unique_ptr<BinaryStream> Qm;
std::unique_ptr<TextStream> Nd;
std::unique_ptr<TextStream> QMX;
std::unique_ptr<TextStream> Pd;
std::unique_ptr<TextStream> PVT_LST;
std::unique_ptr<BinaryStream> ADD_LST;

std::array<std::uint8_t, COLOURS> qm_colors_block{};
// Refilling the array writes in place, so this pointer stays valid and reset_state need not touch
// it.
const std::uint8_t* qm_colors = qm_colors_block.data();

// Page 0 is the index header, so the entries start at page 1.
std::uint32_t page_count = 1;
std::int32_t pages_read = 0;
std::int16_t line_count = 0;
std::int16_t display_mode = DISPLAY_BROWSING;
std::array<std::uint8_t, PAGE_SIZE> node_entry{};

WHANDLE MAIN = 0, USER = 0, STATUS = 0, PRINT = 0, SEARCH = 0, FOUND = 0;
ScreenCopy sbuf;

std::vector<node_place> node_places;
bool node_places_built = false;
std::vector<std::pair<std::string, std::string>> user_flag_legend;
bool user_flag_legend_read = false;

const char* const banner = " Nodelist Browser ";

void close_streams() {
    Qm.reset();
    Nd.reset();
    QMX.reset();
    Pd.reset();
    PVT_LST.reset();
    ADD_LST.reset();
    // Cleared along with the streams, so that a flag at 1 does not outlive its open file.
    point_list = private_list = nodes_added = 0;
}

void reset_state() {
    comspec.clear();
    clock = 8;
    MAX_PAGE = 0;
    savex = savey = 1;
    close_streams();
    qm_colors_block.fill(0);
    page_count = 1;
    pages_read = 0;
    line_count = 0;
    display_mode = DISPLAY_BROWSING;
    node_entry.fill(0);
    MAIN = USER = STATUS = PRINT = SEARCH = FOUND = 0;
    sbuf.reset();
    node_places.clear();
    node_places_built = false;
    user_flag_legend.clear();
    user_flag_legend_read = false;
}

}  // namespace mrl
