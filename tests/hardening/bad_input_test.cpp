// Damaged, truncated and odd files, each through a whole session: the program either keeps its
// main screen whole (and ends with status 0 at F10) or stops at once with a clear error box
// (status 1). The session browses, opens both windows, runs all five searches and prints.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/demo_set.h"
#include "writers/sample_nodelist.h"
#include "hardening/hardening_support.h"
#include "nodelist/node_text.h"
#include "platform/kit.h"
#include "support/harness.h"
#include "tables/state.h"
#include "tables/texts.h"

namespace {

namespace fs = std::filesystem;
using mrl::hardening::index_of_slots;
using mrl::hardening::slot_bytes;
using qmfiles::Address;

const char* const kNodelist = "NODELIST.352";

enum class Outcome { MainScreen, ErrorBox };

class BadInput;

using Step = std::function<void(BadInput&)>;

struct BadCase {
    const char* name;
    Step prepare;  // writes the set and damages it
    Outcome outcome;
    std::string message;  // the error box's text
    Step check;           // what else must hold
};

// Test names show the case's name, not its bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

BadCase main_screen(const char* name, Step prepare, Step check = [](BadInput&) {}) {
    return BadCase{name, std::move(prepare), Outcome::MainScreen, "", std::move(check)};
}
BadCase error_box(const char* name, Step prepare, std::string message) {
    return BadCase{name, std::move(prepare), Outcome::ErrorBox, std::move(message), [](BadInput&) {}};
}

class BadInput : public mrl::test::Scenario, public ::testing::WithParamInterface<BadCase> {
public:
    // The demo set in dir()/set.
    void demo(unsigned nodes = 120, qmfiles::SetExtras extras = mrl::test::demo_extras()) {
        extras.nodelist_number = mrl::test::DEMO_NODELIST_NUMBER;
        set_dir = write_set(qmfiles::sample_nodelist(nodes, 352), extras);
    }
    void set_from(std::string_view nodelist, const qmfiles::SetExtras& extras, std::string_view sub = "set") {
        set_dir = write_set(nodelist, extras, sub);
    }
    // A small set of one net whose index is replaced by `slots`; the nodelist is `list` text.
    void index_only(const std::vector<std::string>& slots, qmfiles::SetExtras extras = {}) {
        demo(20, extras);
        put("USERLIST.QMX", index_of_slots(slots));
    }
    std::string file(const std::string& name) {
        std::ifstream in(fs::path(set_dir) / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The demo set with `name` replaced by a FIFO.
    void fifo(const std::string& name) {
        demo(20);
        const fs::path p = fs::path(set_dir) / name;
        fs::remove(p);
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p;
    }
    void put(const std::string& name, std::string_view bytes) {
        std::ofstream(fs::path(set_dir) / name, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The offset of the first node's text (its system-name field) in the raw nodelist, and
    // that system name as the list shows it.
    std::uint32_t first_text_offset() {
        const std::string list = file(kNodelist);
        std::size_t line = list.find("\nZone,") + 1;
        std::size_t at = list.find(',', list.find(',', line) + 1) + 1;
        first_system = list.substr(at, list.find(',', at) - at);
        for (char& c : first_system)
            if (c == '_') c = ' ';
        return static_cast<std::uint32_t>(at);
    }
    // Some screen seen at a key shows `text` (UTF-8) on `row` (any row when -1).
    bool seen_on(int row, const std::string& text) const {
        for (const Screen& s : con.seen)
            for (int r = 0; r < Screen::rows; ++r)
                if ((row < 0 || r == row) && mrl::test::row_text(s, r).find(text) != std::string::npos) return true;
        return false;
    }

    // The session: every command the main screen and the print menu have, ending with F10.
    void script_session(bool shell) {
        con.idle(60);  // the about box closes by itself
        if (shell) con.key(keys::F9);
        for (int i = 0; i < 18; ++i) con.key(keys::Down);
        con.keys({keys::PgDn, keys::PgDn, keys::PgUp, keys::End, keys::Down, keys::Up, keys::Home,
                  keys::CtrlPgDn, keys::CtrlPgUp, keys::Enter, keys::Esc, keys::Space, keys::Esc});
        con.key(keys::F3).text("1/1").key(keys::Enter);
        con.key(keys::F4).text("1").key(keys::Enter);
        con.key(keys::F7).text("a").key(keys::Enter);
        con.keys({keys::GreyPlus, keys::GreyMinus, keys::Ins, keys::Down, keys::Ins});
        con.key(keys::F5).text(phone).key(keys::Enter);
        con.key(keys::F6).text(board).key(keys::Enter);
        con.keys({keys::F8, keys::F3, keys::F4, keys::F5, keys::F6, keys::Down, keys::Enter, keys::Esc, keys::Esc});
        con.keys({keys::F1, keys::PgDn, keys::Esc, keys::Del, keys::End, keys::Enter, keys::Esc, keys::F10});
    }

    mrl::test::RunResult session(bool shell = false) {
        frame_problem.clear();
        main_screen_keys = 0;
        con.keep_screens = true;
        con.on_key = [this](const Screen& s, KeyWord k) {
            if (!mrl::hardening::main_screen_in_front()) return;
            ++main_screen_keys;
            std::string problem = mrl::hardening::main_frame_problem(s);
            if (!problem.empty() && frame_problem.empty())
                frame_problem = problem + " (at key " + std::to_string(k) + ")";
        };
        script_session(shell);
        return mrl::test::run_program(con);
    }

    mrl::hardening::WatchingConsole con;
    std::string set_dir;
    std::string first_system;
    std::string phone = "5";  // what F5 looks for
    std::string board = "b";  // and F6
    std::string frame_problem;
    int main_screen_keys = 0;
};

TEST_P(BadInput, EndsWithTheMainScreenOrAClearError) {
    const BadCase& c = GetParam();
    c.prepare(*this);
    mrl::test::RunResult r = session();
    ASSERT_TRUE(r.ended) << "the program was still waiting when the session's keys ran out";
    if (c.outcome == Outcome::MainScreen) {
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(con.script_done()) << "the program ended before the session's F10";
        EXPECT_TRUE(frame_problem.empty()) << frame_problem;
        EXPECT_GT(main_screen_keys, 30) << "the main screen was seldom in front";
        ASSERT_FALSE(con.seen.empty());
        EXPECT_EQ(mrl::hardening::main_frame_problem(con.seen.back()), "") << "at F10";
        EXPECT_FALSE(seen_on(-1, "[ Error ]")) << "an error box during the session";
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(seen_on(10, "[ Error ]")) << "no error box";
        EXPECT_TRUE(seen_on(11, c.message)) << "no \"" << c.message << "\"";
        EXPECT_EQ(main_screen_keys, 0) << "the main screen came up after all";
    }
    c.check(*this);
}

std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// The phone field of a node line after `from` that no line before it holds; "" when none.
std::string phone_only_after(const std::string& list, std::size_t from) {
    for (std::size_t at = from; (at = list.find("\n,", at)) != std::string::npos; ++at) {
        std::string line = list.substr(at + 1, list.find('\r', at + 1) - at - 1);
        std::vector<std::string> f;
        std::size_t a = 0;
        for (std::size_t b; (b = line.find(',', a)) != std::string::npos; a = b + 1) f.push_back(line.substr(a, b - a));
        if (f.size() < 6 || f[5].find_first_not_of("0123456789-") != std::string::npos) continue;
        if (list.substr(0, from).find(f[5]) == std::string::npos) return f[5];
    }
    return "";
}

std::string header_page() { return qmfiles::userlist_bytes({}).substr(0, qmfiles::PAGE_SIZE); }

const Address kAddr{1, 100, 1, 0};
Address addr(std::uint16_t node) { return Address{1, 100, node, 0}; }

// A row of the list window (screen rows 1-16) as text.
std::string list_row(const Screen& s, int row) { return mrl::test::row_text(s, 1 + row); }

const BadCase kCases[] = {
    // --- the index ---
    main_screen("RandomIndexOf500Pages",
     [](BadInput& t) {
         t.demo();
         t.put("USERLIST.QMX", header_page() + random_bytes(500 * qmfiles::PAGE_SIZE, 500));
     }),
    main_screen("IndexOfItsHeaderPageOnly",
     [](BadInput& t) {
         t.demo();
         t.put("USERLIST.QMX", header_page());
     },
     [](BadInput& t) { EXPECT_TRUE(t.seen_on(1, " 0:0/0.0 ")) << "page 1 of an empty index shows zero entries"; }),
    main_screen("IndexWithAPartialPageAtItsEnd",
     [](BadInput& t) {
         t.demo();
         t.put("USERLIST.QMX", t.file("USERLIST.QMX") + std::string(600, '\xFF'));
     },
     [](BadInput& t) { EXPECT_FALSE(t.seen_on(-1, "65535:65535")) << "bytes past the last whole page were shown"; }),
    main_screen("IndexCutInsideAPage",
     [](BadInput& t) {
         t.demo();
         t.put("USERLIST.QMX", t.file("USERLIST.QMX").substr(0, 3 * qmfiles::PAGE_SIZE + 500));
     }),
    error_box("IndexCutInsideItsHeaderPage",
     [](BadInput& t) {
         t.demo();
         t.put("USERLIST.QMX", header_page().substr(0, 1000));
     }, " Nodelist index file is not valid "),
    error_box("IndexOfZeroBytes", [](BadInput& t) { t.demo(); t.put("USERLIST.QMX", ""); }, " Nodelist index file is not valid "),

    // --- node_ref ---
    main_screen("NodeRefsPastTheEndAndIntoAbsentLists",
     [](BadInput& t) {
         t.demo(20, {});
         const std::uint32_t size = static_cast<std::uint32_t>(t.file(kNodelist).size());
         std::vector<std::string> slots;
         std::uint16_t n = 1;
         for (std::uint32_t ref : {size, size + 5, 0x00FFFFFFu, mrl::ADDED_BASE, mrl::ADDED_BASE + 7, 0x0FFFFFFFu,
                                   mrl::PRIVATE_BASE, mrl::PRIVATE_BASE + 100, mrl::POINT_BASE, 0xFFFFFFFFu})
             slots.push_back(slot_bytes(ref, "Nowhere Node", addr(n++), 0));
         t.put("USERLIST.QMX", index_of_slots(slots));
     },
     [](BadInput& t) {
         // Each row shows its address and blank fields.
         ASSERT_FALSE(t.con.seen.empty());
         const Screen& first = t.con.seen.front();
         for (int row = 0; row < 10; ++row) {
             std::string want = " 1:100/" + std::to_string(row + 1) + ".0 ";
             want += std::string(14 - want.size(), ' ') + std::string(63, ' ');
             EXPECT_EQ(list_row(first, row).substr(3, want.size()), want) << "row " << row;
         }
     }),
    main_screen("NodeRefsPastTheEndsOfPresentLists",
     [](BadInput& t) {
         t.demo(20);
         // A readable node first: the rows after it must not show its text again.
         std::vector<std::string> slots = {slot_bytes(t.first_text_offset(), "Readable", addr(1), 0)};
         std::uint16_t n = 2;
         for (std::uint32_t ref : {mrl::ADDED_BASE + 2, mrl::ADDED_BASE + 100000, mrl::PRIVATE_BASE + 100000,
                                   mrl::POINT_BASE + 100000, mrl::POINT_BASE + 0x0FFFFFFF})
             slots.push_back(slot_bytes(ref, "Far Away", addr(n++), 0));
         t.put("USERLIST.QMX", index_of_slots(slots));
     },
     [](BadInput& t) {
         ASSERT_FALSE(t.con.seen.empty());
         const Screen& first = t.con.seen.front();
         EXPECT_NE(list_row(first, 0).find(t.first_system.substr(0, 18)), std::string::npos);
         for (int row = 1; row < 6; ++row)
             EXPECT_EQ(list_row(first, row).substr(3 + 14, 63), std::string(63, ' ')) << "row " << row;
     }),
    main_screen("TypeBytes10And255",
     [](BadInput& t) {
         t.demo(20);
         const std::uint32_t ref = t.first_text_offset();
         t.put("USERLIST.QMX", index_of_slots({slot_bytes(ref, "Type 255", kAddr, 255), slot_bytes(ref, "Type 10", kAddr, 10)}));
     },
     [](BadInput& t) { EXPECT_TRUE(t.seen_on(19, mrl::node_type_name(255))) << "the status row's type name"; }),

    // --- the added-nodes file ---
    main_screen("BaudIndexes0And12And255",
     [](BadInput& t) {
         t.demo(20);
         std::vector<qmfiles::AddedNode> nodes(4);
         const std::uint8_t bauds[4] = {0, 12, 255, 8};
         std::vector<std::string> slots;
         for (int i = 0; i < 4; ++i) {
             nodes[i].address = addr(static_cast<std::uint16_t>(i + 1));
             nodes[i].system = "Baud_" + std::to_string(bauds[i]);
             nodes[i].place = "Town";
             nodes[i].sysop = "Some_One";
             nodes[i].phone = "1-555-0100";
             nodes[i].baud_index = bauds[i];
             slots.push_back(slot_bytes(mrl::ADDED_BASE + i, "One Some", nodes[i].address, 0));
         }
         t.put("NODELIST.QMA", qmfiles::added_file_bytes(nodes));
         t.put("USERLIST.QMX", index_of_slots(slots));
     },
     [](BadInput& t) {
         ASSERT_FALSE(t.con.seen.empty());
         const Screen& first = t.con.seen.front();
         EXPECT_EQ(list_row(first, 0).substr(3 + 73, 4), std::string(mrl::added_baud_name(0)) + "   ");
         EXPECT_EQ(list_row(first, 3).substr(3 + 73, 4), "1920");
     }),
    main_screen("AddedNodesFileCutInsideARecord",
     [](BadInput& t) {
         t.demo(60);
         t.put("NODELIST.QMA", t.file("NODELIST.QMA").substr(0, qmfiles::ADDED_RECORD_SIZE + 60));
     }),

    // --- the raw nodelist ---
    main_screen("NodelistCutInsideALine",
     [](BadInput& t) {
         t.demo();
         std::string list = t.file(kNodelist);
         t.put(kNodelist, list.substr(0, list.size() * 55 / 100 + 7));
     }),
    main_screen("NodelistOfZeroBytes", [](BadInput& t) { t.demo(); t.put(kNodelist, ""); }),
    main_screen("NulBytesInNodelistLines",
     [](BadInput& t) {
         t.demo();
         std::string list = t.file(kNodelist);
         // Every 37th byte of the node lines becomes NUL; offsets stay as the index has them.
         for (std::size_t i = list.find("\nZone"); i < list.size(); i += 37)
             if (list[i] != '\n' && list[i] != '\r') list[i] = '\0';
         t.put(kNodelist, list);
     }),
    main_screen("NodelistLineOver1KiB",
     [](BadInput& t) {
         std::string flags;
         for (int i = 0; i < 400; ++i) flags += ",XA";
         std::string text = "Zone,1,Long_Zone,Town,Zed_Zone,1-555-0000,9600" + flags + "\n" +
                            ",5,Long_Line_BBS,Town,Lenny_Long,1-555-0100,9600" + flags + "\n" +
                            ",6,Short_BBS,Town,Sam_Short,1-555-0101,9600,XA\n";
         qmfiles::SetExtras x;
         x.nodelist_number = 352;
         t.set_from(qmfiles::crlf(text), x);
     },
     [](BadInput& t) { EXPECT_TRUE(t.seen_on(-1, "Long Line BBS")) << "the long line's fields in the list"; }),
    main_screen("DoubledCarriageReturns",
     [](BadInput& t) {
         // Lines ending in CR CR LF (a list converted to DOS text twice): the CR before the LF
         // is dropped, the other stays at the end of each line. The short line has no baud.
         std::string text = "Zone,1,Zone_One_BBS,Town,Zed_Zone,1-555-0000,9600\n"
                            ",2,Short_Line_BBS,Town,Sam_Short,1-555-0102\n"
                            ",3,Board_Three,Town,Tom_Three,1-555-0103,2400,XA\n";
         std::string list;
         for (char c : text) list += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
         qmfiles::SetExtras x;
         x.nodelist_number = 352;
         t.set_from(list, x);
         std::vector<std::string> slots;
         std::uint16_t n = 1;
         for (const char* name : {"Zone_One_BBS", "Short_Line_BBS", "Board_Three"})
             slots.push_back(slot_bytes(static_cast<std::uint32_t>(list.find(name)), "Some One", addr(n++), 0));
         t.put("USERLIST.QMX", index_of_slots(slots));
         t.phone = "555-01";
     },
     [](BadInput& t) {
         // Every list row keeps its address and shows its phone number; each hit of F5 shows
         // its line from the board name on.
         ASSERT_FALSE(t.con.seen.empty());
         const Screen& first = t.con.seen.front();
         const char* const phones[3] = {"1-555-0000    ", "1-555-0102    ", "1-555-0103    "};
         for (int row = 0; row < 3; ++row) {
             const std::string r = list_row(first, row);
             EXPECT_EQ(r.substr(3, 11), " 1:100/" + std::to_string(row + 1) + ".0 ") << r;
             EXPECT_EQ(r.substr(3 + 58, 14), phones[row]) << r;
         }
         EXPECT_TRUE(t.seen_on(1, "║ Zone One BBS,Town,Zed Zone,1-555-0000,9600     ")) << "the phone search's hits";
         EXPECT_TRUE(t.seen_on(2, "║ Short Line BBS,Town,Sam Short,1-555-0102     "));
         EXPECT_TRUE(t.seen_on(3, "║ Board Three,Town,Tom Three,1-555-0103,2400,XA     "));
     }),
    main_screen("CtrlZInMidFile",
     [](BadInput& t) {
         t.demo();
         std::string list = t.file(kNodelist);
         // A Ctrl-Z at the start of a line halfway through; the nodes after it are cut off.
         std::size_t half = list.find("\n,", list.size() / 2) + 1;
         t.put(kNodelist, list.substr(0, half) + "\x1A" + list.substr(half + 1));
         // F5 then looks for a phone number that only the nodes after the Ctrl-Z have.
         t.phone = phone_only_after(list, half);
     },
     [](BadInput& t) {
         ASSERT_FALSE(t.phone.empty()) << "no phone number after the Ctrl-Z";
         EXPECT_EQ(t.con.phone_not_found, 1) << "F5 looked past the Ctrl-Z for " << t.phone;
     }),

    // --- names and addresses at their limits ---
    main_screen("FifteenCharacterNamesWithoutNul",
     [](BadInput& t) {
         t.demo(20);
         const std::uint32_t ref = t.first_text_offset();
         t.put("USERLIST.QMX",
               index_of_slots({slot_bytes(ref, "Fifteen Chars X", Address{0x4141, 0x4242, 0x4343, 0x4444}, 0),
                               slot_bytes(ref, "ABCDEFGHIJKLMNO", kAddr, 9)}));
     },
     [](BadInput& t) {
         // The status row: the whole name, then blanks, and no byte of the address after it.
         ASSERT_FALSE(t.con.seen.empty());
         const std::string status = mrl::test::row_text(t.con.seen.front(), 18);
         EXPECT_EQ(status.substr(16, 16), "Fifteen Chars X ") << status;
         EXPECT_TRUE(t.seen_on(8, " Name -  Fifteen Chars X          ")) << "the index entry window";
     }),
    main_screen("WidestAddress",
     [](BadInput& t) {
         t.demo(20);
         const std::uint32_t ref = t.first_text_offset();
         t.put("USERLIST.QMX", index_of_slots({slot_bytes(ref, "Wide Address", Address{65535, 65535, 65535, 65535}, 8)}));
     },
     [](BadInput& t) {
         ASSERT_FALSE(t.con.seen.empty());
         const Screen& first = t.con.seen.front();
         EXPECT_EQ(list_row(first, 0).substr(3, 25), " 65535:65535/65535.65535 ");
         // The status row's address gives way to the sysop field at column 15.
         EXPECT_EQ(mrl::test::row_text(first, 18).substr(0, 16), " 65535:65535/65 ");
         EXPECT_TRUE(t.seen_on(5, "65535:65535/65535.65535")) << "the node information window";
         EXPECT_TRUE(t.seen_on(8, "65535:65535/6")) << "the index entry window";
     }),

    // --- QM.SYS ---
    main_screen("QmSysOfZeroBytes",
     [](BadInput& t) {
         // An empty QM.SYS names the current directory, where the set is; the colours are the
         // default set's.
         t.set_from(qmfiles::sample_nodelist(40, 1), {}, "");
         t.put("QM.SYS", "");
     },
     [](BadInput& t) {
         // Readable: every character on the main screen stands out from its background.
         ASSERT_FALSE(t.con.seen.empty());
         const Screen& s = t.con.seen.front();
         int shown = 0, unreadable = 0;
         std::string first;
         for (int r = 0; r < 25; ++r)
             for (int c = 0; c < 80; ++c) {
                 const auto cell = s.at(r, c);
                 if (cell.ch == ' ' || cell.ch == 0) continue;
                 ++shown;
                 if ((cell.attr & 0x0F) != ((cell.attr >> 4) & 0x07)) continue;
                 if (unreadable++ == 0) first = "row " + std::to_string(r) + " column " + std::to_string(c);
             }
         EXPECT_EQ(unreadable, 0) << "the first at " << first;
         EXPECT_GT(shown, 800) << "the list, its heading and the menu are on the screen";
     }),
    error_box("QmSysWithoutANulInItsPath",
     [](BadInput& t) {
         t.demo(20);
         std::string qm = t.file("QM.SYS");
         qm.replace(qmfiles::NODELIST_PATH_AT, qm.size() - qmfiles::NODELIST_PATH_AT,
                    std::string(qm.size() - qmfiles::NODELIST_PATH_AT, 'A'));
         t.put("QM.SYS", qm);
     }, " Couldn't Open Nodelist index file "),
    error_box("QmSysCutBeforeItsColours",
     [](BadInput& t) {
         t.demo(20);
         t.put("QM.SYS", t.file("QM.SYS").substr(0, 1000));
     }, " Couldn't Open Nodelist index file "),

    // --- the nodelist directory ---
    main_screen("DirectoryNamedNodelist123BesideTheList",
     [](BadInput& t) {
         t.demo(20);
         t.first_text_offset();
         fs::create_directory(fs::path(t.set_dir) / "NODELIST.123");
     },
     [](BadInput& t) { EXPECT_TRUE(t.seen_on(-1, t.first_system.substr(0, 18))) << "the list's texts"; }),
    error_box("OnlyADirectoryNamedNodelist123",
     [](BadInput& t) {
         t.demo(20);
         fs::remove(fs::path(t.set_dir) / kNodelist);
         fs::create_directory(fs::path(t.set_dir) / "NODELIST.123");
     }, " No nodelist (NODELIST.nnn) found in "),

    // --- files that are not files: opening a FIFO for reading would wait for a writer ---
    error_box("FifoAsTheIndex", [](BadInput& t) { t.fifo("USERLIST.QMX"); }, " Couldn't Open Nodelist index file "),
    error_box("FifoAsNodelistQmx", [](BadInput& t) { t.fifo("NODELIST.QMX"); }, " Couldn't Open Nodelist.QMX "),
    error_box("FifoAsQmSys", [](BadInput& t) { t.fifo("QM.SYS"); }, " Couldn't find QM.SYS on the path "),
    main_screen("FifoAsAnOptionalList", [](BadInput& t) { t.fifo("QMNET.PVT"); }),
};

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// Files the program may not read: each stops the start with its own message.
class Unreadable : public BadInput {};

TEST_F(Unreadable, EachFileStopsTheStartWithItsMessage) {
    struct Case {
        const char* name;
        const char* message;
    };
    for (const Case& c : {Case{"QM.SYS", " Couldn't find QM.SYS on the path "},
                          Case{"USERLIST.QMX", " Couldn't Open Nodelist index file "},
                          Case{kNodelist, " Couldn't Open Nodelist "}, Case{"NODELIST.QMX", " Couldn't Open Nodelist.QMX "},
                          Case{"QMPOINT.PVT", " Couldn't Open QMPOINT.PVT "}, Case{"QMNET.PVT", " Couldn't Open QMNET.PVT "},
                          Case{"NODELIST.QMA", " Couldn't Open NODELIST.QMA "}}) {
        SCOPED_TRACE(c.name);
        mrl::reset_state();
        videoinit();
        con = mrl::hardening::WatchingConsole{};
        demo(20);
        const std::string file = (fs::path(set_dir) / c.name).string();
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
        if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
            std::fclose(f);
            ::chmod(file.c_str(), 0644);
            GTEST_SKIP() << "a file without permissions can still be read here (running as root), so an "
                            "unreadable file cannot be made";
        }
        mrl::test::RunResult r = session();
        ::chmod(file.c_str(), 0644);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(seen_on(11, c.message)) << "no \"" << c.message << "\"";
        EXPECT_EQ(main_screen_keys, 0);
    }
}

// A whole session over a read-only nodelist directory writes nothing: every file has the same
// bytes and time afterwards, and no file has come or gone.
class ReadOnlySet : public BadInput {};

TEST_F(ReadOnlySet, AWholeSessionWritesNothing) {
    demo(300);
    set_env("COMSPEC", "/bin/true");  // F9 runs a shell that ends at once
    std::vector<fs::path> made_read_only;
    for (const auto& e : fs::recursive_directory_iterator(set_dir)) made_read_only.push_back(e.path());
    made_read_only.push_back(set_dir);
    for (const fs::path& p : made_read_only) ::chmod(p.c_str(), fs::is_directory(p) ? 0555 : 0444);
    const std::string before = mrl::hardening::tree_fingerprint(set_dir);

    mrl::test::RunResult r = session(true);
    for (const fs::path& p : made_read_only) ::chmod(p.c_str(), fs::is_directory(p) ? 0755 : 0644);

    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(frame_problem.empty()) << frame_problem;
    EXPECT_EQ(con.suspends, 1) << "the shell ran";
    EXPECT_FALSE(con.printed().empty()) << "the print menu printed";
    EXPECT_EQ(mrl::hardening::tree_fingerprint(set_dir), before);
}

}  // namespace
