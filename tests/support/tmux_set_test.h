// The fixture of the tmux journeys: skipped where tmux is missing, the built programs checked,
// a fresh directory for the test (removed afterwards) and the sets it needs made in it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/shared_data.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "writers/qm_files.h"

namespace mrl::test {

// A program of the build: marlet, marlet286, marlet-mkindex, marlet-sample.
inline std::string built_program(std::string_view name) { return std::string(MARLET_BINARY_DIR "/") + std::string(name); }

class TmuxSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
        ASSERT_TRUE(std::filesystem::exists(built_program("marlet"))) << built_program("marlet");
        dir_ = make_temp_dir("marlet-e2e");
        ASSERT_FALSE(dir_.empty()) << "cannot make a temporary directory under " << temp_root();
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    // The real nodelist `name`, or "" after skipping the test when it is absent (the caller
    // returns).
    std::string real_nodelist(std::string_view name) {
        const std::string file = shared_data_file(name);
        if (file.empty()) skip_without_real_nodelists();
        return file;
    }
    static void skip_without_real_nodelists() {
        GTEST_SKIP() << "the real nodelists (" << shared_data_where() << ") are absent";
    }
    // A set in dir()/`sub` from the raw nodelist `file`, by marlet-mkindex.
    void index_nodelist(const std::string& file, std::string_view sub = "set") {
        int status = -1;
        const std::string out = run_command({built_program("marlet-mkindex"), file, (dir_ / sub).string()}, &status);
        ASSERT_EQ(status, 0) << out;
    }
    // A set in dir()/set from the real nodelist `name`; the test is skipped when it is absent.
    void index_real_nodelist(std::string_view name) {
        const std::string file = real_nodelist(name);
        if (!file.empty()) index_nodelist(file);
    }
    // A set in dir()/`sub` from nodelist text (LF lines become CR LF), by the shared writers.
    void write_set(std::string_view nodelist, std::string_view sub = "set") {
        std::string error;
        ASSERT_TRUE(qmfiles::write_set_from_text((dir_ / sub).string(), qmfiles::crlf(nodelist), {}, nullptr, &error))
            << error;
    }

    // Runs marlet in the pane with dir()/set first on PATH (the shell prints its exit status
    // when it ends).
    void run_marlet(TmuxSession& t) const {
        t.run("clear; PATH='" + (dir_ / "set").string() + "':\"$PATH\" '" + built_program("marlet") +
              "'; echo marlet-exit=$?");
    }
    // That, then the main screen once the about box has gone by itself.
    void start_marlet(TmuxSession& t) const {
        run_marlet(t);
        ASSERT_TRUE(t.wait_for("z:n/n.p")) << t.screen();
        ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("Built ") == std::string::npos; }))
            << t.screen();
    }

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path dir_;
};

}  // namespace mrl::test
