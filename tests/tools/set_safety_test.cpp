// marlet-mkindex and marlet-sample against hostile directories and inputs: symlinks and other
// people's files where they write, manifests naming files elsewhere, runs killed at each step of
// writing a set, a full disk, inputs with no end, and lists whose lines end in CR alone.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "support/files_support.h"

using namespace files_test;
namespace fs = std::filesystem;

namespace {

const std::string mkindex = std::string(MARLET_BINARY_DIR) + "/marlet-mkindex";
const std::string sample = std::string(MARLET_BINARY_DIR) + "/marlet-sample";

// The names a step of writing a set may be interrupted after (the writer's test hook).
const char* const kill_steps[] = {
    "manifest-temporaries", "first-temporary", "temporaries",  "committed",
    "index-removed",        "first-renamed",   "old-removed", "index-placed",
};

// The manifest's hash of a file's bytes, to write manifests by hand.
std::string fnv1a_hex(const std::string& s) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Every name in a directory with its size and hash ("-> target" for a symlink, "<dir>" and
// "<other>"), the manifest left out: its temporaries' names differ from run to run.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& d : fs::directory_iterator(dir, ec)) {
        const std::string name = d.path().filename().string();
        if (name == ".marlet-mkindex") continue;
        auto st = d.symlink_status(ec);
        if (fs::is_symlink(st)) files[name] = "-> " + fs::read_symlink(d.path(), ec).string();
        else if (fs::is_directory(st)) files[name] = "<dir>";
        else if (fs::is_regular_file(st)) {
            const std::string bytes = get_file(d.path().string());
            files[name] = std::to_string(bytes.size()) + " bytes, " + fnv1a_hex(bytes);
        }
        else files[name] = "<other>";
    }
    return files;
}

std::string q(const std::string& s) { return "'" + s + "'"; }

// Two nodelists and a private list, and the sets each makes (written into a clean directory).
struct Lists {
    TempDir tmp;
    std::string old_list = tmp / "NODELIST.216", new_list = tmp / "NODELIST.223", priv = tmp / "private.txt";
    std::string old_args = " --private " + q(priv) + " " + q(old_list) + " ";
    std::string new_args = " " + q(new_list) + " ";
    std::map<std::string, std::string> old_set, new_set;

    explicit Lists(unsigned old_nodes = 300, unsigned new_nodes = 400) {
        EXPECT_EQ(run(sample + " --nodes " + std::to_string(old_nodes) + " --seed 3 " + q(old_list)).status, 0);
        EXPECT_EQ(run(sample + " --nodes " + std::to_string(new_nodes) + " --seed 4 " + q(new_list)).status, 0);
        put_file(priv, "Host,9999,Private_Net,Nowhere,Pat_Private,-Unpublished-,300\r\n");
        old_set = made(old_args, "ref-old");
        new_set = made(new_args, "ref-new");
    }
    std::map<std::string, std::string> made(const std::string& args, const std::string& name) {
        const std::string dir = tmp / name;
        Ran r = run(mkindex + args + q(dir));
        EXPECT_EQ(r.status, 0) << r.output;
        auto files = snapshot(dir);
        // QM.SYS names the directory it was made for; compare sets by what they hold otherwise.
        files.erase("QM.SYS");
        return files;
    }
};

std::map<std::string, std::string> without_qm_sys(std::map<std::string, std::string> files) {
    files.erase("QM.SYS");
    return files;
}

// --- hostile set directories ---

struct Hostile {
    const char* name;
    std::function<void(const std::string& out, const std::string& parent)> setup;
    const char* options;  // before NODELIST OUTDIR
    int status;
    const char* message;  // part of the output
};

