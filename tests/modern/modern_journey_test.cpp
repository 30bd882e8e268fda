// The present-day view in a real terminal (tmux) on tqwNet's list of 2026, where every node is
// reached over the internet: Find anywhere on F2, grey + through its hits, the node card.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/shared_data.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kMarlet = MARLET_BINARY_DIR "/marlet";
const std::string kMkindex = MARLET_BINARY_DIR "/marlet-mkindex";

// The status line describes the node under the bar: its first row begins with the address.
bool bar_on(const std::string& screen, const std::string& address) {
    return screen.find("\n " + address + " ") != std::string::npos;
}

TEST(ModernJourney, FindAnywhereAndTheNodeCardOnTqwNet) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed; the terminal journeys need it";
    const std::string tqwnet = mrl::test::shared_data_file("TQWNET.233");
    if (tqwnet.empty()) GTEST_SKIP() << "the real nodelists (" << mrl::test::shared_data_where() << ") are absent";
    const std::string dir = mrl::test::make_temp_dir("marlet-modern-journey");
    ASSERT_FALSE(dir.empty());
    int status = -1;
    const std::string out = run_command({kMkindex, tqwnet, dir + "/set"}, &status);
    ASSERT_EQ(status, 0) << out;

    TmuxSession t;
    ASSERT_TRUE(t.started());
    t.run("clear; cd '" + dir + "'; PATH='" + dir + "/set':\"$PATH\" MARLET_MODERN=1 '" + kMarlet +
          "'; echo marlet-exit=$?");
    ASSERT_TRUE(t.wait_for("Marlet Nodelist Browser")) << t.screen();
    t.send_key("Escape");
    ASSERT_TRUE(t.wait_for(" Byte Offset ")) << t.screen();
    EXPECT_NE(t.screen().find("f2 - Find       f4 - For Net"), std::string::npos) << t.screen();

    // "asuscomm" lies only in 1337:3/199's INA flag, far along its line.
    t.send_key("F2");
    ASSERT_TRUE(t.wait_for(" Find anywhere : ")) << t.screen();
    t.run("asuscomm");
    ASSERT_TRUE(t.wait_for("Press any key to continue")) << t.screen();
    std::vector<std::string> rows = t.rows();
    EXPECT_NE(rows[1].find(" 1337:3/199.0 Lloyd Alexandr Vintage Pi BBS "), std::string::npos) << t.screen();
    EXPECT_EQ(rows[2].find("1337:"), std::string::npos) << "one hit only\n" << t.screen();
    t.send_key("Space");  // not Esc: Esc and the next key would read as an Alt key
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("Press any key") == std::string::npos; }))
        << t.screen();
    // The status line describes the node under the bar: the hit.
    ASSERT_TRUE(t.wait_until([](const std::string& sc) { return bar_on(sc, "1337:3/199.0"); }))
        << t.screen();

    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for(" Node card ")) << t.screen();
    const std::string card = t.screen();
    EXPECT_NE(card.find(" Address   1337:3/199"), std::string::npos) << card;
    EXPECT_NE(card.find("   telnet           vintagepi.asuscomm.com port 23"), std::string::npos) << card;
    EXPECT_NE(card.find("   binkp            vintagepi.asuscomm.com port 24554"), std::string::npos) << card;
    EXPECT_NE(card.find("   CM: accepts mail 24 hours a day using all listed methods"), std::string::npos) << card;
    EXPECT_NE(card.find("   U,MY: Mystic BBS"), std::string::npos) << card;
    t.send_key("Space");
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find(" Node card ") == std::string::npos; }))
        << t.screen();

    // Several hits: grey + steps through them, and the card of montereybbs.com shows no MO.
    t.send_key("F2");
    ASSERT_TRUE(t.wait_for(" Find anywhere : ")) << t.screen();
    t.run("San_Francisco");
    ASSERT_TRUE(t.wait_for("Press any key to continue")) << t.screen();
    rows = t.rows();
    std::vector<std::string> hits;
    for (int r = 1; r <= 16; ++r)
        if (rows[r].size() > 16 && rows[r].find("1337:") != std::string::npos) hits.push_back(rows[r].substr(4, rows[r].find(' ', 4) - 4));
    ASSERT_GE(hits.size(), 2u) << t.screen();
    t.send_key("Space");
    for (std::size_t i = 1; i <= hits.size(); ++i) {
        if (i > 1) t.send_key("+");
        const std::string& want = hits[(i - 1) % hits.size()];
        ASSERT_TRUE(t.wait_until([&](const std::string& s) { return bar_on(s, want); }))
            << "hit " << i << " " << want << "\n" << t.screen();
    }
    bool monterey = false;
    for (std::size_t i = 0; i < hits.size() && !monterey; ++i) {
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_for(" Node card ")) << t.screen();
        const std::string s = t.screen();
        if (s.find("montereybbs.com") != std::string::npos) {
            monterey = true;
            EXPECT_NE(s.find("   binkp            montereybbs.com port 24554"), std::string::npos) << s;
            EXPECT_EQ(s.find("MO:"), std::string::npos) << s;
            EXPECT_EQ(s.find("Mail Only"), std::string::npos) << s;
        }
        t.send_key("Space");
        ASSERT_TRUE(t.wait_until([](const std::string& sc) { return sc.find(" Node card ") == std::string::npos; }));
        t.send_key("+");
    }
    EXPECT_TRUE(monterey) << "1337:3/169 is among the San_Francisco hits";

    t.send_key("F10");
    ASSERT_TRUE(t.wait_for("marlet-exit=0")) << t.screen();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
