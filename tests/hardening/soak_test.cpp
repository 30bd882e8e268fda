// A long session of seeded random keys on a demo set: the program must never crash or leak (the
// sanitizer build checks both), must keep its main frame whole whenever the main screen is in
// front, and must still end with status 0 at F10 afterwards.
//
// MARLET_SOAK_KEYS (default 100000) and MARLET_SOAK_SEED (default 1989) choose the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/demo_set.h"
#include "writers/sample_nodelist.h"
#include "hardening/hardening_support.h"
#include "support/harness.h"

namespace {

unsigned long env_number(const char* name, unsigned long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

// Keys with their weights. Left out: F10 and the X key (scan code 0x2D), which end the program.
struct Weighted {
    KeyWord key;
    int weight;
};
std::vector<KeyWord> key_pool() {
    const Weighted table[] = {
        {keys::Down, 30}, {keys::Up, 20}, {keys::PgDn, 12}, {keys::PgUp, 10}, {keys::Home, 3}, {keys::End, 3},
        {keys::CtrlPgDn, 4}, {keys::CtrlPgUp, 4}, {keys::GreyPlus, 5}, {keys::GreyMinus, 4}, {keys::Ins, 3},
        {keys::Del, 1}, {keys::Enter, 10}, {keys::Space, 6}, {keys::Esc, 8}, {keys::Backspace, 3}, {keys::Tab, 1},
        {keys::F1, 2}, {keys::F2, 1}, {keys::F3, 2}, {keys::F4, 2}, {keys::F5, 1}, {keys::F6, 1}, {keys::F7, 2},
        {keys::F8, 3}, {keys::F9, 1}, {keys::ShiftF1, 1},
    };
    std::vector<KeyWord> pool;
    for (const Weighted& w : table) pool.insert(pool.end(), static_cast<std::size_t>(w.weight), w.key);
    for (char c : std::string("0123456789/-() abcdefghijklmnopqrstuvwyzABCDEFGHIJKLMNOPQRSTUVWYZ_.:"))
        pool.push_back(key_for_char(c));
    return pool;
}

class Soak : public mrl::test::Scenario {};

TEST_F(Soak, RandomKeysKeepTheMainFrameWhole) {
    const unsigned long count = env_number("MARLET_SOAK_KEYS", 100000);
    const unsigned long seed = env_number("MARLET_SOAK_SEED", 1989);
    qmfiles::SetExtras extras = mrl::test::demo_extras();
    write_set(qmfiles::sample_nodelist(2000, 352), extras);
    set_env("COMSPEC", "/nonexistent/marlet-soak-shell");  // F9: a shell that cannot start

    mrl::hardening::WatchingConsole con;
    std::mt19937_64 gen(seed);
    const std::vector<KeyWord> pool = key_pool();
    for (unsigned long i = 0; i < count; ++i) {
        con.key(pool[gen() % pool.size()]);
        if (gen() % 64 == 0) con.idle(static_cast<std::uint32_t>(gen() % 40));  // the clock ticks on
    }
    // Out of any prompt, window, help or the print menu, then the end.
    con.keys({keys::Esc, keys::Esc, keys::Esc, keys::Esc, keys::F10});

    unsigned long in_front = 0, taken = 0;
    std::string problem;
    con.on_key = [&](const Screen& s, KeyWord k) {
        ++taken;
        if (!mrl::hardening::main_screen_in_front()) return;
        ++in_front;
        if (!problem.empty()) return;
        std::string p = mrl::hardening::main_frame_problem(s);
        if (!p.empty()) problem = p + " at key " + std::to_string(taken) + " (" + std::to_string(k) + ")";
    };

    const auto start = std::chrono::steady_clock::now();
    mrl::test::RunResult r = mrl::test::run_program(con);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("soak: %lu keys (seed %lu) in %.1f s; %lu taken with the main screen in front, %d prompts "
                "answered, %d shell starts\n",
                count, seed, secs, in_front, con.answered, con.suspends);
    ASSERT_TRUE(r.ended) << "the program was still waiting after the closing keys";
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(con.script_done()) << "the program ended before the closing F10";
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_GT(in_front, count / 4) << "the main screen was seldom in front";
}

}  // namespace
