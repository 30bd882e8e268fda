// QM.SYS of arbitrary bytes, read by the whole start-up (find_files) and, when it leads to a
// set, a short session on it. The scratch directory holds a complete set in itself (for an
// empty nodelist_path), in SET/ (for "SET\") and behind drive C: (for "C:\SET\").
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/kit.h"
#include "startup/startup.h"
#include "support/demo_set.h"
#include "support/program.h"
#include "tables/state.h"

using namespace mrl;

namespace {

void make_sets() {
    static bool made = false;
    if (made) return;
    made = true;
    std::string error;
    for (const std::string& dir : {fuzz::scratch(), fuzz::scratch() + "/SET"})
        fuzz::check(test::write_demo_set(dir, 60, 7, error), "cannot write the demo set");
    ::setenv("MARLET_DRIVE_C", fuzz::scratch().c_str(), 1);
    // QM.SYS is found in the current directory, which an empty nodelist_path names too. (Give
    // the corpus and inputs as absolute paths: libFuzzer reads them after this.)
    fuzz::check(::chdir(fuzz::scratch().c_str()) == 0, "cannot enter the scratch directory");
    ::unsetenv("COMSPEC");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    make_sets();
    fuzz::put_file("QM.SYS", std::string_view(reinterpret_cast<const char*>(data), size));
    ScriptedConsole& con = fuzz::fresh_program();
    // An error box or the about box takes the first key; then a few moves and the end.
    con.keys({keys::Enter, keys::End, keys::Down, keys::Space, keys::Esc, keys::F10});
    const test::RunResult r = test::run_program(con);
    fuzz::check(r.ended, "start-up or the session did not end");
    fuzz::check(r.status >= 0, "negative exit status");
    set_console(nullptr);
    return 0;
}
