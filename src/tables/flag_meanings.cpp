/*
 * Turns nodelist flags into readable facts: a fixed meaning, an internet protocol with its default
 * port, an e-mail method, or a clock time in minutes. One template searches the three constant
 * tables; it cuts the flag at its first colon and ignores letter case, so callers may pass a flag
 * with its address and port still attached. A flag that a table lacks gives nullptr, which the
 * caller must test. The online-times letters are computed, not looked up.
 */
#include "tables/flag_meanings.h"

#include "platform/text.h"

namespace mrl {

namespace {

// The flag's name: what comes before its first ':'.
std::string_view name_of(std::string_view flag) { return flag.substr(0, flag.find(':')); }

// Row may be any struct with a flag member, which lets tables of different types share one search.
// The result points into the table, so nothing is to be freed.
template <class Row>
const Row* find_row(const Row* rows, int count, std::string_view flag) {
    const std::string_view name = name_of(flag);
    // Rows are tried from the top and the first match wins, so a second row with the same name
    // would never be found. Names are compared whole: V32B passes the V32 row and stops at its
    // own.
    for (int i = 0; i < count; ++i)
        if (same_flag_name(rows[i].flag, name)) return &rows[i];
    return nullptr;
}

}  // namespace

bool same_flag_name(std::string_view a, std::string_view b) { return ascii_same_nocase(a, b); }

// A name here must hold no colon, because the searched flag is cut before its first one and such a
// row could not match.
const flag_meaning flag_meanings[] = {
    // Operating conditions
    {"CM", "accepts mail 24 hours a day using all listed methods"},
    {"ICM", "accepts mail 24 hours a day over TCP/IP, not by every other listed method"},
    {"MO", "does not accept human callers"},
    {"LO", "accepts calls only from listed FidoNet addresses"},
    {"MN", "compressed mail packets are not processed automatically"},
    // Modem connection protocols
    {"V22", "ITU-T V.22, 1200 bps full duplex"},
    {"V29", "ITU-T V.29, 9600 bps half duplex"},
    {"V32", "ITU-T V.32, 9600 bps full duplex"},
    {"V32B", "ITU-T V.32bis, 14400 bps full duplex"},
    {"V34", "ITU-T V.34, 33600 bps full duplex"},
    {"V90C", "ITU-T V.90 client, 56000 bps asymmetric"},
    {"V90S", "ITU-T V.90 server, 56000 bps asymmetric"},
    {"V32T", "V.32 Terbo, 21600 bps full duplex"},
    {"VFC", "V.Fast Class, 28800 bps full duplex"},
    {"HST", "USR Courier HST, 9600 bps asymmetric"},
    {"H14", "USR Courier HST, 14400 bps asymmetric"},
    {"H16", "USR Courier HST, 16800 bps asymmetric"},
    {"X2C", "US Robotics x2 client, 56000 bps asymmetric"},
    {"X2S", "US Robotics x2 server, 56000 bps asymmetric"},
    {"ZYX", "Zyxel, 16800 bps"},
    {"Z19", "Zyxel, 19200 bps"},
    {"H96", "Hayes V9600, 9600 bps"},
    {"PEP", "Packet Ensemble Protocol"},
    {"CSP", "Compucom Speedmodem"},
    // Error correction and compression
    {"MNP", "Microcom Networking Protocol error correction, MNP1 to MNP4"},
    {"V42", "ITU-T V.42: LAP-M error correction, fallback to MNP 1-4"},
    {"V42B", "ITU-T V.42bis: LAP-M error correction and compression, fallback to MNP 1-5"},
    // File and update requests (Bark, WaZOO)
    {"XA", "file and update requests: Bark and WaZOO"},
    {"XB", "Bark file and update requests, WaZOO file requests"},
    {"XC", "Bark file requests, WaZOO file and update requests"},
    {"XP", "Bark file and update requests"},
    {"XR", "Bark and WaZOO file requests"},
    {"XW", "WaZOO file requests"},
    {"XX", "WaZOO file and update requests"},
    // Gateway
    {"GUUCP", "FidoNet to e-mail gateway"},
    // ISDN
    {"V110L", "ISDN: ITU-T V.110 19k2 async"},
    {"V110H", "ISDN: ITU-T V.110 38k4 async"},
    {"V120L", "ISDN: ITU-T V.120 56k async"},
    {"V120H", "ISDN: ITU-T V.120 64k async"},
    {"X75", "ISDN: ITU-T X.75 SLP, 64 kbit/s B channel"},
    {"ISDN", "ISDN, other configurations (deprecated)"},
    // Internet information
    {"INO4", "cannot accept incoming connections over IPv4"},
    // Robot
    {"PING", "answers PING and TRACE messages"},
    // Mail oriented user flags
    {"ZEC", "Zone EchoMail Coordinator"},
    {"REC", "Regional EchoMail Coordinator"},
    {"NEC", "Network EchoMail Coordinator"},
    {"NC", "Network Coordinator (not at net/0)"},
    {"SDS", "Software Distribution System"},
    {"SMH", "Secure Mail Hub"},
    {"RPK", "Regional Pointlist Keeper"},
    {"NPK", "Net Pointlist Keeper"},
    {"ENC", "accepts inbound encrypted mail and routes it like other mail"},
    {"CDP", "accepts points auto-created by the CD-point software"},
};
// The count is taken here because the header declares the array without a length; added rows are
// included by themselves.
const int flag_meaning_count = static_cast<int>(sizeof flag_meanings / sizeof flag_meanings[0]);

const char* flag_meaning_of(std::string_view flag) {
    const flag_meaning* row = find_row(flag_meanings, flag_meaning_count, flag);
    return row ? row->meaning : nullptr;
}

const internet_protocol internet_protocols[] = {
    {"IBN", "binkp", 24554}, {"IFC", "ifcico", 60179}, {"ITN", "telnet", 23},
    {"IVM", "vmodem", 3141}, {"IFT", "ftp", 21},       {"IP", "IP", 0},
};
const int internet_protocol_count =
    static_cast<int>(sizeof internet_protocols / sizeof internet_protocols[0]);

// IBN:24555 finds the IBN row, whose port stays 24554: reading a port given in the flag is left to
// the caller.
const internet_protocol* internet_protocol_of(std::string_view flag) {
    return find_row(internet_protocols, internet_protocol_count, flag);
}

const email_flag email_flags[] = {
    {"IEM", "e-mail"},         {"ITX", "e-mail, TransX"}, {"IUC", "e-mail, uuencode"},
    {"IMI", "e-mail, MIME"},   {"ISE", "e-mail, SEAT"},   {"EVY", "e-mail, Voyager"},
    {"EMA", "e-mail, other"},
};
const int email_flag_count = static_cast<int>(sizeof email_flags / sizeof email_flags[0]);

const email_flag* email_flag_of(std::string_view flag) {
    return find_row(email_flags, email_flag_count, flag);
}

int online_minutes(char letter) {
    // C gives 2 * 60 = 120, which is 02:00, and c below gives 150, which is 02:30; the highest
    // result is 1410, for x.
    if (letter >= 'A' && letter <= 'X') return (letter - 'A') * 60;
    if (letter >= 'a' && letter <= 'x') return (letter - 'a') * 60 + 30;
    // Y, Z and other characters name no time. 0 could not serve here, as A already gives it for
    // midnight.
    return -1;
}

}  // namespace mrl
