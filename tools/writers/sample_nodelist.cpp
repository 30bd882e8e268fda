// The synthetic nodelist. Its own small generator (splitmix64) keeps the output the same on every
// platform and library, which the standard distributions do not promise.
#include "sample_nodelist.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/list_header.h"

namespace qmfiles {

namespace {

// Builds a made-up nodelist as text, driven by random draws from a seed. sample_nodelist() gives
// each zone a budget of lines, and Writer spends it top down: zone() on the zone line, a few nodes
// and the regions, each region on its nets, and net() on a host, hubs and nodes. node() appends
// one finished line, with the word tables and zone plans supplying its fields. The draws share a
// single generator state, so adding, removing or reordering one changes the text after it. The
// body must be complete before the first line is made, since that line states its CRC.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // The state moves by an odd step, so it passes through all 2^64 values before repeating. The
    // shifts and multiplications scramble only the returned copy and never feed back into the
    // state; unsigned wrap-around is intended.
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n = 0 it returns 0 without advancing the state, which also avoids a
    // division by zero.
    unsigned below(unsigned n) { return n ? static_cast<unsigned>(next() % n) : 0; }
    // Both ends are included, and lo must not exceed hi: range(1, 4) is 1 + below(4), so 1 to 4.
    unsigned range(unsigned lo, unsigned hi) { return lo + below(hi - lo + 1); }
    // True for draws 0 to percent - 1 out of 100, so 0 never succeeds and 100 always does.
    bool chance(unsigned percent) { return below(100) < percent; }
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& a) { return a[below(N)]; }
    // The vector must not be empty: below(0) gives 0, and a[0] would then read past the end.
    template <class T>
    const T& pick(const std::vector<T>& a) { return a[below(static_cast<unsigned>(a.size()))]; }

private:
    std::uint64_t s_;
};

// The declared size must match the number of names in this and the following tables. Too few would
// compile but leave null pointers at the end, which pick() could hand to a std::string.
const std::array<const char*, 64> first_names = {
    "John", "Mike", "David", "Robert", "James", "Bill", "Steve", "Tom", "Richard", "Mark", "Paul",
    "George", "Ken", "Jim", "Gary", "Larry", "Dennis", "Bob", "Frank", "Peter", "Joe", "Scott",
    "Brian", "Kevin", "Ron", "Jeff", "Chris", "Dan", "Greg", "Alan", "Doug", "Carl", "Mary",
    "Linda", "Susan", "Karen", "Nancy", "Janet", "Ann", "Lisa", "Hans", "Juergen", "Klaus",
    "Wolfgang", "Stefan", "Jan", "Pieter", "Lars", "Mats", "Anders", "Jukka", "Pekka", "Marco",
    "Luca", "Jean", "Pierre", "Francois", "Ian", "Nigel", "Graham", "Bruce", "Trevor", "Carlos",
    "Jose",
};
// Entries may hold an underscore, which stands for a blank in a nodelist, so "Hans_de_Vries" is a
// name of three words. system_name() treats such entries apart.
const std::array<const char*, 80> last_names = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Miller", "Davis", "Wilson", "Anderson",
    "Taylor", "Thomas", "Moore", "Martin", "Jackson", "Thompson", "White", "Harris", "Clark",
    "Lewis", "Robinson", "Walker", "Hall", "Allen", "Young", "King", "Wright", "Hill", "Scott",
    "Green", "Adams", "Baker", "Nelson", "Carter", "Mitchell", "Roberts", "Turner", "Phillips",
    "Campbell", "Parker", "Evans", "Edwards", "Collins", "Stewart", "Morris", "Murphy", "Cook",
    "Rogers", "Morgan", "Cooper", "Peterson", "Reed", "Bailey", "Bell", "Kelly", "Howard",
    "Ward", "Cox", "Richardson", "Wood", "Watson", "Brooks", "Bennett", "Gray", "Hughes",
    "Mueller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "de_Vries", "van_Dijk",
    "Jansen", "Andersson", "Johansson", "Karlsson", "Virtanen", "Rossi", "Dubois", "Silva",
};
const std::array<const char*, 40> adjectives = {
    "Blue", "Silver", "Golden", "Dark", "Lost", "Hidden", "Electric", "Midnight", "Crystal",
    "Northern", "Southern", "Flying", "Lonely", "Iron", "Digital", "Cosmic", "Red", "Black",
    "Green", "Magic", "Wild", "Quiet", "Rusty", "Twin", "Third", "Final", "Secret", "Ancient",
    "Western", "Eastern", "Frozen", "Burning", "Silent", "Happy", "Mad", "Lucky", "Grand",
    "Little", "Big", "Old",
};
const std::array<const char*, 44> nouns = {
    "Dragon", "Castle", "Tower", "Outpost", "Harbor", "Frontier", "Lighthouse", "Cavern",
    "Forge", "Garden", "Station", "Nexus", "Gateway", "Haven", "Citadel", "Realm", "Zone",
    "Connection", "Exchange", "Terminal", "Keep", "Island", "Valley", "Mountain", "River",
    "Falcon", "Wizard", "Phoenix", "Tiger", "Raven", "Wolf", "Eagle", "Oasis", "Junction",
    "Library", "Workshop", "Pub", "Tavern", "Asylum", "Laboratory", "Depot", "Bunker", "Lair",
    "Crossroads",
};
// Repeats act as weights: three of the ten entries are "BBS", so it comes up about 30% of the
// time.
const std::array<const char*, 10> suffixes = {"BBS", "BBS", "BBS", "Online", "Systems", "Net",
                                              "Board", "Point", "Mail", "Info"};