TEST(HostileSetDir, NothingOutsideOrForeignIsWrittenOrRemoved) {
    const std::string victim_text = "the user's own file\n";
    auto ln = [](const std::string& target, const std::string& at) { fs::create_symlink(target, at); };
    auto own_set = [](const std::string& out) {
        Ran r = run(mkindex + " " + q(shared_data_dir() + "/NODELIST.216") + " " + q(out));
        ASSERT_EQ(r.status, 0) << r.output;
    };
    auto append_manifest = [](const std::string& out, const std::string& line) {
        put_file(out + "/.marlet-mkindex", get_file(out + "/.marlet-mkindex") + line + "\n");
    };
    const Hostile cases[] = {
        {"symlinks at the temporaries' old names",
         [&](const std::string& out, const std::string&) {
             fs::create_directories(out);
             for (const char* f : {".QM.SYS.tmp", ".USERLIST.QMX.tmp", ".NODELIST.216.tmp", ".NODELIST.QMX.tmp"})
                 ln("../victim.txt", out + "/" + f);
         },
         "", 0, "6169 nodes indexed"},
        {"a user's own file named like a temporary",
         [&](const std::string& out, const std::string&) { put_file(out + "/.QM.SYS.tmp", "mine\n"); }, "", 0,
         "6169 nodes indexed"},
        {"the manifest a symlink, in a fresh directory",
         [&](const std::string& out, const std::string&) {
             fs::create_directories(out);
             ln("../victim.txt", out + "/.marlet-mkindex");
         },
         "", 1, ".marlet-mkindex is a symlink"},
        {"the manifest a symlink, over a set",
         [&](const std::string& out, const std::string&) {
             own_set(out);
             fs::remove(out + "/.marlet-mkindex");
             ln("../victim.txt", out + "/.marlet-mkindex");
         },
         " --force", 1, ".marlet-mkindex is a symlink"},
        {"the manifest a FIFO",
         [&](const std::string& out, const std::string&) {
             fs::create_directories(out);
             ASSERT_EQ(::mkfifo((out + "/.marlet-mkindex").c_str(), 0600), 0);
         },
         "", 1, ".marlet-mkindex is not a regular file"},
        {"a symlink at a file of the set",
         [&](const std::string& out, const std::string&) {
             fs::create_directories(out);
             ln("../victim.txt", out + "/QM.SYS");
         },
         "", 1, "QM.SYS exists and was not written by marlet-mkindex"},
        {"a symlink at a file of the set, forced",
         [&](const std::string& out, const std::string&) {
             fs::create_directories(out);
             ln("../victim.txt", out + "/QM.SYS");
         },
         " --force", 0, "6169 nodes indexed"},
        {"a directory at the index",
         [&](const std::string& out, const std::string&) { fs::create_directories(out + "/USERLIST.QMX"); }, "", 1,
         "USERLIST.QMX exists and was not written by marlet-mkindex"},
        {"a directory at a file of a set in place, forced",
         [&](const std::string& out, const std::string&) {
             own_set(out);
             fs::remove(out + "/QM.SYS");
             fs::create_directories(out + "/QM.SYS");
         },
         " --force", 1, "QM.SYS is a directory; nothing written"},
        {"the manifest naming ../victim.txt with its hash",
         [&](const std::string& out, const std::string&) {
             own_set(out);
             put_file(out + "/.marlet-mkindex", "# files written by marlet-mkindex: fnv-1a hash, size, name\n" +
                                                    fnv1a_hex(victim_text) + " " + std::to_string(victim_text.size()) +
                                                    " ../victim.txt\n");
         },
         "", 1, ".marlet-mkindex line 2 is not a file of a set"},
        {"the manifest naming an old file ../victim.txt",
         [&](const std::string& out, const std::string&) {
             own_set(out);
             append_manifest(out, "old " + fnv1a_hex(victim_text) + " " + std::to_string(victim_text.size()) + " ../victim.txt");
         },
         "", 1, "is not a file of a set"},
        {"the manifest naming a temporary ../victim.txt",
         [&](const std::string& out, const std::string&) {
             fs::create_directories(out);
             put_file(out + "/.marlet-mkindex", "marlet-set 2 temporaries\nnew - - QM.SYS ../victim.txt\n");
         },
         "", 1, "line 2 is not a file of a set"},
        {"the manifest naming a file in a subdirectory",
         [&](const std::string& out, const std::string&) {
             own_set(out);
             fs::create_directories(out + "/sub");
             put_file(out + "/sub/QM.SYS", "kept");
             append_manifest(out, fnv1a_hex("kept") + " 4 sub/QM.SYS");
         },
         "", 1, "is not a file of a set"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir tmp;
        const std::string out = tmp / "OUT", victim = tmp / "victim.txt";
        put_file(victim, victim_text);
        k.setup(out, tmp.path());
        const auto hidden_before = snapshot(out);
        Ran r = run("timeout 20 " + mkindex + k.options + " " + q(shared_data_dir() + "/NODELIST.216") + " " + q(out));
        EXPECT_EQ(r.status, k.status) << r.output;
        EXPECT_NE(r.output.find(k.message), std::string::npos) << r.output;
        EXPECT_TRUE(get_file(victim) == victim_text) << "victim.txt changed or gone";
        // Whatever it did not make is still there as it was: every hidden name, and on a refusal
        // every name at all.
        auto after = snapshot(out);
        for (const auto& [name, bytes] : hidden_before)
            if (name[0] == '.' || k.status != 0) {
                EXPECT_EQ(after[name], bytes) << name;
            }
        for (const auto& [name, bytes] : after)
            if (name[0] == '.') {
                EXPECT_TRUE(hidden_before.count(name)) << name << " left behind";
            }
        if (k.status == 0) {
            EXPECT_EQ(get_file(out + "/QM.SYS").size(), 9752u);
        }
    }
}

// --- interrupted runs ---

// A directory in which the index is, holds only a whole set: the index with exactly the lists it
// was made from. Without an index marlet refuses cleanly, which is fine.
void expect_never_mixed(const std::string& dir, const Lists& lists) {
    auto now = without_qm_sys(snapshot(dir));
    if (!now.count("USERLIST.QMX")) return;
    auto visible = [](std::map<std::string, std::string> files) {
        std::erase_if(files, [](const auto& f) { return f.first[0] == '.' || f.first == "NODELIST.QMX"; });
        return files;
    };
    auto v = visible(now);
    EXPECT_TRUE(v == visible(lists.old_set) || v == visible(lists.new_set)) << "a list beside an index not made from it";
}

TEST(InterruptedSet, EachStepIsFinishedOrUndoneByTheNextRun) {
    Lists lists;
    for (const char* step : kill_steps) {
        SCOPED_TRACE(step);
        TempDir tmp;
        const std::string out = tmp / "OUT";
        ASSERT_EQ(run(mkindex + lists.old_args + q(out)).status, 0);
        Ran killed = run("MARLET_TEST_KILL_AT=" + std::string(step) + " " + mkindex + lists.new_args + q(out));
        EXPECT_TRUE(killed.signal == SIGKILL || killed.status == 128 + SIGKILL) << "not killed: " << killed.output;
        expect_never_mixed(out, lists);

        Ran next = run(mkindex + lists.new_args + q(out));
        EXPECT_EQ(next.status, 0) << next.output;
        EXPECT_EQ(without_qm_sys(snapshot(out)), lists.new_set);
        EXPECT_TRUE(fs::is_regular_file(out + "/.marlet-mkindex"));

        // and the old list again over it: the set written is a set of its own
        Ran back = run(mkindex + lists.old_args + q(out));
        EXPECT_EQ(back.status, 0) << back.output;
        EXPECT_EQ(without_qm_sys(snapshot(out)), lists.old_set);
    }
}

TEST(InterruptedSet, AKilledRunIsFinishedByADifferentOne) {
    // The next run finishes a committed run before it writes its own set, so an interrupted
    // update followed by a run with other inputs still removes every file of the first set.
    Lists lists;
    TempDir tmp;
    const std::string out = tmp / "OUT";
    ASSERT_EQ(run(mkindex + lists.old_args + q(out)).status, 0);
    Ran killed = run("MARLET_TEST_KILL_AT=first-renamed " + mkindex + lists.new_args + q(out));
    EXPECT_TRUE(killed.signal == SIGKILL || killed.status == 128 + SIGKILL);
    Ran next = run(mkindex + lists.old_args + q(out));
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("was interrupted after its files were complete; it was finished"), std::string::npos)
        << next.output;
    EXPECT_EQ(without_qm_sys(snapshot(out)), lists.old_set);
}

