// The whole program on a small set: what the command loop does around the operations it calls
// (the list after a search, keys that close a window going no further, the menus in front).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "nodelist/index_page.h"
#include "platform/kit.h"
#include "support/harness.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

struct Place {
    std::uint32_t page = 0;
    int slot = -1;
};

class LoopJourney : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        // Forty nodes of net 106 fill more than a page; net 200 has two nodes.
        std::string text = "Zone,1,Zone_One,Earth,Zed_Zone,1-555-0000,9600,CM\n"
                           "Host,106,Houston_Host,Houston,Hal_Host,1-713-555-0000,2400\n";
        for (int n = 1; n <= 40; ++n)
            text += "," + std::to_string(n) + ",Board_" + std::to_string(n) + ",Houston,Ann_S" +
                    (n < 10 ? "0" : "") + std::to_string(n) + ",1-713-555-" + std::to_string(1000 + n) +
                    ",9600,CM\n";
        text += "Host,200,Dallas_Host,Dallas,Dan_Host,1-214-555-0000,2400\n"
                ",7,Seven_Board,Dallas,Sam_Seven,1-214-555-0007,9600\n";
        qmfiles::SetExtras extras;
        extras.option_bits = 0;  // no clock, so that whole screens compare
        set_dir = write_set(qmfiles::crlf(text), extras);
        std::ifstream in(set_dir + "/USERLIST.QMX", std::ios::binary);
        index.assign(std::istreambuf_iterator<char>(in), {});
    }

    // Where net/node lies in the index.
    Place place_of(std::uint16_t net, std::uint16_t node) const {
        for (std::uint32_t p = 1; (p + 1) * PAGE_SIZE <= index.size(); ++p)
            for (int s = 0; s < SLOTS; ++s) {
                const auto* page = reinterpret_cast<const std::uint8_t*>(index.data()) + p * PAGE_SIZE;
                const index_entry e = entry_at(s, page);
                if (e.net == net && e.node == node) return {p, s};
            }
        return {};
    }

    // A fresh run of the program: the about box left to close by itself, then `script`.
    RunResult fresh_run(const std::function<void(ScriptedConsole&)>& script) {
        reset_state();
        videoinit();
        console = ScriptedConsole{};
        console.idle(45);
        script(console);
        return run();
    }

    // The bar's row of the list window as text.
    static std::string bar_row() { return row_text(line_count + 1); }

    std::string set_dir;
    std::string index;
};

TEST_F(LoopJourney, AnAddressSearchShowsItsHit) {
    const Place hit = place_of(106, 35);
    ASSERT_EQ(hit.page, 2u) << "the hit should lie past the first page";
    // The closing pause of the results takes the Esc.
    const RunResult r = fresh_run([](ScriptedConsole& c) { c.key(keys::F3).text("106/35").key(keys::Enter).key(keys::Esc); });
    EXPECT_TRUE(r.script_ended);
    EXPECT_EQ(page_count, hit.page);
    EXPECT_EQ(pages_read, hit.slot / 16);
    EXPECT_EQ(line_count, hit.slot % 16);
    EXPECT_NE(bar_row().find(" 1:106/35.0 "), std::string::npos) << bar_row();
    EXPECT_EQ(attr_at(line_count + 1, 1), qm_colors[LIST_BAR]);
    EXPECT_EQ(display_mode, DISPLAY_BROWSING);
    EXPECT_EQ(whandle(), MAIN);
}