struct Place {
    const char* name;
    const char* prefix;  // country and area code of its phone numbers
};

struct ZonePlan {
    unsigned number;
    // Used as a weight among the zones actually written: with only the first two, 40 and 40 give
    // each of them half.
    unsigned share;          // percent of the nodes
    unsigned first_region;   // regions are numbered from here
    const char* coordinator; // system name of the zone line
    std::vector<Place> places;
};

// The order matters, as small lists use only the first one or two plans. zone() makes at most 9
// regions, so the numbers stay apart: 10-18, 20-28, 50-58 and 80-88. The first place of each plan
// is the one on its zone line.
const std::array<ZonePlan, 4> zones = {{
    {1, 40, 10, "North_America_Zone_Gate",
     {{"New_York_NY", "1-212"}, {"Dallas_TX", "1-214"}, {"Chicago_IL", "1-312"},
      {"Seattle_WA", "1-206"}, {"Denver_CO", "1-303"}, {"Atlanta_GA", "1-404"},
      {"Boston_MA", "1-617"}, {"Phoenix_AZ", "1-602"}, {"Portland_OR", "1-503"},
      {"Austin_TX", "1-512"}, {"Houston_TX", "1-713"}, {"Toronto_ON", "1-416"},
      {"Ottawa_ON", "1-613"}, {"Vancouver_BC", "1-604"}, {"Minneapolis_MN", "1-612"},
      {"St._Louis_MO", "1-314"}, {"Miami_FL", "1-305"}, {"Tampa_FL", "1-813"},
      {"San_Diego_CA", "1-619"}, {"Sacramento_CA", "1-916"}, {"Simi_Valley_CA", "1-805"},
      {"Kansas_City_MO", "1-816"}, {"Omaha_NE", "1-402"}, {"Salt_Lake_City_UT", "1-801"},
      {"Raleigh_NC", "1-919"}, {"Richmond_VA", "1-804"}, {"Columbus_OH", "1-614"},
      {"Detroit_MI", "1-313"}, {"Milwaukee_WI", "1-414"}, {"Montreal_QC", "1-514"}}},
    {2, 40, 20, "Europe_Zone_Gate",
     {{"Hamburg", "49-40"}, {"Berlin", "49-30"}, {"Muenchen", "49-89"}, {"Koeln", "49-221"},
      {"Frankfurt", "49-69"}, {"London", "44-20"}, {"Manchester", "44-161"},
      {"Edinburgh", "44-131"}, {"Amsterdam", "31-20"}, {"Rotterdam", "31-10"}, {"Utrecht", "31-30"},
      {"Brussel", "32-2"}, {"Antwerpen", "32-3"}, {"Stockholm", "46-8"}, {"Goteborg", "46-31"},
      {"Uppsala", "46-18"}, {"Oslo", "47-22"}, {"Helsinki", "358-9"}, {"Tampere", "358-3"},
      {"Kobenhavn", "45-33"}, {"Paris", "33-1"}, {"Lyon", "33-4"}, {"Milano", "39-2"},
      {"Roma", "39-6"}, {"Madrid", "34-91"}, {"Barcelona", "34-93"}, {"Wien", "43-1"},
      {"Zuerich", "41-1"}, {"Praha", "420-2"}, {"Warszawa", "48-22"}, {"Moskva", "7-095"},
      {"Sankt-Peterburg", "7-812"}}},
    {3, 10, 50, "Oceania_Zone_Gate",
     {{"Sydney_NSW", "61-2"}, {"Melbourne_VIC", "61-3"}, {"Brisbane_QLD", "61-7"},
      {"Perth_WA", "61-8"}, {"Adelaide_SA", "61-8"}, {"Hobart_TAS", "61-3"},
      {"Canberra_ACT", "61-2"}, {"Auckland", "64-9"}, {"Wellington", "64-4"},
      {"Christchurch", "64-3"}, {"Tokyo", "81-3"}, {"Osaka", "81-6"}, {"Taipei", "886-2"},
      {"Hong_Kong", "852"}, {"Singapore", "65"}}},
    {4, 10, 80, "Latin_America_Zone_Gate",
     {{"Sao_Paulo", "55-11"}, {"Rio_de_Janeiro", "55-21"}, {"Curitiba", "55-41"},
      {"Porto_Alegre", "55-51"}, {"Buenos_Aires", "54-11"}, {"Cordoba", "54-351"},
      {"Rosario", "54-341"}, {"Santiago", "56-2"}, {"Montevideo", "598-2"}, {"Caracas", "58-2"},
      {"Bogota", "57-1"}, {"Lima", "51-1"}, {"Mexico_City", "52-5"}}},
}};