TEST(InterruptedSet, ASecondRunWhileOneWritesIsRefused) {
    // The writer holds a lock on the directory while it works; a second run must neither take
    // the first one's temporaries for leftovers nor write beside it.
    Lists lists;
    TempDir tmp;
    const std::string out = tmp / "OUT";
    ASSERT_EQ(run(mkindex + lists.old_args + q(out)).status, 0);
    const auto before = snapshot(out);
    const std::string manifest = get_file(out + "/.marlet-mkindex");
    int dfd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dfd, 0);
    ASSERT_EQ(::flock(dfd, LOCK_EX), 0);
    Ran second = run(mkindex + lists.new_args + q(out));
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("another run is writing a set in"), std::string::npos) << second.output;
    EXPECT_EQ(snapshot(out), before);
    EXPECT_EQ(get_file(out + "/.marlet-mkindex"), manifest);
    ::close(dfd);
    Ran after = run(mkindex + lists.new_args + q(out));
    EXPECT_EQ(after.status, 0) << after.output;
    EXPECT_EQ(without_qm_sys(snapshot(out)), lists.new_set);
}

// --- a full disk ---

// A tmpfs of 200 KiB mounted for one test; skipped where the machine allows no mount.
class TinyDisk {
public:
    TinyDisk() : path_(tmp_ / "disk") {
        fs::create_directories(path_);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=200k") != 0) {
            why_ = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + ")";
            return;
        }
        mounted_ = true;
    }
    ~TinyDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }

    // Fills the disk with one file so that `free` bytes are left.
    void leave_free(std::uint64_t free) {
        fs::remove(filler());
        struct statvfs vfs;
        ASSERT_EQ(::statvfs(path_.c_str(), &vfs), 0);
        std::uint64_t avail = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        if (avail > free) put_file(filler(), std::string(avail - free, 'f'));
    }
    void unfill() { fs::remove(filler()); }

