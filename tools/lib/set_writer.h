// The one routine that writes a whole nodelist set into a directory (marlet-mkindex and
// marlet-update both write through it), so that a reader never sees a new list beside an old
// index, a killed run or a full disk leaves the old set browsable, and nothing the tools did not
// make is ever written through or removed.
//
// How a set is written:
//   1. every temporary is a fresh hidden name created exclusively (O_CREAT|O_EXCL|O_NOFOLLOW),
//      so a symlink or a foreign file at any name is never written through or replaced;
//   2. the manifest (.marlet-mkindex, replaced by rename) names the temporaries first, then,
//      once they are all written and synced, the new files with their hashes beside the old
//      ones: from then on the run is committed;
//   3. the old index goes first, then the lists and the other files are renamed into place, old
//      files the new set no longer has are removed, and the new index comes last.
// The next write into the directory finishes a committed run that was interrupted, and undoes
// (removes the temporaries of) one that was not yet committed, before doing its own.
//
// A file in the directory is the tools' own when the manifest records its exact size and hash.
// Only bare names of a set's kinds are accepted from a manifest (is_set_file_name); a manifest
// naming anything else is refused, and so is one that is a symlink or not a regular file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct SetFile {
    std::string name;   // a bare name for which is_set_file_name() holds
    std::string bytes;  // the file's whole content
};

struct SetRequest {
    std::string dir;             // created (one level) when absent
    std::vector<SetFile> files;  // the whole new set; the index is USERLIST.QMX
    // Names the writer may replace or remove although no manifest records them as the tools' own
    // (marlet-mkindex --force gives every name of `files`). Any other file there that is not the
    // tools' own refuses the write: a file at one of the names of `files`, or another NODELIST.*
    // whose extension reads as a number (marlet could take it in place of the new list).
    std::vector<std::string> may_replace;
    std::string program = "marlet-mkindex";  // named in messages ("... was not written by ...")
    std::string refusal_hint;                // added to a refusal of a foreign file, e.g. " (--force overwrites it)"
    // The writer takes an flock on `dir` for the call and refuses when another holds it; a
    // caller that holds that lock itself for longer (marlet-update) says so here.
    bool lock_held = false;
};

struct SetResult {
    bool ok = false;
    // When !ok: one line naming the file or the cause. The set in `dir` is then what it was
    // before the call (or what finishing an interrupted earlier run made of it).
    std::string error;
    std::vector<std::string> written;  // names put in place, in that order
    std::vector<std::string> removed;  // files of the earlier set that the new set no longer has
    std::vector<std::string> notes;    // what was done about an interrupted earlier run, one line each
};

SetResult write_set_files(const SetRequest& request);

// Only what the next write_set_files would do first: an interrupted earlier run in `dir` finished
// or undone, `notes` saying which (none when there was nothing to do).
SetResult recover_set_files(const std::string& dir);

// True when `dir` holds an interrupted run that recover_set_files would finish or undo; changes
// nothing.
bool set_needs_recovery(const std::string& dir);

// The names a set may hold: NODELIST.nnn (three digits, 001-999), USERLIST.QMX, NODELIST.QMX,
// NODELIST.QMA, QM.SYS, QMNET.PVT, QMPOINT.PVT; upper case, as the tools write them.
bool is_set_file_name(std::string_view name);

// The hidden file in a set's directory that records the tools' own files.
inline constexpr const char* SET_MANIFEST = ".marlet-mkindex";

// Test hook: with MARLET_TEST_KILL_AT set to one of these step names, the writer kills its own
// process with SIGKILL right after that step, as a power cut or `kill -9` would. Tests use it to
// interrupt a run at each step and check what the next run makes of it.
inline constexpr const char* SET_KILL_ENV = "MARLET_TEST_KILL_AT";
inline constexpr const char* set_write_steps[] = {
    "manifest-temporaries",  // the manifest names the temporaries; nothing else written yet
    "first-temporary",       // the first temporary is written, the others not yet
    "temporaries",           // every temporary written and synced
    "committed",             // the manifest names the new files with their hashes
    "index-removed",         // the old index is gone
    "first-renamed",         // the first list is in place, the others not yet
    "old-removed",           // everything but the index is in place; old files removed
    "index-placed",          // the new index is in place: the set is complete
};

}  // namespace tools