const std::array<const char*, 8> modem_bauds = {"2400", "9600", "9600", "9600", "14400", "28800", "33600", "33600"};
// An entry is a ready-made group of flags, inserted whole with its own commas.
const std::array<const char*, 7> modem_flags = {"V32B,V42B", "V32B,V42B,V34", "HST,V32B,V42B", "V34,V42B",
                                                "H16,V32B,V42B,V34,VFC", "V32,V42", "ZYX,V32B,V42B"};
const std::array<const char*, 6> ip_flags = {"IBN", "IBN,ITN", "IBN,IFC,ITN", "IBN,ITN,IVM", "IBN:24555", "ITN,IFC"};
const std::array<const char*, 6> u_flags = {"U,ENC", "U,NEC", "U,ZEC", "U,REC", "U,ENC,NC", "U,PING"};

std::string sysop_name(Rng& r) {
    std::string name = r.pick(first_names);
    // About one name in twelve gets a middle initial, as in "John_Q_Smith".
    if (r.chance(8)) name += std::string("_") + static_cast<char>('A' + r.below(26));
    return name + "_" + r.pick(last_names);
}

std::string system_name(Rng& r) {
    switch (r.below(6)) {
    case 0: return std::string(r.pick(adjectives)) + "_" + r.pick(nouns) + "_" + r.pick(suffixes);
    case 1: return std::string("The_") + r.pick(adjectives) + "_" + r.pick(nouns);
    case 2: return std::string(r.pick(nouns)) + "_" + r.pick(suffixes);
    case 3: return std::string("The_") + r.pick(nouns);
    case 4: return std::string(r.pick(adjectives)) + "_" + r.pick(nouns);
    default: {
        std::string owner = r.pick(last_names);
        // Keeps the possessive to a single word: a surname such as "van_Dijk" is replaced by a
        // first name.
        if (owner.find('_') != std::string::npos) owner = r.pick(first_names);
        return owner + "'s_" + r.pick(nouns);
    }
    }
}

// Makes a lower-case host label from the system name, dropping underscores and apostrophes and
// stopping at 16 characters: "Smith's_Pub" with n = 7 starts with "smithspub7". Different systems
// may get the same name.
std::string host_name(const std::string& system, unsigned n) {
    std::string slug;
    for (char c : system) {
        if (c >= 'A' && c <= 'Z') slug += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) slug += c;
        if (slug.size() >= 16) break;
    }
    return slug + std::to_string(n % 100) + ".example.net";
}

std::string phone(Rng& r, const Place& p) {
    char digits[16];
    // Zero padding keeps the shape fixed, so 305 and 42 give "305-0042": 8 characters and the NUL,
    // well within the buffer.
    std::snprintf(digits, sizeof digits, "%03u-%04u", r.range(200, 999), r.below(10000));
    return std::string(p.prefix) + "-" + digits;
}