private:
    std::string filler() const { return path_ + "/filler"; }
    TempDir tmp_;  // before path_, which is made inside it
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

TEST(FullDisk, MkindexLeavesTheOldSetAndTheNextRunGoesOn) {
    TinyDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why() << "; skipped";
    Lists lists(150, 500);
    const std::string out = disk.path() + "/OUT";
    // The disk fills at every point of a run: over an old set, and into a fresh directory.
    for (bool over_old_set : {true, false}) {
        int failed = 0, written = 0;
        for (std::uint64_t free = 0; free <= 120 * 1024; free += 4096) {
            SCOPED_TRACE((over_old_set ? "over a set, free " : "fresh, free ") + std::to_string(free));
            fs::remove_all(out);
            if (over_old_set) {
                Ran first = run(mkindex + lists.old_args + q(out));
                ASSERT_EQ(first.status, 0) << first.output;
            }
            const auto before = snapshot(out);
            disk.leave_free(free);
            Ran r = run(mkindex + lists.new_args + q(out));
            if (r.status == 0) {
                ++written;
                EXPECT_EQ(without_qm_sys(snapshot(out)), lists.new_set);
            } else {
                ++failed;
                EXPECT_EQ(r.status, 1) << r.output;
                EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
                EXPECT_EQ(snapshot(out), before) << "the old set is not as it was";
            }
            // With room again the next run writes the set, needing no --force.
            disk.unfill();
            Ran again = run(mkindex + lists.new_args + q(out));
            EXPECT_EQ(again.status, 0) << again.output;
            EXPECT_EQ(without_qm_sys(snapshot(out)), lists.new_set);
        }
        EXPECT_GT(failed, 0);
        EXPECT_GT(written, 0);
    }
}

TEST(FullDisk, SampleLeavesAnExistingFileAsItWas) {
    TinyDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why() << "; skipped";
    const std::string file = disk.path() + "/NODELIST.100";
    ASSERT_EQ(run(sample + " --nodes 300 " + q(file)).status, 0);
    const std::string before = get_file(file);
    disk.leave_free(8192);
    Ran r = run(sample + " --nodes 1500 " + q(file));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
    EXPECT_TRUE(get_file(file) == before) << "the file was changed";
    EXPECT_EQ(snapshot(disk.path()).size(), 2u) << "a temporary left behind";  // the file and the filler
}

TEST(SampleCommand, WritesThroughATemporaryAndFollowsALink) {
    TempDir tmp;
    ASSERT_EQ(run(sample + " --nodes 50 " + q(tmp / "real.100")).status, 0);
    fs::create_symlink("real.100", tmp / "link.100");
    ASSERT_EQ(run(sample + " --nodes 60 " + q(tmp / "link.100")).status, 0);
    EXPECT_TRUE(fs::is_symlink(tmp / "link.100"));
    EXPECT_EQ(get_file(tmp / "real.100"), get_file(tmp / "link.100"));
    Ran to_null = run(sample + " --nodes 10 /dev/null");
    EXPECT_EQ(to_null.status, 0) << to_null.output;
    EXPECT_EQ(snapshot(tmp.path()).size(), 2u);
}

// --- inputs with no end, and lines ending in CR alone ---

// A reader without a limit ends in bad_alloc under this cap instead of taking the machine's
// memory. AddressSanitizer reserves far more address space than any cap allows, so there the
// cap is left out.
#if defined(__SANITIZE_ADDRESS__)
const std::string memory_cap;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const std::string memory_cap;
#else
const std::string memory_cap = "ulimit -v 2000000; ";
#endif
#else
const std::string memory_cap = "ulimit -v 2000000; ";
#endif

