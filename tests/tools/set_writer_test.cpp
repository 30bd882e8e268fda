// The set writer as its callers see it: which names it takes, what it may replace, and the order
// it puts a set in place.
#include <filesystem>

#include <gtest/gtest.h>

#include "lib/set_writer.h"
#include "support/files_support.h"

using namespace files_test;
namespace fs = std::filesystem;

namespace {

// Names are matched exactly and in upper case: the fixed names of a set, or NODELIST. followed by
// three digits from 001 to 999.
TEST(SetWriterNames, OnlyTheFilesOfASet) {
    for (const char* name : {"NODELIST.001", "NODELIST.216", "NODELIST.999", "USERLIST.QMX", "NODELIST.QMX",
                             "NODELIST.QMA", "QM.SYS", "QMNET.PVT", "QMPOINT.PVT"})
        EXPECT_TRUE(tools::is_set_file_name(name)) << name;
    // A name with a directory part is refused, so joining an accepted name to the set's directory
    // cannot lead out of it. Also refused are 000, two or four digits, a letter among the digits,
    // lower case, and hidden names such as the set's own .marlet-mkindex.
    for (const char* name : {"", ".", "..", "../x", "../QM.SYS", "sub/QM.SYS", "/etc/passwd", "NODELIST.000",
                             "NODELIST.21", "NODELIST.2160", "NODELIST.21a", "nodelist.216", "qm.sys", ".marlet-mkindex",
                             ".QM.SYS.abcdef", "QM.SYS/"})
        EXPECT_FALSE(tools::is_set_file_name(name)) << name;
}

tools::SetRequest request(const std::string& dir, const std::string& list_name) {
    tools::SetRequest r;
    r.dir = dir;
    // The index comes first in the request, so a result that lists it last shows that the writer
    // puts the files in order itself.
    r.files = {{"USERLIST.QMX", "index of " + list_name}, {list_name, "list " + list_name}, {"QM.SYS", "config"}};
    return r;
}

TEST(SetWriter, PutsTheIndexInPlaceLastAndRemovesTheOldList) {
    TempDir tmp;
    const std::string dir = tmp / "set";
    tools::SetResult first = tools::write_set_files(request(dir, "NODELIST.216"));
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.written, (std::vector<std::string>{"NODELIST.216", "QM.SYS", "USERLIST.QMX"}));
    EXPECT_TRUE(first.removed.empty());

    // The first run wrote NODELIST.216, so this one may remove it although may_replace is empty.
    // Left in place, it would be a second list beside NODELIST.223.
    tools::SetResult second = tools::write_set_files(request(dir, "NODELIST.223"));
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.written.back(), "USERLIST.QMX");
    EXPECT_EQ(second.removed, std::vector<std::string>{"NODELIST.216"});
    EXPECT_FALSE(fs::exists(dir + "/NODELIST.216"));
    EXPECT_EQ(get_file(dir + "/USERLIST.QMX"), "index of NODELIST.223");
    EXPECT_TRUE(second.notes.empty());

    // the old list put back by hand is someone's file now, not one of the set's
    put_file(dir + "/NODELIST.216", "list NODELIST.216");
    tools::SetResult third = tools::write_set_files(request(dir, "NODELIST.223"));
    EXPECT_FALSE(third.ok);
    EXPECT_NE(third.error.find("NODELIST.216 is another nodelist"), std::string::npos) << third.error;
    EXPECT_EQ(get_file(dir + "/NODELIST.216"), "list NODELIST.216");
}

TEST(SetWriter, ForeignFilesOnlyWhereTheCallerAllows) {
    TempDir tmp;
    const std::string dir = tmp / "set";
    put_file(dir + "/QM.SYS", "someone's");
    // One request serves all three attempts below; what changes between them is may_replace and
    // the files on disk.
    tools::SetRequest r = request(dir, "NODELIST.216");
    r.program = "marlet-update";
    r.refusal_hint = " (try harder)";
    tools::SetResult refused = tools::write_set_files(r);
    EXPECT_FALSE(refused.ok);
    // The program name and the hint go into the message as given, so the hint has to bring its own
    // leading blank.
    EXPECT_EQ(refused.error, dir + "/QM.SYS exists and was not written by marlet-update; nothing written (try harder)");
    EXPECT_EQ(get_file(dir + "/QM.SYS"), "someone's");

    // another list that marlet could open instead: refused, unless the caller names it
    r.may_replace = {"QM.SYS"};
    put_file(dir + "/NODELIST.300", "another list");
    // QM.SYS is allowed by now, so this refusal comes from NODELIST.300 alone. The request has no
    // file of that name: lying beside the new list is enough to stop the write.
    refused = tools::write_set_files(r);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("NODELIST.300 is another nodelist that marlet could take in place of NODELIST.216"),
              std::string::npos)
        << refused.error;
    r.may_replace.push_back("NODELIST.300");
    tools::SetResult done = tools::write_set_files(r);
    ASSERT_TRUE(done.ok) << done.error;
    // QM.SYS is overwritten, so it is not reported as removed; NODELIST.300 has no successor of
    // the same name and is.
    EXPECT_EQ(done.removed, std::vector<std::string>{"NODELIST.300"});
    EXPECT_EQ(get_file(dir + "/QM.SYS"), "config");
}

TEST(SetWriter, RefusesNamesThatAreNotASetsFiles) {
    TempDir tmp;
    const std::string dir = tmp / "set";
    for (const char* name : {"../escaped", "sub/QM.SYS", ".marlet-mkindex"}) {
        tools::SetRequest r = request(dir, "NODELIST.216");
        // The bad name follows three good files, so checking names one by one while writing would
        // leave the good ones behind.
        r.files.push_back({name, "x"});
        tools::SetResult res = tools::write_set_files(r);
        EXPECT_FALSE(res.ok) << name;
        EXPECT_EQ(res.error, std::string(name) + " is not a file of a set");
    }
    EXPECT_FALSE(fs::exists(tmp / "escaped"));
    // The directory was absent before and still is, so the names have to be checked before
    // anything is created.
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