// The part after the sysop: phone, baud and flags.
std::string contact(Rng& r, const Place& p, const std::string& system, bool unlisted) {
    bool ip = r.chance(35);
    std::string line;
    // An unlisted node never shows a number, and about 60% of the IP nodes hide theirs too. The
    // 60% draw is made only for listed IP nodes, so the number of draws differs from node to node.
    if (unlisted || (ip && r.chance(60)))
        line = "-Unpublished-," + std::string(ip || r.chance(50) ? "300" : "9600");
    else
        line = phone(r, p) + "," + r.pick(modem_bauds);
    std::string flags = r.chance(70) ? "CM" : "";
    // Puts a comma before a flag only when one is already there, so the list never starts with an
    // empty field.
    auto add = [&flags](const std::string& f) { flags += (flags.empty() ? "" : ",") + f; };
    if (r.chance(6)) add("MO");
    else add(r.chance(50) ? "XA" : "XX");
    // Modem flags go only with a real number. Prefixes start with a digit, so a leading '-' can
    // only be the unpublished marker.
    if (!unlisted && line[0] != '-') add(r.pick(modem_flags));
    // Unlisted nodes get IP flags even when the IP draw failed, so a node without a number can
    // still be reached somehow.
    if (ip || unlisted) {
        add(r.pick(ip_flags));
        add("INA:" + host_name(system, r.below(100)));
    }
    // These come last because flags after the "U" are read as user flags.
    if (r.chance(30)) add(r.pick(u_flags));
    return line + "," + flags;
}

// Splits `total` into at most `parts` pieces of at least `least` each, at random.
std::vector<unsigned> split(Rng& r, unsigned total, unsigned parts, unsigned least) {
    // Limits the pieces to what the total can fill, so the subtraction below does not wrap. This
    // needs total to be at least `least`; both callers pass 1 and a total of 1 or more.
    parts = std::max(1u, std::min(parts, total / std::max(1u, least)));
    std::vector<unsigned> weights(parts), out(parts, least);
    unsigned sum = 0;
    for (auto& w : weights) sum += (w = r.range(1, 8));
    unsigned left = total - parts * least, given = 0;
    for (unsigned i = 0; i < parts; ++i) {
        // Rounds down, with a 64-bit product so that it cannot overflow. With total 10, least 1
        // and weights 2, 3 and 5, the 7 left over give 1, 2 and 3, making pieces of 2, 3 and 4.
        unsigned share = static_cast<unsigned>(static_cast<std::uint64_t>(left) * weights[i] / sum);
        out[i] += share;
        given += share;
    }
    // The last piece takes what rounding lost, so the pieces add up to exactly the total: 2, 3 and
    // 5 in that example.
    out.back() += left - given;
    return out;
}

class Writer {
public:
    explicit Writer(std::uint64_t seed) : r_(seed) {}
    std::string text;
    unsigned lines = 0;
    Rng& rng() { return r_; }

    // Appends one line and so uses one unit of the callers' budgets. An empty keyword makes the
    // line start with a comma, which marks an ordinary node. The braced list is evaluated left to
    // right, so the sysop is drawn before the contact part.
    void node(const char* keyword, unsigned number, const std::string& system, const Place& place, bool unlisted) {
        // Appended piece by piece: one long chain of operator+ trips a false -Wrestrict in GCC 12.
        for (const std::string& part : std::initializer_list<std::string>{keyword, std::to_string(number), system, place.name,
                                        sysop_name(r_), contact(r_, place, system, unlisted)}) {
            text += part;
            text += ',';
        }
        // Turns the comma after the last field into the CR of the line end.
        text.back() = '\r';
        text += '\n';
        ++lines;
    }

    // One net: the host line and `budget - 1` more lines of hubs and nodes.
    void net(const ZonePlan& z, unsigned number, unsigned budget) {
        const Place& city = r_.pick(z.places);
        std::string host = city.name;
        // Shortens the city for the host and hub names only: "Salt_Lake_City_UT" becomes
        // "Salt_Lake_City". The place field keeps the full name.
        if (host.size() > 14) host.resize(14);
        node("Host", number, host + "_Net_" + std::to_string(number), city, false);
        // Starting at 100 lets a hub come straight after the host line.
        unsigned n = 0, since_hub = 100;
        for (unsigned i = 1; i < budget; ++i) {
            // A hub needs at least 12 nodes since the previous one, and more than 3 lines left
            // including its own, so that nodes can follow it.
            if (since_hub >= 12 && budget - i > 3 && r_.chance(40)) {
                // Moves up to the next hundred, always past n: 0 gives 100 and 137 gives 200.
                // Numbers therefore only rise and stay unique within the net.
                n = (n / 100 + 1) * 100;
                node("Hub", n, host + "_Hub_" + std::to_string(n), city, false);
                since_hub = 0;
                continue;
            }
            n += r_.range(1, 4);
            ++since_hub;
            unsigned roll = r_.below(100);
            // One roll decides the keyword: 0-4 Pvt, 5-7 Hold, 8-11 Down, and the other 88% none.
            // The same test below makes exactly the Pvt nodes unlisted.
            const char* kw = roll < 5 ? "Pvt" : roll < 8 ? "Hold" : roll < 12 ? "Down" : "";
            const Place& place = r_.chance(70) ? city : r_.pick(z.places);
            node(kw, n, system_name(r_), place, roll < 5);
        }
    }

