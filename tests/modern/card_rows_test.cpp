// The node card's flag and address rules, as one table: a node text (from the system name on)
// and the rows the card shows for its flags, from the flag standard's own examples and from
// real lines of tqwNet (2026) and the zone 2 list of 2014.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modern/card_rows.h"

namespace mrl::test {
namespace {

using Rows = std::vector<std::string>;

// "   binkp" and the like, padded to the address column.
std::string reach(const std::string& label, const std::string& where) {
    std::string l = "   " + label;
    // resize both pads and cuts. A label of six letters ends at column 9 and gets eleven blanks,
    // so the address starts at column 20. The longest label in the table, "e-mail, uuencode", has
    // 16 characters and leaves a single blank. A label of more than 17 would lose its end here,
    // and the expected row would be wrong rather than the card.
    l.resize(20, ' ');
    return l + where;
}

// One line of the table: a node text and the two lists that decode_flags must give for it. Both
// lists are compared whole, so a missing, extra or misplaced row fails the case.
struct Case {
    const char* what;
    // Starts at the system name, without the keyword and number fields that stand before it in a
    // nodelist line. The phone is therefore the fourth field and the flags begin after the fifth,
    // the baud rate.
    const char* text;
    // Rows for the protocol flags, in the order the flags stand in the text. An INA that no
    // protocol flag draws on comes after them as an "internet" row, even when it stands earlier in
    // the line.
    Rows reach;
    // Rows for the remaining flags, indentation included. A flag that gave a reach row is not
    // repeated here. An INA without an address gives no reach row, so it is expected here as plain
    // text.
    Rows flags;
};

// The keys carry the U in front, which lets one entry serve both spellings: USC is looked up as it
// stands, and MY after a bare U is looked up as UMY. The card keeps the spelling of the line,
// "USC:" or "U,MY:".
const user_legend tqwnet_legend = {{"UMY", "Mystic BBS"}, {"USC", "Synchronet"}};

// The cases together fix where an address comes from. A flag's own host wins, then each INA host,
// wherever in the line the INA stands; a host-like system name or a 000- phone that is not all
// zeros serves when there is neither. A port is settled separately: IBN:24553 with an INA gives
// the INA's host with port 24553, and a plain IBN gives 24554. A new case must list its rows in
// the order of the flags.
const Case cases[] = {
    {"tqwNet 1337:3/199: ITN and IBN at the INA's host, the user flag from the list's legend",
     "Vintage_Pi_BBS,Vancouver_BC_CA,Lloyd_Alexandre,Unpublished,9600,CM,ITN,INA:vintagepi.asuscomm.com,IBN,U,MY",
     {reach("telnet", "vintagepi.asuscomm.com port 23"), reach("binkp", "vintagepi.asuscomm.com port 24554")},
     {"   CM: accepts mail 24 hours a day using all listed methods", "   U,MY: Mystic BBS"}},
    {"tqwNet 1337:3/169: montereybbs.com is a host, not the MO flag",
     "monterey,San_Francisco_CA,Ryan_Fantus,-Unpublished-,9600,CM,ITN,INA:montereybbs.com,IBN,U,MY",
     {reach("telnet", "montereybbs.com port 23"), reach("binkp", "montereybbs.com port 24554")},
     {"   CM: accepts mail 24 hours a day using all listed methods", "   U,MY: Mystic BBS"}},
    {"IBN:host:port (zone 2, 2014)",
     "Internet_HUB,Chile,Maximiliano_Rioseco,000-0-0-0-0,300,ICM,XW,IBN:fidocl.no-ip.org:24555,BND,"
     "INA:fidocl.no-ip.org,IMI:fidonetchile@gmail.com",
     {reach("binkp", "fidocl.no-ip.org port 24555"), reach("e-mail, MIME", "fidonetchile@gmail.com")},
     {"   ICM: accepts mail 24 hours a day over TCP/IP, not by every other listed method",
      "   XW: WaZOO file requests", "   BND"}},
    {"IBN:port with the INA's host after it",
     "R24_Central_IO,Germany,Alex_Woick,-Unpublished-,300,CM,XA,MO,IBN:24553,INA:r24centralio.dd-dns.de,U,ENC",
     {reach("binkp", "r24centralio.dd-dns.de port 24553")},
     {"   CM: accepts mail 24 hours a day using all listed methods",
      "   XA: file and update requests: Bark and WaZOO", "   MO: does not accept human callers",
      "   U,ENC: accepts inbound encrypted mail and routes it like other mail"}},
    {"a host-like system name, ports alone, a flag repeated",
     "murphys.se,Uppsala,Peter_Laur,-Unpublished-,300,CM,XX,IFT,ITN,ITN:24,IFC:199,IBN:200",
     {reach("ftp", "murphys.se port 21"), reach("telnet", "murphys.se port 23"), reach("telnet", "murphys.se port 24"),
      reach("ifcico", "murphys.se port 199"), reach("binkp", "murphys.se port 200")},
     {"   CM: accepts mail 24 hours a day using all listed methods", "   XX: WaZOO file and update requests"}},
    {"a 000- phone: the address of an internet-only node; IP's own host, no default port",
     "Western_Zone_Hub,Mora_NM,Brenda_Donovan,000-65-218-223-109,300,CM,MO,IBN,ITX,IMI,IFT,IP:binkd.region15.net",
     {reach("binkp", "65.218.223.109 port 24554"), reach("e-mail, TransX", "(no address listed)"),
      reach("e-mail, MIME", "(no address listed)"), reach("ftp", "65.218.223.109 port 21"),
      reach("IP", "binkd.region15.net")},
     {"   CM: accepts mail 24 hours a day using all listed methods", "   MO: does not accept human callers"}},
    {"the all-zero 000- phone names no address",
     "ICE_BBS,Buenos_Aires,Ariel_Brunetto,000-0-0-0-0,300,IBN", {reach("binkp", "(no address listed)")}, {}},
    {"an IPv4 quad of the flag's own",
     "D'Bridge_Test_Node,Visalia_CA,Raymond_Quinn,000-71-130-72-62,9600,IBN:71.130.72.62",
     {reach("binkp", "71.130.72.62 port 24554")}, {}},
    {"an IPv6 address in brackets, with and without a port",
     "Six,Here,Ann_Six,-Unpublished-,300,IBN:[2001:db8::1]:24555,ITN:[2001:db8::2]",
     {reach("binkp", "[2001:db8::1] port 24555"), reach("telnet", "[2001:db8::2] port 23")}, {}},
    {"the standard's multihomed examples: repeated flags, repeated INA",
     "Multi,Here,Ann_Multi,-Unpublished-,300,IBN:host1.example1.tld,IBN:host2.example2.tld,IVM,"
     "INA:host3.example3.tld,INA:host4.example4.tld",
     {reach("binkp", "host1.example1.tld port 24554"), reach("binkp", "host2.example2.tld port 24554"),
      reach("vmodem", "host3.example3.tld port 3141"), reach("vmodem", "host4.example4.tld port 3141")},
     {}},
    {"e-mail flags: their own address, else IEM's",
     "MasCanc,Firenze,Massimiliano_Masi,39-55-6585931,33600,V34,VFC,MO,ICM,XX,IEM:max@mascanc.net,"
     "INA:s.mascanc.net,IBN,IMI,IUC,ITX,PING,TXH",
     {reach("e-mail", "max@mascanc.net"), reach("binkp", "s.mascanc.net port 24554"),
      reach("e-mail, MIME", "max@mascanc.net"), reach("e-mail, uuencode", "max@mascanc.net"),
      reach("e-mail, TransX", "max@mascanc.net")},
     {"   V34: ITU-T V.34, 33600 bps full duplex", "   VFC: V.Fast Class, 28800 bps full duplex",
      "   MO: does not accept human callers",
      "   ICM: accepts mail 24 hours a day over TCP/IP, not by every other listed method",
      "   XX: WaZOO file and update requests", "   PING: answers PING and TRACE messages",
      "   TXH: online 23:00-07:00 UTC"}},
    {"online times and mail hours: the standard's TuB, #02#09 strung together, !17",
     "Times,Here,Ann_Time,1-555-0,2400,TuB,#02#09,!17,#20",
     {},
     {"   TuB: online 20:30-01:00 UTC",
      "   #02#09: zone 2 mail hour 02:30-03:30 UTC, Bell 212A; zone 1 mail hour 09:00-10:00 UTC, Bell 212A",
      "   !17: zone 3 mail hour 17:00-18:00 UTC, not Bell 212A", "   #20: mail hour from 20:00 UTC, Bell 212A"}},
    {"flags matched whole and in any case; unknown ones kept as they stand",
     "Modems,Here,Ann_Modem,1-555-1,9600,V32b,V42B,MNP,MN,MNX,V32BIS,ZT:378a36b4b6,X75,GUUCP,LO,INO4",
     {},
     {"   V32b: ITU-T V.32bis, 14400 bps full duplex",
      "   V42B: ITU-T V.42bis: LAP-M error correction and compression, fallback to MNP 1-5",
      "   MNP: Microcom Networking Protocol error correction, MNP1 to MNP4",
      "   MN: compressed mail packets are not processed automatically", "   MNX", "   V32BIS", "   ZT:378a36b4b6",
      "   X75: ISDN: ITU-T X.75 SLP, 64 kbit/s B channel", "   GUUCP: FidoNet to e-mail gateway",
      "   LO: accepts calls only from listed FidoNet addresses",
      "   INO4: cannot accept incoming connections over IPv4"}},
    {"user flags: the legend first, then the standard's, else as they stand; the old Uxxx form",
     "Users,Here,Ann_User,1-555-2,9600,XA,USC,UIMI,U,MY,NEC,DO4:binkp.net,IBN:bbs.example.org",
     {reach("e-mail, MIME", "(no address listed)"), reach("binkp", "bbs.example.org port 24554")},
     {"   XA: file and update requests: Bark and WaZOO", "   USC: Synchronet", "   U,MY: Mystic BBS",
      "   U,NEC: Network EchoMail Coordinator", "   U,DO4:binkp.net"}},
    {"tqwNet 1337:1/106: an INA that names no address is kept as it stands, not dropped",
     "-.sOUNDGARDEn.-,Zoetermeer_Netherlands,Marco_Reparon,-Unpublished-,9600,CM,ITN,INA,IBN,U,MY",
     {reach("telnet", "(no address listed)"), reach("binkp", "(no address listed)")},
     {"   CM: accepts mail 24 hours a day using all listed methods", "   INA", "   U,MY: Mystic BBS"}},
    {"an INA without any protocol flag is still shown",
     "Lonely,Here,Ann_Ina,-Unpublished-,300,CM,INA:lonely.example.org",
     {reach("internet", "lonely.example.org")},
     {"   CM: accepts mail 24 hours a day using all listed methods"}},
    {"zone 2, 2014: a line of 141 characters, every flag past the 99th still read",
     "AMBROSIA60.dd-dns.de,Frankfurt/M.,Ulrich_Schroeter,49-69-83837052,9600,CM,XA,MO,IBN,INA:ambrosia60.dd-dns.de,"
     "X75,V32B,V42B,U,RPK,NPK,ENC,CDP",
     {reach("binkp", "ambrosia60.dd-dns.de port 24554")},
     {"   CM: accepts mail 24 hours a day using all listed methods",
      "   XA: file and update requests: Bark and WaZOO", "   MO: does not accept human callers",
      "   X75: ISDN: ITU-T X.75 SLP, 64 kbit/s B channel", "   V32B: ITU-T V.32bis, 14400 bps full duplex",
      "   V42B: ITU-T V.42bis: LAP-M error correction and compression, fallback to MNP 1-5",
      "   U,RPK: Regional Pointlist Keeper", "   U,NPK: Net Pointlist Keeper",
      "   U,ENC: accepts inbound encrypted mail and routes it like other mail",
      "   U,CDP: accepts points auto-created by the CD-point software"}},
    {"NODELIST.122: a port alone with no address anywhere keeps its port",
     "Riscom_ISP,Chisinau,Igor_Prokupets,373-22-226313,9600,V90S,MO,XA,CM,IBN,ITN:60177",
     {reach("binkp", "(no address listed)"), reach("telnet", "(no address listed) port 60177")},
     {"   V90S: ITU-T V.90 server, 56000 bps asymmetric", "   MO: does not accept human callers",
      "   XA: file and update requests: Bark and WaZOO",
      "   CM: accepts mail 24 hours a day using all listed methods"}},
    {"NODELIST.122: an INA that no protocol flag draws on is still shown",
     "Shenks_Express,Virginia_Beach_VA,Carol_Shenkenberger,1-757-233-9860,33600,XX,CM,INA:shenks.synchro.net,"
     "IBN:shenks.dyndns.org,V32",
     {reach("binkp", "shenks.dyndns.org port 24554"), reach("internet", "shenks.synchro.net")},
     {"   XX: WaZOO file and update requests", "   CM: accepts mail 24 hours a day using all listed methods",
      "   V32: ITU-T V.32, 9600 bps full duplex"}},
    {"no flags at all", "Plain_BBS,Town,Ann_Plain,1-555-3,2400", {}, {}},
};

// Runs the whole table through decode_flags. The checks are EXPECT, so one failing case does not
// hide those after it, and the message carries the case's description and its text.
TEST(CardRows, FlagsAndAddressesByTheRules) {
    for (const Case& c : cases) {
        // The same legend goes to every case, also to those of other networks. It changes only the
        // rows of texts that use one of its two user flags.
        const flag_rows got = decode_flags(c.text, tqwnet_legend);
        EXPECT_EQ(got.reach, c.reach) << c.what << "\n  line: " << c.text;
        EXPECT_EQ(got.flags, c.flags) << c.what << "\n  line: " << c.text;
    }
}

// Feeds single nodelist lines to legend_row, which says by its result whether the line explains a
// user flag and hands back flag and meaning through its arguments. The flag comes back in the
// legend's key form, so "U,QWK" is expected as "UQWK", and the line end is not part of the
// meaning.
TEST(CardRows, LegendRowsOfAListsComments) {
    struct Legend {
        const char* line;
        bool taken;
        // Empty in the refused rows, where neither this nor the meaning is compared.
        const char* flag;
        const char* meaning;
    } rows[] = {
        {";S    UMY   Mystic BBS", true, "UMY", "Mystic BBS"},
        {";S    UWC   WildCat!/WINServer\r\n", true, "UWC", "WildCat!/WINServer"},
        {";S  U,QWK  QWK packets", true, "UQWK", "QWK packets"},
        {";    UZE   Zeus", true, "UZE", "Zeus"},
        {";S UPDATED the list", false, "", ""},            // one blank: a sentence, not a legend
        {";S    CM    Continuous Mail.", false, "", ""},   // not a user flag
        {";S    UMY", false, "", ""},                      // no meaning
        {",1,UMY_BBS,Town,Sysop,1-1,300", false, "", ""},  // not a comment
    };
    for (const Legend& r : rows) {
        // New strings for each row, so that a value left by the row before cannot satisfy the
        // comparison.
        std::string flag, meaning;
        EXPECT_EQ(legend_row(r.line, flag, meaning), r.taken) << r.line;
        // What legend_row leaves in the strings after refusing a line is not part of the check.
        if (r.taken) {
            EXPECT_EQ(flag, r.flag) << r.line;
            EXPECT_EQ(meaning, r.meaning) << r.line;
        }
    }
}

// Compares a complete card, so it fixes the order of the sections, the blank rows between them and
// the headings, not only the decoded values.
TEST(CardRows, TheWholeCardOfANode) {
    index_entry e;
    // Type 0 must read "Normal". No point number is set here, and the expected address ends with
    // the node number.
    e.zone = 1337, e.net = 3, e.node = 199, e.type = 0;
    const std::string line =
        "Vintage_Pi_BBS,Vancouver_BC_CA,Lloyd_Alexandre,Unpublished,9600,CM,ITN,INA:vintagepi.asuscomm.com,IBN,U,MY";
    // Underscores turn into blanks in the named fields, but the nodelist line at the bottom keeps
    // them. That line has 106 characters, so it fills one row of 75 and leaves 31 for a second;
    // with the three blanks in front, a full row is 78 wide.
    const Rows expected = {
        " Address   1337:3/199",
        " System    Vintage Pi BBS",
        " Place     Vancouver BC CA",
        " Sysop     Lloyd Alexandre",
        " Phone     Unpublished",
        " Baud      9600",
        " Type      Normal",
        "",
        " Reached at",
        reach("telnet", "vintagepi.asuscomm.com port 23"),
        reach("binkp", "vintagepi.asuscomm.com port 24554"),
        "",
        " Flags",
        "   CM: accepts mail 24 hours a day using all listed methods",
        "   U,MY: Mystic BBS",
        "",
        " Nodelist line",
        "   " + line.substr(0, 75),
        "   " + line.substr(75),
    };
    EXPECT_EQ(card_rows(e, line, tqwnet_legend), expected);
}

// Builds two cards for one node, from the bare text and from the line with its leading fields, and
// expects them to differ only in the nodelist line at the bottom.
TEST(CardRows, TheLineIsShownWholeAndItsTextDecodedFromTheSystemName) {
    index_entry e;
    e.zone = 1337, e.net = 3, e.node = 199;
    // Exactly 75 characters, which just fill one row. A change of length here upsets the row count
    // expected below.
    const std::string text = "Vintage_Pi_BBS,Vancouver_BC_CA,Lloyd_Alexandre,Unpublished,9600,CM,IBN,U,MY";
    const std::string whole = ",199," + text;
    const Rows from_text = card_rows(e, text, tqwnet_legend);
    // The 5 is the length of ",199,", the place where the system name starts. Fields and flags are
    // read from there, while the line at the bottom is shown from its first character.
    const Rows rows = card_rows(e, whole, tqwnet_legend, 5);
    // The whole line has 80 characters and needs two rows, 75 and 5, where the bare text needs
    // one. This is an ASSERT because the comparisons below walk and index rows on the strength of
    // its size.
    ASSERT_EQ(rows.size(), from_text.size() + 1);  // the five characters more wrap once
    // Stops before the last two rows of the shorter card, its "Nodelist line" heading and the
    // single row of text, since from there on the cards differ.
    EXPECT_TRUE(std::equal(from_text.begin(), from_text.end() - 2, rows.begin()));
    EXPECT_EQ(rows[rows.size() - 2], "   " + whole.substr(0, 75));
    EXPECT_EQ(rows.back(), "   " + whole.substr(75));
}

// Uses a line far longer than the screen is wide to check that wrapping keeps within CARD_WIDTH
// and loses no character.
TEST(CardRows, LongRowsAreWrappedAndNothingIsCut) {
    index_entry e;
    // Type 9 must read "Point", and the point number adds ".7" to the address.
    e.zone = 2, e.net = 5020, e.node = 1, e.point = 7, e.type = 9;
    std::string line = "Long,Town,Ann_Long,-Unpublished-,300";
    // Sixty flags, each with its own host, bring the line to 1406 characters and ask for sixty
    // separate reach rows.
    for (int i = 0; i < 60; ++i) line += ",IBN:host" + std::to_string(i) + ".example.org";
    ASSERT_GT(line.size(), 1000u);
    const Rows rows = card_rows(e, line, {});
    EXPECT_EQ(rows[0], " Address   2:5020/1.7");
    // Row 6 is the seventh and last of the heading rows, after address, system, place, sysop,
    // phone and baud.
    EXPECT_EQ(rows[6], " Type      Point");
    std::string joined;
    for (const std::string& r : rows) {
        EXPECT_LE(r.size(), static_cast<std::size_t>(CARD_WIDTH)) << r;
        // The newline after each row, the last one included, keeps the rows apart and is what the
        // loop below relies on to find where each row ends.
        joined += r + "\n";
    }
    // The last of the sixty hosts stands for the end of the list. Its row is 49 characters long,
    // so it is not wrapped and can be found in one piece.
    EXPECT_NE(joined.find(reach("binkp", "host59.example.org port 24554")), std::string::npos);
    // The line itself, row by row, gives back every character.
    const std::size_t at = joined.find(" Nodelist line\n");
    // Without the heading, the start position computed from it would be meaningless, so the test
    // stops here.
    ASSERT_NE(at, std::string::npos);
    std::string back;
    // 15 is the length of the heading with its newline. Each pass skips the three blanks of
    // indentation and takes the rest of the row up to its newline: a full row of 78 gives back 75
    // characters and moves i on by 79.
    for (std::size_t i = at + 15; i < joined.size();) {
        std::size_t nl = joined.find('\n', i);
        back += joined.substr(i + 3, nl - i - 3);
        i = nl + 1;
    }
    // Equality shows more than a length check would: a character dropped, doubled or moved at a
    // wrap fails it, and so would a row added below the nodelist line.
    EXPECT_EQ(back, line);
}

}  // namespace
}  // namespace mrl::test
