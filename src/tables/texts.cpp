/*
 * Holds the constant texts for labels, flags, baud rates and file names, and turns two kinds of
 * number into a name. The tables are static data, so the pointers handed out stay valid for the
 * whole run. Both lookup functions check their number against the table's size first and return a
 * fixed text when it lies outside.
 */
#include "tables/texts.h"

namespace mrl {

const std::array<const char*, 10> nodelist_flags = {
    "Normal    ",   "Zone Coord",   "Region Coord", "Host System",    "Hub System",
    "Private   ",   "Node on Hold", "System Down",  "Contact Author", "Point      ",
};

const char* node_type_name(unsigned type) {
    return type < nodelist_flags.size() ? nodelist_flags[type] : "Unknown";
}

const char places[7][16] = {
    " BBS Name   - ", " Origin     - ", " Sysop      - ", " Phone      - ",
    " Baud       - ", " -  Flags  - ",  " Type       - ",
};

// get_flags returns the first row that matches, so row order decides when a flag could match two
// keywords. A new keyword needs FLAG_ROWS raised and its description at the same place in
// flag_defs.
const std::array<const char*, FLAG_ROWS - 1> flag_search = {
    "MNP", "MN", "CM",  "MO",  "HST", "H96", "PEP", "MAX", "XA", "XB",
    "XW",  "XP", "XR",  "V29", "V32", "V33", "V34", "V42", "XC",
};

const char flag_defs[FLAG_ROWS][38] = {
    "     MNP error correcting\n",
    "     No ArcMail Compatibilty\n",
    "     Crash Mail Ok\n",
    "     Mail Only System\n",
    "     HST USR Courier\n",
    "     Hayes V9600\n",
    "     PEP modem\n",
    "     MAX Microcom AX/96xx\n",
    "     Bark and Wazoo file/update\n",
    "     Bark file/update, Wazoo freq\n",
    "     Wazoo freq\n",
    "     Bark file/update\n",
    "     Bark and Wazoo freq\n",
    "     CCITT V29 9600 half duplex\n",
    "     CCITT V32 9600 full duplex\n",
    "     CCITT V33 compatible\n",
    "     CCITT V34 compatible\n",
    "     CCITT V42 compatible\n",
    "     Bark freq  Wazoo file/update\n",
    "     User defined flags\n",
};

const std::array<const char*, 11> added_baud_names = {
    "30", "110", "300", "1200", "1275", "2400", "9600", "19200", "38400", "56800", "115200",
};

const char* added_baud_name(unsigned index) {
    // Index 0 is refused before the subtraction, which would wrap round on an unsigned 0.
    return index >= 1 && index <= added_baud_names.size() ? added_baud_names[index - 1] : "?";
}

const char* const USERLIST_NAME = "USERLIST.QMX";
const char* const NODELIST_PATTERN = "NODELIST.*  ";
const char* const QMPOINT_NAME = "QMPOINT.PVT ";
const char* const QMNET_NAME = "QMNET.PVT   ";
const char* const QMA_NAME = "NODELIST.QMA";
const char* const NODELIST_QMX_NAME = "NODELIST.QMX";

}  // namespace mrl
