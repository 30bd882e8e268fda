// The program in-process with its files open and the main screen drawn, as after start-up: what
// every in-process benchmark starts from.
#pragma once
#include <cstdlib>
#include <string>

#include "browser/list_view.h"
#include "browser/navigation.h"
#include "loop/main_screen.h"
#include "nodelist/index_page.h"
#include "platform/keys.h"
#include "platform/scripted_console.h"
#include "startup/startup.h"
#include "support/program.h"
#include "tables/state.h"

namespace bench {

struct Session {
    ScriptedConsole con;
    bool ok = false;

    explicit Session(const std::string& set_dir) {
        std::string path = set_dir + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        setenv("PATH", path.c_str(), 1);
        mrl::test::fresh_program(con);
        con.key(keys::Enter);  // closes an error box, should start-up fail
        ok = mrl::find_files() == 1;
        if (!ok) return;
        mrl::opening(mrl::version, mrl::banner, mrl::qm_colors);
        mrl::get_buffer(1);
        mrl::display_buffer(0);
        mrl::line_count = mrl::set_cursor_start(mrl::qm_colors);
    }
    ~Session() { mrl::test::end_program(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Keys for the searches' pauses.
    void pause_keys(int n = 20000) {
        for (int i = 0; i < n; ++i) con.key(keys::Enter);
    }
};

}  // namespace bench