TEST_F(LoopJourney, GreyKeysStepThroughTheHitsOfANetSearch) {
    const Place host = place_of(200, 0), seven = place_of(200, 7);
    auto bar_on = [](const Place& p) {
        return page_count == p.page && pages_read == p.slot / 16 && line_count == p.slot % 16;
    };
    auto net_search = [](ScriptedConsole& c) { c.key(keys::F4).text("200").key(keys::Enter).key(keys::Esc); };
    fresh_run(net_search);
    const bool host_first = bar_on(host);
    ASSERT_TRUE(host_first || bar_on(seven));
    const Place& first = host_first ? host : seven;
    const Place& second = host_first ? seven : host;

    fresh_run([&](ScriptedConsole& c) { net_search(c), c.key(keys::GreyPlus); });
    EXPECT_TRUE(bar_on(second));
    fresh_run([&](ScriptedConsole& c) { net_search(c), c.keys({keys::GreyPlus, keys::GreyPlus}); });
    EXPECT_TRUE(bar_on(first));
    fresh_run([&](ScriptedConsole& c) { net_search(c), c.keys({keys::Home, keys::GreyMinus}); });
    EXPECT_TRUE(bar_on(second));

    // A phone search leaves the found buffer alone.
    fresh_run([&](ScriptedConsole& c) {
        net_search(c);
        c.key(keys::F5).text("1-713-555-1001").key(keys::Enter).key(keys::Esc).key(keys::GreyPlus);
    });
    EXPECT_TRUE(bar_on(second));
}

// After a search that leaves the found buffer empty, and after the phone and board searches,
// the list is drawn again just as it was.
TEST_F(LoopJourney, TheListComesBackAfterASearch) {
    fresh_run([](ScriptedConsole& c) { c.keys({keys::PgDn, keys::Down, keys::Down}); });
    const Screen browsing = kit_screen();
    const std::function<void(ScriptedConsole&)> searches[] = {
        [](ScriptedConsole& c) { c.key(keys::F3).text("106/99").key(keys::Enter); },
        [](ScriptedConsole& c) { c.key(keys::F4).text("999").key(keys::Enter); },
        [](ScriptedConsole& c) { c.key(keys::F7).text("nobody").key(keys::Enter); },
        [](ScriptedConsole& c) { c.key(keys::F5).text("1-713-555-1001").key(keys::Enter).key(keys::Esc); },
        [](ScriptedConsole& c) { c.key(keys::F6).text("board").key(keys::Enter).keys({keys::Esc, keys::Esc, keys::Esc}); },
        [](ScriptedConsole& c) { c.key(keys::F6).text("nothing like it").key(keys::Enter).key(keys::Esc); },
    };
    int n = 0;
    for (const auto& search : searches) {
        SCOPED_TRACE(n++);
        const RunResult r = fresh_run([&](ScriptedConsole& c) {
            c.keys({keys::PgDn, keys::Down, keys::Down});
            search(c);
        });
        EXPECT_TRUE(r.script_ended);
        EXPECT_TRUE(console.script_done());
        EXPECT_EQ(kit_screen().cells, browsing.cells);
        EXPECT_EQ(line_count, 2);
        EXPECT_EQ(pages_read, 1);
    }
}

TEST_F(LoopJourney, AKeyThatClosesAWindowGoesNoFurther) {
    for (KeyWord open : {keys::Enter, keys::Space}) {
        SCOPED_TRACE(open);
        fresh_run([&](ScriptedConsole& c) { c.keys({open, keys::Down, keys::Down}); });
        EXPECT_EQ(line_count, 1);
    }
    // Help pages with PgDn and closes with Esc; the list is as it was.
    fresh_run([](ScriptedConsole& c) { c.keys({keys::Down}); });
    const Screen browsing = kit_screen();
    fresh_run([](ScriptedConsole& c) { c.keys({keys::F1, keys::PgDn, keys::Esc, keys::Down}); });
    EXPECT_EQ(kit_screen().cells, browsing.cells);
}

TEST_F(LoopJourney, AfterThePrintMenuTheMainMenuIsInFront) {
    fresh_run([](ScriptedConsole& c) { c.keys({keys::F8}); });
    EXPECT_NE(row_text(21).find("[ Print Menu ]"), std::string::npos) << row_text(21);
    fresh_run([](ScriptedConsole& c) { c.keys({keys::F8, keys::Esc}); });
    EXPECT_NE(row_text(21).find("[ Main Menu ]"), std::string::npos) << row_text(21);
    EXPECT_EQ(whandle(), MAIN);
    // F10 in the print menu ends the program.
    const RunResult r = fresh_run([](ScriptedConsole& c) { c.keys({keys::F8, keys::F10}); });
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace mrl::test
