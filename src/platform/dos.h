// DOS services rebuilt on POSIX: DOS names to paths, the PATH search, directory search,
// binary and DOS text-mode streams, the environment, running a command, the printer.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// --- names ---
// A DOS name (backslashes, optional drive letter X:) as a POSIX path. Backslashes become
// slashes; drive X: maps to the directory in MARLET_DRIVE_X; each component is matched
// case-insensitively when the exact name does not exist; blanks at the end of a component are
// ignored, as DOS ignores them. An unmapped drive gives "" (the name cannot be opened).
std::string dos_to_posix(std::string_view dos_name);

// "name" in the current directory, then in each directory of PATH in order; the full name
// found, or "" when there is none.
std::string searchpath(std::string_view name);

// Directory search for a DOS pattern such as "C:\FD\NODELIST\NODELIST.*" (wildcards * and ?
// in the last component, matched without regard to case). Ordinary files only (no
// directories, no hidden files), in the directory's own order. Yields bare entry names.
std::vector<std::string> find_files_matching(std::string_view dos_pattern);

// --- streams ---
class BinaryStream {
public:
    static std::unique_ptr<BinaryStream> open(std::string_view dos_name);  // null on failure
    ~BinaryStream();
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;
    bool seek(std::uint64_t offset);                 // from the start of the file
    std::size_t read(void* buf, std::size_t count);  // bytes read (short at the end)
    std::uint64_t size() const;                      // size of the open file
private:
    explicit BinaryStream(int fd) : fd_(fd) {}
    int fd_;
    std::uint64_t pos_ = 0;
};

// A text to look for in raw bytes. Each byte is mapped through `fold` (256 entries) on both sides
// before it is compared; without a map bytes compare as they stand. Made once per scan, used
// for every stretch of bytes looked through.
class TextFinder {
public:
    explicit TextFinder(std::string_view text, const unsigned char* fold = nullptr);
    // Where the text first begins in [from, to), or nullptr (always for an empty text).
    const unsigned char* find(const unsigned char* from, const unsigned char* to) const;
    std::string_view text() const { return text_; }
    // True when a line end could be part of the text (so a line's bytes alone cannot show it).
    bool holds_line_end() const { return holds_line_end_; }
private:
    std::string text_;                         // mapped through the fold
    unsigned char fold_[256];
    // The bytes that map to the text's first and last character, when at most two do each
    // (else `vector_` is false and the search goes byte by byte).
    unsigned char first_[2] = {0, 0}, last_[2] = {0, 0};
    bool vector_ = false;
    bool holds_line_end_ = false;
};

// A DOS text stream: a CR right before an LF is dropped, a Ctrl-Z byte ends the file.
// Positions are byte offsets as stored. Buffered, so a whole-file scan runs at disk speed.
class TextStream {
public:
    static std::unique_ptr<TextStream> open(std::string_view dos_name);  // null on failure
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    bool seek(std::uint64_t offset);
    // fgets: reads characters up to and including a newline, at most n - 1 of them, and adds
    // a NUL. Returns buf, or nullptr when no character could be read.
    char* gets(char* buf, int n);
    // Passes over whole lines that cannot hold the finder's text, without reading them: reading
    // goes on at the start of the line in which the buffered bytes first hold the text (or at
    // the read position itself, when that is in the line), else after the last line end
    // buffered, else where it stood. Since a line ends at its LF and gets() never carries a piece
    // over an LF, every piece gets() would have returned from the lines passed over is one that
    // does not hold the text (nothing after a Ctrl-Z is looked at). A text that could hold a line
    // end passes over nothing.
    void skip_lines_without(const TextFinder& finder);
    std::uint64_t size() const;
private:
    explicit TextStream(int fd);
    int fill();  // next raw byte, or -1 at the end; refills the buffer
    int fd_;
    std::vector<unsigned char> buf_;
    std::size_t begin_ = 0, end_ = 0;   // unread bytes in buf_
    std::uint64_t buf_offset_ = 0;      // file offset of buf_[end_]
    bool ended_ = false;                // Ctrl-Z seen
};

// --- environment and processes ---
// The value of an environment variable; "" when it is not set.
std::string env_value(const char* name);
// The command interpreter: COMSPEC, else the user's SHELL on POSIX; "" when neither is set.
std::string command_interpreter();
// Runs `program` (a path or a name along PATH, no shell interpretation) with the terminal handed
// over (the console is suspended and resumed around it) and waits. -1 when it could not start.
int run_program_interactive(const std::string& program);

// --- printer ---
// Where printed text goes: MARLET_PRINTER names a path (appended to) or "|command" (run by
// /bin/sh, the text on its standard input); unset: "|lp". Returns false with `error` set when
// the destination cannot be opened or the command fails.
bool printer_send(std::string_view bytes, std::string& error);