    // The budget must be at least 1, for the zone line itself. Each line written is taken off it,
    // so the zone ends with exactly that many lines, however the draws fall.
    void zone(const ZonePlan& z, unsigned budget) {
        node("Zone", z.number, z.coordinator, z.places[0], false);
        unsigned left = budget - 1;
        for (unsigned i = 1; i <= std::min(left, 2u); ++i)
            node("", i, system_name(r_), r_.pick(z.places), false);
        left -= std::min(left, 2u);
        if (left == 0) return;
        // About one region per 400 lines, from 1 to 9: 1997 lines give 4 regions. Each piece is at
        // least 1, which pays for the region line.
        auto regions = split(r_, left, std::clamp(left / 400, 1u, 9u), 1);
        for (unsigned k = 0; k < regions.size(); ++k) {
            unsigned region = z.first_region + k;
            unsigned rb = regions[k];
            node("Region", region, "Region_" + std::to_string(region) + "_Coordinator", r_.pick(z.places), false);
            --rb;
            unsigned direct = std::min(rb, r_.range(0, 2));
            for (unsigned i = 1; i <= direct; ++i) node("", i, system_name(r_), r_.pick(z.places), false);
            rb -= direct;
            if (rb == 0) continue;
            // About one net per 30 lines, at most 99, so net numbers stay within their region's
            // hundred: region 10 has 1000 to 1098 and never reaches 1100 of region 11.
            auto nets = split(r_, rb, std::clamp(rb / 30, 1u, 99u), 1);
            for (unsigned j = 0; j < nets.size(); ++j) net(z, region * 100 + j, nets[j]);
        }
    }

private:
    Rng r_;
};

}  // namespace

std::string sample_nodelist(unsigned nodes, std::uint64_t seed) {
    // Out-of-range counts are brought into range rather than refused, so 0 gives a single zone
    // line. The comment lines state the adjusted count and are not part of it.
    nodes = std::clamp(nodes, 1u, SAMPLE_MAX_NODES);
    Writer w(seed);
    w.text += ";A\r\n";
    w.text += ";A A sample nodelist made by marlet-sample: " + std::to_string(nodes) + " nodes, seed " +
              std::to_string(seed) + ".\r\n";
    w.text += ";A Every system, name, place and number in it is made up.\r\n";
    w.text += ";A\r\n";
    w.text += ";S Zones: 1 North America, 2 Europe, 3 Oceania, 4 Latin America.\r\n";
    w.text += ";S\r\n";

    // Fewer zones for short lists keep each zone from becoming tiny: 40 nodes give two zones of
    // 20, and 200 give 80, 80, 20 and 20.
    unsigned zone_count = nodes < 40 ? 1 : nodes < 200 ? 2 : 4;
    unsigned share_sum = 0;
    for (unsigned i = 0; i < zone_count; ++i) share_sum += zones[i].share;
    unsigned given = 0;
    for (unsigned i = 0; i < zone_count; ++i) {
        // The last zone takes whatever is left, so rounding in the earlier shares does not change
        // the total.
        unsigned budget = i + 1 == zone_count ? nodes - given : nodes * zones[i].share / share_sum;
        budget = std::max(1u, budget);
        given += budget;
        w.zone(zones[i], budget);
    }
    w.text += ";E End of sample nodelist\r\n";

    // The CRC is over what follows the first line; the "\n" stands in for that line.
    char first[128];
    std::snprintf(first, sizeof first,
                  ";A Sample Nodelist for Friday, December 18, 2026 -- Day number %u : %05u\r\n", SAMPLE_DAY,
                  static_cast<unsigned>(tools::nodelist_crc("\n" + w.text)));
    // The closing Ctrl-Z marks the end of the text and is added after the CRC was taken, so it is
    // not covered by it.
    return first + w.text + "\x1A";
}

}  // namespace qmfiles