TEST(MkindexInput, EachInputIsReadOnlyUpToItsLimit) {
    TempDir tmp;
    const std::string list = q(shared_data_dir() + "/NODELIST.216");
    const std::string sparse = tmp / "sparse.txt";
    put_file(sparse, "");
    fs::resize_file(sparse, 4ull << 30);
    const std::string cr_only = tmp / "NODELIST.217";
    put_file(cr_only, ",1,Cr_BBS,Here,Cee_Are,1-1-1,300\r,2,Cr_Two,Here,Cee_Two,1-1-2,300\r");
    // An LF after the first line only: every line after it would still run into the next.
    const std::string cr_mostly = tmp / "NODELIST.218";
    put_file(cr_mostly, ",1,Lf_BBS,Here,Ell_Eff,1-1-1,300\r\n,2,Cr_Two,Here,Cee_Two,1-1-2,300\r"
                        ",3,Cr_Three,Here,Cee_Three,1-1-3,300\r,4,Cr_Four,Here,Cee_Four,1-1-4,300\r");
    struct Case {
        const char* name;
        std::string command;
        std::string message;
    } cases[] = {
        {"a nodelist from a pipe with no end", "yes | " + mkindex + " /dev/stdin ",
         "/dev/stdin holds more than 16777216 bytes, past the 16 MiB (16777216 bytes) an index entry can point into; nothing written"},
        {"/dev/zero as the nodelist", mkindex + " /dev/zero ",
         "/dev/zero holds more than 16777216 bytes, past the 16 MiB (16777216 bytes) an index entry can point into; nothing written"},
        {"a 4 GiB sparse added-nodes file", mkindex + " --added " + q(sparse) + " " + list + " ",
         sparse + " is 4294967296 bytes, past the 16 MiB (16777216 bytes) an added-nodes file may hold; nothing written"},
        {"a 4 GiB sparse private list", mkindex + " --private " + q(sparse) + " " + list + " ",
         sparse + " is 4294967296 bytes, past the 256 MiB (268435456 bytes) a private net list may hold; nothing written"},
        {"a point list from a pipe with no end", "yes | " + mkindex + " --points /dev/stdin " + list + " ",
         "/dev/stdin holds more than 268435456 bytes, past the 256 MiB (268435456 bytes) a point list may hold; nothing written"},
        {"a nodelist whose lines end in CR alone", mkindex + " " + q(cr_only) + " ",
         cr_only + ": its lines end in CR alone, with no LF, and marlet reads lines that end in LF or CR LF; "
                   "convert it (tr '\\r' '\\n') and run again; nothing written"},
        {"a point list whose lines end in CR alone", mkindex + " --points " + q(cr_only) + " " + list + " ",
         cr_only + ": its lines end in CR alone"},
        {"a nodelist whose lines end in CR alone but for the first", mkindex + " " + q(cr_mostly) + " ",
         cr_mostly + ": 3 of its lines end in CR alone and 1 in LF, and marlet reads lines that end in LF or CR LF; "
                     "convert it (tr '\\r' '\\n') and run again; nothing written"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string out = tmp / "OUT";
        Ran r = run(memory_cap + k.command + q(out));
        EXPECT_EQ(r.status, 1) << r.output.substr(0, 300);
        EXPECT_EQ(r.output.rfind("marlet-mkindex: " + k.message, 0), 0u) << r.output.substr(0, 300);
        EXPECT_FALSE(fs::exists(out));
    }
}

// A stray CR in a list whose lines end in LF: the list is indexed, the node after the CR is not
// (marlet would read it as part of the line before), and the run says so.
TEST(MkindexInput, AFewLinesEndingInCrAloneAreIndexedWithAWarning) {
    TempDir tmp;
    const std::string stray = tmp / "NODELIST.219";
    put_file(stray, ",1,One_BBS,Here,Alpha,1-1-1,300\r\n,2,Two_BBS,Here,Bravo,1-1-2,300\r"
                    ",3,Three_BBS,Here,Charlie,1-1-3,300\r\n,4,Four_BBS,Here,Delta,1-1-4,300\n");
    const std::string out = tmp / "OUT";
    Ran r = run(mkindex + " " + q(stray) + " " + q(out));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("marlet-mkindex: warning: " + stray +
                            ": 1 line ends in CR alone; marlet reads on to the next LF, so what follows such a CR "
                            "on its line is not indexed\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(": 3 nodes indexed in 1 page;"), std::string::npos) << r.output;
    const std::string index = get_file(out + "/USERLIST.QMX");
    for (const char* name : {"Alpha", "Bravo", "Delta"}) EXPECT_NE(index.find(name), std::string::npos) << name;
    EXPECT_EQ(index.find("Charlie"), std::string::npos);
}

}  // namespace
